#include "services/bilan.hpp"

#include <gtest/gtest.h>

namespace brindel {
namespace {

// 2026-12-15T09:00:00Z, a Tuesday.
constexpr std::int64_t kNow = 1'797'325'200'000;

LessonAttempt at(std::string when, std::uint64_t errors, std::uint64_t total, std::uint64_t seconds) {
    return LessonAttempt{std::move(when), errors, total, seconds};
}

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
    EXPECT_EQ(utc.aujourdhui.moyenne, 20.0);
    // The week: add (10th is 5 days ago), sub (14th), ou (9th, 6 days ago), the test (12th).
    EXPECT_EQ(utc.semaine.lecons, 3u);
    EXPECT_EQ(utc.semaine.seances, 4u);
    EXPECT_EQ(utc.semaine.controles, 1u);
    EXPECT_EQ(utc.semaine.erreurs, 2u + 8 + 3 + 5);
    EXPECT_EQ(utc.mois.seances, 5u);
    EXPECT_EQ(utc.mois.secondes, 600u + 300 + 240 + 120 + 200 + 900);

    // In Paris (UTC+1) the attempt at 23:30 UTC yesterday is today's.
    auto paris = bilan_of(seeded(), options(60));
    EXPECT_EQ(paris.aujourdhui.seances, 2u);
    EXPECT_EQ(paris.aujourdhui.erreurs, 8u);
    EXPECT_EQ(paris.aujourdhui.moyenne, 12.0);  // marks 20 and 4
    // Ten hours west of UTC it is still the 14th: both attempts belong to that day.
    auto hawaii = bilan_of(seeded(), options(-600));
    EXPECT_EQ(hawaii.fin, "14/12/2026");
    EXPECT_EQ(hawaii.aujourdhui.seances, 2u);
    EXPECT_EQ(hawaii.semaine.seances, 4u);
}

TEST(Bilan, SubjectsToReviewAndRecurringMistakes) {
    auto b = bilan_of(seeded(), options(0));
    ASSERT_EQ(b.matieres.size(), 3u);
    EXPECT_EQ(b.matieres[0], (MatiereBilan{"ce1", "francais", 1, 1, 9}));
    EXPECT_EQ(b.matieres[1], (MatiereBilan{"ce1", "maths", 1, 2, 12}));
    EXPECT_EQ(b.matieres[2], (MatiereBilan{"ce1", "anglais", 0, 0, 0})) << "the class's subjects show even untouched";

    // sub's last mark is 4/20 and ou's 10/20; add's last is 20/20.
    ASSERT_EQ(b.a_revoir.size(), 2u);
    EXPECT_EQ(b.a_revoir[0].key, "ce1/maths/lesson/sub");
    EXPECT_EQ(b.a_revoir[1].key, "ce1/francais/lesson/ou");

    ASSERT_EQ(b.manques.size(), 4u);
    EXPECT_EQ(b.manques[0].key, "ce1/maths/lesson/sub");
    EXPECT_EQ(b.manques[1].key, "ce1/maths/lesson/add");
    EXPECT_EQ(b.manques[1].erreurs, 6u);
    EXPECT_EQ(b.manques[1].tentatives, 2u);
    EXPECT_EQ(b.manques[1].questions, 20u);
}

TEST(Bilan, ChartsCoverThePeriodByDayThenByWeek) {
    auto month = bilan_of(seeded(), options(0));
    ASSERT_EQ(month.temps.size(), 30u);
    EXPECT_EQ(month.temps.front().label, "16/11");
    EXPECT_EQ(month.temps.back().label, "15/12");
    EXPECT_EQ(month.temps.back().secondes, 240u);
    EXPECT_EQ(month.temps[29 - 5].secondes, 300u);
    EXPECT_EQ(month.debut, "16/11/2026");
    ASSERT_EQ(month.notes.size(), 6u);
    EXPECT_EQ(month.notes.front(), (PointNote{"20/11", 12}));
    EXPECT_EQ(month.notes.back(), (PointNote{"15/12", 20}));

    auto year = bilan_of(seeded(), options(0, 365));
    EXPECT_EQ(year.temps.size(), 53u);
    EXPECT_EQ(year.periode.seances, 5u) << "the recitation of last year stays out";
    std::uint64_t total = 0;
    for (const auto& bar : year.temps) total += bar.secondes;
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
    EXPECT_EQ(b.aujourdhui.seances, 2u);
    EXPECT_EQ(b.aujourdhui.moyenne, 16.0) << "an attempt without questions has no mark";
}

TEST(Bilan, TimeParsingAndTexts) {
    struct Case {
        const char* text;
        std::optional<std::int64_t> ms;
    };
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
    EXPECT_EQ(duree_text(754), "12 min");
    EXPECT_EQ(duree_text(3900), "1 h 05");
    EXPECT_EQ(note_text(14.5), "14,5/20");
    EXPECT_EQ(note_text(12.0), "12/20");
    EXPECT_EQ(note_text(std::nullopt), "—");
}

}  // namespace
}  // namespace brindel
