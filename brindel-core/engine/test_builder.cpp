/*
 * Chooses the lessons of a scope that can give questions, then builds a knowledge test from them
 * with one seeded Rng. The steps run in a fixed order: shuffle the lessons, keep at most 15, draw
 * one derived seed per kept lesson in shuffled order and take the first question of that lesson's
 * series, then shuffle the entries. Changing the order of these draws changes the test produced
 * for every seed.
 */
#include "engine/test_builder.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/registry.hpp"

namespace brindel {

namespace {

constexpr std::size_t min_entries = 4;
constexpr std::size_t max_lessons = 15;

template <class T>
void shuffle(std::vector<T>& items, Rng& rng) {
    // Fisher–Yates from the back. For example, with n = 4 and a draw of 0.6, j = 2, so items[3]
    // and items[2] swap. std::min keeps j at most n - 1 even if the product reaches n. Zero or one
    // item leaves the loop unrun.
    for (std::size_t n = items.size(); n >= 2; --n) {
        const auto j = std::min(n - 1, static_cast<std::size_t>(static_cast<double>(n) * next_unit(rng)));
        std::swap(items[n - 1], items[j]);
    }
}

std::uint32_t derived_seed(Rng& rng) {
    // A draw of 0.5 gives the seed 1073741823. The clamp keeps the conversion within uint32_t
    // range.
    const double s = std::floor(next_unit(rng) * 2147483647.0);
    return static_cast<std::uint32_t>(std::clamp(s, 0.0, 4294967295.0));
}

}  // namespace

std::vector<Lesson> testable_lessons(const Engine& engine, std::string_view scope) {
    std::vector<Lesson> kept;
    const std::vector<Lesson>* lessons = lessons_of(engine, scope);
    if (lessons == nullptr) return kept;
    for (const Lesson& lesson : *lessons) {
        bool testable = false;
        switch (source_kind(engine, scope, lesson.title)) {
            // A bank always gives a list, and a lesson without a source never does: no need to draw.
            case SourceKind::bank: testable = true; break;
            case SourceKind::none:
            case SourceKind::coded_orphan: testable = false; break;
            // Other sources may answer "no question" on some draw: only the series itself tells.
            case SourceKind::coded:
            // These sources are probed with seed 1, and a lesson whose series is missing on that
            // draw is dropped. A bank lesson with an empty list is still kept.
            case SourceKind::families: testable = lesson_questions(engine, scope, lesson.title, 1).has_value(); break;
        }
        if (testable) kept.push_back(lesson);
    }
    return kept;
}

std::vector<Lesson> testable_lessons_among(const Engine& engine, std::string_view scope,
                                           std::span<const std::string> codes) {
    std::vector<Lesson> kept = testable_lessons(engine, scope);
    // Filtering the curriculum-ordered list keeps that order whatever the order of codes. Codes
    // not in the scope are ignored, and an empty span gives no lessons.
    std::erase_if(kept, [&](const Lesson& lesson) {
        return std::find(codes.begin(), codes.end(), lesson.code) == codes.end();
    });
    return kept;
}

std::optional<std::vector<TestEntry>> knowledge_test(const Engine& engine, std::string_view scope,
                                                     std::span<const Lesson> lessons, std::uint32_t seed) {
    // Fewer lessons could never reach min_entries, so nothing is drawn.
    if (lessons.size() < min_entries) return std::nullopt;
    Rng rng{seed};
    std::vector<const Lesson*> order;
    order.reserve(lessons.size());
    for (const Lesson& lesson : lessons) order.push_back(&lesson);
    shuffle(order, rng);
    // Truncating after the shuffle means any of the lessons may be among the fifteen kept.
    if (order.size() > max_lessons) order.resize(max_lessons);

    std::vector<TestEntry> entries;
    entries.reserve(order.size());
    for (const Lesson* lesson : order) {
        // Drawn for every lesson, so that one lesson's outcome never shifts the others' seeds.
        const std::uint32_t s = derived_seed(rng);
        auto series = lesson_questions(engine, scope, lesson->title, s);
        // A missing or empty series adds no entry, yet its seed has already been drawn.
        if (series && !series->empty()) entries.push_back(TestEntry{std::move(series->front()), lesson->code});
    }
    if (entries.size() < min_entries) return std::nullopt;
    shuffle(entries, rng);
    return entries;
}

}  // namespace brindel
