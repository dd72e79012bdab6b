// Runs the real brindel-cli binary on the small content set kept with the tests.

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

// code stays -1 when the process did not exit normally.
struct CliRun {
    int code = -1;
    std::string out;  // standard output
    std::string err;  // standard error
};

// Wraps an argument in single quotes for the shell. Each inner quote becomes '\'' (close, escaped
// quote, reopen), so it's becomes 'it'\''s'.
std::string quote(const std::string& arg) {
    std::string q = "'";
    for (char c : arg) {
        if (c == '\'') q += "'\\''";
        else q += c;
    }
    return q + "'";
}

// Standard input and standard error go through files in a folder named by the process id; standard
// output comes through the popen pipe. Each call overwrites both files.
CliRun cli(const std::vector<std::string>& args, const std::string& stdin_text = "") {
    const auto dir = std::filesystem::temp_directory_path() / ("brindel-cli-test-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto err_path = dir / "stderr", in_path = dir / "stdin";
    std::ofstream(in_path) << stdin_text;
    std::string command = quote(BRINDEL_CLI);
    for (const auto& a : args) command += " " + quote(a);
    command += " <" + quote(in_path.string()) + " 2>" + quote(err_path.string());
    CliRun run;
    FILE* pipe = ::popen(command.c_str(), "r");
    std::array<char, 4096> buf{};
    while (std::size_t n = std::fread(buf.data(), 1, buf.size(), pipe)) run.out.append(buf.data(), n);
    const int status = ::pclose(pipe);
    // -1 when the child ended by a signal, so CliErrors can tell a crash from a non-zero exit.
    run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream err(err_path);
    run.err.assign(std::istreambuf_iterator<char>(err), std::istreambuf_iterator<char>());
    return run;
}

const std::string content = std::string(BRINDEL_SOURCE_DIR) + "/tools/testdata/content";

TEST(CliQuestions, PrintsTheSeriesAsCompactJson) {
    CliRun run = cli({"questions", "--content", content, "--scope", "cm1/maths", "--title", "Les grands nombres", "--seed", "7"});
    ASSERT_EQ(run.code, 0) << run.err;
    ASSERT_TRUE(run.out.ends_with("]\n"));
    // The only newline is the last character, so the series is printed on a single line.
    EXPECT_EQ(run.out.find('\n'), run.out.size() - 1);  // one line
    EXPECT_NE(run.out.find("\"prompt\":\"Combien de zéros compte un million ?\""), std::string::npos);  // UTF-8 unescaped
    const auto series = nlohmann::json::parse(run.out);
    // The test content gives this lesson exactly three questions, each an object with five keys
    // and no figure.
    ASSERT_EQ(series.size(), 3u);
    for (const auto& q : series) {
        EXPECT_EQ(q.size(), 5u);
        EXPECT_TRUE(q["figure"].is_null());
        // The stored question without choices is typed; the others are clicked.
        const bool typed = q["prompt"] == "Lis : 2 500 000";
        EXPECT_EQ(q["multiple_choice"].get<bool>(), !typed) << q["prompt"];
        EXPECT_EQ(q["choices"].is_array(), !typed) << q["prompt"];
    }
    // Same seed, same series.
    EXPECT_EQ(cli({"questions", "--content", content, "--scope", "cm1/maths", "--title", "Les grands nombres", "--seed", "7"}).out,
              run.out);
}

TEST(CliQuestions, NullWhenTheLessonHasNoSource) {
    // Both titles print null with exit 0, not an error.
    for (const char* title : {"Une leçon sans exercices", "Tables de multiplication"}) {
        CliRun run = cli({"questions", "--content", content, "--scope", "cm1/maths", "--title", title, "--seed", "1"});
        EXPECT_EQ(run.code, 0);
        EXPECT_EQ(run.out, "null\n");
    }
}

TEST(CliDrawings, ChartOrNothing) {
    CliRun pie = cli({"chart", R"({"kind": "pie", "data": [{"label": "a", "value": 1}]})"});
    EXPECT_EQ(pie.code, 0);
    // A pie with a single slice renders to SVG with this viewBox.
    EXPECT_TRUE(pie.out.starts_with("<svg viewBox=\"0 0 420 220\""));
    EXPECT_TRUE(pie.out.ends_with("</svg>\n"));

    // An empty pie and an unknown primitive make the renderer return nothing, so print_drawing
    // exits with 1 and prints nothing.
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"chart", R"({"kind": "pie", "data": []})"}, {"figure", "NoSuchKind", "{}"}}) {
        CliRun run = cli(args);
        EXPECT_EQ(run.code, 1);
        EXPECT_EQ(run.out, "");
    }
}

TEST(CliCheck, SummarisesAGoodPackAndReportsABadOne) {
    // The test pack holds only what the engine reads, so the content report finds problems in it
    // (no client view, no sheets): it still prints the whole summary, and exits with 1.
    CliRun good = cli({"check", "--content", content});
    // Exit 1 comes from the report's problems even though the engine builds.
    EXPECT_EQ(good.code, 1) << good.err;
    EXPECT_NE(good.out.find("problems: "), std::string::npos) << good.out;
    EXPECT_NE(good.out.find("levels: 2"), std::string::npos) << good.out;
    EXPECT_NE(good.out.find("lessons: 4"), std::string::npos);
    EXPECT_NE(good.out.find("bank: 1"), std::string::npos);

    const auto bad = std::filesystem::temp_directory_path() / ("brindel-bad-pack-" + std::to_string(::getpid()));
    std::filesystem::create_directories(bad);
    for (const auto& entry : std::filesystem::directory_iterator(content)) {
        std::filesystem::copy_file(entry.path(), bad / entry.path().filename(), std::filesystem::copy_options::overwrite_existing);
    }
    // Overwrites geo.json with an object that has no rivers. Whether the build or the report
    // catches it, cmd_check writes to standard output, and the output must start with the file
    // name.
    std::ofstream(bad / "geo.json") << R"({"capitals": []})";
    CliRun run = cli({"check", "--content", bad.string()});
    EXPECT_EQ(run.code, 1);
    EXPECT_TRUE(run.out.starts_with("geo.json: ")) << run.out;
    EXPECT_NE(run.out.find("`rivers`"), std::string::npos);
    std::filesystem::remove_all(bad);
}

TEST(CliErrors, BadArgumentsGiveAMessageAndANonZeroExit) {
    // The cases cover no command, an unknown command, a missing --seed, a negative or overflowing
    // seed, a missing folder, an option without a value, an unknown option, bad or missing JSON,
    // and a missing spec or --content.
    const std::vector<std::vector<std::string>> cases{
        {},
        {"frobnicate"},
        {"questions", "--content", content, "--scope", "cm1/maths", "--title", "x"},
        {"questions", "--content", content, "--scope", "cm1/maths", "--title", "x", "--seed", "-1"},
        {"questions", "--content", content, "--scope", "cm1/maths", "--title", "x", "--seed", "99999999999"},
        {"questions", "--content", "/no/such/folder", "--scope", "s", "--title", "x", "--seed", "1"},
        {"questions", "--content"},
        {"questions", "--colour", "red"},
        {"figure", "Clock", "{not json"},
        {"figure", "Clock"},
        {"chart"},
        {"check"},
    };
    for (const auto& args : cases) {
        CliRun run = cli(args);
        EXPECT_NE(run.code, 0);
        // A signal leaves code at -1, so this check separates a crash from a refusal.
        EXPECT_GT(run.code, 0) << "crashed";
        EXPECT_FALSE(run.err.empty());
        EXPECT_EQ(run.out, "");
    }
}

}  // namespace
