// Built only by the cross-compiler check: a Windows program that reaches every Windows-only
// piece of the host (process arguments, known folders, the reg tool runner, the launcher,
// atomic files), so that they are compiled and linked on every test run, not only on Windows.

#include <cstdio>

#include "files.hpp"
#include "system.hpp"

int main(int argc, char** argv) {
    using namespace brindel;
    std::vector<std::string> args = process_arguments(argc, argv);
    UserFolders folders = user_folders();
    if (environment_variable("BRINDEL_BASE_URL")) std::printf("base set\n");
    Registry registry = system_registry();
    if (handle_command_line(args, registry, system_launcher()) == StartAction::Exit) return 0;
    register_program(own_program_path(), registry);
    if (folders.local && ensure_dir(*folders.local / "marvelin-brindel")) {
        write_file_atomic(*folders.local / "marvelin-brindel" / "check.txt", "ok");
    }
    std::printf("%zu\n", args.size());
    return 0;
}
