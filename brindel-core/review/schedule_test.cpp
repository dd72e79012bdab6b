/*
 * Tests for the review schedule: marks and the pass threshold, timestamp parsing, the local day
 * boundary, replaying reviews through the memory model, and picking and ordering due lessons. All
 * times are built from kNow plus or minus whole days, so the expected day numbers are plain
 * offsets from 20522.
 */
#include "review/schedule.hpp"

#include <gtest/gtest.h>

namespace brindel::review {
namespace {

constexpr std::int64_t kDay = 86400;
// 2026-03-10T12:00:00Z: noon keeps every case on the same day in any time zone within ±11 h.
constexpr std::int64_t kNow = 20522 * kDay + 12 * 3600;

TEST(ReviewMarks, PassIsFourteenOutOfTwentyOrMore) {
    struct Case {
        std::uint64_t errors, total;
        std::uint64_t mark;
        bool pass;
    };
    // Each row holds errors, total, expected mark and expected pass. Edge rows: 3 out of 10 gives
    // exactly 14 and passes, 1 out of 6 gives 16.67 rounded to 17, 0 out of 0 counts the total as
    // 1 and gives 20, and 12 out of 10 clamps to 0.
    const Case cases[] = {
        {0, 10, 20, true}, {3, 10, 14, true},  {4, 10, 12, false}, {2, 7, 14, true},  {3, 7, 11, false},
        {1, 3, 13, false}, {0, 1, 20, true},   {1, 1, 0, false},   {0, 0, 20, true},  {12, 10, 0, false},
        {1, 6, 17, true},  {2, 6, 13, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(mark_out_of_20(c.errors, c.total), c.mark) << c.errors << "/" << c.total;
        EXPECT_EQ(passed(c.errors, c.total), c.pass) << c.errors << "/" << c.total;
    }
}

TEST(ReviewTimes, ReadsRfc3339AndRejectsTheRest) {
    struct Case {
        const char* text;
        std::optional<std::int64_t> seconds;
    };
    // The offset rows name the same instant as kNow: 14:30 at +02:30 and 07:00 at -05:00 are both
    // 12:00 UTC. The rejected rows cover an impossible date, a space for T, no zone, a fraction
    // with no digits, trailing text and an empty string.
    const Case cases[] = {
        {"1970-01-01T00:00:00Z", 0},
        {"2026-03-10T12:00:00.123Z", kNow},
        {"2026-03-10T14:30:00+02:30", kNow},
        {"2026-03-10T07:00:00-05:00", kNow},
        {"1969-12-31T23:59:59Z", -1},
        {"2026-02-30T12:00:00Z", std::nullopt},
        {"2026-03-10 12:00:00Z", std::nullopt},
        {"2026-03-10T12:00:00", std::nullopt},
        {"2026-03-10T12:00:00.Z", std::nullopt},
        {"2026-03-10T12:00:00Zjunk", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(epoch_seconds(c.text), c.seconds) << c.text;
}

TEST(ReviewTimes, LocalCalendarMovesTheDayBoundary) {
    const std::int64_t late_evening_utc = 20522 * kDay + 23 * 3600;  // 23:00Z
    EXPECT_EQ(Calendar{}.day_of(late_evening_utc), 20522);
    // 23:00Z shifted by one hour is exactly midnight starting day 20523.
    EXPECT_EQ(Calendar{3600}.day_of(late_evening_utc), 20523);      // already midnight in Paris (winter)
    // 01:00Z at five hours behind UTC is 20:00 on the previous local day.
    EXPECT_EQ(Calendar{-5 * 3600}.day_of(20522 * kDay + 3600), 20521);
    // One second before the epoch lies on day -1, not day 0.
    EXPECT_EQ(Calendar{}.day_of(-1), -1);
}

TEST(ReviewReplay, NeverPractisedHasNoState) { EXPECT_FALSE(replay({}, Calendar{}).has_value()); }

TEST(ReviewReplay, FollowsTheMemoryModelDayByDay) {
    const fsrs::Parameters params;
    // Out of order on purpose: the notebook keeps insertion order, the replay sorts by time.
    const std::vector<Review> reviews{{kNow - 10 * kDay + 60, true},  // same day as the first: a repeat
                                      {kNow - 10 * kDay, false},
                                      {kNow - 4 * kDay, true}};
    const auto state = replay(reviews, Calendar{});
    ASSERT_TRUE(state);
    // The same three steps are rebuilt by hand, which checks that replay feeds next_memory exactly
    // these grades and gaps.
    auto m = fsrs::next_memory(params, std::nullopt, 0, fsrs::Grade::Again);
    m = fsrs::next_memory(params, m, 0, fsrs::Grade::Good);
    m = fsrs::next_memory(params, m, 6, fsrs::Grade::Good);
    EXPECT_EQ(state->memory, m);
    EXPECT_EQ(state->reviews, 3u);
    EXPECT_EQ(state->last_day, 20522 - 4);
    EXPECT_EQ(state->due_day, state->last_day + fsrs::interval_days(params, m.stability));
}

TEST(ReviewReplay, FailureComesBackTheNextDayAndPassWaitsLonger) {
    const auto failed = replay({{kNow, false}}, Calendar{});
    const auto good = replay({{kNow, true}}, Calendar{});
    ASSERT_TRUE(failed && good);
    // Both reviews fall on day 20522. The failure is due the next day, and the pass one day later
    // still.
    EXPECT_EQ(failed->due_day, 20523);
    EXPECT_EQ(good->due_day, 20522 + 2);  // first "good": stability 2.3 days
}

TEST(ReviewDue, SortsDueByRecallAndOtherwiseGivesTheNextDay) {
    const Calendar calendar;
    auto state_of = [&](std::vector<Review> r) { return *replay(std::move(r), calendar); };
    // The last reviews fall on day 20482 for a, 20519 for b, 20520 for c (after an earlier pass)
    // and 20521 for d, whose review failed. The assertions below expect a, b and d to be due and c
    // not.
    std::vector<Scheduled> lessons{
        {"ce1/maths/lesson/a", state_of({{kNow - 40 * kDay, true}})},                       // long overdue
        {"ce1/maths/lesson/b", state_of({{kNow - 3 * kDay, true}})},                        // just due
        {"ce1/maths/lesson/c", state_of({{kNow - 30 * kDay, true}, {kNow - 2 * kDay, true}})},  // not yet
        {"ce1/maths/lesson/d", state_of({{kNow - kDay, false}})},                           // failed yesterday
    };
    const auto list = due_now(lessons, kNow, calendar);
    ASSERT_EQ(list.due.size(), 3u);
    // The longest gap gives the lowest recall, so a comes first.
    EXPECT_EQ(list.due[0].key, "ce1/maths/lesson/a");
    EXPECT_LT(list.due[0].recall, list.due[1].recall);
    EXPECT_LT(list.due[1].recall, list.due[2].recall);
    EXPECT_FALSE(list.next_day);

    // Only c remains and it is not due, so the list is empty and next_day is its due day.
    lessons.erase(lessons.begin(), lessons.begin() + 2);
    lessons.pop_back();
    const auto later = due_now(lessons, kNow, calendar);
    EXPECT_TRUE(later.due.empty());
    ASSERT_TRUE(later.next_day);
    EXPECT_EQ(*later.next_day, lessons[0].state.due_day);
    EXPECT_GT(*later.next_day, 20522);

    // With no lessons there is neither a due item nor a next day.
    EXPECT_FALSE(due_now({}, kNow, calendar).next_day);
}

TEST(ReviewDue, DueFromTheStartOfItsDay) {
    const Calendar calendar;
    const std::vector<Scheduled> one{{"k", *replay({{kNow - 2 * kDay, true}}, calendar)}};
    // With a zero offset, the due day's first second is due_day * kDay; the second before it
    // belongs to the previous day.
    const std::int64_t due_midnight = one[0].state.due_day * kDay;
    EXPECT_TRUE(due_now(one, due_midnight - 1, calendar).due.empty());
    EXPECT_EQ(due_now(one, due_midnight, calendar).due.size(), 1u);
}

}  // namespace
}  // namespace brindel::review
