/*
 * Pins the generator's output so that any change to the mixing or scaling shows up. It covers the
 * exact fractions from seeds 0 and 1, state wrapping, the bounds and reproducibility of int_in,
 * the no-draw case of index_below and the index that pick chooses.
 */
#include "engine/random.hpp"

#include <limits>
#include <vector>

#include <gtest/gtest.h>

namespace brindel {
namespace {

TEST(Mulberry32, ReproducesThePublishedSequence) {
    Rng rng{0};
    EXPECT_DOUBLE_EQ(next_unit(rng), 0.26642920868471265);
    // From state 0, the state after one step is the increment itself.
    EXPECT_EQ(rng.state, 0x6D2B79F5u);
    EXPECT_DOUBLE_EQ(next_unit(rng), 0.0003297457005828619);
    EXPECT_DOUBLE_EQ(next_unit(rng), 0.2232720274478197);

    Rng one{1};
    EXPECT_DOUBLE_EQ(next_unit(one), 0.6270739405881613);
}

TEST(Mulberry32, StateWrapsAround) {
    Rng rng{0xFFFFFFFFu};
    const double x = next_unit(rng);
    // 0xFFFFFFFF plus the increment wraps modulo 2^32 to one less than the increment.
    EXPECT_EQ(rng.state, 0x6D2B79F4u);
    EXPECT_GE(x, 0.0);
    EXPECT_LT(x, 1.0);
}

TEST(IntIn, StaysWithinBoundsAndIsReproducible) {
    Rng a{42}, b{42};
    for (int i = 0; i < 1000; ++i) {
        const auto x = int_in(a, -3, 7);
        EXPECT_GE(x, -3);
        EXPECT_LE(x, 7);
        EXPECT_EQ(x, int_in(b, -3, 7));
    }
}

TEST(IntIn, MatchesTheFormulaOnKnownDraws) {
    // From state 0 the first unit is 0.2664…: 1 + floor(0.2664 × 10) = 3.
    Rng rng{0};
    EXPECT_EQ(int_in(rng, 1, 10), 3);
}

TEST(IntIn, ExtremeBoundsSaturateInsteadOfOverflowing) {
    constexpr auto lo = std::numeric_limits<std::int64_t>::min();
    constexpr auto hi = std::numeric_limits<std::int64_t>::max();
    Rng rng{5};
    for (int i = 0; i < 100; ++i) {
        // The span here is 2^64, so both the offset and the sum rely on saturation.
        const auto x = int_in(rng, lo, hi);
        EXPECT_GE(x, lo);
        EXPECT_LE(x, hi);
    }
    Rng r2{5};
    // A span of one gives floor(unit) = 0, so the result is hi itself.
    EXPECT_EQ(int_in(r2, hi, hi), hi);
}

TEST(IndexBelow, ZeroDrawsNothing) {
    Rng rng{123};
    EXPECT_EQ(index_below(rng, 0), 0u);
    // The state is unchanged because n = 0 returns before any draw.
    EXPECT_EQ(rng.state, 123u);
}

TEST(IndexBelow, CoversTheWholeRange) {
    Rng rng{9};
    std::vector<int> seen(5, 0);
    for (int i = 0; i < 500; ++i) ++seen[index_below(rng, 5)];
    for (int count : seen) EXPECT_GT(count, 0);
}

TEST(Pick, TakesTheElementAtTheScaledDraw) {
    Rng rng{0};  // first unit 0.2664… → index 1 of 4
    const std::vector<std::string> list{"a", "b", "c", "d"};
    EXPECT_EQ(pick(rng, list), "b");
    Rng again{0};
    // The initializer_list overload takes the same index from the same seed.
    EXPECT_EQ(pick(again, {10, 20, 30, 40}), 20);
}

}  // namespace
}  // namespace brindel
