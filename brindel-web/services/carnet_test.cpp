/*
 * Tests the notebook from its JSON form up: decoding and re-encoding the stored text, refusing
 * malformed notebooks, and folding copies together. They also cover the disk store: unreadable
 * files kept aside, a merge before each save, no store at all, and writers killed mid-save.
 * Finally they drive the shared context through a headless screen. Store tests run against a fresh
 * temporary folder per StoreHost, so each test starts from an empty state store. The service is a
 * ScriptedHost whose member_service a test can replace to record requests and answer them.
 */
#include "services/carnet.hpp"

#include <csignal>
#include <random>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "files.hpp"
#include "services/scripted_host.hpp"
#include "ui/headless.hpp"

namespace brindel {
namespace {

namespace fs = std::filesystem;
using namespace ui;
using testing::ScriptedHost;

// A scratch folder named from the process id and a random number, so concurrent test processes do
// not share one; the destructor removes it through the error_code overload so a failed cleanup
// never throws.
struct TempDir {
    fs::path path;
    TempDir() {
        path = fs::temp_directory_path() / fmt::format("carnet-test-{}-{}", ::getpid(), std::random_device{}());
        fs::create_directories(path);
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

// A host whose state store lives in a temporary folder.
struct StoreHost {
    TempDir dir;
    ScriptedHost service;
    // Pointing roaming_dir at the scratch folder is what makes state_path resolve, so every store
    // call of a test lands inside it.
    StoreHost() { service.host.roaming_dir = dir.path; }
    const Host& host() const { return service.host; }
    // Dereferences the path unchecked: valid only because the constructor set roaming_dir.
    fs::path file() const { return *state_path(service.host, kCarnetKey); }
    std::string on_disk() const { return read_text_file(file()).value_or("<none>"); }
    // A failing ASSERT in this void helper returns only from the helper, not from the calling
    // test.
    void put(std::string_view text) const { ASSERT_TRUE(write_file_atomic(file(), text)); }
    // The folder listing, sorted so size checks and searches do not depend on directory order.
    std::vector<std::string> files() const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(file().parent_path())) out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }
};

// Every test attempt has a total of 10 and, unless given, 30 seconds; only the time text and the
// errors vary.
LessonAttempt attempt(std::string at, std::uint64_t errors = 0, std::optional<std::uint64_t> seconds = 30) {
    return {std::move(at), errors, 10, seconds};
}

// The stored text must round-trip byte for byte, which pins the field order and the omission of
// absent seconds.
TEST(CarnetJson, ReadsAndWritesTheStoredForm) {
    const std::string stored =
        R"({"done":["cm1/maths/lesson/a"],"attempts":{"cm1/maths/lesson/a":[{"at":"2026-01-01T10:00:00.000Z","errors":2,"total":10,"seconds":42},{"at":"2026-01-02T10:00:00.000Z","errors":0,"total":10}]}})";
    auto c = decode_carnet(stored);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->done, std::vector<std::string>{"cm1/maths/lesson/a"});
    const auto& list = c->attempts.at("cm1/maths/lesson/a");
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].seconds, 42u);
    EXPECT_FALSE(list[1].seconds) << "an attempt without seconds reads back without them";
    EXPECT_EQ(encode_carnet(*c), stored) << "and is written back without the field";
}

// In order: empty text, non-JSON, an array, no attempts, no done, done not an array, a non-string
// done entry, an attempt list that is an object, negative errors, fractional errors, a missing at,
// and seconds as a string.
TEST(CarnetJson, RefusesWhatIsNotANotebook) {
    const char* cases[] = {
        "",
        "not json",
        "[]",
        R"({"done":[]})",
        R"({"attempts":{}})",
        R"({"done":{},"attempts":{}})",
        R"({"done":[1],"attempts":{}})",
        R"({"done":[],"attempts":{"k":{}}})",
        R"({"done":[],"attempts":{"k":[{"at":"x","errors":-1,"total":10}]}})",
        R"({"done":[],"attempts":{"k":[{"at":"x","errors":1.5,"total":10}]}})",
        R"({"done":[],"attempts":{"k":[{"errors":1,"total":10}]}})",
        R"({"done":[],"attempts":{"k":[{"at":"x","errors":1,"total":10,"seconds":"3"}]}})",
    };
    for (const char* text : cases) EXPECT_FALSE(decode_carnet(text)) << text;
    // Unknown fields are ignored, and repeated done keys collapse to their first occurrence: a,a,b
    // reads as a,b.
    auto c = decode_carnet(R"({"done":["a","a","b"],"attempts":{},"extra":1})");
    ASSERT_TRUE(c);
    EXPECT_EQ(c->done, (std::vector<std::string>{"a", "b"}));
}

