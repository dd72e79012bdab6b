#pragma once
// Knowledge tests: one question from each of several lessons of a subject or a chapter.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/engine.hpp"
#include "engine/question.hpp"

namespace brindel {

struct TestEntry {
    Question question;
    std::string code;  // the lesson the question was drawn for
    bool operator==(const TestEntry&) const = default;
};

// The lessons of the scope that have a question source, in curriculum order.
std::vector<Lesson> testable_lessons(const Engine& engine, std::string_view scope);
// The same, restricted to the given codes; the order stays the curriculum's.
std::vector<Lesson> testable_lessons_among(const Engine& engine, std::string_view scope,
                                           std::span<const std::string> codes);
// Between 4 and 15 entries in random order, or nothing when fewer than 4 lessons give a question.
std::optional<std::vector<TestEntry>> knowledge_test(const Engine& engine, std::string_view scope,
                                                     std::span<const Lesson> lessons, std::uint32_t seed);

}  // namespace brindel
