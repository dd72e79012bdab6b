// The memory model against reference schedules computed by the ts-fsrs package (version and
// defaults in the fixture; scripts/fsrs-reference.sh regenerates it).

#include "review/fsrs.hpp"

#include <cmath>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace brindel::fsrs {
namespace {

// The reference rounds stability and difficulty to 8 decimals after every review; the rounding
// carried through a history stays far below this relative tolerance.
constexpr double kTolerance = 1e-6;

// If the fixture is missing, the text is empty and parsing throws, which fails the test.
nlohmann::json reference() {
    std::ifstream in(BRINDEL_SOURCE_DIR "/brindel-core/review/testdata/fsrs_reference.json");
    std::stringstream text;
    text << in.rdbuf();
    return nlohmann::json::parse(text.str());
}

// The tolerance is absolute below 1 and relative above: an expected 2000 allows 0.002.
void expect_close(double actual, double expected, const std::string& what) {
    EXPECT_LE(std::abs(actual - expected), kTolerance * std::max(1.0, std::abs(expected)))
        << what << ": " << actual << " against " << expected;
}

TEST(Fsrs, DefaultWeightsAreTheReferenceOnes) {
    const auto w = reference().at("w");
    ASSERT_EQ(w.size(), kDefaultWeights.size());
    // Exact equality holds because both sides come from the same decimal text.
    for (std::size_t i = 0; i < w.size(); ++i) EXPECT_EQ(w[i].get<double>(), kDefaultWeights[i]) << "w" << i;
}

TEST(Fsrs, HistoriesMatchTheReference) {
    const Parameters params;
    const auto cases = reference().at("cases");
    // Requiring at least ten cases keeps an empty or truncated fixture from passing with nothing
    // checked.
    ASSERT_GE(cases.size(), 10u);
    for (const auto& c : cases) {
        const auto name = c.at("name").get<std::string>();
        const auto& steps = c.at("steps");
        const auto& expected = c.at("expected");
        ASSERT_EQ(steps.size(), expected.size()) << name;
        // Starting empty sends each history's first step through the first-review branch. Each
        // result then becomes the next step's input, so an error carries forward.
        std::optional<Memory> memory;
        for (std::size_t i = 0; i < steps.size(); ++i) {
            const auto days = steps[i].at("days").get<std::int64_t>();
            const auto grade = static_cast<Grade>(steps[i].at("grade").get<int>());
            memory = next_memory(params, memory, days, grade);
            const std::string where = name + " step " + std::to_string(i);
            expect_close(memory->stability, expected[i].at("stability").get<double>(), where + " stability");
            expect_close(memory->difficulty, expected[i].at("difficulty").get<double>(), where + " difficulty");
            // Intervals are whole days and must match exactly.
            EXPECT_EQ(interval_days(params, memory->stability), expected[i].at("interval").get<std::int64_t>())
                << where << " interval";
        }
    }
}

TEST(Fsrs, RecallIsNinetyPercentAfterOneStability) {
    const Parameters params;
    for (double s : {0.5, 3.0, 40.0, 1000.0}) {
        // At t=s the base is 0.9^(1/decay), so the power gives 0.9. At t=0 the base is 1.
        EXPECT_NEAR(retrievability(params, s, s), 0.9, 1e-12) << s;
        EXPECT_DOUBLE_EQ(retrievability(params, 0, s), 1.0);
    }
}

TEST(Fsrs, IntervalStaysWithinOneDayAndTheMaximum) {
    const Parameters params;
    // kMinStability rounds to 0 days and is raised to 1. Ten times the maximum is cut down to
    // 36500.
    EXPECT_EQ(interval_days(params, kMinStability), 1);
    EXPECT_EQ(interval_days(params, kMaxStability * 10), params.maximum_interval);
    Parameters lower = params;
    lower.retention = 0.8;  // a lower target waits longer
    // At 0.8 the modifier is about 3.32, so 20 gives 66 days against 20.
    EXPECT_GT(interval_days(lower, 20), interval_days(params, 20));
}

}  // namespace
}  // namespace brindel::fsrs
