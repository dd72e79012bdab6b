#include "desktop_host.hpp"

#include <chrono>
#include <memory>

#include "http_curl.hpp"
#include "startup.hpp"
#include "system.hpp"

#ifndef BRINDEL_DEFAULT_BASE_URL
#define BRINDEL_DEFAULT_BASE_URL "file:///usr/share/marvelin-brindel/content"
#endif

namespace brindel {

Host make_desktop_host(Loop loop, std::function<void(std::string_view)> run_script) {
    auto workers = std::make_shared<HttpWorkers>(loop);
    Host host;
    host.loop = std::move(loop);
    host.http = [workers](HttpRequest request, std::function<void(HttpResult)> done) {
        workers->send(std::move(request), std::move(done));
    };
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
    return host;
}

}  // namespace brindel
