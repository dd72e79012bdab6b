/*
 * Scores a knowledge test and renders it, one question at a time, followed by a result card.
 * KnowledgeTestPanel keeps the given answers, the current index, the typed text, the outcome and
 * the start time in signals. Its answer closure records each answer and either moves on or, after
 * the last one, scores with score_test, stores the outcome and reports it with the elapsed seconds
 * through on_finish. While an outcome is stored, each render shows TestBoard instead, with lesson
 * codes turned into titles by lessons_named. test_mark turns the count of right answers into a
 * mark out of 20.
 */
#include "test_panel.hpp"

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

// Worked examples: 8 of 15 gives 10.67 + 0.5, floored to 11. 1 of 8 gives exactly 2.5 + 0.5 = 3,
// so halves round up.
unsigned test_mark(unsigned correct, unsigned total) {
    // Guards against dividing by zero, which would give NaN for 0/0.
    if (total == 0) return 0;
    return static_cast<unsigned>(std::floor(static_cast<double>(correct) / total * 20.0 + 0.5));
}

// Walks the entries, not the answers. Answers beyond the entries are ignored, and entries with no
// answer (missing or nullopt) count as skipped and go to review.
TestOutcome score_test(const std::vector<TestEntry>& entries, const std::vector<std::optional<std::string>>& answers) {
    TestOutcome out;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const auto& q = entries[i].question;
        const bool right = i < answers.size() && answers[i] && answer_is_right(*answers[i], q.answer, q.prompt);
        (right ? out.acquired : out.to_review).push_back(entries[i].code);
        // Records every question in the journal, with an empty given text for a skipped one.
        out.answers.push_back({entries[i].code, q.prompt, q.answer,
                               i < answers.size() && answers[i] ? *answers[i] : std::string(), right});
    }
    out.correct = static_cast<unsigned>(out.acquired.size());
    out.total = static_cast<unsigned>(entries.size());
    out.mark = test_mark(out.correct, out.total);
    return out;
}

// Keeps the order, length and duplicates of codes. Each code is matched against the first lesson
// with that code, by a linear search.
std::vector<LessonRefUi> lessons_named(const std::vector<std::string>& codes, const std::vector<LessonRefUi>& lessons) {
    std::vector<LessonRefUi> out;
    out.reserve(codes.size());
    for (const auto& code : codes) {
        auto it = std::find_if(lessons.begin(), lessons.end(), [&](const LessonRefUi& l) { return l.code == code; });
        out.push_back({code, it != lessons.end() ? it->title : std::string()});
    }
    return out;
}

namespace {

// The card look shared by the question panel and the result board; the board adds its column
// layout.
constexpr const char* kVioletCard = "rounded-2xl border-2 border-[#6c5ce7]/40 bg-card p-6";

using Answer = std::function<void(std::optional<std::string>)>;

// The choices of a new question take the keyboard focus (as the typed-answer form does), so a
// keyboard user goes from one question to the next without tabbing through the card.
Node FocusedChoices(std::vector<std::string> choices, Answer answer) {
    // No ChoiceReveal is passed, so choosing shows no right or wrong.
    return component(ChoiceButtons, std::move(choices), std::optional<ChoiceReveal>(),
                     std::function<void(std::string)>([answer](std::string c) { answer(std::move(c)); }));
}

}  // namespace

