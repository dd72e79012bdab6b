#pragma once
// What differs between Windows and the freedesktop systems: starting programs, the program's
// own path and arguments, the per-user folders and where the registry lives. One source file
// per system implements it.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "startup.hpp"

namespace brindel {

// Runs programs and waits for them; on Windows without a console window.
CommandRunner system_command_runner();
// Starts programs without waiting.
Launcher system_launcher();
std::optional<std::string> own_program_path();
// The reg tool on Windows, the XDG records elsewhere.
Registry system_registry();

// The process arguments after the program name, as UTF-8. On Windows they are split from the
// process's own wide command line, so links keep their non-ASCII characters.
std::vector<std::string> process_arguments(int argc, char** argv);

// An environment variable as UTF-8 (on Windows read from the wide environment, so a value
// outside the ANSI code page keeps its characters).
std::optional<std::string> environment_variable(const char* name);

struct UserFolders {
    std::optional<std::filesystem::path> roaming;  // Roaming application data, or XDG data home
    std::optional<std::filesystem::path> local;    // Local application data, or XDG cache home
};
UserFolders user_folders();

}  // namespace brindel
