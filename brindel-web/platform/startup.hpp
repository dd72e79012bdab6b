#pragma once
// Start-up decisions: relaying links meant for a sibling application, recording this program
// and registering the marv:// scheme. The registry sits behind a small interface with one
// backend per desktop, and every external command goes through a replaceable runner.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "utf8.hpp"

namespace brindel {

inline constexpr std::string_view kSchemePrefix = "marv://";
inline constexpr std::string_view kAppName = "brindel";
inline constexpr std::string_view kVersion = "1.0.15";
inline constexpr std::string_view kWindowTitle = "Marvelin Brindel 1.0.15";

struct CommandOutput {
    int status = 0;
    std::string output;  // standard output, as bytes
};

// Runs a program with its arguments and waits; nothing when it could not be started.
using CommandRunner = std::function<std::optional<CommandOutput>(const std::vector<std::string>& argv)>;

// Starts a program with its arguments without waiting; a failure is not reported.
using Launcher = std::function<void(const std::string& program, const std::vector<std::string>& args)>;

// Where programs and the scheme handler are recorded.
struct Registry {
    std::function<void(const std::string& program)> record_program;
    // Whether the scheme may be written: it is unowned, or already this program's.
    std::function<bool(const std::string& program)> scheme_is_free_or_ours;
    std::function<void(const std::string& program)> write_scheme;
    // The recorded program path of a sibling application, when there is one.
    std::function<std::optional<std::string>(const std::string& name)> sibling_program;
};

// The application name a link is addressed to: after the prefix, up to the first "/", "?" or
// "#". Nothing when the argument is not a marv:// link.
std::optional<std::string> link_app_name(std::string_view argument);

bool is_own_app_name(std::string_view name);

enum class StartAction { Run, Exit };

// Decides on the first argument; relays a sibling's link and says whether to open the window.
StartAction handle_command_line(const std::vector<std::string>& args, const Registry& registry,
                                const Launcher& launch);

// Records the program and registers the scheme when it is free or already ours.
void register_program(const std::optional<std::string>& program, const Registry& registry);

// The Windows registry through the reg tool, with the exact arguments of each command.
Registry reg_tool_registry(CommandRunner run);

// The same records on a freedesktop system: files under the XDG configuration folder, the
// scheme through a desktop entry and xdg-mime.
struct XdgFolders {
    std::string config_home;  // e.g. ~/.config
    std::string data_home;    // e.g. ~/.local/share (desktop entries live in its "applications")
};
Registry xdg_registry(XdgFolders folders, CommandRunner run);

// Reads the program path from `reg query` output: the first line holding REG_SZ.
std::optional<std::string> program_from_reg_output(std::string_view output);

// The content pack laid out beside an installed program: <prefix>/share/marvelin-brindel/content
// for <prefix>/bin/brindel, or a "content" folder next to the program; nothing when neither
// holds a curriculum.
std::optional<std::filesystem::path> installed_pack(const std::filesystem::path& program);

// A file:// address for an absolute path, each byte outside the unreserved set and "/" escaped.
std::string file_url(const std::filesystem::path& absolute);

}  // namespace brindel
