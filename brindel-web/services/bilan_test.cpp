/*
 * Checks bilan_of, parse_iso_utc, duree_text and note_text against a fixed clock, kNow, and a
 * seeded notebook whose attempts sit at chosen distances from it. Each test builds the traces
 * (notebook, journal, test records) and the options, calls bilan_of once per time zone or period,
 * and compares one part of the result: the day, week and month figures, the subjects, the
 * recurring mistakes, the lessons to review or the charts. The tables name each case, so a failure
 * says which rule broke.
 */
#include "services/bilan.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

namespace brindel {
namespace {

// 2026-12-15T09:00:00Z, a Tuesday.
constexpr std::int64_t kNow = 1'797'325'200'000;

// Builds one attempt. The marks the tests expect fit 20 × (total − errors) / total: 8 errors of 10
// give 4, and 0 of 10 give 20.
LessonAttempt at(std::string when, std::uint64_t errors, std::uint64_t total, std::uint64_t seconds) {
    return LessonAttempt{std::move(when), errors, total, seconds};
}

// The shared fixture. add is practised 26, 5 and 0 days ago, and sub at 23:30 UTC on the 14th,
// which is already the 15th in Paris. ou falls on the 9th and one maths test on the 12th, with a
// recitation older than even a 365-day period. add and ou are marked acquired.
Carnet seeded() {
    Carnet c;
    c.attempts["ce1/maths/lesson/add"] = {at("2026-11-20T10:00:00.000Z", 4, 10, 600),  // 26 days ago
                                          at("2026-12-10T10:00:00.000Z", 2, 10, 300),
                                          at("2026-12-15T08:00:00.000Z", 0, 10, 240)};
    c.attempts["ce1/maths/lesson/sub"] = {at("2026-12-14T23:30:00.000Z", 8, 10, 120)};  // today in Paris
    c.attempts["ce1/francais/lesson/ou"] = {at("2026-12-09T10:00:00.000Z", 3, 6, 200)};
    c.attempts["ce1/maths/test/periode-1"] = {at("2026-12-12T10:00:00.000Z", 5, 20, 900)};
    c.attempts["ce1/francais/recitation/loup"] = {at("2025-10-01T10:00:00.000Z", 0, 1, 60)};  // over a year ago
    c.done = {"ce1/maths/lesson/add", "ce1/francais/lesson/ou"};
    return c;
}

const std::vector<JournalEntry> kNoJournal;
const std::vector<TestRecord> kNoTests;

// Feeds bilan_of the notebook alone, with an empty journal and no test records.
Bilan bilan_of(const Carnet& c, const BilanOptions& o) { return bilan_of(Traces{c, kNoJournal, kNoTests}, o); }

// Fixed at kNow. The order of subjects here is the order of Bilan::matieres, and anglais has no
// entry in lesson_totals, so its total is 0.
BilanOptions options(int offset_minutes, int days = 30) {
    BilanOptions o;
    o.now_ms = kNow;
    o.utc_offset_minutes = offset_minutes;
    o.days = days;
    o.lesson_totals = {{"ce1/maths", 12}, {"ce1/francais", 9}};
    o.subjects = {"ce1/francais", "ce1/maths", "ce1/anglais"};
    return o;
}

TEST(Bilan, FiguresOfTodayTheWeekAndTheMonthFollowTheFamilysTimeZone) {
    auto utc = bilan_of(seeded(), options(0));
    EXPECT_EQ(utc.aujourdhui.seances, 1u);
    EXPECT_EQ(utc.aujourdhui.secondes, 240u);
    // In UTC only add's errorless attempt at 08:00 falls on the 15th, so the mean is its 20.
    EXPECT_EQ(utc.aujourdhui.moyenne, 20.0);
    // The week: add (10th is 5 days ago), sub (14th), ou (9th, 6 days ago), the test (12th).
    EXPECT_EQ(utc.semaine.lecons, 3u);
    // Tests count under controles, not as sessions, so the week's four sessions are add twice, sub
    // and ou. The test's 5 errors still add to erreurs, while add's attempt of the 15th adds 0.
    EXPECT_EQ(utc.semaine.seances, 4u);
    EXPECT_EQ(utc.semaine.controles, 1u);
    EXPECT_EQ(utc.semaine.erreurs, 2u + 8 + 3 + 5);
    // The month starts on 16/11, so add's attempt of 20/11 joins: five lesson attempts. The
    // seconds also include the test's 900.
    EXPECT_EQ(utc.mois.seances, 5u);
    EXPECT_EQ(utc.mois.secondes, 600u + 300 + 240 + 120 + 200 + 900);

    // In Paris (UTC+1) the attempt at 23:30 UTC yesterday is today's.
    auto paris = bilan_of(seeded(), options(60));
    EXPECT_EQ(paris.aujourdhui.seances, 2u);
    EXPECT_EQ(paris.aujourdhui.erreurs, 8u);
    EXPECT_EQ(paris.aujourdhui.moyenne, 12.0);  // marks 20 and 4
    // Ten hours west of UTC it is still the 14th: both attempts belong to that day.
    auto hawaii = bilan_of(seeded(), options(-600));
    // At −600 minutes, kNow (09:00 UTC) is 23:00 on the 14th, so the period ends that day. add's
    // 08:00 UTC attempt falls at 22:00 on the 14th, and sub's at 13:30.
    EXPECT_EQ(hawaii.fin, "14/12/2026");
    EXPECT_EQ(hawaii.aujourdhui.seances, 2u);
    EXPECT_EQ(hawaii.semaine.seances, 4u);
}

TEST(Bilan, SubjectsAndTheNotebooksMistakesWithoutAJournal) {
    auto b = bilan_of(seeded(), options(0));
    ASSERT_EQ(b.matieres.size(), 3u);
    // pratiquees counts only lessons, so maths has add and sub but not its test; acquises follows
    // the notebook's done list.
    EXPECT_EQ(b.matieres[0], (MatiereBilan{"ce1", "francais", 1, 1, 9}));
    EXPECT_EQ(b.matieres[1], (MatiereBilan{"ce1", "maths", 1, 2, 12}));
    EXPECT_EQ(b.matieres[2], (MatiereBilan{"ce1", "anglais", 0, 0, 0})) << "the class's subjects show even untouched";

    EXPECT_TRUE(b.a_revoir.empty()) << "low marks alone put nothing to review: only a test does";

    // Old work: the exercises' error counts stand in for the questions.
    ASSERT_EQ(b.manques.size(), 4u);
    for (const auto& m : b.manques) EXPECT_FALSE(m.question) << m.key;
    EXPECT_EQ(b.manques[0].key, "ce1/maths/lesson/sub");
    EXPECT_EQ(b.manques[1].key, "ce1/maths/lesson/add");
    // add's 6 errors and 20 questions come from its two attempts with mistakes, 4 of 10 and 2 of
    // 10. The errorless attempt of the 15th adds neither questions nor a series.
    EXPECT_EQ(b.manques[1].erreurs, 6u);
    EXPECT_EQ(b.manques[1].tentatives, 2u);
    EXPECT_EQ(b.manques[1].questions, 20u);
}

JournalEntry answer(std::string when, std::string item, std::string prompt, std::string expected, bool right,
                    std::uint32_t seed = 1) {
    return JournalEntry{std::move(when), std::move(item), seed, 0, std::move(prompt), std::move(expected), "?", right};
}

Manque question(std::string key, std::string prompt, std::string expected, std::uint64_t missed, std::uint64_t asked,
                std::size_t series) {
    return Manque{std::move(key), true, std::move(prompt), std::move(expected), missed, asked, series};
}

Manque exercise(std::string key, std::uint64_t errors, std::uint64_t questions, std::size_t attempts) {
    return Manque{std::move(key), false, "", "", errors, questions, attempts};
}

TEST(Bilan, RecurringMistakesAreTheJournalsQuestionsMissedMost) {
    const std::string add = "ce1/maths/lesson/add", sub = "ce1/maths/lesson/sub", test = "ce1/maths/test/all";
    struct Case {
        const char* name;
        Carnet carnet;
        std::vector<JournalEntry> journal;
        int offset = 0;
        int days = 30;
        std::vector<Manque> expected;
    };
    // In the first case 7 + 8 is missed under seeds 1 and 3 and answered right under seed 2: 2
    // missed of 3 asked, in 2 series, showing the expected answer of the latest ask. The 30 days
    // start at 16/11 00:00 in the family's time, which is 15/11 23:00 UTC at UTC+1. They end at
    // that day's midnight, not at kNow: 15/12 22:59:59.999Z, hours after kNow, still counts.
    const Case cases[] = {
        {"the same prompt of the same lesson is one question, over several series; the latest expected answer",
         {},
         {answer("2026-12-01T10:00:00Z", add, "7 + 8 = ?", "15", false, 1),
          answer("2026-12-01T10:01:00Z", add, "2 + 2 = ?", "4", true, 1),
          answer("2026-12-10T10:00:00Z", add, "7 + 8 = ?", "15", true, 2),
          answer("2026-12-14T10:00:00Z", add, "7 + 8 = ?", "quinze", false, 3)},
         0, 30,
         {question(add, "7 + 8 = ?", "quinze", 2, 3, 2)}},
        {"the same prompt in two lessons is two questions, the most missed first",
         {},
         {answer("2026-12-10T10:00:00Z", sub, "Combien font 10 ?", "10", false),
          answer("2026-12-11T10:00:00Z", add, "Combien font 10 ?", "10", false, 4),
          answer("2026-12-12T10:00:00Z", add, "Combien font 10 ?", "10", false, 5)},
         0, 30,
         {question(add, "Combien font 10 ?", "10", 2, 2, 2), question(sub, "Combien font 10 ?", "10", 1, 1, 1)}},
        {"answers out of the period or in the future count for nothing",
         {},
         {answer("2026-11-15T23:30:00Z", add, "1 + 1 = ?", "2", false), answer("2026-12-16T10:00:00Z", add, "1 + 1 = ?", "2", false),
          answer("2026-12-07T10:00:00Z", add, "3 + 3 = ?", "6", false), answer("pas une date", add, "3 + 3 = ?", "6", false)},
         0, 30,
         {question(add, "3 + 3 = ?", "6", 1, 1, 1)}},
        {"the period's first day starts at the family's midnight",
         {},
         {answer("2026-11-15T23:30:00Z", add, "1 + 1 = ?", "2", false)},
         60, 30,
         {question(add, "1 + 1 = ?", "2", 1, 1, 1)}},
        {"stored times at the period's edges, in the family's time",
         {},
         {answer("2026-11-15T22:59:59.999Z", add, "edge", "1", false), answer("2026-11-15T23:00:00.000Z", add, "edge", "1", false),
          answer("2026-12-15T22:59:59.999Z", add, "edge", "1", false), answer("2026-12-15T23:00:00.000Z", add, "edge", "1", false),
          answer("2026-12-0XT10:00:00.000Z", add, "edge", "1", false)},
         60, 30,
         {question(add, "edge", "1", 2, 2, 1)}},
        {"a shorter period leaves out the older answers",
         {},
         {answer("2026-12-07T10:00:00Z", add, "3 + 3 = ?", "6", false), answer("2026-12-09T10:00:00Z", add, "4 + 4 = ?", "8", false)},
         0, 7,
         {question(add, "4 + 4 = ?", "8", 1, 1, 1)}},
        {"the notebook counts only for exercises the journal knows nothing of over the period: tests and older work",
         [&] {
             // add has journal answers in the period, so it shows as a question. sub's only answer
             // is from October, before the period, so its two attempts count from the notebook: 3
             // + 1 errors, 20 questions, 2 series.
             Carnet c;
             c.attempts[add] = {at("2026-12-01T10:00:00.000Z", 5, 10, 60)};  // answers in the journal
             c.attempts[sub] = {at("2026-12-02T10:00:00.000Z", 3, 10, 60), at("2026-12-03T10:00:00.000Z", 1, 10, 60)};
             c.attempts[test] = {at("2026-12-04T10:00:00.000Z", 4, 20, 600)};
             return c;
         }(),
         {answer("2026-10-01T10:00:00Z", sub, "9 - 1 = ?", "8", false),  // before the period
          answer("2026-12-01T10:00:00Z", add, "5 + 5 = ?", "10", false)},
         0, 30,
         {question(add, "5 + 5 = ?", "10", 1, 1, 1), exercise(sub, 4, 20, 2), exercise(test, 4, 20, 1)}},
        {"a test whose questions are in the journal counts by its questions, not by the notebook's count",
         [&] {
             Carnet c;
             // The expected 2, 2 and 1 are those of the 20/11 attempt alone. The attempt of 4
             // December, whose questions are in the journal at that same time, is not counted
             // again.
             c.attempts[test] = {at("2026-12-04T10:00:00.000Z", 1, 2, 60), at("2026-11-20T10:00:00.000Z", 2, 2, 60)};
             return c;
         }(),
         {answer("2026-12-04T10:00:00.000Z", add, "5 + 5 = ?", "10", false),
          answer("2026-12-04T10:00:00.000Z", sub, "9 - 1 = ?", "8", true)},
         0, 30,
         {question(add, "5 + 5 = ?", "10", 1, 1, 1), exercise(test, 2, 2, 1)}},
        {"the questions come before the exercises counted from the notebook, however many their errors",
         [&] {
             Carnet c;
             c.attempts[test] = {at("2026-12-04T10:00:00.000Z", 9, 20, 600)};
             return c;
         }(),
         {answer("2026-12-01T10:00:00Z", sub, "9 - 1 = ?", "8", false)},
         0, 30,
         {question(sub, "9 - 1 = ?", "8", 1, 1, 1), exercise(test, 9, 20, 1)}},
    };
    for (const auto& c : cases) {
        auto o = options(c.offset, c.days);
        EXPECT_EQ(bilan_of(Traces{c.carnet, c.journal, kNoTests}, o).manques, c.expected) << c.name;
    }
}

// Prompt i + 1 is missed i + 1 times, for i from 0 to 11. Of these twelve questions, the eight
// most missed are kept: 11 + 1 down to 4 + 1.
TEST(Bilan, AtMostEightMistakes) {
    std::vector<JournalEntry> journal;
    for (int i = 0; i < 12; ++i)
        for (int n = 0; n <= i; ++n)
            journal.push_back(answer("2026-12-14T10:00:00Z", "ce1/maths/lesson/add", fmt::format("{} + 1 = ?", i),
                                     std::to_string(i + 1), false));
    auto b = bilan_of(Traces{Carnet{}, journal, kNoTests}, options(0));
    ASSERT_EQ(b.manques.size(), 8u);
    EXPECT_EQ(b.manques.front().prompt, "11 + 1 = ?");
    EXPECT_EQ(b.manques.back().prompt, "4 + 1 = ?");
}

TEST(Bilan, ToReviewFollowsTheLessonScreensRule) {
    const std::string sub = "ce1/maths/lesson/sub", ou = "ce1/francais/lesson/ou";
    const LessonAttempt failed = at("2026-12-13T10:00:00.000Z", 8, 10, 60);  // 4/20
    const LessonAttempt passed = at("2026-12-13T10:00:00.000Z", 2, 10, 60);  // 16/20
    struct Case {
        const char* name;
        std::vector<TestRecord> tests;
        std::map<std::string, std::vector<LessonAttempt>> attempts;
        int offset;
        std::vector<ARevoir> expected;
    };
    // A record holds its time and the test's item key, then the names it found acquired and those
    // it put to review. The names resolve within the test's level and subject, so sub under
    // ce1/maths/test/all is ce1/maths/lesson/sub.
    const Case cases[] = {
        {"a test puts a lesson to review", {{"2026-12-12T10:00:00.000Z", "ce1/maths/test/all", {}, {"sub"}}}, {}, 0,
         {{sub, "12/12/2026", std::nullopt}}},
        {"a failed series after it keeps it so, and shows",
         {{"2026-12-12T10:00:00.000Z", "ce1/maths/test/all", {}, {"sub"}}},
         {{sub, {at("2026-12-01T10:00:00.000Z", 0, 10, 60), failed}}},
         0,
         {{sub, "12/12/2026", failed}}},
        {"a good series before the test says nothing of now",
         {{"2026-12-14T10:00:00.000Z", "ce1/maths/test/all", {}, {"sub"}}},
         {{sub, {passed}}},
         0,
         {{sub, "14/12/2026", std::nullopt}}},
        {"a successful series after it settles it", {{"2026-12-12T10:00:00.000Z", "ce1/maths/test/all", {}, {"sub"}}},
         {{sub, {failed, passed}}}, 0, {}},
        {"a later test that acquires it settles it",
         {{"2026-12-12T10:00:00.000Z", "ce1/maths/test/all", {}, {"sub"}},
          {"2026-12-14T10:00:00.000Z", "ce1/maths/test/ch1", {"sub"}, {}}},
         {}, 0, {}},
        {"a low mark alone is no test's word", {}, {{sub, {failed}}}, 0, {}},
        {"the latest test first, its day in the family's time",
         {{"2026-12-10T10:00:00.000Z", "ce1/maths/test/all", {}, {"sub"}},
          {"2026-12-12T23:30:00.000Z", "ce1/francais/test/all", {}, {"ou"}},
          {"2026-12-11T10:00:00.000Z", "pas-une-cle", {}, {"x"}}},
         {}, 60,
         {{ou, "13/12/2026", std::nullopt}, {sub, "10/12/2026", std::nullopt}}},
    };
    // In the last case ou's test at 23:30 UTC on the 12th is 00:30 on the 13th at UTC+1, hence
    // 13/12/2026. The record whose key pas-une-cle cannot be split puts nothing to review.
    for (const auto& c : cases) {
        Carnet carnet;
        carnet.attempts = c.attempts;
        EXPECT_EQ(bilan_of(Traces{carnet, kNoJournal, c.tests}, options(c.offset)).a_revoir, c.expected) << c.name;
    }
}

TEST(Bilan, ChartsCoverThePeriodByDayThenByWeek) {
    auto month = bilan_of(seeded(), options(0));
    ASSERT_EQ(month.temps.size(), 30u);
    EXPECT_EQ(month.temps.front().label, "16/11");
    EXPECT_EQ(month.temps.back().label, "15/12");
    EXPECT_EQ(month.temps.back().secondes, 240u);
    EXPECT_EQ(month.temps[29 - 5].secondes, 300u);
    EXPECT_EQ(month.debut, "16/11/2026");
    // The days with a scored attempt are 20/11, 9/12, 10/12, 12/12 (the test, 15/20), 14/12 and
    // 15/12. The first point is add's 12.
    ASSERT_EQ(month.notes.size(), 6u);
    EXPECT_EQ(month.notes.front(), (PointNote{"20/11", 12}));
    EXPECT_EQ(month.notes.back(), (PointNote{"15/12", 20}));

    auto year = bilan_of(seeded(), options(0, 365));
    // Beyond 31 days the bars are weeks: 53 of them for 365 days.
    EXPECT_EQ(year.temps.size(), 53u);
    EXPECT_EQ(year.periode.seances, 5u) << "the recitation of last year stays out";
    std::uint64_t total = 0;
    for (const auto& bar : year.temps) total += bar.secondes;
    // The weekly bars must add up to the period's seconds, so no attempt is lost or counted twice
    // at a week's edge.
    EXPECT_EQ(total, year.periode.secondes);

    auto week = bilan_of(seeded(), options(0, 7));
    EXPECT_EQ(week.temps.size(), 7u);
    EXPECT_EQ(week.periode, week.semaine);
}

TEST(Bilan, UnreadableTimesAndKeysAreLeftOutAndFutureAttemptsToo) {
    Carnet c;
    c.attempts["ce1/maths/lesson/a"] = {at("hier", 1, 5, 10), at("2026-12-16T10:00:00.000Z", 1, 5, 10),
                                        at("2026-12-15T08:00:00Z", 1, 5, 10)};
    c.attempts["nonsense"] = {at("2026-12-15T08:00:00.000Z", 1, 5, 10)};
    c.attempts["ce1/maths/lesson/zero"] = {at("2026-12-15T08:00:00.000Z", 0, 0, 0)};
    auto b = bilan_of(c, options(0));
    // Only a's readable attempt of the 15th, written without milliseconds, and zero count. hier
    // cannot be read, the 16th is in the future and nonsense is no item key.
    EXPECT_EQ(b.aujourdhui.seances, 2u);
    // a's 1 error of 5 gives 16. zero, with no questions, leaves the mean at 16 rather than
    // pulling it down to 8.
    EXPECT_EQ(b.aujourdhui.moyenne, 16.0) << "an attempt without questions has no mark";
}

TEST(Bilan, TimeParsingAndTexts) {
    struct Case {
        const char* text;
        std::optional<std::int64_t> ms;
    };
    // A bare date reads as UTC midnight, nine hours before kNow, and a fraction of .5 adds 500 ms.
    // Month 13, a dot with no digits and a one-digit hour are refused.
    const Case cases[] = {{"1970-01-01T00:00:00.000Z", 0},
                          {"2026-12-15T09:00:00.000Z", kNow},
                          {"2026-12-15T09:00:00Z", kNow},
                          {"2026-12-15T09:00Z", kNow},
                          {"2026-12-15T09:00:00.5Z", kNow + 500},
                          {"2026-12-15", kNow - 9 * 3'600'000},
                          {"2026-13-01T00:00:00Z", std::nullopt},
                          {"2026-12-15T09:00:00.Z", std::nullopt},
                          {"2026-12-15T9:00:00Z", std::nullopt},
                          {"", std::nullopt}};
    for (const auto& c : cases) EXPECT_EQ(parse_iso_utc(c.text), c.ms) << c.text;
    EXPECT_EQ(duree_text(40), "40 s");
    // 754 seconds is 12 min 34 s: once there is a minute, the seconds are dropped.
    EXPECT_EQ(duree_text(754), "12 min");
    EXPECT_EQ(duree_text(3900), "1 h 05");
    EXPECT_EQ(note_text(14.5), "14,5/20");
    EXPECT_EQ(note_text(12.0), "12/20");
    EXPECT_EQ(note_text(std::nullopt), "—");
}

}  // namespace
}  // namespace brindel
