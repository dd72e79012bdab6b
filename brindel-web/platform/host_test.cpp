/*
 * Tests the host helpers against real loopback HTTP servers running on their own threads, real
 * temporary folders and a manually pumped loop. Fixture wires a Host whose http goes through two
 * HttpWorkers threads that post onto the ManualLoop, whose environment is a map and whose clock is
 * a plain field. Each test calls a helper and then drains the loop with run_until or run_ready, so
 * callbacks run only when the test pumps. FakeService and the inline servers record requests under
 * a mutex, since their handlers run on the server thread while the assertions run on the test
 * thread.
 */
#include "host.hpp"

#include <gtest/gtest.h>
#include <httplib.h>

#include <future>

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>

#include "files.hpp"
#include "http_curl.hpp"
#include "loopback_port.hpp"
#include "log.hpp"
#include "manual_loop.hpp"
#include "startup.hpp"

namespace brindel {
namespace {

namespace fs = std::filesystem;

struct TempDir {
    fs::path path;
    TempDir() {
        // The process id and a counter make each folder unique, so parallel test processes and
        // several TempDirs in one test never share a folder.
        path = fs::temp_directory_path() /
               ("brindel-host-" + std::to_string(::getpid()) + "-" + std::to_string(counter()++));
        fs::create_directories(path);
    }
    ~TempDir() {
        std::error_code ec;
        // Errors are ignored so a cleanup failure never throws from a destructor.
        fs::remove_all(path, ec);
    }
    static std::atomic<int>& counter() {
        static std::atomic<int> c{0};
        return c;
    }
};

// A real server on 127.0.0.1 answering GET and POST with one handler, on its own thread.
struct LoopbackServer {
    httplib::Server server;
    std::thread thread;
    int port = 0;
    explicit LoopbackServer(const httplib::Server::Handler& handler) {
        server.Get(".*", handler);
        server.Post(".*", handler);
        // Binding to any port picks a free one, so concurrent test runs do not collide.
        port = server.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server.listen_after_bind(); });
        while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~LoopbackServer() {
        // stop must come before join: listen_after_bind only returns once the server is stopped.
        server.stop();
        thread.join();
    }
    std::string origin() const { return "http://127.0.0.1:" + std::to_string(port); }
};

// A loopback service: answers per path from a table, records what it was asked.
struct FakeService {
    std::mutex mutex;
    std::map<std::string, std::pair<int, std::string>> answers;
    std::vector<std::string> paths;
    std::vector<std::string> bodies;
    std::vector<std::string> content_types;
    LoopbackServer loopback{[this](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard lock(mutex);
        paths.push_back(req.path);
        bodies.push_back(req.body);
        content_types.push_back(req.get_header_value("Content-Type"));
        auto it = answers.find(req.path);
        if (it == answers.end()) {
            // Any path without an answer in the table gets a 404, which fetch_content treats as a
            // failure.
            res.status = 404;
            return;
        }
        res.status = it->second.first;
        res.set_content(it->second.second, "application/json");
    }};

    std::string origin() const { return loopback.origin(); }
    void answer(const std::string& path, int status, std::string body) {
        std::lock_guard lock(mutex);
        answers[path] = {status, std::move(body)};
    }
    std::vector<std::string> seen() {
        std::lock_guard lock(mutex);
        // Returns a copy taken under the lock, so the caller reads it while the server thread
        // keeps appending.
        return paths;
    }
};

struct Fixture {
    ManualLoop manual;
    TempDir roaming, local;
    std::map<std::string, std::string> environment;
    std::int64_t clock = 0;
    std::vector<std::string> scripts;
    // Declared after manual, so it is destroyed first: the workers stop before the loop they post
    // to goes away.
    std::unique_ptr<HttpWorkers> workers;
    Host host;

