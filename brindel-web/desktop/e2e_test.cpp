// Drives the real window under a private X server with WebKitWebDriver.

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "loopback_port.hpp"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using namespace std::chrono_literals;

struct Process {
    pid_t pid = -1;
    Process(const std::vector<std::string>& argv, const std::vector<std::string>& extra_env) {
        std::vector<std::string> env_strings;
        for (char** e = environ; *e; ++e) env_strings.emplace_back(*e);
        for (const auto& x : extra_env) env_strings.push_back(x);
        std::vector<char*> envp, args;
        for (auto& s : env_strings) envp.push_back(s.data());
        envp.push_back(nullptr);
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        // Its own process group, so its children (the browser) can be stopped with it.
        posix_spawnattr_t attr;
        posix_spawnattr_init(&attr);
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&attr, 0);
        if (posix_spawn(&pid, argv[0].c_str(), &actions, &attr, args.data(), envp.data()) != 0) pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attr);
    }
    bool running() const { return pid > 0 && ::waitpid(pid, nullptr, WNOHANG) == 0; }
    ~Process() {
        if (pid <= 0) return;
        ::kill(-pid, SIGTERM);
        for (int i = 0; i < 50 && ::waitpid(pid, nullptr, WNOHANG) == 0; ++i) std::this_thread::sleep_for(20ms);
        ::kill(-pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
};

bool wait_for(const std::function<bool()>& ok, std::chrono::milliseconds limit) {
    auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (ok()) return true;
        std::this_thread::sleep_for(100ms);
    }
    return ok();
}

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// One X server for the whole run; absent when none can be started.
struct Display {
    std::unique_ptr<Process> xvfb;
    std::string name;
    static Display& get() {
        static Display d;
        return d;
    }
    Display() {
        if (std::string(XVFB_EXECUTABLE).empty() || std::string(WEBDRIVER_EXECUTABLE).empty()) return;
        for (int n = 90 + ::getpid() % 100; n < 300; n += 7) {
            if (fs::exists("/tmp/.X11-unix/X" + std::to_string(n))) continue;
            std::string candidate = ":" + std::to_string(n);
            xvfb = std::make_unique<Process>(
                std::vector<std::string>{XVFB_EXECUTABLE, candidate, "-screen", "0", "1280x900x24", "-nolisten", "tcp"},
                std::vector<std::string>{});
            if (wait_for([&] { return fs::exists("/tmp/.X11-unix/X" + std::to_string(n)) || !xvfb->running(); }, 5s) &&
                xvfb->running()) {
                name = candidate;
                return;
            }
            xvfb.reset();
        }
    }
};

struct TempDir {
    fs::path path;
    TempDir() {
        path = fs::temp_directory_path() / ("brindel-e2e-" + std::to_string(::getpid()) + "-" + std::to_string(count()++));
        fs::create_directories(path);
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    static int& count() {
        static int c = 0;
        return c;
    }
};

// A WebDriver session on the real program, with its own folders and base address.
struct Session {
    TempDir home;
    std::unique_ptr<Process> driver;
    std::unique_ptr<httplib::Client> http;
    std::string id;

