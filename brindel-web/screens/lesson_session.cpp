/*
 * Renders a lesson's practice screen: the question board while a series runs and the modal recap
 * card at its end. LessonSession reads the series and keeps a small Board of signals (verdict,
 * typed text, continue readiness). An answer goes through on_answer, sets the verdict and starts a
 * timed task in the screen's scope. That task either moves on by itself after a right answer or
 * enables "Continuer" after a wrong one. LessonRecapCard is independent of the board: it only
 * formats the RecapInfo it is given, using RecapRow for each figure.
 */
#include "lesson_session.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "kit/kit.hpp"
#include "screens/question_parts.hpp"
#include "screens/shell.hpp"
#include "services/answer.hpp"
#include "services/lecture.hpp"
#include "ui/runtime.hpp"

namespace brindel {

using namespace ui;

// Minutes come from integer division and the remainder is padded to two digits: 59 gives "59 s",
// 60 gives "1 min 00 s", 125 gives "2 min 05 s".
std::string recap_time_text(std::uint64_t seconds) {
    if (seconds < 60) return fmt::format("{} s", seconds);
    return fmt::format("{} min {:02} s", seconds / 60, seconds % 60);
}

namespace {

// The board's whole state. Status drives what is drawn, typed holds the free-text field's content
// across renders, and ready gates the "Continuer" button.
struct Board {
    Signal<AnswerStatus> status;
    Signal<std::string> typed;
    Signal<bool> ready;  // the correction of a wrong answer has been on screen long enough
};

// After a right answer: the pause, then the next question. A task of the board: it goes with the
// board when the pupil leaves the screen.
Task<void> next_after_pause(Board board, std::function<void()> on_continue) {
    // The verdict stays on screen for this pause. Status and field are reset before on_continue,
    // so the question that follows is drawn answerable and empty.
    co_await sleep_ms(900);
    board.status.set(AnswerStatus::Pending);
    board.typed.set("");
    if (on_continue) on_continue();
}

// After a wrong answer: "Continuer" comes once the pause is over, so a second Enter pressed with
// the answer cannot skip the correction unseen.
Task<void> ready_after_pause(Board board) {
    // Until this fires, go_on refuses to act, so neither the button nor Enter can leave the
    // correction early.
    co_await sleep_ms(900);
    board.ready.set(true);
}

// The effect moves focus onto the button once it is shown, so the keyboard user's next Enter
// activates "Continuer" rather than the answer field.
Node ContinueButton(std::function<void()> on_click_continue) {
    auto self = use_node_ref();
    use_effect([self] { focus_node(self); });
    return div({cls("mt-4 flex justify-center")},
               button({type("button"), data("continue", ""), ref(self), on_click(on_click_continue),
                       cls("flex h-11 items-center justify-center gap-2 rounded-md bg-nuit px-6 font-semibold "
                           "text-white hover:bg-nuit-survol dark:bg-ciel dark:text-nuit-profonde")},
                      text("Continuer"), component(Icon, std::string("ArrowRight"), std::optional<std::string>("size-4"))));
}

}  // namespace

Node LessonSession(Seance seance, AnswerFn on_answer, std::function<void()> on_continue) {
    // The three signals start as Pending, an empty text and not ready; they keep their values
    // across renders of this component.
    Board board{use_signal(AnswerStatus::Pending), use_signal(std::string()), use_signal(false)};
    // Answers arrive through the choice and form components: the pause belongs to the board.
    Scope& scope = current_scope();
    // An empty series draws nothing at all.
    const std::size_t count = seance.questions.size();
    if (count == 0) return empty();
    const AnswerStatus status = board.status.get();
    // While a verdict shows, the question is the one just answered.
    std::size_t index = seance_next_index(seance);
    if (status != AnswerStatus::Pending && index > 0) --index;
    // Clamping keeps the index inside the series even if the next index is reported as the count
    // itself while no verdict shows.
    index = std::min(index, count - 1);
    const Question& q = seance.questions[index];

    // Answers are ignored while a verdict or its pause is on screen, so a double click or a second
    // Enter is not counted twice. ready is reset before each new verdict, and the spawned task
    // belongs to the captured scope.
    auto answer = [board, &scope, on_answer, on_continue](std::string text) {
        if (board.status.peek() != AnswerStatus::Pending || !on_answer) return;
        const bool right = on_answer(std::move(text));
        board.status.set(right ? AnswerStatus::Right : AnswerStatus::Wrong);
        board.ready.set(false);
        if (right) scope.spawn(next_after_pause(board, on_continue));
        else scope.spawn(ready_after_pause(board));
    };
    // Acts only on a wrong verdict whose pause has ended. It clears the board the same way
    // next_after_pause does before handing over to the screen.
    auto go_on = [board, on_continue] {
        if (board.status.peek() != AnswerStatus::Wrong || !board.ready.peek()) return;
        board.status.set(AnswerStatus::Pending);
        board.typed.set("");
        board.ready.set(false);
        if (on_continue) on_continue();
    };

    // A stored question may carry the choice flag with no choice to click: the field stays
    // answerable instead of leaving the pupil stuck.
    const bool clickable = q.multiple_choice && q.choices && !q.choices->empty();
    Node answer_part = empty();
    if (clickable) {
        std::optional<ChoiceReveal> reveal;
        // On a verdict the buttons reveal the expected answer, and are told whether the pupil's
        // pick was wrong.
        if (status != AnswerStatus::Pending) reveal = ChoiceReveal{q.answer, status == AnswerStatus::Wrong};
        // Keying by index gives each question a fresh choice component, so no selection carries
        // over from the previous question.
        answer_part = keyed(fmt::format("choices-{}", index),
                            component(ChoiceButtons, *q.choices, std::move(reveal), std::function<void(std::string)>(answer)));
    } else {
        // The form is disabled during a verdict. Its input writes into board.typed, so the text
        // survives re-renders and is cleared by the pause task or go_on.
        auto typed = board.typed;
        answer_part = keyed(fmt::format("form-{}", index),
                            component(AnswerForm, typed.get(), status != AnswerStatus::Pending,
                                      std::function<void(std::string)>([typed](std::string v) { typed.set(std::move(v)); }),
                                      std::function<void(std::string)>(answer)));
    }
    const bool show_continue = status == AnswerStatus::Wrong && board.ready.get();
    // The choices are read aloud only when they are clickable buttons.
    auto passages = question_passages(q.prompt, clickable ? *q.choices : std::vector<std::string>{});
    const std::string reading = fmt::format("question-{}", index);
    Node listen_correction = empty();
    // The spoken correction exists only after a wrong answer. Its id derives from the question's
    // reading id, so each question gets its own player.
    if (status == AnswerStatus::Wrong) {
        std::string id = "correction-" + reading;
        std::vector<speech::Passage> said{speech::Passage{"correction", correction_text(q.answer)}};
        listen_correction = keyed(id, component(Ecouter, std::string("Écouter la correction"), id, std::move(said)));
    }

    // The progress bar gets the index, which is the number of questions before the one shown. With
    // 10 questions the first shows an empty bar and "Question 1 / 10".
    return section(
        {cls("rounded-2xl border bg-card p-5 shadow-sm sm:p-8"), aria("label", "Exercices"), test_id("lesson-board")},
        keyed(fmt::format("annonce-{}", index), component(QuestionAnnounce, index + 1, count, q.prompt)),
        div({cls("flex items-center gap-4")},
            p({cls("shrink-0 font-medium text-muted-foreground text-sm tabular-nums")},
              text(fmt::format("Question {} / {}", index + 1, count))),
            div({cls("flex-1")}, component(ProgressBar, static_cast<unsigned>(index), static_cast<unsigned>(count),
                                           std::optional<std::string>(kTrack)))),
        component(QuestionPrompt, q.prompt, q.figure.has_value()),
        div({cls("mt-2 flex justify-center")}, keyed(reading, component(EcouterQuestion, reading, std::move(passages)))),
        q.figure ? component(QuestionFigure, *q.figure, std::string("mt-6 flex justify-center")) : empty(),
        std::move(answer_part),
        div({cls("mt-6 flex items-center justify-center gap-2")}, component(AnswerFeedback, status, q.answer),
            std::move(listen_correction)),
        show_continue ? keyed(fmt::format("continue-{}", index), component(ContinueButton, std::function<void()>(go_on)))
                      : empty());
}

// One label, sublabel and value line of the recap card; the strings are moved into the text nodes.
Node RecapRow(std::string label, std::string sublabel, std::string value) {
    return div({cls("flex items-center justify-between gap-4 py-3")},
               div({cls("flex flex-col")}, p({cls("font-medium")}, text(std::move(label))),
                   p({cls("text-[11px] text-muted-foreground uppercase tracking-wider")}, text(std::move(sublabel)))),
               p({cls("font-semibold text-xl tabular-nums")}, text(std::move(value))));
}

// Builds the end-of-session dialog from the recap alone: a row per figure, the list of mistakes,
// the score and the chapter gauge, then the two exits.
Node LessonRecapCard(RecapInfo recap, std::function<void()> on_review,
                     std::function<void(std::optional<std::string>)> on_next) {
    // Keyboard users land on the main button; Escape goes back to the lesson.
    auto main_button = use_node_ref();
    // Focus goes to the main button when the card appears.
    use_effect([main_button] { focus_node(main_button); });
    std::vector<Node> rows;
    rows.push_back(component(RecapRow, std::string("Temps passé"), std::string("sur cette leçon"),
                             recap_time_text(recap.seconds)));
    // A total under 1 means no question was answered: the lesson was validated by hand, and the
    // mark row below is left out since it would divide by nothing.
    rows.push_back(component(RecapRow, std::string("Erreurs traquées"),
                             recap.total < 1 ? std::string("leçon validée à la main")
                                             : fmt::format("sur {} questions", recap.total),
                             std::to_string(recap.errors)));
    if (recap.total >= 1)
        rows.push_back(component(RecapRow, std::string("Note"), std::string("de la séance"),
                                 fmt::format("{}/20", session_mark(recap.errors, recap.total))));
    // The star and the "+10" score follow star_lit alone. When it is unlit, the sublabel names
    // kStarMark as the mark that lights it.
    const bool star = star_lit(recap.errors, recap.total);
    rows.push_back(component(RecapRow, std::string("Étoile de la leçon"),
                             star ? std::string("allumée") : fmt::format("pas encore : {}/20 l'allume", kStarMark),
                             std::string(star ? "+10" : "+0")));

    // The mistakes stay readable after the board is gone: question, the pupil's answer, the right one.
    Node mistakes = empty();
    // Items are keyed by position, and the heading switches to the singular for exactly one
    // mistake.
    if (!recap.mistakes.empty()) {
        std::vector<Node> items;
        for (std::size_t i = 0; i < recap.mistakes.size(); ++i) {
            const auto& m = recap.mistakes[i];
            items.push_back(li({key(std::to_string(i)), cls("flex flex-col gap-0.5 py-2")},
                               p({cls("font-medium")}, text(m.prompt)),
                               p({cls("text-sm")}, span({cls("text-muted-foreground")}, text("Ta réponse : ")),
                                 span({cls("line-through")}, text(m.given)), span({cls("text-muted-foreground")}, text(" · Bonne réponse : ")),
                                 span({cls("font-semibold")}, text(m.expected)))));
        }
        // The list scrolls past a fixed height. tabindex 0 lets keyboard users focus and scroll
        // it, and the heading names it through aria-labelledby.
        mistakes = div({cls("mt-4")},
                       p({id("recap-mistakes"), cls("font-semibold text-sm")},
                         text(recap.mistakes.size() == 1 ? std::string("Ton erreur") : std::string("Tes erreurs"))),
                       ul({cls("mt-1 max-h-48 divide-y overflow-y-auto"), aria("labelledby", "recap-mistakes"),
                           attr("tabindex", "0"), test_id("recap-mistakes")},
                          std::move(items)));
    }

    // The next lesson code is copied out for the click handler. With no next lesson, on_next
    // receives nullopt and the button reads "Retour aux leçons".
    const auto next = recap.next;
    return div(
        {cls("fixed inset-0 z-[60] flex items-center justify-center overflow-y-auto bg-nuit-profonde/60 p-4 "
             "backdrop-blur-sm"),
         role("dialog"), aria("modal", "true"), aria("labelledby", "recap-title"),
         on_keydown([on_review](const std::string& k) {
             // Any other key is left to the page.
             if (k == "Escape") on_review();
         })},
        div({cls("w-full max-w-md rounded-3xl border bg-card p-6 shadow-2xl sm:p-8")},
            p({cls("font-semibold text-or-sombre text-xs uppercase tracking-[0.2em] dark:text-or")},
              text("Leçon terminée")),
            h2({id("recap-title"), cls("mt-1 font-heading font-bold text-3xl text-nuit leading-tight dark:text-ciel")},
               text(recap.title)),
            div({cls("mt-4 divide-y border-y")}, std::move(rows)), std::move(mistakes),
            div({cls("mt-5 flex items-end justify-between gap-6")},
                div({}, p({cls("text-muted-foreground text-sm")}, text("Score de la séance")),
                    p({cls("font-bold font-heading text-5xl text-or-sombre leading-none dark:text-or")},
                      text(star ? "+10" : "+0"))),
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
