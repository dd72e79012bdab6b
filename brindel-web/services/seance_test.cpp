/*
 * Tests series scoring, timing, answer trimming, the stored form, the per-pupil stores and the
 * bounded journal. The store tests run against a real temporary directory behind a scripted host
 * whose clock the test sets. Series are built by hand from typed questions with known answers, so
 * each test can trace marks, seconds and stored text exactly. The journal tests write torn and
 * foreign lines straight into the file between appends, to check that reads skip them and that
 * later appends still land on lines of their own.
 */
#include "services/seance.hpp"

#include <fstream>
#include <random>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "files.hpp"
#include "services/bilan.hpp"
#include "services/foyer.hpp"
#include "services/scripted_host.hpp"

namespace brindel {
namespace {

namespace fs = std::filesystem;
using testing::ScriptedHost;

// One throwaway store per test: a directory under the system temp dir, named from the process id
// and a random number so that tests running side by side do not share files.
struct StoreHost {
    fs::path dir = fs::temp_directory_path() / fmt::format("seance-test-{}-{}", ::getpid(), std::random_device{}());
    ScriptedHost service;
    std::int64_t now = 1'767'225'600'000;  // 2026-01-01T00:00:00Z
    StoreHost() {
        fs::create_directories(dir);
        service.host.roaming_dir = dir;
        // The host's clock reads the `now` field at each call, so a test moves time by assigning
        // `now`.
        service.host.clock_ms = [this] { return now; };
    }
    ~StoreHost() {
        std::error_code ec;
        // The error_code overload keeps the destructor from throwing when cleanup fails.
        fs::remove_all(dir, ec);
    }
    const Host& host() const { return service.host; }
    fs::path state_dir() const { return dir / "marvelin-brindel/etat"; }
    // Sorted names of every file in the state directory, so a test can check that exactly the
    // expected files are left, with no temporary or moved-aside extras.
    std::vector<std::string> files() const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(state_dir())) out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }
};

// Question i asks "(i+2) × 3" with answer (i+2)×3, so for count 2 the answers are "6" and "9"; a
// first answer of "6" is always right.
Seance series_of(std::size_t count, std::int64_t started_at = 0) {
    Seance s;
    s.item = "cm1/maths/lesson/tables";
    s.seed = 77;
    for (std::size_t i = 0; i < count; ++i)
        s.questions.push_back(typed_question(fmt::format("{} × 3 = ?", i + 2), std::to_string((i + 2) * 3)));
    s.started_at = started_at;
    return s;
}

// Answers the series with the given number of wrong answers first.
void answer(Seance& s, std::size_t wrong) {
    // "douze" is never a right answer, since every expected answer is digits, so the first `wrong`
    // answers come back false and the rest true. ASSERT_EQ in a void helper only ends this helper,
    // not the calling test.
    for (std::size_t i = 0; i < s.questions.size(); ++i)
        ASSERT_EQ(seance_answer(s, i < wrong ? "douze" : s.questions[i].answer), i >= wrong);
}