    Fixture() {
        workers = std::make_unique<HttpWorkers>(manual.loop(), 2);
        host.loop = manual.loop();
        host.http = [this](HttpRequest r, std::function<void(HttpResult)> done) {
            workers->send(std::move(r), std::move(done));
        };
        host.env = [this](const char* name) -> std::optional<std::string> {
            auto it = environment.find(name);
            if (it == environment.end()) return std::nullopt;
            return it->second;
        };
        // The clock reads the field at each call, so a test changes the time by assigning f.clock.
        host.clock_ms = [this] { return clock; };
        host.roaming_dir = roaming.path;
        host.local_dir = local.path;
        host.run_script = [this](std::string_view s) { scripts.emplace_back(s); };
        // An ".invalid" name never resolves, so a test that forgets to set BRINDEL_BASE_URL cannot
        // reach a real service.
        host.default_base_url = "https://default.invalid";
    }

    ContentResult fetch(const std::string& name) {
        std::optional<ContentResult> out;
        fetch_content(host, name, [&](ContentResult r) { out = std::move(r); });
        // run_until pumps the loop until the callback has stored a result; value_or keeps a
        // timeout from throwing.
        EXPECT_TRUE(manual.run_until([&] { return out.has_value(); }));
        return out.value_or(ContentError{"no answer"});
    }
    // Mirrors the folder layout that content_cache_dir builds below local_dir.
    fs::path cache_file(const std::string& name) const { return local.path / "marvelin-brindel" / "contenu" / name; }
    void put_cache(const std::string& name, const std::string& text) {
        fs::create_directories(cache_file(name).parent_path());
        std::ofstream(cache_file(name)) << text;
    }
};

std::string text_of(const ContentResult& r) {
    if (auto* t = std::get_if<std::string>(&r)) return *t;
    // The "ERROR " prefix lets a single string comparison cover both alternatives of the result.
    return "ERROR " + std::get<ContentError>(r).message;
}

TEST(FetchContent, SuccessReturnsTheTextAndRefreshesTheCache) {
    FakeService service;
    service.answer("/api/contenu/curriculum.json", 200, R"({"levels":[]})");
    Fixture f;
    f.environment["BRINDEL_BASE_URL"] = service.origin();
    // The old copy must be overwritten by the fresh body.
    f.put_cache("curriculum.json", "old copy");
    EXPECT_EQ(text_of(f.fetch("curriculum.json")), R"({"levels":[]})");
    EXPECT_EQ(read_text_file(f.cache_file("curriculum.json")), R"({"levels":[]})");
    // No temporary file is left next to the copy.
    int entries = 0;
    // cache_file("x") only supplies the folder; counting one entry proves no ".tmp-" file was left
    // behind.
    for ([[maybe_unused]] auto& e : fs::directory_iterator(f.cache_file("x").parent_path())) ++entries;
    EXPECT_EQ(entries, 1);
}

TEST(FetchContent, FailuresFallBackToTheCacheOrGiveTheErrorText) {
    struct Case {
        const char* what;
        int status;
        std::optional<std::string> cached;
        std::string expected;
    };
    const Case cases[] = {
        {"500 with a copy", 500, "cached text", "cached text"},
        {"500 with a copy that is not text", 500, "\xff\xfe", "ERROR geo.json: HTTP 500 Internal Server Error"},
        {"500 without a copy", 500, std::nullopt, "ERROR geo.json: HTTP 500 Internal Server Error"},
        {"404 without a copy", 404, std::nullopt, "ERROR geo.json: HTTP 404 Not Found"},
        {"unknown status", 599, std::nullopt, "ERROR geo.json: HTTP 599 <unknown status code>"},
        {"redirect status is no success", 304, std::nullopt, "ERROR geo.json: HTTP 304 Not Modified"},
    };
    FakeService service;
    // The service is shared and its answer overwritten for each case, while each case gets a fresh
    // Fixture with an empty cache.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        service.answer("/api/contenu/geo.json", c.status, "server body");
        Fixture f;
        f.environment["BRINDEL_BASE_URL"] = service.origin();
        if (c.cached) f.put_cache("geo.json", *c.cached);
        EXPECT_EQ(text_of(f.fetch("geo.json")), c.expected);
        // A failed fetch never replaces the copy.
        EXPECT_EQ(read_text_file(f.cache_file("geo.json")), c.cached);
    }
}

