#pragma once
// The memory model behind spaced review: FSRS version 6 with its published default parameters.
// A memory is a stability (days until recall falls to 90 %) and a difficulty (1 to 10); each
// review moves both according to the grade and to how much was forgotten since the last one.
// Pure arithmetic: elapsed time is always an argument.

#include <array>
#include <cstdint>
#include <optional>

namespace brindel::fsrs {

enum class Grade : int { Again = 1, Hard = 2, Good = 3, Easy = 4 };

struct Memory {
    double stability = 0;
    double difficulty = 0;
    bool operator==(const Memory&) const = default;
};

// The 21 default weights published with version 6, fitted on the open review-log benchmark.
inline constexpr std::array<double, 21> kDefaultWeights{
    0.212,  1.2931, 2.3065, 8.2956, 6.4133, 0.8334, 3.0194, 0.001,  1.8722, 0.1666, 0.796,
    1.4835, 0.0614, 0.2629, 1.6483, 0.6014, 1.8729, 0.5425, 0.0912, 0.0658, 0.1542};

struct Parameters {
    std::array<double, 21> w = kDefaultWeights;
    double retention = 0.9;           // the recall probability at which a review falls due
    std::int64_t maximum_interval = 36500;
};

inline constexpr double kMinStability = 0.001;
inline constexpr double kMaxStability = 36500;

// Probability of recall after `elapsed_days` for a memory of this stability.
double retrievability(const Parameters& p, double elapsed_days, double stability);

// The memory after a review `elapsed_days` whole days after the previous one (0: the same day),
// or after the first review when there was none.
Memory next_memory(const Parameters& p, const std::optional<Memory>& before, std::int64_t elapsed_days, Grade grade);

// Whole days until recall is expected to fall to the target retention: at least 1, at most the
// maximum interval.
std::int64_t interval_days(const Parameters& p, double stability);

}  // namespace brindel::fsrs
