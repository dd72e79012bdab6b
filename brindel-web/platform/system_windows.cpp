/*
 * Implements the system layer with the Win32 API. Text crosses between the program's UTF-8 strings
 * and the wide-character calls through widen and narrow. Commands and launched programs get a
 * command line built by join_command_line. The output of a command that is waited for comes back
 * through an anonymous pipe. The registry is driven through the reg tool by that same command
 * runner, and the user folders are the shell's known folders for roaming and local application
 * data.
 */
#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <cstdlib>

#include "command_line.hpp"
#include "system.hpp"

namespace brindel {

namespace fs = std::filesystem;

namespace {

// Makes two passes: the first call measures the wide length, and the second fills a string of
// exactly that size. Empty input returns early because a zero length makes the conversion call
// fail.
std::wstring widen(const std::string& s) {
    if (s.empty()) return {};
    int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
    std::wstring w(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), w.data(), n);
    return w;
}

// The same two-pass conversion, from UTF-16 to UTF-8.
std::string narrow(const std::wstring& w) {
    if (w.empty()) return {};
    int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
    std::string s(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), s.data(), n, nullptr, nullptr);
    return s;
}

std::optional<fs::path> known_folder(REFKNOWNFOLDERID id) {
    PWSTR path = nullptr;
    std::optional<fs::path> folder;
    // A failed lookup leaves the folder empty.
    if (SUCCEEDED(SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &path))) folder = fs::path(path);
    // The returned buffer must be freed even when the lookup fails; freeing a null pointer does
    // nothing.
    CoTaskMemFree(path);
    return folder;
}

}  // namespace

CommandRunner system_command_runner() {
    return [](const std::vector<std::string>& argv) -> std::optional<CommandOutput> {
        if (argv.empty()) return std::nullopt;
        // The pipe is created inheritable so the child can use the write end as stdout and stderr.
        SECURITY_ATTRIBUTES sa{sizeof(sa), nullptr, TRUE};
        HANDLE read_end = nullptr;
        HANDLE write_end = nullptr;
        if (!CreatePipe(&read_end, &write_end, &sa, 0)) return std::nullopt;
        // Only the write end is meant for the child; the read end is kept out of the inherited
        // handles.
        SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
        STARTUPINFOW si{};
        si.cb = sizeof(si);
        si.dwFlags = STARTF_USESTDHANDLES;
        si.hStdOutput = write_end;
        // Unlike the POSIX runner, error output is captured too, mixed into the same output.
        si.hStdError = write_end;
        si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
        PROCESS_INFORMATION pi{};
        // The first argument and the rest are joined into one quoted line. With no application
        // name, CreateProcessW finds the program from that line.
        std::wstring line = widen(join_command_line(argv[0], {argv.begin() + 1, argv.end()}));
        // The reg tool is a console program: without this flag a console window would flash.
        BOOL started = CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                                      nullptr, &si, &pi);
        // The parent's copy of the write end is closed at once, so ReadFile fails with a broken
        // pipe once the child's copies are gone.
        CloseHandle(write_end);
        if (!started) {
            CloseHandle(read_end);
            return std::nullopt;
        }
        CommandOutput out;
        char buffer[4096];
        // The read loop stops on that failure or on a zero-byte read. It drains all output before
        // the wait, so a child writing more than the pipe holds cannot stall.
        DWORD n = 0;
        while (ReadFile(read_end, buffer, sizeof buffer, &n, nullptr) && n > 0) out.output.append(buffer, n);
        CloseHandle(read_end);
        WaitForSingleObject(pi.hProcess, INFINITE);
        // The code starts at 1, so a failed GetExitCodeProcess reads as a non-zero status.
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
        std::wstring line = widen(join_command_line(program, args));
        std::wstring app = widen(program);
        // Because an application name is given, there is no search: program must be a full path.
        // Handles are not inherited, and the new process is not waited for; its handles are closed
        // straight away.
        if (CreateProcessW(app.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
            CloseHandle(pi.hThread);
            CloseHandle(pi.hProcess);
        }
    };
}

std::optional<std::string> own_program_path() {
    // 32768 wide characters is the longest extended path. A result that fills the buffer may be
    // cut short, so it is refused.
    std::wstring buffer(32768, L'\0');
    DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0 || n >= buffer.size()) return std::nullopt;
    buffer.resize(n);
    return narrow(buffer);
}

Registry system_registry() { return reg_tool_registry(system_command_runner()); }

std::vector<std::string> process_arguments(int, char**) {
    // The C runtime's argv is in the ANSI code page; the wide line keeps every character.
    std::vector<std::string> args = split_command_line(narrow(GetCommandLineW()));
    // The first token is the program itself and is dropped, as on POSIX.
    args.erase(args.begin());
    return args;
}

std::optional<std::string> environment_variable(const char* name) {
    // The name is widened from UTF-8 so it can be looked up in the wide environment.
    if (const wchar_t* v = _wgetenv(widen(name).c_str())) return narrow(v);
    return std::nullopt;
}

UserFolders user_folders() {
    return UserFolders{known_folder(FOLDERID_RoamingAppData), known_folder(FOLDERID_LocalAppData)};
}

}  // namespace brindel
