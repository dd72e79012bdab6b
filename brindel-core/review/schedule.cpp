/*
 * Turns practice results into marks out of 20, reads RFC 3339 timestamps as epoch seconds, and
 * schedules reviews. A Calendar maps those seconds to local day numbers. replay walks one lesson's
 * reviews in time order through fsrs::next_memory, passing the whole days elapsed between reviews,
 * and yields the memory, last day and due day. due_now compares each stored state with today's day
 * number: due lessons get a recall score, and otherwise the earliest future due day is kept.
 */
#include "schedule.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace brindel::review {

std::uint64_t mark_out_of_20(std::uint64_t errors, std::uint64_t total) {
    // The total is floored at 1 so an empty practice divides by 1, not 0: 0 errors out of 0 gives
    // 20.
    const double m = static_cast<double>(std::max<std::uint64_t>(total, 1));
    // This is the share right, scaled to 20 and rounded half away from zero. 2 errors out of 7
    // gives 5/7*20 = 14.29, so 14 and a pass; 3 out of 7 gives 11.43, so 11.
    const double mark = std::round((m - static_cast<double>(errors)) / m * 20.0);
    // More errors than items makes the mark negative (12 out of 10 gives -4), so it is clamped to
    // 0 before the unsigned conversion.
    return mark < 0 ? 0 : static_cast<std::uint64_t>(mark);
}

bool passed(std::uint64_t errors, std::uint64_t total) { return mark_out_of_20(errors, total) >= kPassMark; }

namespace {

bool digits(std::string_view s, std::size_t at, std::size_t n, int& out) {
    if (at + n > s.size()) return false;
    out = 0;
    for (std::size_t i = at; i < at + n; ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
        out = out * 10 + (s[i] - '0');
    }
    return true;
}

// Floor division: days before the epoch stay whole days.
std::int64_t floor_div(std::int64_t a, std::int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

}  // namespace

std::optional<std::int64_t> epoch_seconds(std::string_view s) {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    // The length check guarantees that s[19] exists for the fraction and zone tests below. The
    // shortest accepted form, ending in Z, is 20 characters.
    if (s.size() < 20 || !digits(s, 0, 4, year) || s[4] != '-' || !digits(s, 5, 2, month) || s[7] != '-' ||
        !digits(s, 8, 2, day) || (s[10] != 'T' && s[10] != 't') || !digits(s, 11, 2, hour) || s[13] != ':' ||
        !digits(s, 14, 2, minute) || s[16] != ':' || !digits(s, 17, 2, second))
        return std::nullopt;
    std::size_t i = 19;
    // A fraction must have at least one digit and is then skipped, so results are whole seconds.
    if (s[i] == '.') {
        const std::size_t start = ++i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
        if (i == start) return std::nullopt;
    }
    int offset_minutes = 0;
    if (i < s.size() && (s[i] == 'Z' || s[i] == 'z')) {
        ++i;
    } else if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        int oh = 0, om = 0;
        if (!digits(s, i + 1, 2, oh) || i + 3 >= s.size() || s[i + 3] != ':' || !digits(s, i + 4, 2, om) || oh > 23 ||
            om > 59)
            return std::nullopt;
        // The offset is local time minus UTC, so it is subtracted below: 14:30+02:30 gives 12:00
        // UTC.
        offset_minutes = (s[i] == '-' ? -1 : 1) * (oh * 60 + om);
        i += 6;
    } else {
        return std::nullopt;
    }
    // Anything after the zone, such as "Zjunk", rejects the whole text.
    if (i != s.size()) return std::nullopt;
    using namespace std::chrono;
    const year_month_day date{std::chrono::year{year}, std::chrono::month{static_cast<unsigned>(month)},
                              std::chrono::day{static_cast<unsigned>(day)}};
    // date.ok() rejects days that do not exist in their month, such as 30 February. second may be
    // 60, which admits a leap second.
    if (!date.ok() || hour > 23 || minute > 59 || second > 60) return std::nullopt;
    const std::int64_t days = sys_days(date).time_since_epoch().count();
    return days * 86400 + hour * 3600 + minute * 60 + second - static_cast<std::int64_t>(offset_minutes) * 60;
}

std::int64_t Calendar::day_of(std::int64_t epoch_seconds) const {
    // The shift into local time happens before flooring, so 23:00Z falls on the next day at UTC+1.
    // Floor division keeps second -1 on day -1 rather than day 0.
    return floor_div(epoch_seconds + utc_offset_seconds, 86400);
}

std::optional<LessonState> replay(std::vector<Review> reviews, const Calendar& calendar,
                                  const fsrs::Parameters& params) {
    if (reviews.empty()) return std::nullopt;
    // reviews was taken by value, so sorting leaves the caller's vector as it was. The stable sort
    // keeps reviews with equal times in their given order.
    std::stable_sort(reviews.begin(), reviews.end(), [](const Review& a, const Review& b) { return a.at < b.at; });
    std::optional<fsrs::Memory> memory;
    std::int64_t last_day = 0;
    for (const auto& r : reviews) {
        const std::int64_t day = calendar.day_of(r.at);
        // The first review starts from no memory with 0 elapsed days. Later reviews pass the whole
        // local days since the previous one, so two reviews on the same day get 0.
        memory = fsrs::next_memory(params, memory, memory ? day - last_day : 0,
                                   r.passed ? fsrs::Grade::Good : fsrs::Grade::Again);
        last_day = day;
    }
    // memory is always set here because the list was not empty. The due day is the last review day
    // plus the model's interval for the final stability.
    return LessonState{*memory, last_day, last_day + fsrs::interval_days(params, memory->stability), reviews.size()};
}

DueList due_now(std::span<const Scheduled> lessons, std::int64_t now_seconds, const Calendar& calendar,
                const fsrs::Parameters& params) {
    DueList out;
    const std::int64_t today = calendar.day_of(now_seconds);
    for (const auto& lesson : lessons) {
        // A lesson is due from the start of its due day in the local calendar, and overdue lessons
        // stay due.
        if (lesson.state.due_day <= today) {
            const auto elapsed = static_cast<double>(today - lesson.state.last_day);
            out.due.push_back({lesson.key, lesson.state, fsrs::retrievability(params, elapsed, lesson.state.memory.stability)});
        } else if (!out.next_day || lesson.state.due_day < *out.next_day) {
            out.next_day = lesson.state.due_day;
        }
    }
    std::sort(out.due.begin(), out.due.end(), [](const DueItem& a, const DueItem& b) {
        // Lowest recall comes first; equal recalls fall back to key order.
        return a.recall != b.recall ? a.recall < b.recall : a.key < b.key;
    });
    // next_day is dropped whenever something is due, so callers get a due list or a next day, and
    // neither when no lesson is given.
    if (!out.due.empty()) out.next_day.reset();
    return out;
}

}  // namespace brindel::review
