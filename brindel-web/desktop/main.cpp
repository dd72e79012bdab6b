// Entry point of the desktop program.

#include <stdlib.h>

#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "log.hpp"
#include "probe.hpp"
#include "startup.hpp"
#include "system.hpp"
#include "window.hpp"

namespace brindel {
extern const std::string_view kAppStyleSheet;
}

int main(int argc, char** argv) {
    using namespace brindel;
    probe::stamp("main");
    std::vector<std::string> args = process_arguments(argc, argv);
    Registry registry = system_registry();
    probe::stamp("registry");
    if (handle_command_line(args, registry, system_launcher()) == StartAction::Exit) return 0;
    probe::stamp("command-line");

    // The page runs one small script of ours; all the work is native. JavaScriptCore's JIT costs
    // the web process about 10 MB at the first screen and buys nothing here, and without it the
    // pages that show outside HTML (sheets) leave less to attack. A value already set is kept.
    ::setenv("JSC_useJIT", "0", 0);

    WindowSettings settings;
    // Registering the link handler may run xdg-mime, a shell script: on a thread of its own, once
    // the first screen is shown, so that it never competes with the window's start.
    std::thread registering;
    settings.once_shown = [&registering, registry = std::move(registry)] {
        if (!registering.joinable())
            registering = std::thread([registry] { register_program(own_program_path(), registry); });
    };
    settings.title = std::string(kWindowTitle);
    settings.style_sheet = kAppStyleSheet;
    const char* automation = std::getenv("BRINDEL_AUTOMATION");
    settings.automation = automation && std::string_view(automation) == "1";

    const char* directives = std::getenv("BRINDEL_LOG");
    setup_logging(parse_log_directives(directives ? std::optional<std::string_view>(directives) : std::nullopt));
    spdlog::info("Marvelin Brindel {} starting", kVersion);
    int status = run_window(settings);
    if (registering.joinable()) registering.join();
    return status;
}