Node KnowledgeTestPanel(std::string title, std::vector<TestEntry> entries, std::vector<LessonRefUi> lessons,
                        OpenLesson on_open, FinishTest on_finish, CloseTest on_close) {
    // The context must be provided above this component; the host supplies the clock for the
    // timing.
    const Host* host = use_context<HostCtx>().host;
    // The first choice (or the answer field) has the focus; the window is named after the test.
    use_effect([title] { set_page_title(page_title(title)); });
    // One slot per entry, all absent at first.
    auto answers = use_signal(std::vector<std::optional<std::string>>(entries.size()));
    auto index = use_signal(std::size_t{0});
    auto typed = use_signal(std::string());
    auto outcome = use_signal(std::optional<TestOutcome>());
    // The time of the first rendering; later renders do not change it.
    auto started_at = use_signal(now_millis(*host));

    // Once the outcome is set, the question view is gone for good, because no path clears it.
    if (const auto& o = outcome.get()) {
        return component(TestBoard, title, lessons_named(o->acquired, lessons), lessons_named(o->to_review, lessons),
                         o->correct, o->total, o->mark, on_open, on_close);
    }
    const std::size_t at = index.get();
    // An empty test renders nothing and can never call on_finish.
    if (at >= entries.size()) return empty();

    // The entries are moved into shared ownership so the answer closure and this render read the
    // same vector. After this line only shared_entries holds them.
    auto shared_entries = std::make_shared<const std::vector<TestEntry>>(std::move(entries));
    // Reads the index with peek at call time rather than using the rendered at. The guard ignores
    // calls once the test is scored or out of range, so a late click cannot finish the test twice.
    Answer answer = [=](std::optional<std::string> given) {
        const std::size_t i = index.peek();
        if (i >= shared_entries->size() || outcome.peek()) return;
        answers.update([&](auto& all) { all[i] = std::move(given); });
        // Clears the typed text so the next question's field starts empty.
        typed.set(std::string());
        if (i + 1 < shared_entries->size()) {
            index.set(i + 1);
            return;
        }
        // peek sees the update just made, so the last answer is scored too.
        TestOutcome result = score_test(*shared_entries, answers.peek());
        outcome.set(result);
        // Integer division truncates toward zero, and the floor of 1 covers short or backward
        // clocks. 61500 ms gives 61, and -5000 ms gives -5, reported as 1.
        const std::int64_t elapsed = (now_millis(*host) - started_at.peek()) / 1000;
        on_finish(std::move(result), static_cast<std::uint64_t>(std::max<std::int64_t>(elapsed, 1)));
    };

    const Question& q = (*shared_entries)[at].question;
    std::vector<Node> question;
    // Whether a figure is present also sets the prompt's size in QuestionPrompt.
    const bool with_figure = q.figure.has_value();
    if (with_figure) question.push_back(component(QuestionFigure, *q.figure, std::string("mt-6")));
    question.push_back(component(QuestionPrompt, q.prompt, with_figure));
    // The key changes with the index, so each question mounts a fresh reading button instead of
    // reusing the last one's state.
    const std::string reading = fmt::format("test-question-{}", at);
    // Choices are read out only for multiple-choice questions.
    question.push_back(div({cls("mt-2 flex justify-center")},
                           keyed(reading, component(EcouterQuestion, reading,
                                                    question_passages(q.prompt, q.multiple_choice
                                                                                    ? q.choices.value_or(std::vector<std::string>{})
                                                                                    : std::vector<std::string>{})))));
    // Keyed by index so each question gets new choice buttons.
    if (q.multiple_choice) {
        question.push_back(keyed("choices-" + std::to_string(at),
                                 component(FocusedChoices, q.choices.value_or(std::vector<std::string>{}), answer)));
    } else {
        // A new form for each question, so that its field takes the focus again.
        question.push_back(keyed("form-" + std::to_string(at),
                                 component(AnswerForm, typed.get(), false,
                                           std::function<void(std::string)>([typed](std::string v) { typed.set(std::move(v)); }),
                                           std::function<void(std::string)>([answer](std::string a) { answer(std::move(a)); }))));
    }

    // A progress strip with one mark per entry. Marks before the current index are filled: at
    // index 1 of 4, one is violet and three are muted.
    std::vector<Node> marks;
    marks.reserve(shared_entries->size());
    for (std::size_t i = 0; i < shared_entries->size(); ++i)
        marks.push_back(div({cls(i < at ? "h-1.5 flex-1 rounded-full bg-[#6c5ce7]" : "h-1.5 flex-1 rounded-full bg-muted")}));

    // The announcement is keyed by index, so each new question is announced again with its 1-based
    // number.
    return section(
        {cls(kVioletCard), aria("label", "Test de connaissances")},
        keyed(fmt::format("annonce-{}", at), component(QuestionAnnounce, at + 1, shared_entries->size(), q.prompt)),
        div({cls("flex items-center gap-3")},
            span({cls("inline-flex flex-none items-center gap-1 rounded-full bg-[#6c5ce7] px-2.5 py-0.5 text-xs "
                      "font-semibold text-white")},
                 component(Icon, std::string("GraduationCap"), std::optional<std::string>("size-3.5")), text("Test")),
            h1({cls("min-w-0 flex-1 truncate text-sm font-normal font-sans text-muted-foreground")}, text(title)),
            span({cls("flex-none text-sm font-semibold tabular-nums")},
                 text(fmt::format("{} / {}", at + 1, shared_entries->size())))),
        div({cls("mt-4 flex gap-1"), aria("hidden", "true")}, std::move(marks)),
        fragment(std::move(question)),
        div({cls("mt-8 flex flex-wrap items-center justify-between gap-3")},
            button({type("button"), on_click([on_close] { on_close(); }),
                    cls("rounded-md px-3 py-2 text-sm text-muted-foreground hover:bg-muted/40 hover:text-foreground")},
                   text("Arrêter le test")),
            button({type("button"), on_click([answer] { answer(std::nullopt); }),
                    cls("inline-flex items-center gap-2 rounded-md border px-4 py-2 text-sm font-medium hover:bg-muted/40")},
                   text("Je ne sais pas"),
                   component(Icon, std::string("ArrowRight"), std::optional<std::string>("size-4")))));
}

