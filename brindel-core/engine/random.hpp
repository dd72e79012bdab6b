#pragma once
// Seeded pseudo-random source (Mulberry32): one seed always gives the same series.

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <ranges>

namespace brindel {

struct Rng {
    std::uint32_t state = 0;
};

// Floor of x as a 64-bit integer: NaN gives 0, values beyond the range saturate.
std::int64_t saturating_floor(double x);

// One Mulberry32 step, in [0, 1).
double next_unit(Rng& rng);
// a + floor(next_unit × (b − a + 1)), saturating to the 64-bit range (NaN gives a).
std::int64_t int_in(Rng& rng, std::int64_t a, std::int64_t b);
// 0 without a draw when n = 0; otherwise min(n − 1, floor(n × next_unit)).
std::size_t index_below(Rng& rng, std::size_t n);

// The element at floor(len × next_unit); the range must not be empty.
template <std::ranges::random_access_range R>
decltype(auto) pick(Rng& rng, R&& list) {
    const auto len = static_cast<double>(std::ranges::size(list));
    auto i = static_cast<std::size_t>(len * next_unit(rng));
    return std::ranges::begin(list)[static_cast<std::ptrdiff_t>(i)];
}

template <class T>
const T& pick(Rng& rng, std::initializer_list<T> list) {
    auto i = static_cast<std::size_t>(static_cast<double>(list.size()) * next_unit(rng));
    return list.begin()[i];
}

}  // namespace brindel
