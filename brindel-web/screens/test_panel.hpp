#pragma once
// The knowledge test as the pupil takes it: one question per lesson without feedback, then the
// result card with the mark and the lessons to review.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/test_builder.hpp"
#include "services/content.hpp"
#include "ui/node.hpp"

namespace brindel {

// One question of a test as the pupil met it, for the journal of answers.
struct TestAnswer {
    std::string code;  // the lesson's
    std::string prompt;
    std::string expected;
    std::string given;  // empty when skipped
    bool right = false;
    bool operator==(const TestAnswer&) const = default;
};

struct TestOutcome {
    std::vector<std::string> acquired;   // codes answered right, in test order
    std::vector<std::string> to_review;  // codes answered wrong or skipped, in test order
    unsigned correct = 0;
    unsigned total = 0;
    unsigned mark = 0;  // out of 20
    std::vector<TestAnswer> answers;  // in test order
    bool operator==(const TestOutcome&) const = default;
};

// floor(correct / total × 20 + 0.5); 0 for an empty test.
unsigned test_mark(unsigned correct, unsigned total);

// Scores the answers given (absent: skipped) with the one answer check of the practice session.
TestOutcome score_test(const std::vector<TestEntry>& entries, const std::vector<std::optional<std::string>>& answers);

// The lessons of a list of codes as (code, title) pairs; a code no lesson has gets an empty title.
std::vector<LessonRefUi> lessons_named(const std::vector<std::string>& codes, const std::vector<LessonRefUi>& lessons);

using OpenLesson = std::function<void(std::string)>;
using FinishTest = std::function<void(TestOutcome, std::uint64_t)>;
using CloseTest = std::function<void()>;

ui::Node KnowledgeTestPanel(std::string title, std::vector<TestEntry> entries, std::vector<LessonRefUi> lessons,
                            OpenLesson on_open, FinishTest on_finish, CloseTest on_close);

ui::Node TestBoard(std::string title, std::vector<LessonRefUi> acquired, std::vector<LessonRefUi> to_review,
                   unsigned correct, unsigned total, unsigned mark, OpenLesson on_open, CloseTest on_close);

}  // namespace brindel
