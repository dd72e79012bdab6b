#include "startup.hpp"

#include <cstdlib>
#include <filesystem>

#include "desktop_host.hpp"
#include "files.hpp"
#include "host.hpp"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
extern char** environ;
#endif

namespace brindel {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kAppsKey = "HKCU\\Software\\Marvelin\\apps\\";
constexpr std::string_view kSchemeKey = "HKCU\\Software\\Classes\\marv";
constexpr std::string_view kOpenCommandSuffix = "\\shell\\open\\command";
constexpr std::string_view kDesktopId = "marvelin-brindel-marv.desktop";
constexpr std::string_view kSchemeMime = "x-scheme-handler/marv";

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string trim(std::string_view s) {
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; };
    while (!s.empty() && space(s.front())) s.remove_prefix(1);
    while (!s.empty() && space(s.back())) s.remove_suffix(1);
    return std::string(s);
}

// A sibling name from a link ends up in a registry key or a file name: it must stay one
// plain component there.
bool is_safe_sibling_name(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (char c : name) {
        auto u = static_cast<unsigned char>(c);
        if (c == '\\' || c == '/' || c == ':' || u < 0x20 || u == 0x7f) return false;
    }
    return true;
}

std::string open_command_text(const std::string& program) { return "\"" + program + "\" \"%1\""; }

// Exec= field of a desktop entry: the program in double quotes with the reserved characters
// escaped, then the URL placeholder.
std::string desktop_exec(const std::string& program) {
    std::string quoted = "\"";
    for (char c : program) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        quoted += c;
    }
    quoted += '"';
    // Desktop entry strings escape the backslash once more.
    std::string out;
    for (char c : quoted) {
        if (c == '\\') out += '\\';
        out += c;
    }
    return out + " %u";
}

}  // namespace

std::optional<std::string> link_app_name(std::string_view argument) {
    if (argument.substr(0, kSchemePrefix.size()) != kSchemePrefix) return std::nullopt;
    std::string_view rest = argument.substr(kSchemePrefix.size());
    return std::string(rest.substr(0, rest.find_first_of("/?#")));
}

bool is_own_app_name(std::string_view name) {
    if (name.size() != kAppName.size()) return false;
    for (std::size_t i = 0; i < name.size(); ++i)
        if (ascii_lower(name[i]) != kAppName[i]) return false;
    return true;
}

StartAction handle_command_line(const std::vector<std::string>& args, const Registry& registry,
                                const Launcher& launch) {
    if (args.empty()) return StartAction::Run;
    auto name = link_app_name(args[0]);
    if (!name || name->empty() || is_own_app_name(*name)) return StartAction::Run;
    if (!is_safe_sibling_name(*name)) return StartAction::Exit;
    if (auto program = registry.sibling_program(*name); program && !program->empty()) launch(*program, {args[0]});
    return StartAction::Exit;
}

void register_program(const std::optional<std::string>& program, const Registry& registry) {
    if (!program) return;
    registry.record_program(*program);
    if (registry.scheme_is_free_or_ours(*program)) registry.write_scheme(*program);
}

std::string utf8_lossy(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        auto c = static_cast<unsigned char>(bytes[i]);
        std::size_t len = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
        if (len > 0 && i + len <= bytes.size() && is_valid_utf8(bytes.substr(i, len))) {
            out.append(bytes.substr(i, len));
            i += len;
        } else {
            out += "\xEF\xBF\xBD";
            ++i;
        }
    }
    return out;
}

