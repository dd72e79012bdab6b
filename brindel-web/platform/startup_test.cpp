/*
 * Tests the start-up decisions with a fake command runner and launcher that record every call, so
 * each case checks exact reg or xdg-mime argument lists and what was launched. The XDG and
 * installed-pack cases work in a temporary folder tree; one test runs real shell commands through
 * system_command_runner.
 */
#include "startup.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "files.hpp"
#include "system.hpp"

namespace brindel {
namespace {

namespace fs = std::filesystem;
using Args = std::vector<std::string>;

// Records every command and answers from a table keyed by the command's second argument
// and third (e.g. "query <key>"); unknown commands succeed with no output.
struct FakeRunner {
    // Every argv passed to the runner, in call order.
    std::vector<Args> calls;
    // A key mapped to nullopt makes that command look as if it could not start.
    std::map<std::string, std::optional<CommandOutput>> answers;

    CommandRunner runner() {
        return [this](const Args& argv) -> std::optional<CommandOutput> {
            calls.push_back(argv);
            // For "reg query K /ve" the key is "query K"; for "xdg-mime query default ..." it is
            // "query default"; reg add commands find no answer and succeed.
            std::string key = argv.size() > 2 ? argv[1] + " " + argv[2] : argv.back();
            if (auto it = answers.find(key); it != answers.end()) return it->second;
            return CommandOutput{0, ""};
        };
    }
};

struct Launches {
    std::vector<std::pair<std::string, Args>> started;
    Launcher launcher() {
        // Records each launch instead of starting a process.
        return [this](const std::string& p, const Args& a) { started.emplace_back(p, a); };
    }
};

const std::string kProgram = R"(C:\Program Files\Brindel\brindel.exe)";
const std::string kOpenKey = R"(HKCU\Software\Classes\marv\shell\open\command)";

TEST(LinkName, CutsAtTheFirstSeparatorAndNeedsTheLowerCasePrefix) {
    struct Case {
        const char* arg;
        std::optional<std::string> name;
    };
    const Case cases[] = {
        {"marv://brindel", "brindel"},     {"marv://BRINDEL/classe/cm1", "BRINDEL"},
        {"marv://", ""},                   {"marv://autre/x", "autre"},
        {"marv://autre?x=1/y", "autre"},   {"marv://autre#f", "autre"},
        {"MARV://autre/x", std::nullopt},  {"marv:/autre", std::nullopt},
        {"--help", std::nullopt},          {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(link_app_name(c.arg), c.name) << c.arg;
}

TEST(CommandLine, LinksForThisApplicationOrNoLinkStartNormally) {
    // Each of these starts normally with no registry command: no argument, this application's name
    // in lower or upper case, an empty name, a non-link, and a link only in second place.
    for (Args args : {Args{}, Args{"marv://brindel"}, Args{"marv://BRINDEL/classe/cm1"}, Args{"marv://"},
                      Args{"marv://?x"}, Args{"MARV://autre/x"}, Args{"/tmp/file", "marv://autre"}}) {
        FakeRunner reg;
        Launches launches;
        EXPECT_EQ(handle_command_line(args, reg_tool_registry(reg.runner()), launches.launcher()), StartAction::Run)
            << (args.empty() ? "<none>" : args[0]);
        EXPECT_TRUE(reg.calls.empty());
        EXPECT_TRUE(launches.started.empty());
    }
}

TEST(CommandLine, SiblingLinksAreRelayedOrDroppedAndTheProcessEnds) {
    struct Case {
        const char* what;
        std::optional<CommandOutput> lookup;
        std::optional<std::string> started;
    };
    // Each look-up answer takes one path through program_from_reg_output; only the first, a CRLF
    // listing with trailing spaces after the path, leads to a launch.
    const Case cases[] = {
        {"registered sibling",
         CommandOutput{0, "\r\nHKEY_CURRENT_USER\\Software\\Marvelin\\apps\\autre\r\n"
                          "    (Default)    REG_SZ    C:\\Apps\\autre.exe  \r\n\r\n"},
         "C:\\Apps\\autre.exe"},
        {"no entry", CommandOutput{1, "ERROR: The system was unable to find the specified registry key"}, std::nullopt},
        {"reg cannot run", std::nullopt, std::nullopt},
        {"no REG_SZ line", CommandOutput{0, "HKEY_CURRENT_USER\\x\n"}, std::nullopt},
        {"empty path", CommandOutput{0, "    (Default)    REG_SZ    \n"}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeRunner reg;
        // The runner's key for the sibling query of "autre", whose name was cut at the link's
        // first "/".
        reg.answers["query HKCU\\Software\\Marvelin\\apps\\autre"] = c.lookup;
        Launches launches;
        const std::string link = "marv://autre/x?y=1";
        EXPECT_EQ(handle_command_line({link}, reg_tool_registry(reg.runner()), launches.launcher()), StartAction::Exit);
        // Exactly one query runs whatever the answer, and the process exits even when nothing is
        // launched.
        ASSERT_EQ(reg.calls.size(), 1u);
        EXPECT_EQ(reg.calls[0], (Args{"reg", "query", "HKCU\\Software\\Marvelin\\apps\\autre", "/ve"}));
        if (c.started) {
            ASSERT_EQ(launches.started.size(), 1u);
            EXPECT_EQ(launches.started[0].first, *c.started);
            // The sibling gets the full link, path and query included.
            EXPECT_EQ(launches.started[0].second, Args{link});
        } else {
            EXPECT_TRUE(launches.started.empty());
        }
    }
}

TEST(CommandLine, SiblingNamesThatWouldChangeTheLookedUpKeyAreDropped) {
    // A backslash path, a parent-folder name and a control byte; each is refused before any
    // command runs.
    for (const char* link : {"marv://..\\..\\Classes\\marv", "marv://..", "marv://a\x01"}) {
        FakeRunner reg;
        Launches launches;
        EXPECT_EQ(handle_command_line({link}, reg_tool_registry(reg.runner()), launches.launcher()), StartAction::Exit);
        EXPECT_TRUE(reg.calls.empty()) << link;
        EXPECT_TRUE(launches.started.empty());
    }
}

TEST(Registration, RecordsTheProgramAndWritesTheSchemeOnlyWhenFreeOrOurs) {
    // Expected order: record, query, then the three scheme writes only when the query allows them.
    const Args record{"reg", "add", "HKCU\\Software\\Marvelin\\apps\\brindel", "/ve", "/d", kProgram, "/f"};
    const Args query{"reg", "query", kOpenKey, "/ve"};
    const std::vector<Args> write{
        {"reg", "add", "HKCU\\Software\\Classes\\marv", "/ve", "/d", "URL:Marvelin", "/f"},
        {"reg", "add", "HKCU\\Software\\Classes\\marv", "/v", "URL Protocol", "/t", "REG_SZ", "/d", "", "/f"},
        {"reg", "add", kOpenKey, "/ve", "/d", "\"" + kProgram + "\" \"%1\"", "/f"},
    };
    struct Case {
        const char* what;
        std::optional<CommandOutput> lookup;
        bool writes;
    };
    // An unstartable or failing query counts as free, and an invalid byte in the output does not
    // stop the program path from being found.
    const Case cases[] = {
        {"no handler yet", CommandOutput{1, ""}, true},
        {"look-up cannot run", std::nullopt, true},
        {"our own handler", CommandOutput{0, "    (Default)    REG_SZ    \"" + kProgram + "\" \"%1\"\r\n"}, true},
        {"another program's handler", CommandOutput{0, "    (Default)    REG_SZ    \"C:\\Other\\x.exe\" \"%1\"\r\n"}, false},
        {"handler with invalid bytes naming us", CommandOutput{0, "\xff REG_SZ \"" + kProgram + "\" \"%1\""}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeRunner reg;
        // Only the open-command query is answered; the reg add commands get the runner's default
        // success.
        reg.answers["query " + kOpenKey] = c.lookup;
        register_program(kProgram, reg_tool_registry(reg.runner()));
        std::vector<Args> expected{record, query};
        if (c.writes) expected.insert(expected.end(), write.begin(), write.end());
        EXPECT_EQ(reg.calls, expected);
    }
}

TEST(Registration, NothingHappensWithoutTheProgramPath) {
    FakeRunner reg;
    // Without a path neither the record nor the scheme check runs.
    register_program(std::nullopt, reg_tool_registry(reg.runner()));
    EXPECT_TRUE(reg.calls.empty());
}

struct XdgTemp {
    // A per-process folder under the system temporary directory, removed with all its contents
    // when the fixture ends; removal errors are ignored.
    fs::path root = fs::temp_directory_path() / ("brindel-xdg-" + std::to_string(::getpid()));
    XdgFolders folders{(root / "config").string(), (root / "data").string()};
    XdgTemp() { fs::create_directories(root); }
    ~XdgTemp() {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};

TEST(XdgRegistry, KeepsTheSameRulesWithDesktopEntries) {
    const std::string program = "/opt/brindel dir/brindel";
    const Args query{"xdg-mime", "query", "default", "x-scheme-handler/marv"};
    const Args set_default{"xdg-mime", "default", "marvelin-brindel-marv.desktop", "x-scheme-handler/marv"};
    {
        SCOPED_TRACE("free scheme");
        XdgTemp t;
        FakeRunner run;
        // A blank default handler trims to empty, so the scheme is free and the entry is written,
        // then set as default.
        run.answers["query default"] = CommandOutput{0, "\n"};
        register_program(program, xdg_registry(t.folders, run.runner()));
        EXPECT_EQ(run.calls, (std::vector<Args>{query, set_default}));
        EXPECT_EQ(read_text_file(t.root / "config" / "marvelin" / "apps" / "brindel"), program + "\n");
        auto entry = read_text_file(t.root / "data" / "applications" / "marvelin-brindel-marv.desktop");
        ASSERT_TRUE(entry.has_value());
        // The program has no character the Exec field escapes, so only the quotes and " %u" are
        // added.
        EXPECT_NE(entry->find("Exec=\"/opt/brindel dir/brindel\" %u\n"), std::string::npos) << *entry;
        EXPECT_NE(entry->find("MimeType=x-scheme-handler/marv;\n"), std::string::npos);

        SCOPED_TRACE("our own entry is rewritten");
        run.calls.clear();
        // Now the handler is the entry written in the first step, found in data/applications and
        // naming the program, so it is written again.
        run.answers["query default"] = CommandOutput{0, "marvelin-brindel-marv.desktop\n"};
        register_program(program, xdg_registry(t.folders, run.runner()));
        EXPECT_EQ(run.calls, (std::vector<Args>{query, set_default}));
    }
    {
        SCOPED_TRACE("another program's handler");
        XdgTemp t;
        fs::create_directories(t.root / "data" / "applications");
        // An entry for another program in the user's applications folder; its text lacks our path,
        // so only the query runs and no entry is written.
        std::ofstream(t.root / "data" / "applications" / "autre.desktop") << "[Desktop Entry]\nExec=/opt/autre %u\n";
        FakeRunner run;
        run.answers["query default"] = CommandOutput{0, "autre.desktop\n"};
        register_program(program, xdg_registry(t.folders, run.runner()));
        EXPECT_EQ(run.calls, (std::vector<Args>{query}));
        EXPECT_FALSE(fs::exists(t.root / "data" / "applications" / "marvelin-brindel-marv.desktop"));
    }
}

TEST(XdgRegistry, FindsASiblingByItsRecordedPath) {
    XdgTemp t;
    fs::create_directories(t.root / "config" / "marvelin" / "apps");
    // Leading spaces and the newline are trimmed from the recorded path.
    std::ofstream(t.root / "config" / "marvelin" / "apps" / "autre") << "  /opt/autre/bin/autre\n";
    FakeRunner run;
    Launches launches;
    auto registry = xdg_registry(t.folders, run.runner());
    // The XDG backend reads the sibling's file directly, so no command runs for the look-up.
    EXPECT_EQ(handle_command_line({"marv://autre/x"}, registry, launches.launcher()), StartAction::Exit);
    ASSERT_EQ(launches.started.size(), 1u);
    EXPECT_EQ(launches.started[0].first, "/opt/autre/bin/autre");
    EXPECT_EQ(launches.started[0].second, Args{"marv://autre/x"});
    launches.started.clear();
    // A sibling without a record still ends the process but launches nothing.
    EXPECT_EQ(handle_command_line({"marv://inconnu"}, registry, launches.launcher()), StartAction::Exit);
    EXPECT_TRUE(launches.started.empty());
}

TEST(SystemRunner, CapturesOutputAndStatus) {
    auto run = system_command_runner();
    // Exit status 3 and the unterminated output "a\nb" both come back; a program that cannot start
    // gives nothing.
    auto ok = run({"sh", "-c", "printf 'a\\nb'; exit 3"});
    ASSERT_TRUE(ok.has_value());
    EXPECT_EQ(ok->status, 3);
    EXPECT_EQ(ok->output, "a\nb");
    EXPECT_FALSE(run({"/nonexistent/program"}).has_value());
}

TEST(InstalledPack, FoundBesideTheProgramInEitherLayout) {
    XdgTemp t;
    auto pack = [](const fs::path& dir) {
        fs::create_directories(dir / "api" / "contenu");
        std::ofstream(dir / "api" / "contenu" / "curriculum.json") << "{}";
    };
    // The prefix holds a space and a non-ASCII letter.
    const fs::path prefix = t.root / "pré fixe";
    fs::create_directories(prefix / "bin");
    // Only prefix/bin exists, so neither candidate holds a pack.
    EXPECT_FALSE(installed_pack(prefix / "bin" / "brindel")) << "no pack, the built-in address stays";
    pack(prefix / "share" / "marvelin-brindel" / "content");
    EXPECT_EQ(installed_pack(prefix / "bin" / "brindel"), fs::weakly_canonical(prefix / "share" / "marvelin-brindel" / "content"));
    const fs::path portable = t.root / "portable";
    pack(portable / "content");
    // For portable/brindel.exe the share candidate lies beside portable and is absent, so
    // portable/content is found.
    EXPECT_EQ(installed_pack(portable / "brindel.exe"), fs::weakly_canonical(portable / "content"));
}

TEST(InstalledPack, FileAddressesEscapeWhatAnAddressCannotHold) {
    EXPECT_EQ(file_url("/usr/share/marvelin-brindel/content"), "file:///usr/share/marvelin-brindel/content");
    // The two UTF-8 bytes of é become %C3%A9, the space %20 and "#" %23.
    EXPECT_EQ(file_url("/home/léa/mes cours/#1"), "file:///home/l%C3%A9a/mes%20cours/%231");
    // A drive-letter path gets a third slash, and the colon stays plain.
    EXPECT_EQ(file_url("C:/Program Files/Brindel/content"), "file:///C:/Program%20Files/Brindel/content");
}

}  // namespace
}  // namespace brindel
