#pragma once
// How far a pupil is, as the screens show it: a lesson is acquired when a knowledge test put it
// in the notebook's done list, practised when a series of it was finished without that. The
// figures are pure functions of the notebook.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host.hpp"
#include "services/carnet.hpp"

namespace brindel {

struct Avancement {
    std::size_t acquises = 0;
    std::size_t pratiquees = 0;  // practised and not acquired
    std::size_t total = 0;
    bool operator==(const Avancement&) const = default;
};

// Over the given lesson item keys. Reading through the context subscribes the caller.
Avancement avancement_of(const CarnetCtx& carnet, const std::vector<std::string>& lesson_keys);
Avancement avancement_of(const Carnet& carnet, const std::vector<std::string>& lesson_keys);

// "12 acquises · 5 pratiquées sur 55"; "1 acquise · 0 pratiquée sur 1".
std::string avancement_text(const Avancement& a);

// The best mark out of 20 among the attempts with questions; nothing when there is none.
std::optional<std::uint64_t> best_mark(const std::vector<LessonAttempt>& attempts);

// "0 leçon", "1 leçon", "2 leçons": French takes the plural from two on.
std::string count_text(std::size_t n, std::string_view singular, std::string_view plural);

// What a knowledge test left besides its notebook attempt (whose format the service shares): the
// lessons it acquired and those it put to review. Kept per pupil in the program's own state
// ("brindel.tests.v1[.pupil]"), joined to the notebook attempt by `at` and `item`.
struct TestRecord {
    std::string at;    // the same text as the notebook attempt's
    std::string item;  // test_key
    std::vector<std::string> acquired;   // lesson codes
    std::vector<std::string> to_review;  // lesson codes
    bool operator==(const TestRecord&) const = default;
};

inline constexpr std::string_view kTestsKey = "brindel.tests.v1";

std::vector<TestRecord> load_tests(const Host& host, const std::optional<std::string>& pupil);
bool add_test(const Host& host, const std::optional<std::string>& pupil, TestRecord record);

// A mark of at least this out of 20 is a success, for a series as for a test.
inline constexpr std::uint64_t kSuccessMark = 10;

// Whether the lesson is to review: a test of its subject put it to review, and no later series
// of it nor later test succeeded with it.
bool is_to_review(const Carnet& carnet, const std::vector<TestRecord>& tests, std::string_view level,
                  std::string_view subject, std::string_view code);
// The same rule, telling when: the `at` of the test that put the lesson to review, while it is so.
std::optional<std::string> to_review_since(const Carnet& carnet, const std::vector<TestRecord>& tests,
                                           std::string_view level, std::string_view subject, std::string_view code);

// One past test of a subject, newest first, as the curriculum lists them.
struct PastTest {
    std::string at;
    std::string item;
    std::uint64_t mark = 0;  // out of 20
    std::vector<std::string> to_review;  // lesson codes; empty when not known
    bool operator==(const PastTest&) const = default;
};
std::vector<PastTest> past_tests(const Carnet& carnet, const std::vector<TestRecord>& tests, std::string_view level,
                                 std::string_view subject);

}  // namespace brindel