TEST(FetchContent, UnreachableServiceUsesTheCopyOrNamesTheDocument) {
    Fixture f;
    // A port with no listener makes the client fail to connect, a TransportError. Only the name
    // prefix and the presence of a message are checked, because the wording belongs to the HTTP
    // client.
    f.environment["BRINDEL_BASE_URL"] = "http://127.0.0.1:" + std::to_string(brindel::testing::unused_loopback_port());
    std::string error = text_of(f.fetch("curriculum.json"));
    EXPECT_EQ(error.rfind("ERROR curriculum.json: ", 0), 0u) << error;
    EXPECT_GT(error.size(), std::string("ERROR curriculum.json: ").size());
    f.put_cache("curriculum.json", "from before");
    EXPECT_EQ(text_of(f.fetch("curriculum.json")), "from before");
}

TEST(FetchContent, ARedirectLoopEndsInAnError) {
    // Each request is redirected to itself, so only a limit in the HTTP client can end the
    // exchange.
    LoopbackServer loop([](const httplib::Request& req, httplib::Response& res) { res.set_redirect(req.path); });
    Fixture f;
    f.environment["BRINDEL_BASE_URL"] = loop.origin();
    std::string error = text_of(f.fetch("geo.json"));
    EXPECT_EQ(error.rfind("ERROR geo.json: ", 0), 0u) << error;
}

TEST(HttpWorkers, ClosingAbortsARequestThatNeverGetsAnAnswer) {
    std::atomic<bool> release{false};
    LoopbackServer stalled([&](const httplib::Request&, httplib::Response& res) {
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        res.set_content("late", "text/plain");
    });
    ManualLoop manual;
    auto workers = std::make_unique<HttpWorkers>(manual.loop(), 1);
    bool answered = false;
    workers->send(HttpRequest{"GET", stalled.origin() + "/api/pibou", std::nullopt}, [&](HttpResult) { answered = true; });
    // Gives the single worker time to send the request before closing starts.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // Closing runs on another thread with a 30-second bound, so a close that hangs fails the test
    // instead of hanging it.
    auto closing = std::async(std::launch::async, [&] { workers.reset(); });
    const bool closed = closing.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    // The release comes after the timed wait so the handler can return and the server can stop,
    // whatever the close did.
    release = true;
    closing.wait();
    EXPECT_TRUE(closed) << "closing waited for the stalled answer";
    EXPECT_EQ(manual.run_ready(), 0);  // the aborted request posts nothing
    EXPECT_FALSE(answered);
}

TEST(FetchContent, BaseAddressIsUsedExactlyAsWritten) {
    FakeService service;
    // With a trailing slash on the base, the address gets a doubled slash, and the service answers
    // on that exact path.
    service.answer("//api/contenu/a.json", 200, "double");
    Fixture f;
    f.environment["BRINDEL_BASE_URL"] = service.origin() + "/";
    EXPECT_EQ(text_of(f.fetch("a.json")), "double");
    EXPECT_EQ(service.seen(), std::vector<std::string>{"//api/contenu/a.json"});
}

TEST(FetchContent, ReadsAContentPackThroughAFileAddress) {
    TempDir pack;
    fs::create_directories(pack.path / "api" / "contenu");
    std::ofstream(pack.path / "api" / "contenu" / "geo.json") << "{\"pays\":[]}";
    Fixture f;
    // A file base sends the fetch through the same http path; the workers read the pack's
    // "api/contenu" file.
    f.environment["BRINDEL_BASE_URL"] = "file://" + pack.path.string();
    EXPECT_EQ(text_of(f.fetch("geo.json")), "{\"pays\":[]}");
    std::string missing = text_of(f.fetch("absent.json"));
    EXPECT_EQ(missing.rfind("ERROR absent.json: ", 0), 0u) << missing;
}