std::optional<std::string> program_from_reg_output(std::string_view output) {
    std::string text = utf8_lossy(output);
    std::string_view rest = text;
    while (!rest.empty()) {
        auto nl = rest.find('\n');
        std::string_view line = rest.substr(0, nl);
        rest = nl == std::string_view::npos ? std::string_view{} : rest.substr(nl + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        auto at = line.find("REG_SZ");
        if (at == std::string_view::npos) continue;
        std::string path = trim(line.substr(at + 6));
        if (path.empty()) return std::nullopt;
        return path;
    }
    return std::nullopt;
}

Registry reg_tool_registry(CommandRunner run) {
    const std::string open_key = std::string(kSchemeKey) + std::string(kOpenCommandSuffix);
    const std::string scheme_key(kSchemeKey);
    Registry r;
    r.record_program = [run](const std::string& program) {
        run({"reg", "add", std::string(kAppsKey) + std::string(kAppName), "/ve", "/d", program, "/f"});
    };
    r.scheme_is_free_or_ours = [run, open_key](const std::string& program) {
        auto out = run({"reg", "query", open_key, "/ve"});
        if (!out || out->status != 0) return true;
        return utf8_lossy(out->output).find(program) != std::string::npos;
    };
    r.write_scheme = [run, open_key, scheme_key](const std::string& program) {
        run({"reg", "add", scheme_key, "/ve", "/d", "URL:Marvelin", "/f"});
        run({"reg", "add", scheme_key, "/v", "URL Protocol", "/t", "REG_SZ", "/d", "", "/f"});
        run({"reg", "add", open_key, "/ve", "/d", open_command_text(program), "/f"});
    };
    r.sibling_program = [run](const std::string& name) -> std::optional<std::string> {
        auto out = run({"reg", "query", std::string(kAppsKey) + name, "/ve"});
        if (!out || out->status != 0) return std::nullopt;
        return program_from_reg_output(out->output);
    };
    return r;
}

Registry xdg_registry(XdgFolders folders, CommandRunner run) {
    const fs::path apps = fs::path(folders.config_home) / "marvelin" / "apps";
    const fs::path applications = fs::path(folders.data_home) / "applications";
    Registry r;
    r.record_program = [apps](const std::string& program) {
        if (ensure_dir(apps)) write_file_atomic(apps / std::string(kAppName), program + "\n");
    };
    r.scheme_is_free_or_ours = [run, applications](const std::string& program) {
        auto out = run({"xdg-mime", "query", "default", std::string(kSchemeMime)});
        if (!out || out->status != 0) return true;
        std::string id = trim(utf8_lossy(out->output));
        if (id.empty()) return true;
        // The handler is a desktop entry; it is ours when its command names this program.
        if (id.find('/') != std::string::npos) return false;
        for (const fs::path& dir : {applications, fs::path("/usr/local/share/applications"), fs::path("/usr/share/applications")}) {
            if (auto text = read_text_file(dir / id)) return text->find(program) != std::string::npos;
        }
        return false;
    };
    r.write_scheme = [run, applications](const std::string& program) {
        if (!ensure_dir(applications)) return;
        std::string entry = "[Desktop Entry]\nType=Application\nName=Marvelin Brindel\nExec=" + desktop_exec(program) +
                            "\nMimeType=" + std::string(kSchemeMime) + ";\nNoDisplay=true\nTerminal=false\n";
        write_file_atomic(applications / std::string(kDesktopId), entry);
        run({"xdg-mime", "default", std::string(kDesktopId), std::string(kSchemeMime)});
    };
    r.sibling_program = [apps](const std::string& name) -> std::optional<std::string> {
        auto text = read_text_file(apps / name);
        if (!text) return std::nullopt;
        std::string path = trim(utf8_lossy(*text));
        if (path.empty()) return std::nullopt;
        return path;
    };
    return r;
}

#ifdef _WIN32

namespace {

std::wstring widen(const std::string& s) {
    if (s.empty()) return {};
    int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
    std::wstring w(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), w.data(), n);
    return w;
}

std::string narrow(const std::wstring& w) {
    if (w.empty()) return {};
    int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
    std::string s(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), s.data(), n, nullptr, nullptr);
    return s;
}

// Quotes one argument by the rules the C runtime uses to split a command line.
std::wstring quote_argument(const std::wstring& arg) {
    if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) return arg;
    std::wstring out = L"\"";
    std::size_t backslashes = 0;
    for (wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
        } else if (c == L'"') {
            out.append(backslashes * 2 + 1, L'\\');
            out += c;
            backslashes = 0;
        } else {
            out.append(backslashes, L'\\');
            out += c;
            backslashes = 0;
        }
    }
    out.append(backslashes * 2, L'\\');
    return out + L"\"";
}

