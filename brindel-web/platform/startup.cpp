#include "startup.hpp"

#include <filesystem>

#include "files.hpp"

namespace brindel {

namespace fs = std::filesystem;

namespace {

// Each application records its program path as the default value of this key with its name
// appended.
constexpr std::string_view kAppsKey = "HKCU\\Software\\Marvelin\\apps\\";
constexpr std::string_view kSchemeKey = "HKCU\\Software\\Classes\\marv";
constexpr std::string_view kOpenCommandSuffix = "\\shell\\open\\command";
constexpr std::string_view kDesktopId = "marvelin-brindel-marv.desktop";
constexpr std::string_view kSchemeMime = "x-scheme-handler/marv";

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Strips ASCII whitespace at both ends; reg output and recorded files surround the path with
// "\r\n" and padding.
std::string trim(std::string_view s) {
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; };
    while (!s.empty() && space(s.front())) s.remove_prefix(1);
    while (!s.empty() && space(s.back())) s.remove_suffix(1);
    return std::string(s);
}

// A sibling name from a link ends up in a registry key or a file name: it must stay one
// plain component there.
bool is_safe_sibling_name(std::string_view name) {
    // Rejects empty names, "." and "..", separators and control bytes; for example
    // "..\..\Classes\marv" fails on its first backslash.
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
    // Example: a program "/a$b" becomes "/a\$b" inside quotes here, and the second pass below
    // turns that into "/a\\$b", followed by " %u".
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
    // Only the argument is lower-cased, so kAppName has to stay lower-case for "BRINDEL" to match.
    if (name.size() != kAppName.size()) return false;
    for (std::size_t i = 0; i < name.size(); ++i)
        if (ascii_lower(name[i]) != kAppName[i]) return false;
    return true;
}

StartAction handle_command_line(const std::vector<std::string>& args, const Registry& registry,
                                const Launcher& launch) {
    // Only the first argument is examined; a link in a later position starts the application
    // normally.
    if (args.empty()) return StartAction::Run;
    auto name = link_app_name(args[0]);
    if (!name || name->empty() || is_own_app_name(*name)) return StartAction::Run;
    // An unusable name ends the process before any registry look-up.
    if (!is_safe_sibling_name(*name)) return StartAction::Exit;
    // The sibling receives the whole original link as its only argument; with no record or an
    // empty path nothing is launched, yet the process still exits.
    if (auto program = registry.sibling_program(*name); program && !program->empty()) launch(*program, {args[0]});
    return StartAction::Exit;
}

void register_program(const std::optional<std::string>& program, const Registry& registry) {
    if (!program) return;
    // The program is recorded even when the scheme belongs to another program.
    registry.record_program(*program);
    if (registry.scheme_is_free_or_ours(*program)) registry.write_scheme(*program);
}

std::optional<std::string> program_from_reg_output(std::string_view output) {
    std::string text = utf8_lossy(output);
    std::string_view rest = text;
    while (!rest.empty()) {
        auto nl = rest.find('\n');
        std::string_view line = rest.substr(0, nl);
        // Splitting on "\n" and dropping a trailing "\r" handles reg's CRLF lines; the last line
        // may lack a newline.
        rest = nl == std::string_view::npos ? std::string_view{} : rest.substr(nl + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        auto at = line.find("REG_SZ");
        if (at == std::string_view::npos) continue;
        // The path is what follows the six letters of REG_SZ, trimmed; the first REG_SZ line
        // decides, so an empty value there gives nothing even if later lines hold a path.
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
        // A failed or unstartable query counts as free, so the scheme gets written.
        if (!out || out->status != 0) return true;
        // Ours when the decoded output contains the program path anywhere, such as inside the
        // quoted open command.
        return utf8_lossy(out->output).find(program) != std::string::npos;
    };
    r.write_scheme = [run, open_key, scheme_key](const std::string& program) {
        // Three writes in this order: the key's default value, an empty "URL Protocol" value, then
        // the open command.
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
        // Writes only when ensure_dir reports success; the file holds the path and a newline.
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
            // The first folder holding a readable entry of that name decides; when none has it,
            // the scheme counts as taken.
            if (auto text = read_text_file(dir / id)) return text->find(program) != std::string::npos;
        }
        return false;
    };
    r.write_scheme = [run, applications](const std::string& program) {
        if (!ensure_dir(applications)) return;
        std::string entry = "[Desktop Entry]\nType=Application\nName=Marvelin Brindel\nExec=" + desktop_exec(program) +
                            "\nMimeType=" + std::string(kSchemeMime) + ";\nNoDisplay=true\nTerminal=false\n";
        // The entry file exists before xdg-mime is told to make it the default.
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

std::optional<std::filesystem::path> installed_pack(const std::filesystem::path& program) {
    namespace fs = std::filesystem;
    const fs::path dir = program.parent_path();
    // For /p/bin/brindel the candidates are the content folder under /p/share, then
    // /p/bin/content; a curriculum.json under api/contenu marks a pack, and the first match wins.
    for (const fs::path& candidate : {dir.parent_path() / "share" / "marvelin-brindel" / "content", dir / "content"}) {
        std::error_code ec;
        if (fs::is_regular_file(candidate / "api" / "contenu" / "curriculum.json", ec))
            return fs::weakly_canonical(candidate, ec);
    }
    return std::nullopt;
}

std::string file_url(const std::filesystem::path& absolute) {
    std::string generic = absolute.generic_string();
    std::string out = "file://";
    // A Windows path "C:/x" becomes "file:///C:/x".
    if (!generic.empty() && generic.front() != '/') out += '/';
    static constexpr char hex[] = "0123456789ABCDEF";
    for (unsigned char c : generic) {
        bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                     c == '_' || c == '.' || c == '~' || c == '/' || c == ':';
        if (plain) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            // Each escaped byte becomes two upper-case hex digits, e.g. a space (0x20) gives "%20"
            // and "#" (0x23) gives "%23".
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

}  // namespace brindel