// Traced: done a merged with b,a,c gives a,b,c. For k, the pulled 05-01 is skipped because that at
// text exists locally and 01-01 is appended. The stable sort by text then gives 01-01 (3), 03-01
// (1), 05-01 (2).
TEST(CarnetMerge, AddsWhatIsMissingAndSortsByTime) {
    Carnet local;
    local.done = {"a"};
    local.attempts["k"] = {attempt("2026-03-01T00:00:00.000Z", 1), attempt("2026-05-01T00:00:00.000Z", 2)};
    Carnet pulled;
    pulled.done = {"b", "a", "c"};
    pulled.attempts["k"] = {attempt("2026-05-01T00:00:00.000Z", 9), attempt("2026-01-01T00:00:00.000Z", 3)};
    pulled.attempts["other"] = {attempt("2026-02-01T00:00:00.000Z")};
    merge_carnet(local, pulled);
    EXPECT_EQ(local.done, (std::vector<std::string>{"a", "b", "c"}));
    const auto& k = local.attempts.at("k");
    ASSERT_EQ(k.size(), 3u) << "the same `at` text is not duplicated";
    EXPECT_EQ(k[0].errors, 3u) << "earlier pulled attempts come first";
    EXPECT_EQ(k[1].errors, 1u);
    EXPECT_EQ(k[2].errors, 2u) << "the local copy of a shared time is kept";
    EXPECT_EQ(local.attempts.at("other").size(), 1u);
}

// Three ways a file fails: malformed JSON, JSON missing attempts, and bytes that are not UTF-8;
// each case gets its own StoreHost so the folders never mix.
TEST(CarnetStore, UnreadableFileIsKeptAsideAndNeverOverwritten) {
    const char* cases[] = {"{broken", R"({"done":[]})", "\xff\xfe"};
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        StoreHost s;
        s.put(text);
        Carnet c = load_carnet(s.host());
        EXPECT_EQ(c, Carnet{}) << "an unreadable notebook starts empty";
        auto files = s.files();
        ASSERT_EQ(files.size(), 2u) << ::testing::PrintToString(files);  // the lock and the kept copy
        auto kept = std::find_if(files.begin(), files.end(), [](const std::string& f) {
            return f.starts_with("brindel.carnet.v1.unreadable-") && f.ends_with(".json");
        });
        ASSERT_NE(kept, files.end());
        EXPECT_EQ(read_text_file(s.file().parent_path() / *kept), text);
        // Saving after the move shows the store is writable again and writes a new file rather
        // than touching the kept name.
        c.attempts["k"].push_back(attempt("2026-01-01T00:00:00.000Z"));
        ASSERT_TRUE(store_carnet(s.host(), c));
        EXPECT_EQ(read_text_file(s.file().parent_path() / *kept), text) << "the kept copy survives the next save";
        EXPECT_TRUE(decode_carnet(s.on_disk()));
    }
}

// The first window's attempt at :01 is already on disk when the second, holding only :02 and done
// k, saves; the merge before writing keeps both.
TEST(CarnetStore, EachSaveKeepsWhatAnotherWindowSaved) {
    StoreHost s;
    Carnet first, second;
    first.attempts["k"].push_back(attempt("2026-01-01T00:00:01.000Z", 1));
    ASSERT_TRUE(store_carnet(s.host(), first));
    // The second window started before the first saved, so it never saw that attempt.
    second.attempts["k"].push_back(attempt("2026-01-01T00:00:02.000Z", 2));
    second.done.push_back("k");
    ASSERT_TRUE(store_carnet(s.host(), second));
    auto disk = decode_carnet(s.on_disk());
    ASSERT_TRUE(disk);
    EXPECT_EQ(disk->attempts.at("k").size(), 2u);
    EXPECT_EQ(disk->done, std::vector<std::string>{"k"});
    EXPECT_EQ(second, *disk) << "the saving window now holds both";
}

// A ScriptedHost without roaming_dir has no state path: storing reports false but leaves the
// in-memory change, and loading gives an empty notebook.
TEST(CarnetStore, WithoutAStoreTheChangeStaysInMemory) {
    ScriptedHost service;  // no roaming folder
    Carnet c;
    c.done.push_back("k");
    EXPECT_FALSE(store_carnet(service.host, c));
    EXPECT_EQ(c.done.size(), 1u);
    EXPECT_EQ(load_carnet(service.host), Carnet{});
}

