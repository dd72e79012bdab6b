#pragma once
// The practice session of a lesson: the question board, the end-of-session recap card and the
// small rules they share (time text, mark).

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/question.hpp"
#include "services/seance.hpp"
#include "ui/node.hpp"

namespace brindel {

// A wrong answer as the recap lists it.
struct RecapMistake {
    std::string prompt;
    std::string given;
    std::string expected;
    bool operator==(const RecapMistake&) const = default;
};

// What the recap card shows at the end of a session.
struct RecapInfo {
    std::string title;
    std::string chapter_label;        // "Chapitre {code}"
    std::optional<std::string> next;  // the next lesson's code in the subject
    std::uint64_t seconds = 0;
    std::uint64_t errors = 0;
    std::uint64_t total = 0;
    std::uint64_t chapter_done = 0;   // counting this lesson as done
    std::uint64_t chapter_size = 0;
    std::vector<RecapMistake> mistakes;
    bool operator==(const RecapInfo&) const = default;
};

// Checks and records the answer to the board's current question; true when it was right.
using AnswerFn = std::function<bool(std::string text)>;

// The question board: a view of a series held by the lesson screen (services/seance). It shows
// the next unanswered question; after a right answer it waits 900 ms, after a wrong one it keeps
// the correction on screen until the pupil presses "Continuer" (or Enter). Answers and key
// presses during the pause are ignored. Then on_continue: the screen moves on or ends the series.
ui::Node LessonSession(Seance seance, AnswerFn on_answer, std::function<void()> on_continue);

ui::Node RecapRow(std::string label, std::string sublabel, std::string value);
ui::Node LessonRecapCard(RecapInfo recap, std::function<void()> on_review,
                         std::function<void(std::optional<std::string>)> on_next);

// The gauges' track on cards: the default muted track hardly shows on white.
inline constexpr const char* kTrack = "bg-nuit/10 dark:bg-white/10";

// "42 s" under a minute, else "2 min 05 s".
std::string recap_time_text(std::uint64_t seconds);

}  // namespace brindel
