/*
 * Implements the system layer with POSIX calls. Programs are started with posix_spawn, and the
 * standard output of a command that is waited for comes back through a pipe. The program's own
 * path is read from /proc/self/exe. The per-user folders and the registry follow the XDG
 * base-directory variables, falling back to folders under HOME, and both go through xdg_folder.
 */
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "system.hpp"

extern char** environ;

namespace brindel {

namespace fs = std::filesystem;

namespace {

// Returns the variable's value when it is set, non-empty and absolute, and otherwise HOME joined
// with the fallback. With HOME unset or empty there is no folder. Example: XDG_DATA_HOME=data,
// which is relative, with HOME=/home/u gives /home/u/.local/share.
std::optional<fs::path> xdg_folder(const char* variable, const char* fallback_under_home) {
    // The XDG rules ignore relative values.
    if (const char* v = std::getenv(variable); v && *v && fs::path(v).is_absolute()) return fs::path(v);
    if (const char* home = std::getenv("HOME"); home && *home) return fs::path(home) / fallback_under_home;
    return std::nullopt;
}

}  // namespace

CommandRunner system_command_runner() {
    return [](const std::vector<std::string>& argv) -> std::optional<CommandOutput> {
        if (argv.empty()) return std::nullopt;
        int pipe_fds[2];
        // O_CLOEXEC closes the original pipe ends in the child, while the dup2 action gives it a
        // stdout without that flag, so the reader sees end of file once the child's stdout is
        // gone.
        if (::pipe2(pipe_fds, O_CLOEXEC) != 0) return std::nullopt;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
        // The child's error output is discarded, so only standard output reaches CommandOutput.
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        std::vector<char*> cargv;
        // cargv points into argv's strings, so argv must outlive the spawn.
        for (const auto& a : argv) cargv.push_back(const_cast<char*>(a.c_str()));
        cargv.push_back(nullptr);
        pid_t pid = 0;
        // posix_spawnp searches PATH, so a bare tool name works as argv[0].
        int rc = posix_spawnp(&pid, argv[0].c_str(), &actions, nullptr, cargv.data(), environ);
        // The parent's write end is closed on success and failure alike; while the parent held a
        // writer, read would never see end of file.
        posix_spawn_file_actions_destroy(&actions);
        ::close(pipe_fds[1]);
        if (rc != 0) {
            ::close(pipe_fds[0]);
            return std::nullopt;
        }
        CommandOutput out;
        char buffer[4096];
        // The loop reads until end of file or a real error, and retries a read interrupted by a
        // signal. All output is drained before waiting, so a child that fills the pipe cannot
        // block against a parent that is waiting.
        for (;;) {
            ssize_t n = ::read(pipe_fds[0], buffer, sizeof buffer);
            if (n > 0) {
                out.output.append(buffer, static_cast<std::size_t>(n));
            } else if (n < 0 && errno == EINTR) {
                continue;
            } else {
                break;
            }
        }
        ::close(pipe_fds[0]);
        int status = 0;
        // waitpid is retried on EINTR until the child is reaped.
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        // A child ended by a signal gives no result at all instead of a status.
        if (!WIFEXITED(status)) return std::nullopt;
        out.status = WEXITSTATUS(status);
        return out;
    };
}

Launcher system_launcher() {
    return [](const std::string& program, const std::vector<std::string>& args) {
        std::vector<char*> cargv{const_cast<char*>(program.c_str())};
        for (const auto& a : args) cargv.push_back(const_cast<char*>(a.c_str()));
        cargv.push_back(nullptr);
        pid_t pid = 0;
        // The spawn result is not reported to the caller. posix_spawn does not search PATH, so
        // program must be a path.
        posix_spawn(&pid, program.c_str(), nullptr, nullptr, cargv.data(), environ);
    };
}

std::optional<std::string> own_program_path() {
    std::error_code ec;
    // Any failure to read the link gives no path.
    auto p = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return std::nullopt;
    return p.string();
}

Registry system_registry() {
    auto config = xdg_folder("XDG_CONFIG_HOME", ".config");
    auto data = xdg_folder("XDG_DATA_HOME", ".local/share");
    if (!config || !data) {
        // Without a home there is nowhere to record anything.
        Registry none;
        // Every member is set to a do-nothing callable. None is left empty: nothing is recorded,
        // every scheme reads as taken and no sibling is found.
        none.record_program = [](const std::string&) {};
        none.scheme_is_free_or_ours = [](const std::string&) { return false; };
        none.write_scheme = [](const std::string&) {};
        none.sibling_program = [](const std::string&) -> std::optional<std::string> { return std::nullopt; };
        return none;
    }
    return xdg_registry(XdgFolders{config->string(), data->string()}, system_command_runner());
}

std::vector<std::string> process_arguments(int argc, char** argv) {
    // argv[0] is dropped, and an argc of 0 or 1 gives an empty list.
    if (argc <= 1) return {};
    return std::vector<std::string>(argv + 1, argv + argc);
}

std::optional<std::string> environment_variable(const char* name) {
    // The bytes are returned as they are, with no UTF-8 check.
    if (const char* v = std::getenv(name)) return std::string(v);
    return std::nullopt;
}

UserFolders user_folders() {
    // The data home is used for roaming and the cache home for local, each with its own fallback
    // under HOME.
    return UserFolders{xdg_folder("XDG_DATA_HOME", ".local/share"), xdg_folder("XDG_CACHE_HOME", ".cache")};
}

}  // namespace brindel