// Records attempts in a loop and reports on a pipe each one whose save completed.
[[noreturn]] void record_forever(const fs::path& roaming, int report_fd, int start) {
    // Runs in a forked child with its own Host on the shared folder and a clock fixed at zero.
    // Each pass stores a fresh notebook holding one attempt, so what is already on disk survives
    // only through the merge store_carnet does before writing.
    Host host;
    host.roaming_dir = roaming;
    host.clock_ms = [] { return std::int64_t{0}; };
    for (int i = start;; ++i) {
        Carnet c;
        // The at text is the counter padded to nine digits, so text order matches number order:
        // start 3000000 gives 003000000, then 003000001.
        c.attempts[fmt::format("writer-{}", start)].push_back(attempt(fmt::format("{:09}", i), 0, i));
        if (store_carnet(host, c)) {
            std::string line = fmt::format("{}\n", i);
            // A line is reported only after store_carnet returned true; _exit ends the child
            // without running exit handlers inherited from the test process.
            if (::write(report_fd, line.data(), line.size()) < 0) ::_exit(1);
        }
    }
}

TEST(CarnetStore, SurvivesProcessesKilledAtRandomMoments) {
    StoreHost s;
    // A fixed seed keeps the kill delays the same on every run.
    std::mt19937 random(12345);
    std::set<std::string> saved;
    // The file carries over between rounds, so saved keeps growing and every earlier save must
    // still be present after each later kill.
    for (int round = 0; round < 25; ++round) {
        // Two writers at once, as two windows would be.
        int fds[2][2];
        pid_t pids[2];
        for (int w = 0; w < 2; ++w) {
            ASSERT_EQ(::pipe(fds[w]), 0);
            pids[w] = ::fork();
            ASSERT_GE(pids[w], 0);
            // The child closes its read end and never returns. Its start (round*2+w)*1000000 keeps
            // at texts apart across writers and rounds, so round 3, writer 1 starts at 7000000.
            if (pids[w] == 0) {
                ::close(fds[w][0]);
                record_forever(s.dir.path, fds[w][1], (round * 2 + w) * 1000000);
            }
            ::close(fds[w][1]);
        }
        // Each writer has saved at least once before the kill, however busy the machine is.
        std::string reported[2];
        char buf[4096];
        ssize_t n;
        // Blocks until each writer has reported one complete line, so each has saved at least once
        // before the kill.
        for (int w = 0; w < 2; ++w)
            while (reported[w].find('\n') == std::string::npos && (n = ::read(fds[w][0], buf, sizeof buf)) > 0)
                reported[w].append(buf, static_cast<std::size_t>(n));
        ::usleep(std::uniform_int_distribution<int>(0, 20000)(random));
        // Each writer is killed with SIGKILL after 0 to 20 ms, possibly mid-save. After waitpid
        // the rest of the pipe is drained, the reads ending at zero because the parent closed its
        // copy of the write end.
        for (int w = 0; w < 2; ++w) {
            ::kill(pids[w], SIGKILL);
            ::waitpid(pids[w], nullptr, 0);
            while ((n = ::read(fds[w][0], buf, sizeof buf)) > 0) reported[w].append(buf, static_cast<std::size_t>(n));
            ::close(fds[w][0]);
            // Only complete lines count; each number is padded again to nine digits to compare
            // with the at texts on disk.
            for (std::size_t at = 0, nl; (nl = reported[w].find('\n', at)) != std::string::npos; at = nl + 1)
                saved.insert(fmt::format("{:09}", std::stoi(reported[w].substr(at, nl - at))));
        }
        // The file must still decode after every kill, and every save a writer reported must
        // appear among its attempts.
        auto disk = decode_carnet(s.on_disk());
        ASSERT_TRUE(disk) << "round " << round << ": the file always reads back";
        std::set<std::string> on_disk;
        for (const auto& [key, list] : disk->attempts)
            for (const auto& a : list) on_disk.insert(a.at);
        for (const auto& at : saved) ASSERT_TRUE(on_disk.count(at)) << "round " << round << ": attempt " << at << " lost";
    }
}

// Shows the notebook through the context, so tests act as a screen would.
Node NotebookProbe(const Host* host) {
    // Uses the default store key, with no pupil. Reading attempts_of and is_done during render
    // subscribes the probe, so each click re-renders. The member id holds a space and an ampersand
    // to exercise query escaping.
    auto& c = provide_carnet(*host);
    return div({}, p({test_id("count")}, text(std::to_string(c.attempts_of("k").size()))),
               p({test_id("done")}, text(c.is_done("k") ? "done" : "not done")),
               button({on_click([&c] { c.record("k", attempt("2026-01-01T00:00:00.000Z"), true); })}, text("record")),
               button({on_click([&c] { c.mark_acquired({"x", "k", "y"}); })}, text("acquire")),
               button({on_click([&c] { c.follow_member(std::string("el 42&x")); })}, text("member")));
}

