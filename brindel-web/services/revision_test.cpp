// Due lists and review series from seeded notebooks on the small lesson content, with a fixed
// clock.

#include "services/revision.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include <fmt/format.h>

#include "engine/registry.hpp"

namespace brindel {
namespace {

namespace fs = std::filesystem;

// BRINDEL_SOURCE_DIR must be defined when the tests are built; the folder holds the curriculum and
// the lesson documents.
const fs::path kContent = fs::path(BRINDEL_SOURCE_DIR) / "brindel-web/testdata/lecon/api/contenu";
constexpr std::int64_t kDay = 86400;
// At noon UTC, kNow / kDay is today, and whole days back keep the same time of day.
constexpr std::int64_t kNow = 1'767'268'800;  // 2026-01-01T12:00:00Z
// The plan test expects today to be kNow / kDay under this default calendar.
const review::Calendar kUtc{};

std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

const CurriculumDoc& doc() {
    // Decoded once for every test; if decoding fails, std::get throws and the test that first asks
    // for it fails.
    static const CurriculumDoc d = std::get<CurriculumDoc>(decode_curriculum(read(kContent / "curriculum.json")));
    return d;
}

const Engine& engine() {
    // Built once, from every file of the content folder, each under its file name.
    static const auto e = [] {
        std::vector<Document> docs;
        for (const auto& f : fs::directory_iterator(kContent)) docs.push_back({f.path().filename().string(), read(f.path())});
        return std::get<std::shared_ptr<const Engine>>(build_engine(docs));
    }();
    return *e;
}

std::string iso(std::int64_t seconds) {
    // Floor division, so that negative times fall on the day before: -1 gives day -1 with 86399
    // seconds left, which is 23:59:59.
    const std::int64_t days = seconds >= 0 ? seconds / kDay : (seconds - kDay + 1) / kDay;
    const std::chrono::year_month_day date{std::chrono::sys_days{std::chrono::days{days}}};
    const std::int64_t rest = seconds - days * kDay;
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.000Z", static_cast<int>(date.year()),
                       static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()), rest / 3600,
                       rest / 60 % 60, rest % 60);
}

LessonAttempt attempt(std::int64_t days_ago, std::uint64_t errors, std::uint64_t total = 10) {
    // Every attempt lasts 60 seconds and, by default, counts 10 questions.
    return {iso(kNow - days_ago * kDay), errors, total, 60};
}

const LessonEntry& entry(const std::string& code) {
    static const auto entries = lesson_entries(doc(), "cm1/maths");
    // The code is expected to exist in cm1/maths; an unknown code dereferences the end iterator.
    return *std::find_if(entries.begin(), entries.end(), [&](const LessonEntry& e) { return e.code == code; });
}

std::vector<std::string> keys_of(const std::vector<LessonRevision>& list) {
    std::vector<std::string> out;
    for (const auto& l : list) out.push_back(l.key);
    return out;
}

TEST(RevisionReviews, OwnAttemptsPassAtFourteenAndUnreadableTimesAreSkipped) {
    Carnet c;
    // The attempt dated "hier" cannot be parsed, so only the two dated attempts remain.
    c.attempts["cm1/maths/lesson/tables"] = {attempt(9, 3), attempt(5, 4), {"hier", 0, 10, std::nullopt}};
    const auto reviews = lesson_reviews(c, "cm1", "maths", entry("tables"));
    ASSERT_EQ(reviews.size(), 2u);
    EXPECT_EQ(reviews[0], (review::Review{kNow - 9 * kDay, true}));   // 14/20
    EXPECT_EQ(reviews[1], (review::Review{kNow - 5 * kDay, false}));  // 12/20
}

TEST(RevisionReviews, AcquiredLessonsStartFromTheFirstPassedTestThatCoversThem) {
    Carnet c;
    c.done = {"cm1/maths/lesson/grands", "cm1/maths/lesson/tables"};
    // A failed whole-subject test, then a passed chapter test of another chapter, then a passed
    // test of the lesson's own chapter and a later whole-subject one.
    c.attempts["cm1/maths/test/all"] = {attempt(30, 9, 10), attempt(3, 0, 10)};
    // For "tables", this chapter test 20 days ago is earlier than the passed whole-subject test 3
    // days ago.
    c.attempts["cm1/maths/test/ch-tables"] = {attempt(20, 1, 10)};
    // 4 errors out of 8 passes, and at 12 days it is earlier than the whole-subject pass at 3
    // days; the failed one at 30 days does not count.
    c.attempts["cm1/maths/test/ch-grands"] = {attempt(12, 4, 8)};
    EXPECT_EQ(lesson_reviews(c, "cm1", "maths", entry("grands")), (std::vector<review::Review>{{kNow - 12 * kDay, true}}));
    EXPECT_EQ(lesson_reviews(c, "cm1", "maths", entry("tables")), (std::vector<review::Review>{{kNow - 20 * kDay, true}}));
    // Not done: the tests say nothing about it.
    EXPECT_TRUE(lesson_reviews(c, "cm1", "maths", entry("moitie")).empty());
}

