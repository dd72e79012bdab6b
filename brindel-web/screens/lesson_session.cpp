#include "lesson_session.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "kit/kit.hpp"
#include "screens/question_parts.hpp"
#include "screens/shell.hpp"
#include "services/answer.hpp"
#include "ui/runtime.hpp"

namespace brindel {

using namespace ui;

std::string recap_time_text(std::uint64_t seconds) {
    if (seconds < 60) return fmt::format("{} s", seconds);
    return fmt::format("{} min {:02} s", seconds / 60, seconds % 60);
}

std::uint64_t session_mark(std::uint64_t errors, std::uint64_t total) {
    const double m = static_cast<double>(std::max<std::uint64_t>(total, 1));
    const double mark = std::round((m - static_cast<double>(errors)) / m * 20.0);
    return mark < 0 ? 0 : static_cast<std::uint64_t>(mark);
}

namespace {

struct Board {
    Signal<std::size_t> index;
    Signal<AnswerStatus> status;
    Signal<std::string> typed;
    Signal<std::uint64_t> errors;
    Signal<std::int64_t> started_at;
};

// The pause after an answer, then the next question or the end. A task of the board: it goes
// with the board when the pupil leaves the screen, and nothing is recorded.
Task<void> advance_after_pause(Board board, std::size_t count, const Host* host, ProgressFn on_progress,
                               FinishFn on_finish) {
    co_await sleep_ms(900);
    board.status.set(AnswerStatus::Pending);
    board.typed.set("");
    const std::size_t i = board.index.peek();
    if (i + 1 < count) {
        board.index.set(i + 1);
        if (on_progress) on_progress(i + 1);
        co_return;
    }
    // A clock set back makes the difference negative: still at least one second.
    const std::int64_t elapsed = (now_millis(*host) - board.started_at.peek()) / 1000;
    const auto seconds = static_cast<std::uint64_t>(std::max<std::int64_t>(elapsed, 1));
    if (on_finish) on_finish(board.errors.peek(), seconds);
}

}  // namespace

Node LessonSession(std::vector<Question> questions, ProgressFn on_progress, FinishFn on_finish) {
    const Host* host = use_context<HostCtx>().host;
    Board board{use_signal<std::size_t>(0), use_signal(AnswerStatus::Pending), use_signal(std::string()),
                use_signal<std::uint64_t>(0), use_signal(now_millis(*host))};
    // Answers arrive through the choice and form components: the pause belongs to the board.
    Scope& scope = current_scope();
    const std::size_t count = questions.size();
    const std::size_t index = std::min(board.index.get(), count == 0 ? 0 : count - 1);
    if (count == 0) return empty();
    const Question& q = questions[index];
    const AnswerStatus status = board.status.get();

    auto answer = [board, &scope, expected = q.answer, count, host, on_progress, on_finish](std::string text) {
        if (board.status.peek() != AnswerStatus::Pending) return;
        const bool right = answer_is_right(text, expected);
        board.status.set(right ? AnswerStatus::Right : AnswerStatus::Wrong);
        if (!right) board.errors.update([](std::uint64_t& n) { ++n; });
        scope.spawn(advance_after_pause(board, count, host, on_progress, on_finish));
    };

    // A stored question may carry the choice flag with no choice to click: the field stays
    // answerable instead of leaving the pupil stuck.
    const bool clickable = q.multiple_choice && q.choices && !q.choices->empty();
    Node answer_part = empty();
    if (clickable) {
        std::optional<ChoiceReveal> reveal;
        if (status != AnswerStatus::Pending) reveal = ChoiceReveal{q.answer, status == AnswerStatus::Wrong};
        answer_part = keyed(fmt::format("choices-{}", index),
                            component(ChoiceButtons, *q.choices, std::move(reveal), std::function<void(std::string)>(answer)));
    } else {
        auto typed = board.typed;
        answer_part = keyed(fmt::format("form-{}", index),
                            component(AnswerForm, typed.get(), status != AnswerStatus::Pending,
                                      std::function<void(std::string)>([typed](std::string v) { typed.set(std::move(v)); }),
                                      std::function<void(std::string)>(answer)));
    }

    return section(
        {cls("rounded-2xl border bg-card p-5 shadow-sm sm:p-8"), aria("label", "Exercices"), test_id("lesson-board")},
        keyed(fmt::format("annonce-{}", index), component(QuestionAnnounce, index + 1, count, q.prompt)),
        div({cls("flex items-center gap-4")},
            p({cls("shrink-0 font-medium text-muted-foreground text-sm tabular-nums")},
              text(fmt::format("Question {} / {}", index + 1, count))),
            div({cls("flex-1")}, component(ProgressBar, static_cast<unsigned>(index), static_cast<unsigned>(count),
                                           std::optional<std::string>(kTrack)))),
        component(QuestionPrompt, q.prompt, q.figure.has_value()),
        q.figure ? component(QuestionFigure, *q.figure, std::string("mt-6 flex justify-center")) : empty(),
        std::move(answer_part), div({cls("mt-6")}, component(AnswerFeedback, status, q.answer)));
}

Node RecapRow(std::string label, std::string sublabel, std::string value) {
    return div({cls("flex items-center justify-between gap-4 py-3")},
               div({cls("flex flex-col")}, p({cls("font-medium")}, text(std::move(label))),
                   p({cls("text-[11px] text-muted-foreground uppercase tracking-wider")}, text(std::move(sublabel)))),
               p({cls("font-semibold text-xl tabular-nums")}, text(std::move(value))));
}

Node LessonRecapCard(RecapInfo recap, std::function<void()> on_review,
                     std::function<void(std::optional<std::string>)> on_next) {
    // Keyboard users land on the main button; Escape goes back to the lesson.
    auto main_button = use_node_ref();
    use_effect([main_button] { focus_node(main_button); });
    std::vector<Node> rows;
    rows.push_back(component(RecapRow, std::string("Temps passé"), std::string("sur cette leçon"),
                             recap_time_text(recap.seconds)));
    rows.push_back(component(RecapRow, std::string("Erreurs traquées"),
                             recap.total < 1 ? std::string("leçon validée à la main")
                                             : fmt::format("sur {} questions", recap.total),
                             std::to_string(recap.errors)));
    if (recap.total >= 1)
        rows.push_back(component(RecapRow, std::string("Note"), std::string("de la séance"),
                                 fmt::format("{}/20", session_mark(recap.errors, recap.total))));
    rows.push_back(component(RecapRow, std::string("Étoile de la leçon"), std::string("allumée"), std::string("+10")));

    const auto next = recap.next;
    return div(
        {cls("fixed inset-0 z-[60] flex items-center justify-center overflow-y-auto bg-nuit-profonde/60 p-4 "
             "backdrop-blur-sm"),
         role("dialog"), aria("modal", "true"), aria("labelledby", "recap-title"),
         on_keydown([on_review](const std::string& k) {
             if (k == "Escape") on_review();
         })},
        div({cls("w-full max-w-md rounded-3xl border bg-card p-6 shadow-2xl sm:p-8")},
            p({cls("font-semibold text-or-sombre text-xs uppercase tracking-[0.2em] dark:text-or")},
              text("Leçon terminée")),
            h2({id("recap-title"), cls("mt-1 font-heading font-bold text-3xl text-nuit leading-tight dark:text-ciel")},
               text(recap.title)),
            div({cls("mt-4 divide-y border-y")}, std::move(rows)),
            div({cls("mt-5 flex items-end justify-between gap-6")},
                div({}, p({cls("text-muted-foreground text-sm")}, text("Score de la séance")),
                    p({cls("font-bold font-heading text-5xl text-or-sombre leading-none dark:text-or")}, text("+10"))),
                div({cls("flex w-36 flex-col items-end gap-1.5")},
                    p({cls("text-muted-foreground text-xs [font-variant-caps:all-small-caps] tracking-wide")},
                      text(recap.chapter_label)),
                    p({cls("font-semibold tabular-nums")},
                      text(fmt::format("{} / {}", recap.chapter_done, recap.chapter_size))),
                    component(ProgressBar, static_cast<unsigned>(recap.chapter_done),
                              static_cast<unsigned>(recap.chapter_size), std::optional<std::string>(kTrack)))),
            div({cls("mt-6 flex flex-col-reverse gap-3 sm:flex-row sm:justify-end")},
                button({type("button"), on_click(on_review),
                        cls("h-11 rounded-md border border-input px-5 font-medium hover:bg-muted")},
                       text("Revoir la leçon")),
                button({type("button"), data("recap-main", ""), ref(main_button), on_click([on_next, next] { on_next(next); }),
                        cls("flex h-11 items-center justify-center gap-2 rounded-md bg-nuit px-5 font-semibold "
                            "text-white hover:bg-nuit-survol dark:bg-ciel dark:text-nuit-profonde")},
                       text(next ? "Leçon suivante" : "Retour aux leçons"),
                       component(Icon, std::string("ArrowRight"), std::optional<std::string>("size-4"))))));
}

}  // namespace brindel
