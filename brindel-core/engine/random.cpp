/*
 * Implements the seeded draws. next_unit advances the 32-bit state and mixes it into a fraction,
 * int_in and index_below scale that fraction into integer ranges, and saturating_floor keeps each
 * double-to-integer conversion defined.
 */
#include "engine/random.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace brindel {

double next_unit(Rng& rng) {
    // Unsigned addition wraps modulo 2^32, so any starting state is valid.
    rng.state += 0x6D2B79F5u;
    std::uint32_t t = rng.state;
    t = (t ^ (t >> 15)) * (t | 1u);
    t ^= t + (t ^ (t >> 7)) * (t | 61u);
    return static_cast<double>(t ^ (t >> 14)) / 4294967296.0;
}

std::int64_t saturating_floor(double x) {
    if (std::isnan(x)) return 0;
    x = std::floor(x);
    // 2^63 lies just past the int64 range, while exactly −2^63 still converts.
    constexpr double limit = 9223372036854775808.0;
    if (x >= limit) return std::numeric_limits<std::int64_t>::max();
    if (x < -limit) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(x);
}

std::int64_t int_in(Rng& rng, std::int64_t a, std::int64_t b) {
    // The span is computed in double precision so that extreme bounds cannot overflow.
    const double span = static_cast<double>(b) - static_cast<double>(a) + 1.0;
    // For a = 1, b = 10 and unit 0.2664…, offset is floor(2.664) = 2, giving 3.
    const std::int64_t offset = saturating_floor(next_unit(rng) * span);
    std::int64_t result = 0;
    if (__builtin_add_overflow(a, offset, &result)) {
        return offset > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
    }
    return result;
}

std::size_t index_below(Rng& rng, std::size_t n) {
    if (n == 0) return 0;
    const double x = std::floor(static_cast<double>(n) * next_unit(rng));
    const auto i = x <= 0 ? std::size_t{0} : static_cast<std::size_t>(x);
    // Clamped so that a product rounding up to n still gives a valid index.
    return std::min(n - 1, i);
}

}  // namespace brindel
