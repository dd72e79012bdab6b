/*
 * Builds the Host for the desktop program. HTTP and background work go to one shared worker pool,
 * while the clock, environment and user folders come from system calls. The content address points
 * to a pack installed beside the program when there is one.
 */
#include "desktop_host.hpp"

#include <chrono>
#include <ctime>
#include <memory>

#include "http_curl.hpp"
#include "startup.hpp"
#include "system.hpp"

#ifndef BRINDEL_DEFAULT_BASE_URL
#define BRINDEL_DEFAULT_BASE_URL "file:///usr/share/marvelin-brindel/content"
#endif

namespace brindel {

namespace {

// Gives the local offset from UTC in minutes at the given epoch milliseconds, or 0 when the local
// time cannot be computed; on Windows it reads the local time back as UTC with _mkgmtime and
// subtracts.
int local_offset_minutes(std::int64_t ms) {
    const std::time_t t = static_cast<std::time_t>(ms / 1000);
    std::tm local{};
#ifdef _WIN32
    if (localtime_s(&local, &t) != 0) return 0;
    return static_cast<int>((_mkgmtime(&local) - t) / 60);
#else
    if (!localtime_r(&t, &local)) return 0;
    return static_cast<int>(local.tm_gmtoff / 60);
#endif
}

}  // namespace

Host make_desktop_host(Loop loop, std::function<void(std::string_view)> run_script) {
    // The workers are built from loop before it is moved into host.loop; both lambdas share them,
    // which keeps the pool alive while any copy of the host does.
    auto workers = std::make_shared<HttpWorkers>(loop);
    Host host;
    host.loop = std::move(loop);
    host.http = [workers](HttpRequest request, std::function<void(HttpResult)> done) {
        workers->send(std::move(request), std::move(done));
    };
    host.background = [workers](std::function<void()> work) { workers->run(std::move(work)); };
    host.env = environment_variable;
    host.clock_ms = [] {
        using namespace std::chrono;
        return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    };
    UserFolders folders = user_folders();
    host.roaming_dir = std::move(folders.roaming);
    host.local_dir = std::move(folders.local);
    host.run_script = std::move(run_script);
    // A pack installed beside the program wins, so an installed copy runs wherever it was laid
    // out (any prefix, a package) with no setting; a build tree uses the built-in address.
    auto program = own_program_path();
    auto pack = program ? installed_pack(*program) : std::nullopt;
    host.default_base_url = pack ? file_url(*pack) : std::string(BRINDEL_DEFAULT_BASE_URL);
    host.local_tutor = std::make_shared<LocalTutor>();
    host.utc_offset_minutes = local_offset_minutes;
    return host;
}

}  // namespace brindel