TEST(CarnetCtx, RecordsSavesAndRendersAtOnce) {
    StoreHost s;
    // One attempt is on disk before the app mounts, so the first render must show 1.
    s.put(R"({"done":[],"attempts":{"k":[{"at":"2025-01-01T00:00:00.000Z","errors":1,"total":10}]}})");
    TestApp app(component(NotebookProbe, &s.host()));
    EXPECT_EQ(app.get_by_test_id("count").text(), "1") << "read from the store at start";
    app.click(app.get_by_text("record"));
    // Both records use the same at text and both are kept: record appends, while done keeps k
    // once.
    app.click(app.get_by_text("record"));
    EXPECT_EQ(app.get_by_test_id("count").text(), "3");
    EXPECT_EQ(app.get_by_test_id("done").text(), "done");
    EXPECT_EQ(s.on_disk(),
              R"({"done":["k"],"attempts":{"k":[{"at":"2025-01-01T00:00:00.000Z","errors":1,"total":10},)"
              R"({"at":"2026-01-01T00:00:00.000Z","errors":0,"total":10,"seconds":30},)"
              R"({"at":"2026-01-01T00:00:00.000Z","errors":0,"total":10,"seconds":30}]}})")
        << "recording twice appends twice and leaves the key once in done";
    // k is already done, so acquiring x, k, y appends only x and y.
    app.click(app.get_by_text("acquire"));
    EXPECT_EQ(decode_carnet(s.on_disk())->done, (std::vector<std::string>{"k", "x", "y"}));
    EXPECT_TRUE(s.service.requested.empty()) << "with no pupil, nothing is sent";
}

// The fake service answers the notebook pull and reports every push as unavailable, yet the local
// saves still happen.
TEST(CarnetCtx, PullsAndPushesForAKnownMember) {
    StoreHost s;
    std::vector<std::pair<std::string, std::optional<std::string>>> sent;
    s.service.host.member_service = [&](std::string_view path, std::optional<std::string> body,
                                        std::function<void(ServiceResult)> done) {
        sent.emplace_back(std::string(path), body);
        if (path.starts_with("/api/carnet?"))
            return done(std::string(R"({"done":["p"],"attempts":{"k":[{"at":"2024-01-01T00:00:00.000Z","errors":5,"total":10}]}})"));
        done(Unavailable{});
    };
    TestApp app(component(NotebookProbe, &s.host()));
    app.click(app.get_by_text("member"));
    ASSERT_EQ(sent.size(), 1u);
    // The space encodes as %20 and the ampersand as %26, so the id stays a single parameter.
    EXPECT_EQ(sent[0].first, "/api/carnet?membre=el%2042%26x");
    // The pulled notebook held one attempt for k and the local one none, so the merge shows 1.
    EXPECT_EQ(app.get_by_test_id("count").text(), "1");
    app.click(app.get_by_text("record"));
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].first, "/api/carnet");
    EXPECT_EQ(sent[1].second,
              R"({"membre":"el 42&x","itemKey":"k","errors":0,"total":10,"seconds":30,"markDone":true})");
    app.click(app.get_by_text("acquire"));
    ASSERT_EQ(sent.size(), 3u);
    // The acquire push lists the keys as given, including k, which was already done.
    EXPECT_EQ(sent[2].first, "/api/carnet/acquis");
    EXPECT_EQ(sent[2].second, R"({"membre":"el 42&x","itemKeys":["x","k","y"]})");
    auto disk = decode_carnet(s.on_disk());
    ASSERT_TRUE(disk);
    // p came from the pull, k from the record, and x and y from the acquire.
    EXPECT_EQ(disk->done, (std::vector<std::string>{"p", "k", "x", "y"}));
    EXPECT_EQ(disk->attempts.at("k").front().errors, 5u) << "the pulled attempt sorts first";
}

// Unlike encode_carnet, which omits absent seconds, the push body writes them as null.
TEST(CarnetBodies, SecondsAbsentIsNull) {
    EXPECT_EQ(attempt_push_body("m", "k", LessonAttempt{"t", 1, 10, std::nullopt}, false),
              R"({"membre":"m","itemKey":"k","errors":1,"total":10,"seconds":null,"markDone":false})");
}

}  // namespace
}  // namespace brindel