// Local files are read without the HTTP client: byte for byte, and failures as the client words
// them.
TEST(HttpRequests, FileAddressesAreReadWhole) {
    TempDir dir;
    // The length is given explicitly so the embedded NUL is kept rather than ending the string.
    const std::string bytes("PNG\0\r\n\x1a\xff", 8);
    std::ofstream(dir.path / "image.png", std::ios::binary) << bytes;
    std::ofstream(dir.path / "vide.json");
    const std::string base = "file://" + dir.path.string() + "/";
    auto body = [](const HttpResult& r) {
        const auto* ok = std::get_if<HttpResponse>(&r);
        return ok ? std::to_string(ok->status) + " " + ok->body : "error " + std::get<TransportError>(r).message;
    };
    EXPECT_EQ(body(perform_http({"GET", base + "image.png", std::nullopt})), "200 " + bytes);
    EXPECT_EQ(body(perform_http({"GET", base + "vide.json", std::nullopt})), "200 ");
    EXPECT_EQ(body(perform_http({"GET", base + "absent.json", std::nullopt})),
              "error Couldn't open file " + (dir.path / "absent.json").string());
    EXPECT_EQ(body(perform_http({"GET", base, std::nullopt})), "error Couldn't open file " + dir.path.string() + "/");
    // A POST to a file address is refused with a fixed message.
    EXPECT_EQ(body(perform_http({"POST", base + "vide.json", "{}"})), "error a local file can only be read");
    // A file address naming a host other than the local machine is refused.
    EXPECT_EQ(body(perform_http({"GET", "file://serveur/partage/x.json", std::nullopt})),
              "error URL using bad/illegal format or missing URL");
}

TEST(FetchContent, NamesThatWouldLeaveTheCacheFolderAreRefusedWithoutARequest) {
    FakeService service;
    Fixture f;
    f.environment["BRINDEL_BASE_URL"] = service.origin();
    // Separators, dot names, an empty name and a backslash are all refused before any address is
    // built.
    for (std::string name : {"../x.json", "a/b.json", "/etc/passwd", "..", "", "a\\b.json"}) {
        SCOPED_TRACE(name);
        std::string r = text_of(f.fetch(name));
        EXPECT_EQ(r, "ERROR " + name + ": refused document name (it must be a plain file name)");
    }
    // No request reached the service and nothing was written outside the cache folder.
    EXPECT_TRUE(service.seen().empty());
    EXPECT_FALSE(fs::exists(f.local.path / "marvelin-brindel" / "x.json"));
}

// A name from the service is one path segment of the address: escaped slashes and dots in it
// stay part of the name, whatever decodes the address (libcurl for files, the server for HTTP).
TEST(FetchContent, EscapedSeparatorsInANameStayInTheContentFolder) {
    const std::string name = "..%2f..%2f..%2fsecret.json";
    TempDir root;
    const fs::path contenu = root.path / "pack" / "api" / "contenu";
    fs::create_directories(contenu);
    std::ofstream(root.path / "secret.json") << "{\"secret\":1}";
    Fixture f;
    f.environment["BRINDEL_BASE_URL"] = "file://" + (root.path / "pack").string();
    // The pack has no such file, so this is an error and no cached copy is created under that
    // name.
    const std::string refused = text_of(f.fetch(name));
    EXPECT_EQ(refused.rfind("ERROR " + name + ": ", 0), 0u) << refused;
    EXPECT_FALSE(fs::exists(f.cache_file(name)));
    // A file of that very name inside the folder is what the name means.
    std::ofstream(contenu / name) << "inside";
    EXPECT_EQ(text_of(f.fetch(name)), "inside");
    // An accented name absent from the pack also gives an error, rather than matching some other
    // file.
    EXPECT_EQ(text_of(f.fetch("geo é.json")).rfind("ERROR geo é.json: ", 0), 0u);

    std::mutex mutex;
    std::vector<std::pair<std::string, std::string>> asked;  // target as sent, path as decoded
    LoopbackServer server([&](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard lock(mutex);
        asked.emplace_back(req.target, req.path);
        if (req.path == "/secret.json") {
            res.set_content("{\"secret\":1}", "application/json");
        } else {
            res.status = 404;
        }
    });
    // The same fixture and cache are kept, so the copy made by the successful file fetch is still
    // there.
    f.environment["BRINDEL_BASE_URL"] = server.origin();
    EXPECT_EQ(text_of(f.fetch(name)), "inside") << "the service answered 404: the cached copy stands";
    EXPECT_EQ(text_of(f.fetch("geo é.json")).rfind("ERROR geo é.json: HTTP 404", 0), 0u);
    std::lock_guard lock(mutex);
    // The target shows '%' sent as "%25", and the path after the server's single decode equals the
    // raw name, never "/secret.json".
    const std::vector<std::pair<std::string, std::string>> expected{
        {"/api/contenu/..%252f..%252f..%252fsecret.json", "/api/contenu/..%2f..%2f..%2fsecret.json"},
        {"/api/contenu/geo%20%C3%A9.json", "/api/contenu/geo é.json"}};
    EXPECT_EQ(asked, expected);
}