// The cases fit 20 × right / total rounded: 7 questions with 2 wrong give 20 × 5 / 7 ≈ 14.29, so
// 14 and a lit star; 6 with 1 wrong give 16.67, so 17; 10 with 4 wrong give 12, so no star.
TEST(Seance, TheMarkIsOutOfTheRealNumberOfQuestions) {
    struct Case {
        std::size_t questions, wrong;
        std::uint64_t mark;
        bool star;  // lit from 14/20
    };
    for (const Case c : {Case{5, 3, 8, false}, Case{5, 0, 20, true}, Case{7, 2, 14, true}, Case{7, 7, 0, false},
                         Case{10, 2, 16, true}, Case{10, 3, 14, true}, Case{10, 4, 12, false}, Case{6, 1, 17, true},
                         Case{5, 2, 12, false}}) {
        SCOPED_TRACE(fmt::format("{} questions, {} wrong", c.questions, c.wrong));
        // Started at 1 000 ms and ended at 43 500 ms, which is 42 500 ms, counted as 42 whole
        // seconds.
        Seance s = series_of(c.questions, 1'000);
        answer(s, c.wrong);
        EXPECT_TRUE(seance_finished(s));
        // A finished series takes no more answers; the check proves this call changes nothing.
        EXPECT_EQ(seance_answer(s, "6"), std::nullopt) << "nothing after the last question";
        const auto attempt = seance_attempt(s, 43'500);
        EXPECT_EQ(attempt.total, c.questions);
        EXPECT_EQ(attempt.errors, c.wrong);
        EXPECT_EQ(attempt.seconds, 42u);
        EXPECT_EQ(session_mark(attempt.errors, attempt.total), c.mark);
        EXPECT_EQ(star_lit(attempt.errors, attempt.total), c.star);
    }
    // A total of 0 stands for a lesson validated by hand, and its star stays lit.
    EXPECT_TRUE(star_lit(0, 0)) << "a lesson validated by hand keeps its star";
}

TEST(Seance, TimeIsAtLeastOneSecondAndAnswersAreKeptTrimmed) {
    Seance s = series_of(2, 5'000);
    // Now is 4 s before the start, so the elapsed time is negative and is raised to the floor of 1
    // second.
    EXPECT_EQ(seance_seconds(s, 1'000), 1u) << "a clock set back";
    EXPECT_EQ(seance_next_index(s), 0u);
    // The leading spaces and the trailing no-break space are trimmed before checking and storing,
    // so the typed text matches "6".
    EXPECT_EQ(seance_answer(s, "  6\u00a0"), true);
    EXPECT_EQ(s.answers[0].given, "6");
    EXPECT_EQ(seance_next_index(s), 1u);
    EXPECT_EQ(seance_errors(s), 0u);
}

TEST(Seance, StoredFormKeepsTheSameSeriesAndOnlyTheTimeSpent) {
    Seance s = series_of(4, 10'000);
    // A choice question with a figure, so that the stored form is shown to round-trip more than
    // plain typed questions.
    s.questions[1] = Question{"Choisis", "b", std::vector<std::string>{"a", "b"}, svg_figure("droite", {{"n", 3}}), true};
    answer(s, 0);
    // Two answers kept and the second flipped to wrong: decoding has to return the answers as
    // stored, without checking them again.
    s.answers.resize(2);
    s.answers[1].right = false;
    // Saved 25 s after the start; read back an hour later, the clock runs on from 25 s.
    const auto text = encode_seance(s, 35'000);
    // Encoded 25 000 ms after the start and decoded at 3 635 000, so started_at becomes 3 610 000;
    // at 3 640 000 that gives 30 000 ms, which is 30 s, and the hour away does not count.
    auto back = decode_seance(text, 3'635'000);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->questions, s.questions);
    EXPECT_EQ(back->answers, s.answers);
    EXPECT_EQ(back->seed, 77u);
    EXPECT_EQ(back->item, s.item);
    EXPECT_EQ(seance_seconds(*back, 3'640'000), 30u);
}

TEST(Seance, InconsistentOrForeignTextIsNoSeries) {
    const Seance s = series_of(2);
    auto ok = nlohmann::json::parse(encode_seance(s, 0));
    // Copies the valid stored text and replaces one key, so each case below breaks exactly one
    // rule.
    auto with = [&](const char* key, nlohmann::json v) {
        auto j = ok;
        j[key] = std::move(v);
        return j.dump();
    };
    // Rejected in turn: non-JSON, an array, an empty object, three answers for two questions, no
    // questions, a question whose prompt is a number, a negative seed, a seed past 32 bits, an
    // empty item, a non-numeric elapsed time and an answer without "right".
    for (const std::string& text :
         {std::string("not json"), std::string("[]"), std::string("{}"), with("answers", nlohmann::json::parse(
                                                                                             R"([{"given":"1","right":true},{"given":"1","right":true},{"given":"1","right":true}])")),
          with("questions", nlohmann::json::array()), with("questions", nlohmann::json::parse(R"([{"prompt":1}])")),
          with("seed", -1), with("seed", 5'000'000'000LL), with("item", ""), with("elapsed_ms", "soon"),
          with("answers", nlohmann::json::parse(R"([{"given":"1"}])"))}) {
        EXPECT_FALSE(decode_seance(text, 0)) << text;
    }
}

TEST(SeanceStore, KeptPerPupilRemovedOnDropAndAnUnreadableFileIsSetAside) {
    StoreHost h;
    const std::optional<std::string> lea = "lea", tom = "tom";
    Seance s = series_of(3, h.now);
    ASSERT_TRUE(seance_answer(s, "6"));
    ASSERT_TRUE(save_seance(h.host(), lea, s));
    // Stores are keyed per pupil through per_pupil_key, so neither another pupil nor the no-pupil
    // key finds lea's series.
    EXPECT_FALSE(load_seance(h.host(), tom)) << "another pupil never sees it";
    EXPECT_FALSE(load_seance(h.host(), std::nullopt));
    auto back = load_seance(h.host(), lea);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->answers, s.answers);
    drop_seance(h.host(), lea);
    EXPECT_FALSE(load_seance(h.host(), lea));

    // A torn or foreign file: moved aside, never offered, never deleted.
    const fs::path kept = h.state_dir() / (per_pupil_key(kSeanceKey, tom) + ".json");
    // A stored text cut off mid-array, written straight to tom's key, as a crash during a write
    // would leave it.
    std::ofstream(kept) << R"({"item":"x","questions":[)";
    EXPECT_FALSE(load_seance(h.host(), tom));
    EXPECT_FALSE(fs::exists(kept));
    const auto files = h.files();
    // Lea's series was dropped above, so the moved-aside file is the only one left; its name keeps
    // the key and adds an unreadable- suffix.
    ASSERT_EQ(files.size(), 1u) << ::testing::PrintToString(files);
    EXPECT_TRUE(files[0].starts_with("brindel.seance.v1.tom.unreadable-")) << files[0];
    // Once moved aside, the torn file is not offered again on the next load.
    EXPECT_FALSE(load_seance(h.host(), tom));
}

TEST(SeanceJournal, AppendsPerPupilAndSkipsATornLine) {
    StoreHost h;
    const std::optional<std::string> lea = "lea";
    const JournalEntry first{"2026-01-01T00:00:01.000Z", "cm1/maths/lesson/tables", 77, 0, "2 × 3 = ?", "6", "6", true};
    JournalEntry second = first;
    second.index = 1;
    second.given = "douze";
    second.right = false;
    ASSERT_TRUE(append_journal(h.host(), lea, first));
    // A line cut short by a crash, then more answers.
    {
        std::ofstream out(h.state_dir() / "brindel.journal.v1.lea.jsonl", std::ios::app);
        // This torn line ends with a newline, so it sits alone on its line and reading skips just
        // that line.
        out << R"({"at":"2026-01-01T00:00:02.000Z","item":"cm1/ma)";
        out << "\n";
    }
    ASSERT_TRUE(append_journal(h.host(), lea, second));
    EXPECT_EQ(read_journal(h.host(), lea), (std::vector<JournalEntry>{first, second}));
    // A line torn without its end (the crash came mid-line): the next answer is still kept.
    std::ofstream(h.state_dir() / "brindel.journal.v1.lea.jsonl", std::ios::app) << R"({"at":"2026-01-01T00:00:03)";
    ASSERT_TRUE(append_journal(h.host(), lea, first));
    EXPECT_EQ(read_journal(h.host(), lea), (std::vector<JournalEntry>{first, second, first}));
    // The no-pupil journal is a separate file, so it reads as empty.
    EXPECT_TRUE(read_journal(h.host(), std::nullopt).empty());
    // The notebook is not the journal.
    EXPECT_FALSE(fs::exists(h.state_dir() / "brindel.carnet.v1.json"));
}

TEST(SeanceJournal, ForeignLinesAreSkippedAndTheOthersKept) {
    StoreHost h;
    const std::optional<std::string> lea = "lea";
    const std::string good =
        R"({"at":"2026-01-01T00:00:01.000Z","item":"cm1/maths/lesson/tables","seed":7,"index":2,"prompt":"2 × \"3\" = ?",)"
        R"("expected":"6","given":"six","right":false})";
    // Each line fails one way: empty, not an object, missing fields, "at" not a string, a seed
    // past 32 bits, a negative seed, "right" not a bool, a missing closing brace, and bytes that
    // are not UTF-8.
    const char* foreign[] = {
        "",
        "[1,2]",
        R"({"at":"2026-01-01T00:00:01.000Z"})",
        R"({"at":1,"item":"x","seed":7,"index":0,"prompt":"p","expected":"e","given":"g","right":true})",
        R"({"at":"a","item":"x","seed":4294967296,"index":0,"prompt":"p","expected":"e","given":"g","right":true})",
        R"({"at":"a","item":"x","seed":-1,"index":0,"prompt":"p","expected":"e","given":"g","right":true})",
        R"({"at":"a","item":"x","seed":7,"index":0,"prompt":"p","expected":"e","given":"g","right":"oui"})",
        R"({"at":"a","item":"x","seed":7,"index":0,"prompt":"p","expected":"e","given":"g","right":true)",
        "\xff\xfe not text",
    };
    {
        fs::create_directories(h.state_dir());
        // Binary mode keeps the "\r\n" below as written, so the reader has to accept a carriage
        // return before the newline.
        std::ofstream out(h.state_dir() / "brindel.journal.v1.lea.jsonl", std::ios::binary);
        for (const char* line : foreign) out << line << "\n";
        // The good line appears twice, once ending in CRLF and once with no line end at all; both
        // must be read.
        out << good << "\r\n" << good;  // the last line without its end
    }
    const JournalEntry expected{"2026-01-01T00:00:01.000Z", "cm1/maths/lesson/tables", 7, 2, "2 × \"3\" = ?", "6", "six", false};
    EXPECT_EQ(read_journal(h.host(), lea), (std::vector<JournalEntry>{expected, expected}));
}

// Reading a period passes over the older lines; what it returns is what a full read would give
// from the first line of the period on, torn and foreign lines still skipped. The journal spans
// several of the blocks the reader steps back by.
TEST(SeanceJournal, ReadsOnlyFromThePeriodOn) {
    StoreHost h;
    const std::optional<std::string> lea = "lea";
    std::vector<JournalEntry> written;
    // Eighty answers a day in January, with a torn line and a foreign one among them.
    for (int day = 1; day <= 31; ++day) {
        for (int n = 0; n < 80; ++n) {
            const JournalEntry e{fmt::format("2026-01-{:02}T{:02}:{:02}:00.000Z", day, 8 + n / 60, n % 60),
                                 "cm1/maths/lesson/tables", static_cast<std::uint32_t>(day), static_cast<std::uint64_t>(n),
                                 "2 × 3 = ?", "6", "6", n % 2 == 0};
            ASSERT_TRUE(append_journal(h.host(), lea, e));
            written.push_back(e);
        }
        // Written after that day's entries, so this torn line falls between two days of good
        // lines.
        if (day == 10) std::ofstream(h.state_dir() / "brindel.journal.v1.lea.jsonl", std::ios::app) << R"({"at":"2026-01-10T13)" << "\n";
        if (day == 20) std::ofstream(h.state_dir() / "brindel.journal.v1.lea.jsonl", std::ios::app) << "[1,2]\n";
    }
    // More than 256 KiB, so a read from a late time has to step back through several blocks of the
    // file.
    ASSERT_GT(fs::file_size(h.state_dir() / "brindel.journal.v1.lea.jsonl"), 4u * 64 * 1024);
    // Times before all entries, on the first entry, 1 ms after it, in mid-month, around the torn
    // and foreign lines, on the very last entry and after every entry.
    const char* cases[] = {"2025-12-01T00:00:00.000Z", "2026-01-01T08:00:00.000Z", "2026-01-01T08:00:00.001Z",
                           "2026-01-05T09:10:00.000Z", "2026-01-10T12:30:00.000Z", "2026-01-20T23:59:59.999Z",
                           "2026-01-31T09:19:00.000Z", "2026-02-01T00:00:00.000Z"};
    for (const char* since : cases) {
        SCOPED_TRACE(since);
        const auto ms = parse_iso_utc(since);
        ASSERT_TRUE(ms);
        // The expected tail is found by comparing the "at" strings; this works because every entry
        // uses the same fixed-width ISO form, which sorts by time.
        const auto first = std::find_if(written.begin(), written.end(), [&](const JournalEntry& e) { return e.at >= since; });
        EXPECT_EQ(read_journal(h.host(), lea, *ms), std::vector<JournalEntry>(first, written.end()));
    }
}

// The journal is bounded: past its limit the oldest lines go, in one atomic rewrite, and the
// series being answered is never cut, however long it is.
TEST(SeanceJournal, IsShortenedFromTheOldestLineAndKeepsTheRunningSeries) {
    struct Case {
        const char* what;
        JournalBound bound;
        int old_lines;      // answers of an earlier series
        int current_lines;  // answers of the series being answered, appended last
    };
    const Case cases[] = {
        {"under the limit nothing goes", {100000, 50000}, 6, 4},
        {"past the limit the oldest go", {1500, 800}, 12, 3},
        {"a series longer than the bound is kept whole", {600, 100}, 5, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StoreHost h;
        const std::optional<std::string> tom = "tom";
        std::vector<JournalEntry> written;
        // Shadows the file-level answer helper. Old and current series differ by item and seed,
        // and the seed digit also sets each entry's day.
        auto answer = [&](const std::string& item, std::uint32_t seed, int index) {
            const JournalEntry e{"2026-03-0" + std::to_string(seed) + "T10:00:00.000Z", item, seed,
                                 static_cast<std::uint64_t>(index), "1 234 + 5 = ?", "1 239", "1239", true};
            ASSERT_TRUE(append_journal(h.host(), tom, e, c.bound));
            written.push_back(e);
        };
        for (int i = 0; i < c.old_lines; ++i) answer("ce2/maths/lesson/additions", 1, i);
        for (int i = 0; i < c.current_lines; ++i) answer("ce2/maths/lesson/soustractions", 2, i);

        const fs::path file = h.state_dir() / "brindel.journal.v1.tom.jsonl";
        const auto size = fs::file_size(file);
        const auto kept = read_journal(h.host(), tom);
        ASSERT_FALSE(kept.empty());
        // What is left is the newest part of what was written, in order, whole lines only.
        const std::vector<JournalEntry> tail(written.end() - static_cast<std::ptrdiff_t>(kept.size()), written.end());
        EXPECT_EQ(kept, tail);
        EXPECT_GE(kept.size(), static_cast<std::size_t>(c.current_lines));
        // When the file is still past max_bytes after the last append, only the running series may
        // remain; this is the third case, where the series alone is larger than the bound.
        if (size > c.bound.max_bytes) {
            EXPECT_EQ(kept.size(), static_cast<std::size_t>(c.current_lines)) << "only the running series is over";
        } else {
            // Otherwise lines were dropped only under the small bounds; the first case, at 100 000
            // bytes, keeps everything.
            EXPECT_EQ(kept.size() < written.size(), c.bound.max_bytes < 100000u);
        }
        // No temporary file is left behind by the rewrite.
        EXPECT_EQ(h.files(), std::vector<std::string>{"brindel.journal.v1.tom.jsonl"});
    }
}

}  // namespace
}  // namespace brindel
