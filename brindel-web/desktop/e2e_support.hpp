#pragma once
// Support of the window tests: drives the real window under a private X server with
// WebKitWebDriver. Each e2e_*_test.cpp file of this folder adds its tests to one program.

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
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "loopback_port.hpp"

extern char** environ;

namespace e2e {

namespace fs = std::filesystem;
using nlohmann::json;
using namespace std::chrono_literals;

struct Process {
    pid_t pid = -1;
    Process(const std::vector<std::string>& argv, const std::vector<std::string>& extra_env) {
        std::vector<std::string> env_strings;
        // The window's base address is always the test's choice, never the caller's.
        for (char** e = environ; *e; ++e)
            if (std::string_view(*e).rfind("BRINDEL_BASE_URL=", 0) != 0) env_strings.emplace_back(*e);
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

inline bool wait_for(const std::function<bool()>& ok, std::chrono::milliseconds limit) {
    auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (ok()) return true;
        std::this_thread::sleep_for(100ms);
    }
    return ok();
}

inline std::string read_file(const fs::path& path) {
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

    // A home whose household already chose to carry on without a child, so the program opens on
    // the hall; FreshHome starts as on a new computer, on the children's chooser.
    struct FreshHome {};
    // Writes the program's state folder (given) before the program starts.
    using Seed = std::function<void(const fs::path& etat)>;
    explicit Session(const std::string& base_url) : Session(std::optional<std::string>(base_url), BRINDEL_EXE) {}
    Session(const std::string& base_url, FreshHome)
        : Session(std::optional<std::string>(base_url), BRINDEL_EXE, {}, true) {}
    Session(const std::string& base_url, const Seed& seed)
        : Session(std::optional<std::string>(base_url), BRINDEL_EXE, {}, false, seed) {}
    // Another program (an installed copy), with or without a base address in its environment,
    // and more variables ("NAME=value") when given.
    Session(const std::optional<std::string>& base_url, const std::string& binary,
            const std::vector<std::string>& more_env = {}, bool fresh = false, const Seed& seed = {}) {
        if (!fresh) {
            fs::create_directories(home.path / "data/marvelin-brindel/etat");
            std::ofstream(home.path / "data/marvelin-brindel/etat/brindel.eleves-locaux.v1.json")
                << R"({"eleves":[],"sansEnfant":true})";
        }
        if (seed) seed(home.path / "data/marvelin-brindel/etat");
        int port = brindel::testing::unused_loopback_port();
        std::vector<std::string> env{
            "BRINDEL_PRINT_TO_PDF=" + (home.path / "impression.pdf").string(),
            "DISPLAY=" + Display::get().name,
            "BRINDEL_AUTOMATION=1",
            "HOME=" + home.path.string(),
            "XDG_CONFIG_HOME=" + (home.path / "config").string(),
            "XDG_DATA_HOME=" + (home.path / "data").string(),
            "XDG_CACHE_HOME=" + (home.path / "cache").string(),
        };
        if (base_url) env.push_back("BRINDEL_BASE_URL=" + *base_url);
        env.insert(env.end(), more_env.begin(), more_env.end());
        driver = std::make_unique<Process>(std::vector<std::string>{WEBDRIVER_EXECUTABLE, "--port=" + std::to_string(port)}, env);
        http = std::make_unique<httplib::Client>("127.0.0.1", port);
        http->set_read_timeout(60, 0);
        wait_for([&] { return static_cast<bool>(http->Get("/status")); }, 10s);
        json caps = {{"capabilities",
                      {{"alwaysMatch", {{"webkitgtk:browserOptions", {{"binary", binary}, {"args", json::array()}}}}}}}};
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
    // Goes to a path of the application the way an internal link does: the router follows it.
    void open_internal(const std::string& path) {
        script("const a = document.createElement('a'); a.href = '" + path + "'; a.textContent = 'x';"
               "document.getElementById('app').appendChild(a); a.click(); a.remove(); return '';");
    }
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

// The WebDriver id of the element an XPath names; throws when there is none.
inline std::string element(Session& s, const std::string& xpath) {
    auto found = s.call("POST", "/element", {{"using", "xpath"}, {"value", xpath}});
    auto e = found.is_object() && !found.empty() ? found.begin().value() : json();
    if (!e.is_string()) throw std::runtime_error("no element " + xpath + ": " + found.dump());
    return e.get<std::string>();
}

}  // namespace e2e