TEST(FetchContent, WithoutACacheFolderTheServiceStillAnswers) {
    FakeService service;
    service.answer("/api/contenu/a.json", 200, "fresh");
    Fixture f;
    f.environment["BRINDEL_BASE_URL"] = service.origin();
    // With no local folder there is no cache at all.
    f.host.local_dir.reset();
    EXPECT_EQ(text_of(f.fetch("a.json")), "fresh");
    // A cache root that is a file cannot hold the folder: no cache, no failure.
    Fixture g;
    g.environment["BRINDEL_BASE_URL"] = service.origin();
    // A plain file where the application folder belongs makes ensure_dir fail, so fetching runs
    // without a cache.
    std::ofstream(g.local.path / "marvelin-brindel") << "not a folder";
    EXPECT_EQ(text_of(g.fetch("a.json")), "fresh");
}

TEST(BaseUrl, EnvironmentOrDefault) {
    Fixture f;
    EXPECT_EQ(base_url(f.host), "https://default.invalid");
    f.environment["BRINDEL_BASE_URL"] = " https://x.example/ ";
    // Spaces are kept: the base is used as written.
    EXPECT_EQ(base_url(f.host), " https://x.example/ ");
    // A value that is not valid UTF-8 falls back to the default.
    f.environment["BRINDEL_BASE_URL"] = "https://\xff.example";
    EXPECT_EQ(base_url(f.host), "https://default.invalid");
    f.environment["BRINDEL_BASE_URL"] = "https://\xc3\xa9t\xc3\xa9.example";
    EXPECT_EQ(base_url(f.host), "https://\xc3\xa9t\xc3\xa9.example");
}

TEST(ContentFileUrl, OnlyPlainRelativePathsBelowTheContentFolder) {
    Fixture f;
    f.environment["BRINDEL_BASE_URL"] = "file:///opt/pack";
    EXPECT_EQ(content_file_url(f.host, "fresques/cm1.svg"), "file:///opt/pack/api/contenu/fresques/cm1.svg");
    // Escaped for the address, so "%2e%2e" stays a name and never becomes "..".
    EXPECT_EQ(content_file_url(f.host, "photo école_2.jpg"), "file:///opt/pack/api/contenu/photo%20%C3%A9cole_2.jpg");
    EXPECT_EQ(content_file_url(f.host, "%2e%2e/x.svg"), "file:///opt/pack/api/contenu/%252e%252e/x.svg");
    // The refusals cover an empty path, an absolute path, dot segments, an empty segment, a
    // backslash, a hidden name, a ':' and a control byte.
    for (const char* bad : {"", "/etc/passwd", "../x.svg", "a/../../x", "a//b.svg", "a/./b.svg", "a\\..\\b",
                            ".cache/x", "c:/x.svg", "a/", "a\nb"}) {
        EXPECT_FALSE(content_file_url(f.host, bad).has_value()) << bad;
    }
}

