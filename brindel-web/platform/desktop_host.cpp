#include "desktop_host.hpp"

#include <chrono>
#include <cstdlib>
#include <memory>

#include "http_curl.hpp"

#ifndef BRINDEL_DEFAULT_BASE_URL
#define BRINDEL_DEFAULT_BASE_URL "file:///usr/share/marvelin-brindel/content"
#endif

namespace brindel {

namespace fs = std::filesystem;

std::optional<fs::path> xdg_folder(const char* variable, const char* fallback_under_home) {
    // The XDG rules ignore relative values.
    if (const char* v = std::getenv(variable); v && *v && fs::path(v).is_absolute()) return fs::path(v);
    if (const char* home = std::getenv("HOME"); home && *home) return fs::path(home) / fallback_under_home;
    return std::nullopt;
}

Host make_desktop_host(Loop loop, std::function<void(std::string_view)> run_script) {
    auto workers = std::make_shared<HttpWorkers>(loop);
    Host host;
    host.loop = std::move(loop);
    host.http = [workers](HttpRequest request, std::function<void(HttpResult)> done) {
        workers->send(std::move(request), std::move(done));
    };
    host.env = [](const char* name) -> std::optional<std::string> {
        if (const char* v = std::getenv(name)) return std::string(v);
        return std::nullopt;
    };
    host.clock_ms = [] {
        using namespace std::chrono;
        return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    };
    host.roaming_dir = xdg_folder("XDG_DATA_HOME", ".local/share");
    host.local_dir = xdg_folder("XDG_CACHE_HOME", ".cache");
    host.run_script = std::move(run_script);
    host.default_base_url = BRINDEL_DEFAULT_BASE_URL;
    return host;
}

}  // namespace brindel