std::wstring command_line(const std::string& program, const std::vector<std::string>& args) {
    std::wstring line = quote_argument(widen(program));
    for (const auto& a : args) line += L" " + quote_argument(widen(a));
    return line;
}

}  // namespace

CommandRunner system_command_runner() {
    return [](const std::vector<std::string>& argv) -> std::optional<CommandOutput> {
        if (argv.empty()) return std::nullopt;
        SECURITY_ATTRIBUTES sa{sizeof(sa), nullptr, TRUE};
        HANDLE read_end = nullptr, write_end = nullptr;
        if (!CreatePipe(&read_end, &write_end, &sa, 0)) return std::nullopt;
        SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
        STARTUPINFOW si{};
        si.cb = sizeof(si);
        si.dwFlags = STARTF_USESTDHANDLES;
        si.hStdOutput = write_end;
        si.hStdError = write_end;
        si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
        PROCESS_INFORMATION pi{};
        std::wstring line = command_line(argv[0], {argv.begin() + 1, argv.end()});
        BOOL started = CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                                      nullptr, &si, &pi);
        CloseHandle(write_end);
        if (!started) {
            CloseHandle(read_end);
            return std::nullopt;
        }
        CommandOutput out;
        char buffer[4096];
        DWORD n = 0;
        while (ReadFile(read_end, buffer, sizeof buffer, &n, nullptr) && n > 0) out.output.append(buffer, n);
        CloseHandle(read_end);
        WaitForSingleObject(pi.hProcess, INFINITE);
        DWORD code = 1;
        GetExitCodeProcess(pi.hProcess, &code);
        out.status = static_cast<int>(code);
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
        return out;
    };
}

Launcher system_launcher() {
    return [](const std::string& program, const std::vector<std::string>& args) {
        STARTUPINFOW si{};
        si.cb = sizeof(si);
        PROCESS_INFORMATION pi{};
        std::wstring line = command_line(program, args);
        std::wstring app = widen(program);
        if (CreateProcessW(app.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
            CloseHandle(pi.hThread);
            CloseHandle(pi.hProcess);
        }
    };
}

std::optional<std::string> own_program_path() {
    std::wstring buffer(32768, L'\0');
    DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0 || n >= buffer.size()) return std::nullopt;
    buffer.resize(n);
    return narrow(buffer);
}

Registry system_registry() { return reg_tool_registry(system_command_runner()); }

#else

CommandRunner system_command_runner() {
    return [](const std::vector<std::string>& argv) -> std::optional<CommandOutput> {
        if (argv.empty()) return std::nullopt;
        int pipe_fds[2];
        if (::pipe2(pipe_fds, O_CLOEXEC) != 0) return std::nullopt;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        std::vector<char*> cargv;
        for (const auto& a : argv) cargv.push_back(const_cast<char*>(a.c_str()));
        cargv.push_back(nullptr);
        pid_t pid = 0;
        int rc = posix_spawnp(&pid, argv[0].c_str(), &actions, nullptr, cargv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(pipe_fds[1]);
        if (rc != 0) {
            ::close(pipe_fds[0]);
            return std::nullopt;
        }
        CommandOutput out;
        char buffer[4096];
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
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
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
        posix_spawn(&pid, program.c_str(), nullptr, nullptr, cargv.data(), environ);
    };
}

std::optional<std::string> own_program_path() {
    std::error_code ec;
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
        none.record_program = [](const std::string&) {};
        none.scheme_is_free_or_ours = [](const std::string&) { return false; };
        none.write_scheme = [](const std::string&) {};
        none.sibling_program = [](const std::string&) -> std::optional<std::string> { return std::nullopt; };
        return none;
    }
    return xdg_registry(XdgFolders{config->string(), data->string()}, system_command_runner());
}

#endif

}  // namespace brindel