TEST(ContentFileUrl, FileAddressesReadBackAsThePathTheyName) {
    for (const char* path : {"/usr/share/marvelin-brindel/content", "/home/léa/mes cours/#1", "/a%b/100%.svg"})
        EXPECT_EQ(path_of_file_url(file_url(path)), fs::path(path)) << path;
    const std::pair<const char*, const char*> read[] = {
        {"file://localhost/opt/pack", "/opt/pack"},
        {"FILE:///opt/pack", "/opt/pack"},
        {"file:///opt/a%20b.json?v=2#top", "/opt/a b.json"},
        {"file:///opt/%2e%2e/x", "/opt/../x"},  // decoded once; the fetch's own checks come before
    };
    for (const auto& [url, path] : read) EXPECT_EQ(path_of_file_url(url), fs::path(path)) << url;
    // The refused addresses cover another scheme, a named host, no "//", no path, a cut escape, a
    // non-hex escape and an escaped NUL.
    for (const char* refused : {"http://host/x", "file://server/share/x", "file:opt/x", "file://", "file:///a%2",
                                "file:///a%zz", "file:///a%00b"})
        EXPECT_EQ(path_of_file_url(refused), std::nullopt) << refused;
}

TEST(ServiceRequest, AnswersUnavailableWithoutAnyRequest) {
    FakeService service;
    Fixture f;
    f.environment["BRINDEL_BASE_URL"] = service.origin();
    std::optional<ServiceResult> out;
    service_request(f.host, "/api/carnet", std::string(R"({"membre":"x"})"), [&](ServiceResult r) { out = r; });
    // Checked before pumping, which proves the answer is deferred to the loop.
    EXPECT_FALSE(out.has_value()) << "delivered through the loop, not re-entrantly";
    f.manual.run_ready();
    ASSERT_TRUE(out.has_value());
    EXPECT_EQ(*out, ServiceResult{Unavailable{}});
    EXPECT_TRUE(service.seen().empty());
}

TEST(Pibou, AwakeProbeReadsOnlyABooleanAwakeMember) {
    struct Case {
        int status;
        std::string body;
        bool awake;
    };
    // Only a 2xx status with an object holding a boolean "awake" gives true; a 204 with an empty
    // body is false.
    const Case cases[] = {
        {200, R"({"awake":true})", true},   {200, R"({"awake":false})", false}, {200, R"({"awake":"yes"})", false},
        {200, "[true]", false},             {200, "not json", false},           {500, R"({"awake":true})", false},
        {200, R"({"sleeping":false})", false}, {204, "", false},
    };
    FakeService service;
    Fixture f;
    f.environment["BRINDEL_BASE_URL"] = service.origin();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        service.answer("/api/pibou", c.status, c.body);
        std::optional<bool> out;
        pibou_awake(f.host, [&](bool b) { out = b; });
        ASSERT_TRUE(f.manual.run_until([&] { return out.has_value(); }));
        EXPECT_EQ(*out, c.awake);
    }
    // An unreachable service gives false rather than an error.
    f.environment["BRINDEL_BASE_URL"] = "http://127.0.0.1:" + std::to_string(brindel::testing::unused_loopback_port());
    std::optional<bool> out;
    pibou_awake(f.host, [&](bool b) { out = b; });
    ASSERT_TRUE(f.manual.run_until([&] { return out.has_value(); }));
    EXPECT_FALSE(*out);
}

TEST(Pibou, AskPostsCompactJsonAndGivesStatusAndBody) {
    FakeService service;
    service.answer("/api/pibou", 503, "pibou-endormi");
    Fixture f;
    f.environment["BRINDEL_BASE_URL"] = service.origin();
    std::optional<PibouResult> out;
    pibou_ask(f.host, R"({"messages":[]})", [&](PibouResult r) { out = std::move(r); });
    ASSERT_TRUE(f.manual.run_until([&] { return out.has_value(); }));
    auto* r = std::get_if<HttpResponse>(&*out);
    ASSERT_NE(r, nullptr);
    // A 503 arrives as a response carrying its status and body, not as a transport error.
    EXPECT_EQ(r->status, 503);
    EXPECT_EQ(r->body, "pibou-endormi");
    std::lock_guard lock(service.mutex);
    EXPECT_EQ(service.bodies.back(), R"({"messages":[]})");
    EXPECT_EQ(service.content_types.back(), "application/json");
}