// The effect hands page_title to the runtime's focus_heading when the board mounts. The board is
// thereby treated as a screen of its own.
Node TestBoard(std::string title, std::vector<LessonRefUi> acquired, std::vector<LessonRefUi> to_review, unsigned correct,
               unsigned total, unsigned mark, OpenLesson on_open, CloseTest on_close) {
    use_effect([] { current_runtime().focus_heading(page_title); });
    Node review = empty();
    // With nothing to review, a single box replaces the list.
    if (to_review.empty()) {
        review = p({cls("rounded-xl border border-or bg-or/25 p-4 text-sm font-medium dark:border-or-sombre "
                        "dark:bg-or-sombre/20")},
                   text("Tout est su. Il n'y a rien à revoir — passe à la suite."));
    } else {
        std::vector<Node> rows;
        for (const auto& lesson : to_review) {
            // Each button captures its own code by value, so it opens that lesson.
            rows.push_back(li(
                {}, button({type("button"), on_click([on_open, code = lesson.code] { on_open(code); }),
                            cls("flex w-full items-center gap-3 rounded-lg border px-3 py-2 text-left hover:bg-muted/40")},
                           component(Icon, std::string("X"), std::optional<std::string>("size-4 flex-none text-[#E5484D]")),
                           span({cls("max-w-[35%] flex-none truncate rounded bg-muted px-1.5 py-0.5 font-mono text-xs "
                                     "text-muted-foreground sm:max-w-[45%]")},
                                text(lesson.code)),
                           span({cls("min-w-0 flex-1 truncate text-sm")}, text(lesson.title)))));
        }
        // One lesson reads "1 leçon"; any other count uses the plural.
        review = div({cls("flex flex-col gap-2")},
                     h3({cls("text-lg font-bold")},
                        text(to_review.size() == 1 ? std::string("À revoir — 1 leçon")
                                                   : fmt::format("À revoir — {} leçons", to_review.size()))),
                     p({cls("text-sm text-muted-foreground")}, text("Clique sur une leçon pour rouvrir son cours.")),
                     ul({cls("flex flex-col gap-2")}, std::move(rows)));
    }

    // Left unset when nothing is acquired, so no details element is rendered. With no open
    // attribute, the details element starts collapsed.
    std::optional<Node> known;
    if (!acquired.empty()) {
        std::vector<Node> lines;
        for (const auto& lesson : acquired) {
            lines.push_back(li({cls("flex items-center gap-2 text-sm")},
                               component(Icon, std::string("Check"), std::optional<std::string>("size-4 flex-none text-[#2E7D5B]")),
                               span({cls("min-w-0 flex-1 truncate")}, text(lesson.title))));
        }
        known = el("details", {cls("rounded-xl border px-4 py-3")},
                   el("summary", {cls("cursor-pointer text-sm font-semibold")},
                      text(fmt::format("Ce qui est acquis ({})", acquired.size()))),
                   ul({cls("mt-3 flex flex-col gap-1.5")}, std::move(lines)));
    }

    return section(
        {cls(std::string(kVioletCard) + " flex flex-col gap-5"), aria("label", "Résultat du test")},
        div({}, p({cls("text-xs font-semibold uppercase tracking-widest text-muted-foreground")}, text("Résultat du test")),
            h1({cls("mt-1 text-2xl font-bold text-nuit dark:text-ciel")}, text(title))),
        div({cls("flex flex-col gap-1")},
            p({cls("flex items-baseline gap-2")},
              span({cls("font-heading text-7xl font-bold leading-none text-[#6c5ce7] tabular-nums")},
                   text(std::to_string(mark))),
              span({cls("text-2xl text-muted-foreground")}, text("/ 20"))),
            p({cls("text-sm")}, text(correct <= 1 ? fmt::format("{} bonne réponse sur {}", correct, total)
                                                  : fmt::format("{} bonnes réponses sur {}", correct, total)))),
        std::move(review), std::move(known),
        button({type("button"), on_click([on_close] { on_close(); }),
                cls("inline-flex w-full items-center justify-center gap-2 rounded-md bg-nuit px-4 py-2.5 font-semibold "
                    "text-white hover:bg-nuit-survol dark:bg-ciel dark:text-nuit-profonde")},
               component(Icon, std::string("RotateCcw"), std::optional<std::string>("size-4")),
               text("Revenir au programme")));
}

}  // namespace brindel
