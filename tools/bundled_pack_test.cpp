// The bundled pack read as a pupil meets it: every lesson of the collège and the lycée gives
// a series, and every question can be answered as shown. (Sheets and bank text are judged by
// the content report.)

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "cli.hpp"
#include "engine/engine.hpp"
#include "engine/registry.hpp"

namespace brindel::cli {
namespace {

// Level keys that count as secondary; for_each_secondary_lesson skips every other level.
constexpr std::array<std::string_view, 7> kSecondary{"6e", "5e", "4e", "3e", "2de", "1re", "tle"};
// Each lesson is tried once with each of these seeds.
constexpr std::array<std::uint32_t, 3> kSeeds{1, 7, 2024};

// The function-local static builds the engine once, on the first call. A failed build records a
// non-fatal failure with the error text, and every call then throws rather than dereferencing
// null.
const Engine& bundled_engine() {
    static const std::shared_ptr<const Engine> engine = [] {
        std::string error;
        auto e = load_engine(std::string(BRINDEL_SOURCE_DIR) + "/content/api/contenu", error);
        if (!e) ADD_FAILURE() << error;
        return e;
    }();
    if (!engine) throw std::runtime_error("the bundled pack does not build");
    return *engine;
}

bool is_secondary(std::string_view level) {
    return std::find(kSecondary.begin(), kSecondary.end(), level) != kSecondary.end();
}

// Calls f with the scope "level/subject" for each lesson of each secondary level. For example,
// level "6e" and subject "maths" give "6e/maths". Subjects for which lessons_of returns null are
// skipped.
template <class F>
void for_each_secondary_lesson(const Engine& engine, F&& f) {
    for (const Level& level : engine.programme.levels) {
        if (!is_secondary(level.key)) continue;
        for (const Subject& subject : level.subjects) {
            const std::string scope = level.key + "/" + subject.key;
            if (const auto* lessons = lessons_of(engine, scope)) {
                for (const Lesson& lesson : *lessons) f(scope, lesson);
            }
        }
    }
}

// Why a question cannot be answered as shown, or empty.
std::string fault_of(const Question& q) {
    if (q.prompt.empty()) return "empty prompt";
    if (q.answer.empty()) return "empty answer";
    // A question without choices only needs a prompt and an answer; the checks below apply to
    // clicked questions.
    if (!q.choices) return {};
    const auto& c = *q.choices;
    if (c.size() < 2) return "fewer than two choices";
    // A count other than one catches both an answer that is missing from the choices and one
    // offered twice.
    if (std::count(c.begin(), c.end(), q.answer) != 1) return "the answer is not offered exactly once";
    // Sorting a copy puts equal choices next to each other, so adjacent_find finds any duplicate
    // pair.
    std::vector<std::string> sorted = c;
    std::sort(sorted.begin(), sorted.end());
    if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end()) return "two identical choices";
    return {};
}

TEST(BundledPack, EverySecondaryLessonGivesAnAnswerableSeries) {
    const Engine& engine = bundled_engine();
    std::size_t lessons = 0;
    for_each_secondary_lesson(engine, [&](const std::string& scope, const Lesson& lesson) {
        ++lessons;
        for (std::uint32_t seed : kSeeds) {
            const auto series = lesson_questions(engine, scope, lesson.title, seed);
            // ASSERT returns only from the lambda. A failure skips the remaining seeds of this
            // lesson, and the other lessons still run.
            ASSERT_TRUE(series && !series->empty()) << scope << " « " << lesson.title << " » gives no question";
            for (const Question& q : *series) {
                const std::string fault = fault_of(q);
                EXPECT_TRUE(fault.empty()) << scope << " « " << lesson.title << " »: " << fault << ": " << q.prompt;
            }
        }
    });
    // Keeps the test from passing with nothing checked when no secondary lesson is found.
    EXPECT_GT(lessons, 0u);
}

}  // namespace
}  // namespace brindel::cli