TEST(Pibou, FileBaseAddressAsksTheLocalTutorWithoutAnyRequest) {
    FakeService service;
    Fixture f;
    f.host.local_tutor = std::make_shared<LocalTutor>();
    // An uppercase scheme still counts as a file address.
    f.environment["BRINDEL_BASE_URL"] = "FILE:///srv/pack";
    std::optional<bool> awake;
    pibou_awake(f.host, [&](bool b) { awake = b; });
    EXPECT_FALSE(awake.has_value()) << "delivered through the loop";
    f.manual.run_ready();
    EXPECT_EQ(awake, true);

    // A question before the tutor is ready waits for it; the answer comes as a 200 reply.
    std::vector<std::string> replies;
    auto ask = [&](std::string body) {
        pibou_ask(f.host, std::move(body), [&](PibouResult r) { replies.push_back(std::get<HttpResponse>(r).body); });
    };
    ask("first");
    f.manual.run_ready();
    // No build and no answer yet, so the question waits.
    EXPECT_TRUE(replies.empty());
    // A question is already waiting, so the build starts at once on a worker thread.
    f.host.local_tutor->build(f.host.loop, [] { return LocalTutor::Answer([](std::string_view b) { return "re:" + std::string(b); }); });
    ASSERT_TRUE(f.manual.run_until([&] { return replies.size() == 1; }));
    EXPECT_EQ(replies[0], "re:first");
    ask("second");
    f.manual.run_ready();
    EXPECT_EQ(replies, (std::vector<std::string>{"re:first", "re:second"}));

    // A build waits for a question: nothing is read while nobody asks.
    std::atomic<bool> built = false;
    f.host.local_tutor->build(f.host.loop, [&built] {
        built = true;
        return LocalTutor::Answer([](std::string_view b) { return "new:" + std::string(b); });
    });
    // The predicate is always false, so this only pumps the loop for 50 ms.
    f.manual.run_until([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_FALSE(built);
    ask("third");
    ASSERT_TRUE(f.manual.run_until([&] { return replies.size() == 3; }));
    EXPECT_TRUE(built);
    EXPECT_EQ(replies.back(), "new:third");

    // A build that finishes after a newer install does not replace it.
    std::promise<void> release;
    auto gate = release.get_future().share();
    f.host.local_tutor->build(f.host.loop, [gate] {
        gate.wait();
        return LocalTutor::Answer([](std::string_view) { return std::string("stale"); });
    });
    // The question starts the build, which the gate holds on its worker thread.
    ask("fourth");  // starts the build, which the gate holds
    f.manual.run_ready();
    // The install answers the waiting question now and moves the generation on.
    f.host.local_tutor->install(f.host.loop, [](std::string_view) { return std::string("fresh"); });
    f.manual.run_ready();
    EXPECT_EQ(replies.back(), "fresh");
    release.set_value();
    // The stale result is posted with the old generation and is dropped.
    f.manual.run_until([] { return false; }, std::chrono::milliseconds(200));
    ask("fifth");
    f.manual.run_ready();
    EXPECT_EQ(replies.back(), "fresh");
    // No request reached the service throughout.
    EXPECT_TRUE(service.seen().empty());
}

TEST(Pibou, ServiceBaseAddressKeepsAskingTheServiceEvenWithALocalTutor) {
    FakeService service;
    service.answer("/api/pibou", 200, R"({"awake":false})");
    Fixture f;
    f.host.local_tutor = std::make_shared<LocalTutor>();
    f.host.local_tutor->install(f.host.loop, [](std::string_view) { return std::string("local"); });
    f.environment["BRINDEL_BASE_URL"] = service.origin();
    std::optional<bool> awake;
    pibou_awake(f.host, [&](bool b) { awake = b; });
    ASSERT_TRUE(f.manual.run_until([&] { return awake.has_value(); }));
    EXPECT_EQ(awake, false);
    // The service was asked even though the host has a local tutor.
    EXPECT_EQ(service.seen(), std::vector<std::string>{"/api/pibou"});
}

TEST(StatePath, LivesUnderTheApplicationFolderAndCreatesIt) {
    Fixture f;
    auto p = state_path(f.host, "brindel.carnet.v1");
    ASSERT_TRUE(p.has_value());
    EXPECT_EQ(*p, f.roaming.path / "marvelin-brindel" / "etat" / "brindel.carnet.v1.json");
    EXPECT_TRUE(fs::is_directory(p->parent_path()));
    // Nothing is read before the first write.
    EXPECT_FALSE(read_state(f.host, "brindel.carnet.v1").has_value());
    ASSERT_TRUE(write_state(f.host, "brindel.carnet.v1", R"({"a":1})"));
    // The second write replaces the first whole.
    ASSERT_TRUE(write_state(f.host, "brindel.carnet.v1", R"({"a":2})"));
    EXPECT_EQ(read_state(f.host, "brindel.carnet.v1"), R"({"a":2})");
    // A key with a path in it gets no state path.
    EXPECT_FALSE(state_path(f.host, "../escape").has_value());
    f.host.roaming_dir.reset();
    EXPECT_FALSE(state_path(f.host, "brindel.carnet.v1").has_value());
    EXPECT_FALSE(write_state(f.host, "brindel.carnet.v1", "{}"));
}

TEST(Clock, IsoTextAndMillis) {
    struct Case {
        std::int64_t ms;
        const char* iso;
    };
    const Case cases[] = {
        {0, "1970-01-01T00:00:00.000Z"},
        {-5, "1970-01-01T00:00:00.000Z"},
        {1700000000123, "2023-11-14T22:13:20.123Z"},
        {951782400007, "2000-02-29T00:00:00.007Z"},
        {253402300799999, "9999-12-31T23:59:59.999Z"},
    };
    Fixture f;
    for (const auto& c : cases) {
        f.clock = c.ms;
        // now_iso reads the clock through the host, so setting the field is enough.
        EXPECT_EQ(now_iso(f.host), c.iso) << c.ms;
        // A negative clock reading clamps to 0 for both the text and the milliseconds.
        EXPECT_EQ(now_millis(f.host), c.ms < 0 ? 0 : c.ms);
    }
}

TEST(Sleep, CompletesOnTheLoopAfterTheVirtualDelay) {
    Fixture f;
    bool done = false;
    sleep_ms(f.host, 900, [&] { done = true; });
    // Virtual time: one millisecond short of the delay nothing runs, and the last millisecond
    // delivers it.
    f.manual.advance(899);
    EXPECT_FALSE(done);
    f.manual.advance(1);
    EXPECT_TRUE(done);
}

TEST(ScrollToTop, RunsTheScrollScript) {
    Fixture f;
    scroll_to_top(f.host);
    EXPECT_EQ(f.scripts, std::vector<std::string>{"window.scrollTo(0, 0);"});
}

TEST(Logging, DirectivesSetLevelsAndHttpStaysAtWarnings) {
    using L = spdlog::level::level_enum;
    struct Case {
        std::optional<std::string_view> env;
        L brindel;
        L http;
    };
    // The expectations show the "http" logger never goes below warnings, while a stricter global
    // or http level ("error") still applies; unknown directives such as "bogus" and
    // "nonsense=loud" are ignored.
    const Case cases[] = {
        {std::nullopt, L::info, L::warn},
        {"", L::info, L::warn},
        {"debug", L::debug, L::warn},
        {"info,http=trace", L::info, L::warn},
        {"warn,http=error", L::warn, L::err},
        {"bogus,brindel=debug", L::debug, L::warn},
        {" error , nonsense=loud ", L::err, L::err},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.env.value_or("<unset>")));
        auto filter = parse_log_directives(c.env);
        EXPECT_EQ(level_for(filter, "brindel"), c.brindel);
        EXPECT_EQ(level_for(filter, "http"), c.http);
    }
}

TEST(Files, AtomicWriteReplacesWholeFile) {
    TempDir d;
    auto p = d.path / "f.json";
    ASSERT_TRUE(write_file_atomic(p, std::string(100000, 'a')));
    // A short text after a long one must not keep the old tail, which proves the file is replaced
    // rather than overwritten in place.
    ASSERT_TRUE(write_file_atomic(p, "short"));
    EXPECT_EQ(read_text_file(p), "short");
    // The temporary file cannot be created in a folder that does not exist, so the write fails.
    EXPECT_FALSE(write_file_atomic(d.path / "missing-folder" / "f.json", "x"));
}

}  // namespace
}  // namespace brindel
