#pragma once
// The pieces of a question shared by the practice session and the knowledge test: prompt,
// figure, choice buttons, the typed-answer form and the feedback line.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "speech/diction.hpp"
#include "ui/node.hpp"

namespace brindel {

enum class AnswerStatus { Pending, Right, Wrong };

// Read aloud, the prompt is the page block "question", choice i is "choix-i" and the verdict
// line "correction": what a reading of the question or of its correction names.
std::string choice_scope(std::size_t i);
std::vector<speech::Passage> question_passages(const std::string& prompt, const std::vector<std::string>& choices);
std::string correction_text(const std::string& expected);

// The question's "Écouter" button, for the reading named `reading` (one per question: give it a
// new key each time). The question is also read by itself once, when it comes, when the
// pupil's settings say so.
ui::Node EcouterQuestion(std::string reading, std::vector<speech::Passage> passages);

// The prompt, centred and bold: large without a figure, one size smaller with one.
ui::Node QuestionPrompt(std::string prompt, bool with_figure);

// Says a newly shown question in the page's live region ("Question 3 sur 10. <prompt>"); give it
// a new key for each question.
ui::Node QuestionAnnounce(std::size_t number, std::size_t count, std::string prompt);

// A question's figure object drawn inside `Visuel`, in a block with the given classes; nothing
// when the object cannot be drawn.
ui::Node QuestionFigure(nlohmann::json figure, std::string block_classes);

// What the choice buttons reveal once a question is answered: the expected choice turns gold
// and, after a wrong answer, every other choice fades.
struct ChoiceReveal {
    std::string expected;
    bool wrong = false;
    bool operator==(const ChoiceReveal&) const = default;
};

// One button per choice, in order, in a wrapping centred row. A click passes the choice text
// unchanged. Without a reveal the buttons never change appearance.
ui::Node ChoiceButtons(std::vector<std::string> choices, std::optional<ChoiceReveal> reveal,
                       std::function<void(std::string)> on_answer);

// The typed answer: one field labelled "Votre réponse" (numeric keyboard hint, focused when
// shown) and "Valider", disabled while the trimmed text is empty or while `locked`. Submitting
// passes the trimmed text when it is not empty. Give it a new key for each question so that the
// field is focused again.
ui::Node AnswerForm(std::string typed, bool locked, std::function<void(std::string)> on_typed,
                    std::function<void(std::string)> on_answer);

// The verdict line, announced politely: empty while pending.
ui::Node AnswerFeedback(AnswerStatus status, std::string expected);

}  // namespace brindel
