#pragma once
// The practice session of a lesson: the question board, the end-of-session recap card and the
// small rules they share (time text, mark).

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/question.hpp"
#include "ui/node.hpp"

namespace brindel {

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
    bool operator==(const RecapInfo&) const = default;
};

using ProgressFn = std::function<void(std::size_t index)>;
// Told of each answer when it is given (the question's index, whether it was right), when a
// component above the board provides it: for series that record more than the error count.
struct AnswerListener {
    std::function<void(std::size_t index, bool right)> on_answer;
};
using FinishFn = std::function<void(std::uint64_t errors, std::uint64_t seconds)>;

// One question at a time: answered once, verdict shown for 900 ms, then the next one. After the
// last pause, on_finish gets the error count and the whole seconds since the board appeared
// (at least 1).
ui::Node LessonSession(std::vector<Question> questions, ProgressFn on_progress, FinishFn on_finish);

ui::Node RecapRow(std::string label, std::string sublabel, std::string value);
ui::Node LessonRecapCard(RecapInfo recap, std::function<void()> on_review,
                         std::function<void(std::optional<std::string>)> on_next);

// The gauges' track on cards: the default muted track hardly shows on white.
inline constexpr const char* kTrack = "bg-nuit/10 dark:bg-white/10";

// "42 s" under a minute, else "2 min 05 s".
std::string recap_time_text(std::uint64_t seconds);
// Out of 20, rounded half away from zero, never below 0; a total below 1 counts as 1.
std::uint64_t session_mark(std::uint64_t errors, std::uint64_t total);

}  // namespace brindel