TEST(RevisionPlan, DueLessonsOfTheClassWithAFixedClock) {
    Carnet c;
    c.attempts["cm1/maths/lesson/tables"] = {attempt(40, 0)};                 // long overdue
    c.attempts["cm1/maths/lesson/moitie"] = {attempt(1, 6)};                  // failed yesterday: due today
    c.attempts["cm1/maths/lesson/double"] = {attempt(30, 0), attempt(1, 0)};  // reviewed yesterday: not yet
    c.attempts["cm1/maths/lesson/sans-exercices"] = {attempt(40, 0)};         // cannot be practised
    c.attempts["cm1/maths/lesson/retiree"] = {attempt(40, 0)};                // no longer in the curriculum
    c.attempts["ce1/maths/lesson/tables"] = {attempt(40, 0)};                 // another class
    // "grands" was never practised: never due.
    const auto plan = revision_plan(c, doc(), &engine(), "cm1", kNow, kUtc);
    EXPECT_EQ(plan.today, kNow / kDay);
    EXPECT_EQ(keys_of(plan.due), (std::vector<std::string>{"cm1/maths/lesson/tables", "cm1/maths/lesson/moitie"}));
    EXPECT_EQ(plan.due[0].title, "Les tables de multiplication");
    // The long-overdue lesson comes first with the lower recall.
    EXPECT_LT(plan.due[0].recall, plan.due[1].recall);
    EXPECT_FALSE(plan.next_day);

    // Without the engine, the lesson without exercises counts too.
    EXPECT_EQ(revision_plan(c, doc(), nullptr, "cm1", kNow, kUtc).due.size(), 3u);
    // No notebook key starts with "ce2/", so the plan stops early.
    EXPECT_TRUE(revision_plan(c, doc(), &engine(), "ce2", kNow, kUtc).due.empty());
}

TEST(RevisionPlan, NothingDueGivesTheNextDayAndAnEmptyNotebookNothing) {
    Carnet c;
    c.attempts["cm1/maths/lesson/tables"] = {attempt(0, 0)};
    c.attempts["cm1/maths/lesson/double"] = {attempt(3, 0), attempt(0, 2)};
    const auto plan = revision_plan(c, doc(), &engine(), "cm1", kNow, kUtc);
    EXPECT_TRUE(plan.due.empty());
    ASSERT_TRUE(plan.next_day);
    EXPECT_EQ(*plan.next_day, plan.today + 2);  // a first pass holds 2.3 days

    // An empty notebook fails the prefix check before any replay, so neither a due list nor a next
    // day is set.
    const auto empty = revision_plan(Carnet{}, doc(), &engine(), "cm1", kNow, kUtc);
    EXPECT_TRUE(empty.due.empty());
    EXPECT_FALSE(empty.next_day);
}

TEST(RevisionSeries, TenQuestionsAtMostThreePerLessonMostForgottenFirst) {
    std::vector<LessonRevision> due;
    for (const char* code : {"tables", "moitie", "grands", "double"}) {
        const auto& e = entry(code);
        // Every lesson gets the same recall and an empty state, since the series only uses order,
        // subject and title.
        due.push_back({lesson_key("cm1", "maths", e.code), "maths", e.code, e.title, {}, 0.5});
    }
    // Three different seeds should all produce the same split per lesson.
    for (std::uint32_t seed : {1u, 77u, 123456u}) {
        const auto s = revision_series(engine(), "cm1", due, seed);
        ASSERT_EQ(s.lessons.size(), 4u);
        EXPECT_EQ(s.questions.size(), 10u);
        std::vector<std::size_t> per_lesson(4, 0);
        for (const auto& q : s.questions) ++per_lesson[q.lesson];
        // Rounds of one per lesson, in plan order: 3, 3, 2, 2.
        EXPECT_EQ(per_lesson, (std::vector<std::size_t>{3, 3, 2, 2})) << seed;
        // One seed, one series.
        const auto again = revision_series(engine(), "cm1", due, seed);
        for (std::size_t i = 0; i < s.questions.size(); ++i) {
            EXPECT_EQ(s.questions[i].question.prompt, again.questions[i].question.prompt);
            EXPECT_EQ(s.questions[i].lesson, again.questions[i].lesson);
        }
    }
    // Two lessons: three each, no more.
    due.resize(2);
    // Two lessons run out after three rounds: 2 + 2 + 2 questions.
    EXPECT_EQ(revision_series(engine(), "cm1", due, 5).questions.size(), 6u);
    // A lesson without exercises gives no question and is not part of the series.
    const auto& none = entry("sans-exercices");
    const auto lone = revision_series(engine(), "cm1", {{"cm1/maths/lesson/sans-exercices", "maths", none.code, none.title, {}, 0}}, 5);
    EXPECT_TRUE(lone.lessons.empty());
    EXPECT_TRUE(lone.questions.empty());
}

TEST(RevisionSeries, OneAttemptPerLessonWithItsOwnErrorsTotalAndTime) {
    RevisionSeries s;
    s.lessons = {{"k/a", "maths", "a", "A", {}, 0}, {"k/b", "maths", "b", "B", {}, 0}, {"k/c", "maths", "c", "C", {}, 0}};
    // Lesson a gets questions 0, 2 and 3, lesson b gets 1 and 4, and lesson c gets none.
    for (std::size_t lesson : {0, 1, 0, 0, 1}) s.questions.push_back({Question{}, lesson});
    const std::vector<bool> right{true, false, false, true, false};
    const std::vector<std::uint64_t> millis{4000, 2500, 6000, 300, 200};
    const auto attempts = revision_attempts(s, right, millis, "2026-01-01T12:00:00.000Z");
    ASSERT_EQ(attempts.size(), 2u);  // "c" had no question
    EXPECT_EQ(attempts[0].first, "k/a");
    // One wrong answer out of three, and 4000 + 6000 + 300 ms rounds to 10 seconds.
    EXPECT_EQ(attempts[0].second, (LessonAttempt{"2026-01-01T12:00:00.000Z", 1, 3, 10}));
    EXPECT_EQ(attempts[1].first, "k/b");
    // Both answers are wrong, and 2500 + 200 ms rounds to 3 seconds.
    EXPECT_EQ(attempts[1].second, (LessonAttempt{"2026-01-01T12:00:00.000Z", 2, 2, 3}));
}

}  // namespace
}  // namespace brindel