    explicit Session(const std::string& base_url) {
        int port = brindel::testing::unused_loopback_port();
        std::vector<std::string> env{
            "DISPLAY=" + Display::get().name,
            "BRINDEL_AUTOMATION=1",
            "BRINDEL_BASE_URL=" + base_url,
            "HOME=" + home.path.string(),
            "XDG_CONFIG_HOME=" + (home.path / "config").string(),
            "XDG_DATA_HOME=" + (home.path / "data").string(),
            "XDG_CACHE_HOME=" + (home.path / "cache").string(),
        };
        driver = std::make_unique<Process>(std::vector<std::string>{WEBDRIVER_EXECUTABLE, "--port=" + std::to_string(port)}, env);
        http = std::make_unique<httplib::Client>("127.0.0.1", port);
        http->set_read_timeout(60, 0);
        wait_for([&] { return static_cast<bool>(http->Get("/status")); }, 10s);
        json caps = {{"capabilities",
                      {{"alwaysMatch", {{"webkitgtk:browserOptions", {{"binary", BRINDEL_EXE}, {"args", json::array()}}}}}}}};
        auto res = http->Post("/session", caps.dump(), "application/json");
        if (!res) throw std::runtime_error("WebDriver did not answer");
        auto body = json::parse(res->body);
        if (!body["value"].contains("sessionId"))
            throw std::runtime_error("no session: " + res->body);
        id = body["value"]["sessionId"];
    }
    ~Session() {
        if (http && !id.empty()) http->Delete("/session/" + id);
    }
    json call(const std::string& method, const std::string& path, const json& body = json::object()) {
        std::string url = "/session/" + id + path;
        auto res = method == "GET" ? http->Get(url) : http->Post(url, body.dump(), "application/json");
        if (!res) throw std::runtime_error("WebDriver call failed: " + path);
        return json::parse(res->body)["value"];
    }
    std::string script(const std::string& js) {
        auto v = call("POST", "/execute/sync", {{"script", js}, {"args", json::array()}});
        return v.is_string() ? v.get<std::string>() : v.dump();
    }
    std::string body_text() { return script("return document.body.innerText;"); }
    std::string path() { return script("return location.pathname;"); }
    // A real click on the element the selector names: a user gesture for the page.
    void click(const std::string& selector) {
        auto found = call("POST", "/element", {{"using", "css selector"}, {"value", selector}});
        auto element = found.is_object() && !found.empty() ? found.begin().value() : json();
        if (!element.is_string()) throw std::runtime_error("no element " + selector + ": " + found.dump());
        call("POST", "/element/" + element.get<std::string>() + "/click");
    }
    bool wait_text(const std::string& needle) {
        return wait_for([&] { return body_text().find(needle) != std::string::npos; }, 30s);
    }
    void screenshot(const std::string& name) {
        // Text in the embedded fonts shows once they are decoded, and after a frame is drawn.
        call("POST", "/execute/async",
             {{"script", "const done = arguments[arguments.length - 1];"
                         "document.fonts.ready.then(() => requestAnimationFrame(() => requestAnimationFrame(done)));"},
              {"args", json::array()}});
        auto v = call("GET", "/screenshot");
        if (!v.is_string()) return;
        fs::create_directories(BRINDEL_ARTIFACT_DIR);
        std::string decoded;
        static const std::string table = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        int bits = 0, value = 0;
        for (char c : v.get<std::string>()) {
            auto at = table.find(c);
            if (at == std::string::npos) continue;
            value = (value << 6) | static_cast<int>(at);
            bits += 6;
            if (bits >= 8) {
                bits -= 8;
                decoded += static_cast<char>((value >> bits) & 0xFF);
            }
        }
        std::ofstream(fs::path(BRINDEL_ARTIFACT_DIR) / (name + ".png"), std::ios::binary) << decoded;
    }
};

class Window : public ::testing::Test {
protected:
    void SetUp() override {
        // The test command installs both; a silent skip would hide a broken window.
        if (Display::get().name.empty()) GTEST_FAIL() << "no X server or WebKitWebDriver could be started";
    }
};

TEST_F(Window, BundledContentReachesTheHallWithTheFixedTitle) {
    Session s("file://" + std::string(BRINDEL_CONTENT_DIR));
    EXPECT_EQ(s.call("GET", "/title"), "Marvelin Brindel 1.0.15");
    EXPECT_TRUE(s.wait_text("CM1")) << s.body_text();
    EXPECT_EQ(s.path(), "/hall");
    EXPECT_NE(s.body_text().find("Marvelin Brindel · 1.0.15"), std::string::npos);
    s.screenshot("hall");
}

TEST_F(Window, UnreachableServiceWithEmptyCacheShowsTheFailure) {
    Session s("http://127.0.0.1:" + std::to_string(brindel::testing::unused_loopback_port()));
    EXPECT_TRUE(s.wait_text("Le contenu n'a pas pu être chargé.")) << s.body_text();
    std::string message = s.script(
        "const p = [...document.querySelectorAll('p')].find(e => e.textContent.startsWith('curriculum.json: '));"
        "return p ? p.textContent : '';");
    EXPECT_EQ(message.rfind("curriculum.json: ", 0), 0u) << s.body_text();
    s.screenshot("panne");
}

TEST_F(Window, UnknownPathLandsOnTheHall) {
    Session s("file://" + std::string(BRINDEL_CONTENT_DIR));
    ASSERT_TRUE(s.wait_text("CM1"));
    // An internal anchor without a handler is followed by the application's router.
    s.script("const a = document.createElement('a'); a.href = '/foo/bar'; a.textContent = 'x';"
             "document.getElementById('app').appendChild(a); a.click(); return '';");
    EXPECT_TRUE(wait_for([&] { return s.path() == "/hall"; }, 10s)) << s.path();
    s.screenshot("unknown-path");
}

TEST_F(Window, ScriptsInsideContentHtmlDoNotRun) {
    Session s("file://" + std::string(BRINDEL_CONTENT_DIR));
    ASSERT_TRUE(s.wait_text("CM1"));
    // The same insertion the runtime uses for sheets: inner HTML of an element.
    s.script("const d = document.createElement('div'); d.id = 'sheet';"
             "d.innerHTML = '<script>document.body.dataset.ran = \"script\"</' + 'script>'"
             " + '<img src=\"data:,x\" onerror=\"document.body.dataset.ran = \\'handler\\'\">'"
             " + '<a id=\"js\" href=\"javascript:document.body.dataset.ran=\\'link\\'\">l</a>';"
             "document.getElementById('app').appendChild(d); document.getElementById('js').click(); return '';");
    std::this_thread::sleep_for(1500ms);
    EXPECT_EQ(s.script("return document.body.dataset.ran || 'nothing';"), "nothing");
    s.screenshot("content-scripts");
}

TEST_F(Window, WebLinksOpenInTheDesktopBrowser) {
    Session s("file://" + std::string(BRINDEL_CONTENT_DIR));
    ASSERT_TRUE(s.wait_text("CM1"));
    // A browser of our own, registered as the desktop's handler of web addresses.
    const fs::path opened = s.home.path / "opened.txt";
    const fs::path browser = s.home.path / "browser.sh";
    std::ofstream(browser) << "#!/bin/sh\necho \"$1\" >> '" << opened.string() << "'\n";
    fs::permissions(browser, fs::perms::owner_all);
    fs::create_directories(s.home.path / "data" / "applications");
    fs::create_directories(s.home.path / "config");
    std::ofstream(s.home.path / "data" / "applications" / "test-browser.desktop")
        << "[Desktop Entry]\nType=Application\nName=Navigateur\nExec=" << browser.string()
        << " %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;\n";
    std::ofstream(s.home.path / "config" / "mimeapps.list")
        << "[Default Applications]\nx-scheme-handler/https=test-browser.desktop\n"
           "x-scheme-handler/http=test-browser.desktop\n";

    s.script("const app = document.getElementById('app');"
             "for (const [id, href, blank] of [['nouvelle', 'https://example.invalid/nouvelle', true],"
             "                                  ['meme', 'http://example.invalid/meme', false]]) {"
             "  const a = document.createElement('a'); a.id = id; a.href = href; a.textContent = id;"
             "  if (blank) { a.target = '_blank'; a.rel = 'noreferrer'; } app.prepend(a); }"
             "return '';");
    s.click("#nouvelle");
    s.click("#meme");
    auto both_opened = [&] {
        auto text = read_file(opened);
        return text.find("https://example.invalid/nouvelle\n") != std::string::npos &&
               text.find("http://example.invalid/meme\n") != std::string::npos;
    };
    EXPECT_TRUE(wait_for(both_opened, 20s)) << read_file(opened);
    // The window stays on the application's page.
    EXPECT_EQ(s.path(), "/hall");
    EXPECT_NE(s.body_text().find("CM1"), std::string::npos);
}

TEST_F(Window, ContentPicturesShowAndRelativeLinksKeepThePage) {
    Session s("file://" + std::string(BRINDEL_CONTENT_DIR));
    ASSERT_TRUE(s.wait_text("CM1"));
    // Pictures are named relative to the content folder, as in sheets and class records.
    s.script("const app = document.getElementById('app');"
             "for (const [id, src] of [['fresque', 'fresques/cm1.svg'], ['absente', 'fresques/absente.svg'],"
             "                         ['dehors', '../../pibou.png']]) {"
             "  const img = document.createElement('img'); img.id = id; img.src = src; app.prepend(img); }"
             "const a = document.createElement('a'); a.id = 'relatif'; a.href = 'autre-page'; a.textContent = 'lien';"
             "app.prepend(a); return '';");
    auto loaded = [&](const std::string& id) {
        return s.script("const i = document.getElementById('" + id + "');"
                        "return i.complete ? (i.naturalWidth > 0 ? 'shown' : 'broken') : 'loading';");
    };
    EXPECT_TRUE(wait_for([&] { return loaded("fresque") == "shown"; }, 20s)) << loaded("fresque");
    EXPECT_TRUE(wait_for([&] { return loaded("absente") == "broken"; }, 20s)) << loaded("absente");
    // Outside the content folder nothing is served from it (the portrait is the application's own).
    EXPECT_EQ(s.script("return document.getElementById('dehors').src;"), "brindel://app/pibou.png");
    s.screenshot("content-picture");

    s.click("#relatif");
    std::this_thread::sleep_for(1000ms);
    EXPECT_EQ(s.path(), "/hall");
    EXPECT_EQ(s.script("return document.getElementById('relatif') ? 'kept' : 'reloaded';"), "kept");
}

TEST_F(Window, RetryAfterAFailureLoadsTheContent) {
    // A service that is down at first, then serves the bundled pack.
    std::atomic<bool> down{true};
    httplib::Server service;
    service.Get(".*", [&](const httplib::Request& req, httplib::Response& res) {
        if (down) {
            res.status = 503;
            return;
        }
        res.set_content(read_file(fs::path(BRINDEL_CONTENT_DIR) / req.path.substr(1)), "application/json");
    });
    const int port = service.bind_to_any_port("127.0.0.1");
    std::thread serving([&] { service.listen_after_bind(); });
    {
        Session s("http://127.0.0.1:" + std::to_string(port));
        EXPECT_TRUE(s.wait_text("curriculum.json: HTTP 503 Service Unavailable")) << s.body_text();
        down = false;
        s.click("a[href='/hall']");
        EXPECT_TRUE(s.wait_text("CM1")) << s.body_text();
        EXPECT_EQ(s.path(), "/hall");
        EXPECT_EQ(s.script("return String(history.length);"), "1");
    }
    service.stop();
    serving.join();
}

}  // namespace
