/*
 * Implements the FSRS step functions: the first review seeds stability and difficulty from
 * per-grade weights. Later reviews go down one of three stability paths: same day, lapse or
 * recall. The difficulty update is shared by all three, and stability is clamped at the end.
 * interval_days inverts the forgetting curve that retrievability defines, so both share decay and
 * factor.
 */
#include "fsrs.hpp"

#include <algorithm>
#include <cmath>

namespace brindel::fsrs {

namespace {

double decay(const Parameters& p) { return -p.w[20]; }
// Chosen so that recall is exactly 90 % after one stability.
double factor(const Parameters& p) { return std::pow(0.9, 1.0 / decay(p)) - 1.0; }

double clamp_difficulty(double d) { return std::clamp(d, 1.0, 10.0); }
double clamp_stability(double s) { return std::clamp(s, kMinStability, kMaxStability); }

// Grades 1 to 4 map to w[0] to w[3]: 0.212, 1.2931, 2.3065, 8.2956 with the defaults.
double weight_of(const Parameters& p, Grade g) { return p.w[static_cast<std::size_t>(static_cast<int>(g) - 1)]; }
double grade_value(Grade g) { return static_cast<double>(static_cast<int>(g)); }

double initial_stability(const Parameters& p, Grade g) { return std::max(weight_of(p, g), 0.1); }

double raw_initial_difficulty(const Parameters& p, Grade g) {
    // With the defaults, Good gives 7.4133 - e^1.6668 ≈ 2.118, Again gives 6.4133, and Easy gives
    // about -4.77.
    return p.w[4] - std::exp((grade_value(g) - 1.0) * p.w[5]) + 1.0;
}

double initial_difficulty(const Parameters& p, Grade g) { return clamp_difficulty(raw_initial_difficulty(p, g)); }

double next_difficulty(const Parameters& p, double d, Grade g) {
    // Again raises difficulty by up to 6.04 and Easy lowers it by up to 3.02. Starting from d=5
    // with Again, the step is 6.0388 * 5/9 ≈ 3.36, giving about 8.36 before the reversion.
    const double delta = -p.w[6] * (grade_value(g) - 3.0);
    // Linear damping: the closer to 10, the smaller the step up.
    const double damped = d + delta * (10.0 - d) / 9.0;
    // Mean reversion towards the difficulty of a first "easy", taken before clamping (below 1
    // with the defaults), as the published model does.
    return clamp_difficulty(p.w[7] * raw_initial_difficulty(p, Grade::Easy) + (1.0 - p.w[7]) * damped);
}

double recall_stability(const Parameters& p, double d, double s, double r, Grade g) {
    const double hard = g == Grade::Hard ? p.w[15] : 1.0;
    const double easy = g == Grade::Easy ? p.w[16] : 1.0;
    // When r=1 the exponential term is zero, so s is unchanged. A higher difficulty or stability
    // makes the gain smaller, and Hard and Easy scale it by w[15] and w[16].
    return s * (std::exp(p.w[8]) * (11.0 - d) * std::pow(s, -p.w[9]) * (std::exp(p.w[10] * (1.0 - r)) - 1.0) * hard *
                    easy +
                1.0);
}

double forget_stability(const Parameters& p, double d, double s, double r) {
    const double forgotten =
        p.w[11] * std::pow(d, -p.w[12]) * (std::pow(s + 1.0, p.w[13]) - 1.0) * std::exp(p.w[14] * (1.0 - r));
    // A lapse never leaves the memory stronger than a same-day "again" would.
    return std::min(std::max(forgotten, 0.01), s / std::exp(p.w[17] * p.w[18]));
}

double same_day_stability(const Parameters& p, double s, Grade g) {
    double increase = std::exp(p.w[17] * (grade_value(g) - 3.0 + p.w[18])) * std::pow(s, -p.w[19]);
    // Good and Easy on the same day never lower stability.
    if (g >= Grade::Good) increase = std::max(increase, 1.0);
    return s * increase;
}

}  // namespace

double retrievability(const Parameters& p, double elapsed_days, double stability) {
    return std::pow(1.0 + factor(p) * std::max(elapsed_days, 0.0) / stability, decay(p));
}

Memory next_memory(const Parameters& p, const std::optional<Memory>& before, std::int64_t elapsed_days, Grade grade) {
    if (!before) return {clamp_stability(initial_stability(p, grade)), initial_difficulty(p, grade)};
    const double s = before->stability;
    const double d = before->difficulty;
    double stability = 0;
    // Zero or negative elapsed days both take the same-day path.
    if (elapsed_days <= 0) {
        stability = same_day_stability(p, s, grade);
    } else {
        const double r = retrievability(p, static_cast<double>(elapsed_days), s);
        stability = grade == Grade::Again ? forget_stability(p, d, s, r) : recall_stability(p, d, s, r, grade);
    }
    return {clamp_stability(stability), next_difficulty(p, d, grade)};
}

std::int64_t interval_days(const Parameters& p, double stability) {
    // At the default retention of 0.9 the modifier is exactly 1, so the interval is
    // round(stability). At 0.8 it is about 3.32.
    const double modifier = (std::pow(p.retention, 1.0 / decay(p)) - 1.0) / factor(p);
    const double days = std::round(stability * modifier);
    // Capping at 1e9 before the cast keeps huge stabilities within int64 range.
    return std::clamp<std::int64_t>(static_cast<std::int64_t>(std::min(days, 1e9)), 1, p.maximum_interval);
}

}  // namespace brindel::fsrs
