/*
 * Checks the pupil-progress figures against hand-built notebooks: the acquired and practised
 * counts and their French wording, the best mark out of 20, which lessons a test put to review and
 * what later clears that, a subject's past tests, and the per-pupil storage of test records in a
 * throwaway directory.
 */
#include "services/suivi.hpp"

#include <random>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "services/foyer.hpp"
#include "services/scripted_host.hpp"

namespace brindel {
namespace {

namespace fs = std::filesystem;

// Builds a finished series of `errors` wrong answers out of `total` questions, with the last field
// fixed at 30 for every attempt here.
LessonAttempt series(std::string at, std::uint64_t errors, std::uint64_t total) { return {std::move(at), errors, total, 30}; }

TEST(Avancement, AcquiredAndPractisedAreCountedApart) {
    Carnet c;
    // The third key is not among the lesson keys below, so it is never counted.
    c.done = {"ce1/maths/lesson/a", "ce1/maths/lesson/b", "ce1/maths/lesson/ailleurs"};
    c.attempts["ce1/maths/lesson/b"] = {series("2026-01-01T10:00:00.000Z", 0, 5)};
    c.attempts["ce1/maths/lesson/c"] = {series("2026-01-01T10:00:00.000Z", 4, 5)};
    // A lesson validated by hand only (total 0) is not practised.
    c.attempts["ce1/maths/lesson/d"] = {series("2026-01-01T10:00:00.000Z", 0, 0)};
    const std::vector<std::string> keys{"ce1/maths/lesson/a", "ce1/maths/lesson/b", "ce1/maths/lesson/c",
                                        "ce1/maths/lesson/d", "ce1/maths/lesson/e"};
    const Avancement a = avancement_of(c, keys);
    // a and b are in the done list, so 2 are acquired. c was finished, even with 4 errors, and is
    // not done, so 1 is practised. b's series does not count it twice. d (total 0) and e count
    // only in the total of 5.
    EXPECT_EQ(a, (Avancement{2, 1, 5}));
    EXPECT_EQ(avancement_text(a), "2 acquises · 1 pratiquée sur 5");
    EXPECT_EQ(avancement_text({0, 0, 1}), "0 acquise · 0 pratiquée sur 1");
    EXPECT_EQ(avancement_text({12, 5, 55}), "12 acquises · 5 pratiquées sur 55");
    for (auto [n, text] : std::vector<std::pair<std::size_t, const char*>>{{0, "0 leçon"}, {1, "1 leçon"}, {2, "2 leçons"}})
        EXPECT_EQ(count_text(n, "leçon", "leçons"), text);
}

TEST(Avancement, BestMarkIsOutOfEachAttemptsOwnTotal) {
    EXPECT_EQ(best_mark({}), std::nullopt);
    EXPECT_EQ(best_mark({series("a", 0, 0)}), std::nullopt);
    // Old attempts stored out of 10 keep their mark; a 5-question series is out of 5.
    EXPECT_EQ(best_mark({series("a", 3, 10), series("b", 3, 5)}), 14u);
    // 1 error of 5 is 4/5, or 16 out of 20, above the other attempt's 8.
    EXPECT_EQ(best_mark({series("a", 3, 5), series("b", 1, 5)}), 16u);
}

// The subject's tests: what they acquired and put to review, against later series.
struct Notebook {
    Carnet carnet;
    std::vector<TestRecord> tests;
    bool to_review(const char* code) const { return is_to_review(carnet, tests, "ce1", "maths", code); }
};

TEST(ToReview, ATestPutsALessonToReviewUntilALaterSuccess) {
    Notebook n;
    n.carnet.done = {"ce1/maths/lesson/a", "ce1/maths/lesson/b"};
    // The second record is a ce2 test, so its putting a to review says nothing for ce1 maths.
    n.tests = {{"2026-01-02T10:00:00.000Z", "ce1/maths/test/all", {"a"}, {"b", "c"}},
               {"2026-01-03T10:00:00.000Z", "ce2/maths/test/all", {}, {"a"}}};
    EXPECT_FALSE(n.to_review("a")) << "another class's test says nothing of this one";
    EXPECT_TRUE(n.to_review("b")) << "acquired, and still to review";
    EXPECT_TRUE(n.to_review("c"));
    EXPECT_FALSE(n.to_review("d"));
    // A series before the test does not count; a failed one after it neither; a success does.
    n.carnet.attempts["ce1/maths/lesson/b"] = {series("2026-01-01T10:00:00.000Z", 0, 5),
                                               series("2026-01-04T10:00:00.000Z", 4, 5)};
    EXPECT_TRUE(n.to_review("b"));
    n.carnet.attempts["ce1/maths/lesson/b"].push_back(series("2026-01-05T10:00:00.000Z", 2, 5));
    // 2 errors of 5 gives 12 out of 20, at least kSuccessMark, and this series is dated after the
    // test.
    EXPECT_FALSE(n.to_review("b"));
    // A later test that acquires it settles it too; one that puts it back to review again wins.
    n.tests.push_back({"2026-01-06T10:00:00.000Z", "ce1/maths/test/ch1", {"c"}, {}});
    EXPECT_FALSE(n.to_review("c"));
    n.tests.push_back({"2026-01-07T10:00:00.000Z", "ce1/maths/test/ch1", {}, {"c"}});
    EXPECT_TRUE(n.to_review("c"));
    EXPECT_EQ(n.carnet.done.size(), 2u) << "the done list is never shrunk";
}

TEST(PastTests, NewestFirstWithTheirMarkAndLessonsToReview) {
    Notebook n;
    n.carnet.attempts["ce1/maths/test/all"] = {series("2026-01-02T10:00:00.000Z", 1, 8),
                                               series("2026-01-04T10:00:00.000Z", 0, 8)};
    n.carnet.attempts["ce1/maths/test/ch1"] = {series("2026-01-03T10:00:00.000Z", 3, 4)};
    n.carnet.attempts["ce1/maths/lesson/a"] = {series("2026-01-05T10:00:00.000Z", 0, 5)};
    n.carnet.attempts["ce1/francais/test/all"] = {series("2026-01-05T10:00:00.000Z", 0, 5)};
    n.tests = {{"2026-01-02T10:00:00.000Z", "ce1/maths/test/all", {"a"}, {"b"}}};
    const auto past = past_tests(n.carnet, n.tests, "ce1", "maths");
    // The lesson attempt and the other subject's test are left out; only the three ce1 maths test
    // attempts remain.
    ASSERT_EQ(past.size(), 3u);
    EXPECT_EQ(past[0], (PastTest{"2026-01-04T10:00:00.000Z", "ce1/maths/test/all", 20, {}}));
    EXPECT_EQ(past[1], (PastTest{"2026-01-03T10:00:00.000Z", "ce1/maths/test/ch1", 5, {}}));
    // 1 error of 8 is 17.5 out of 20 and shows as 18. Only this attempt has a record with the same
    // at and item, so only it lists b to review.
    EXPECT_EQ(past[2], (PastTest{"2026-01-02T10:00:00.000Z", "ce1/maths/test/all", 18, {"b"}}));
}

TEST(TestRecords, KeptPerPupilAndAnUnreadableRecordIsNeverOverwritten) {
    testing::ScriptedHost h;
    // The pid and a random number keep this directory apart from other runs.
    const fs::path dir = fs::temp_directory_path() / fmt::format("suivi-test-{}-{}", ::getpid(), std::random_device{}());
    h.host.roaming_dir = dir;
    const TestRecord first{"2026-01-02T10:00:00.000Z", "ce1/maths/test/all", {"a"}, {"b"}};
    ASSERT_TRUE(add_test(h.host, std::string("lea"), first));
    ASSERT_TRUE(add_test(h.host, std::string("lea"), {"2026-01-03T10:00:00.000Z", "ce1/maths/test/ch1", {}, {}}));
    EXPECT_EQ(load_tests(h.host, std::string("lea")).size(), 2u);
    EXPECT_EQ(load_tests(h.host, std::string("lea"))[0], first);
    EXPECT_TRUE(load_tests(h.host, std::string("tom")).empty());
    // A record that is not valid JSON: loading reads it as no tests, and adding must refuse rather
    // than replace it.
    ASSERT_TRUE(write_state(h.host, per_pupil_key(kTestsKey, std::string("tom")), "{broken"));
    EXPECT_TRUE(load_tests(h.host, std::string("tom")).empty());
    EXPECT_FALSE(add_test(h.host, std::string("tom"), first));
    EXPECT_EQ(read_state(h.host, per_pupil_key(kTestsKey, std::string("tom"))), "{broken");
    // The error_code overload keeps a failed cleanup from throwing.
    std::error_code ec;
    fs::remove_all(dir, ec);
}

}  // namespace
}  // namespace brindel
