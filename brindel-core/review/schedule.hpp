#pragma once
// Spaced review of practised lessons: each lesson's attempts, replayed in time order through the
// memory model, give its memory and the day it falls due. No clock of its own: "now" and the
// local calendar are arguments.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "review/fsrs.hpp"

namespace brindel::review {

// A practice passes at 14/20 or more.
inline constexpr std::uint64_t kPassMark = 14;

// Out of 20, rounded half away from zero, never below 0; a total below 1 counts as 1.
std::uint64_t mark_out_of_20(std::uint64_t errors, std::uint64_t total);
bool passed(std::uint64_t errors, std::uint64_t total);

// Seconds since the epoch of an RFC 3339 date-time such as 2026-08-30T09:36:39.123Z; nothing
// when the text is not one.
std::optional<std::int64_t> epoch_seconds(std::string_view text);

// The local calendar: days are counted from the epoch in local time, which is UTC shifted by
// `utc_offset_seconds`.
struct Calendar {
    std::int32_t utc_offset_seconds = 0;
    std::int64_t day_of(std::int64_t epoch_seconds) const;
};

struct Review {
    std::int64_t at = 0;  // seconds since the epoch
    bool passed = false;
    bool operator==(const Review&) const = default;
};

struct LessonState {
    fsrs::Memory memory;
    std::int64_t last_day = 0;  // day of the last review
    std::int64_t due_day = 0;   // first day on which the lesson is due again
    std::size_t reviews = 0;
    bool operator==(const LessonState&) const = default;
};

// Replays the reviews (sorted here by time, stably) day by day: a pass is "good", a failure
// "again". Nothing for a lesson never reviewed.
std::optional<LessonState> replay(std::vector<Review> reviews, const Calendar& calendar,
                                  const fsrs::Parameters& params = {});

struct Scheduled {
    std::string key;
    LessonState state;
};

struct DueItem {
    std::string key;
    LessonState state;
    double recall = 0;  // expected probability of recall now
};

struct DueList {
    // Due today or earlier, the least likely to be remembered first (then by key).
    std::vector<DueItem> due;
    // When nothing is due: the first day something will be (nothing when nothing is scheduled).
    std::optional<std::int64_t> next_day;
};

DueList due_now(std::span<const Scheduled> lessons, std::int64_t now_seconds, const Calendar& calendar,
                const fsrs::Parameters& params = {});

}  // namespace brindel::review
