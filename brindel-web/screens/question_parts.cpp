/*
 * Builds the pieces of a question screen: the spoken reading of the prompt and choices, the prompt
 * text, a screen-reader announcement, an optional figure, the choice buttons, the typed-answer
 * form and the feedback line. Each scope string given to speech ("question", "choix-N", plus
 * "correction") also appears as the "lu" data attribute of the matching element. EcouterQuestion
 * and QuestionAnnounce act through effects on contexts that may be absent. Answers leave through
 * on_answer callbacks, and the caller passes the outcome back as reveal or status to redraw.
 */
#include "question_parts.hpp"

#include "kit/kit.hpp"
#include "screens/shell.hpp"
#include "services/answer.hpp"
#include "services/lecture.hpp"
#include "sheets/fiche_figure.hpp"
#include "ui/runtime.hpp"

#include <fmt/format.h>

namespace brindel {

using namespace ui;

// Index 2 gives "choix-2"; ChoiceButtons puts this same string on the button, so the two must stay
// built by this one function.
std::string choice_scope(std::size_t i) { return "choix-" + std::to_string(i); }

// The prompt comes first under "question", then one passage per choice in order, so two choices
// give three passages.
std::vector<speech::Passage> question_passages(const std::string& prompt, const std::vector<std::string>& choices) {
    std::vector<speech::Passage> out{{"question", prompt}};
    for (std::size_t i = 0; i < choices.size(); ++i) out.push_back({choice_scope(i), choices[i]});
    return out;
}

std::string correction_text(const std::string& expected) { return "La bonne réponse était " + expected; }

Node EcouterQuestion(std::string reading, std::vector<speech::Passage> passages) {
    auto* lecture = try_use_context<LectureCtx>();
    // Reading starts by itself only when the LectureCtx context exists, sound is not turned off
    // and the lecture_auto setting is on; otherwise only the Ecouter button reads on demand.
    use_effect([lecture, reading, passages] {
        if (lecture && !lecture->sans_son.peek() && lecture->reglages_actuels().lecture_auto)
            lecture->lire(reading, passages);
    });
    return component(Ecouter, std::string("Écouter la question"), reading, passages);
}

Node QuestionPrompt(std::string prompt, bool with_figure) {
    return p({cls(with_figure ? "mt-4 text-center font-semibold text-nuit text-xl dark:text-ciel"
                              : "mt-8 text-center font-semibold text-2xl text-nuit dark:text-ciel"),
              test_id("question-prompt"), data("lu", "question")},
             text(std::move(prompt)));
}

Node QuestionAnnounce(std::size_t number, std::size_t count, std::string prompt) {
    auto* annonces = try_use_context<Annonces>();
    // With number 2 and count 5 this announces "Question 2 sur 5. " followed by the prompt;
    // without an Annonces context nothing is said, and nothing is drawn either way.
    use_effect([annonces, number, count, prompt] {
        if (annonces) annonces->annoncer(fmt::format("Question {} sur {}. {}", number, count, prompt));
    });
    return empty();
}

Node QuestionFigure(nlohmann::json figure, std::string block_classes) {
    auto prepared = prepare_figure_json(figure);
    // A figure that prepare_figure_json cannot prepare yields no block at all, not an empty div.
    if (!prepared) return empty();
    return div({cls(std::move(block_classes))}, component(Visuel, std::move(*prepared), std::optional<std::string>()));
}

Node ChoiceButtons(std::vector<std::string> choices, std::optional<ChoiceReveal> reveal,
                   std::function<void(std::string)> on_answer) {
    // The first choice of a question takes the keyboard focus (each question mounts anew).
    auto first = use_node_ref();
    const bool answered = reveal.has_value();
    // Focus goes to the first choice only before an answer, so a revealed question does not pull
    // focus back to the choices.
    use_effect([first, answered] {
        if (!answered) focus_node(first);
    });
    std::vector<Node> buttons;
    buttons.reserve(choices.size());
    for (std::size_t i = 0; i < choices.size(); ++i) {
        const std::string& choice = choices[i];
        std::string classes = "min-h-12 max-w-full whitespace-normal rounded-md border px-4 py-2 text-base hover:bg-muted/40";
        // Faded, yet readable (no transparency) and with the page's focus ring.
        if (reveal) {
            // Once revealed, the expected choice is always highlighted, while the other choices
            // are dashed and muted only when the answer was wrong.
            if (choice == reveal->expected) classes += " bg-or/30";
            else if (reveal->wrong) classes += " border-dashed text-muted-foreground";
        }
        // Identity by position: two equal choice texts stay two buttons.
        buttons.push_back(button({key(std::to_string(i)), type("button"), cls(std::move(classes)), data("lu", choice_scope(i)),
                                  when(i == 0, ref(first)), when(reveal.has_value(), aria("disabled", "true")),
                                  on_click([on_answer, choice] { on_answer(choice); })},
                                 text(choice)));
    }
    return div({cls("mt-6 flex flex-wrap justify-center gap-3"), role("group"), aria("label", "Choix de réponses")},
               std::move(buttons));
}

Node AnswerForm(std::string typed, bool locked, std::function<void(std::string)> on_typed,
                std::function<void(std::string)> on_answer) {
    // Focus the field once it is in the page; a new question brings a new form. Only this way:
    // the browser runs an autofocus attribute whenever it gets round to it, which could take the
    // focus back from "Continuer".
    auto field = use_node_ref();
    use_effect([field] { focus_node(field); });
    // The button is disabled while the trimmed text is empty or the form is locked; submit trims
    // again, so "  12 " is sent as "12" and blank input sends nothing.
    const bool blank = trim_unicode(typed).empty();
    auto submit = [typed, on_answer] {
        std::string answer(trim_unicode(typed));
        if (!answer.empty()) on_answer(std::move(answer));
    };
    return form({cls("mx-auto mt-6 flex w-full max-w-md flex-col gap-3 sm:flex-row"), on_submit(submit)},
                 input({type("text"), aria("label", "Votre réponse"), attr("inputmode", "numeric"),
                        attr("autocomplete", "off"), attr("spellcheck", "false"), data("answer-field", ""), ref(field),
                        value(typed),
                        cls("h-12 min-w-0 rounded-md border border-input bg-card px-4 text-center text-lg sm:flex-1 "
                            "tabular-nums"),
                        on_input([on_typed](const std::string& v) { on_typed(v); })}),
                 button({type("submit"), disabled(blank || locked),
                         cls("h-12 rounded-md bg-nuit px-6 font-semibold text-white hover:bg-nuit-survol "
                             "disabled:cursor-not-allowed disabled:opacity-50 dark:bg-ciel dark:text-nuit-profonde")},
                        text("Valider")));
}

Node AnswerFeedback(AnswerStatus status, std::string expected) {
    Node message = empty();
    std::string tone = "min-h-7 text-center font-semibold text-lg";
    // Any status other than Right or Wrong leaves the paragraph empty, yet it is still drawn with
    // its minimum height and polite live region.
    if (status == AnswerStatus::Right) {
        message = text("✦ Juste !");
        tone += " text-reussite";
    } else if (status == AnswerStatus::Wrong) {
        message = text(correction_text(expected));
        tone += " text-destructive";
    }
    return p({cls(std::move(tone)), aria("live", "polite"), test_id("answer-feedback"), data("lu", "correction")},
             std::move(message));
}

}  // namespace brindel
