#include "desktop_host.hpp"

#include <chrono>
#include <memory>

#include "http_curl.hpp"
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
    host.default_base_url = BRINDEL_DEFAULT_BASE_URL;
    host.local_tutor = std::make_shared<LocalTutor>();
    return host;
}

}  // namespace brindel
