#pragma once
// One subject of one class: its domains, chapters and lessons with what is done, and the
// knowledge tests of the whole subject and of each chapter.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/test_builder.hpp"
#include "screens/shell.hpp"
#include "services/content.hpp"
#include "ui/node.hpp"

namespace brindel {

struct RunningTest {
    std::string id;  // "all" or a chapter code: the last part of the test's notebook key
    std::string title;
    std::vector<TestEntry> entries;
    bool operator==(const RunningTest&) const = default;
};

// The seed of a test started at this time: milliseconds modulo 2147483647, never negative.
std::uint32_t test_seed(std::int64_t millis);

// Starts a test of a list of testable lessons under an identifier and a title.
using StartTest = std::function<void(std::string id, std::string title, const std::vector<Lesson>& lessons)>;

ui::Node Curriculum(std::string level, std::string subject);
// `testable`: the chapter's lessons the engine can question (none while it is not ready).
ui::Node ChapterCard(std::string level, std::string subject, ChapterUi chapter, std::vector<Lesson> testable,
                     StartTest start, std::vector<std::string> to_review);

// Where a pupil stands with one lesson, as its row shows it.
struct LessonMarks {
    bool acquired = false;               // through a knowledge test
    std::optional<std::uint64_t> best;  // the best series mark out of 20
    bool to_review = false;
    bool operator==(const LessonMarks&) const = default;
};
ui::Node LessonRow(route::Lecon to, std::string code, std::string title, LessonMarks marks);

}  // namespace brindel
