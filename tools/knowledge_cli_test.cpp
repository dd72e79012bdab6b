// brindel-cli test, run as a separate process over a content folder written for the test.
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>
#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/engine.hpp"
#include "engine/test_builder.hpp"

namespace brindel {
namespace {

namespace fs = std::filesystem;

// status stays -1 when the command cannot start or does not exit normally.
struct CliRun {
    int status = -1;
    std::string out;
    std::string err;
};

// popen reads only stdout, so stderr goes to a file in the test folder. That file is read after
// pclose, once the process has ended.
CliRun run_cli(const std::string& args, const fs::path& dir) {
    const fs::path err_file = dir / "stderr.txt";
    const std::string command = std::string(BRINDEL_CLI) + " " + args + " 2>" + err_file.string();
    CliRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return run;
    std::array<char, 4096> buf{};
    while (std::size_t n = std::fread(buf.data(), 1, buf.size(), pipe)) run.out.append(buf.data(), n);
    const int raw = pclose(pipe);
    // The raw pclose value is a wait status; only a normal exit yields an exit code.
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    std::ifstream in(err_file);
    run.err.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return run;
}

class KnowledgeCli : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder name carries the process id so concurrent runs do not share files.
        dir_ = fs::temp_directory_path() / fmt::format("brindel-test-cli-{}", ::getpid());
        content_ = dir_ / "content";
        fs::create_directories(content_);
        nlohmann::json lessons = nlohmann::json::array();
        nlohmann::json index = nlohmann::json::object();
        nlohmann::json bank = nlohmann::json::object();
        // Five lessons, L1 to L5, each with two multiple-choice questions in banque.json, so every
        // cm1/maths lesson is testable. The curriculum has no levels.
        for (int i = 1; i <= 5; ++i) {
            const std::string code = fmt::format("L{}", i);
            const std::string title = "Leçon " + code;
            lessons.push_back({{"code", code}, {"title", title}});
            index[title] = {{"file", "banque.json"}, {"export", "S"}, {"lesson", code}};
            bank[code] = nlohmann::json::array(
                {{{"prompt", code + " première"}, {"choices", {"a", "b"}}, {"answer", "a"}},
                 {{"prompt", code + " seconde"}, {"choices", {"c", "d"}}, {"answer", "d"}}});
        }
        docs_ = {
            {"curriculum.json", nlohmann::json{{"levels", nlohmann::json::array()},
                                               {"lessons", {{"cm1/maths", lessons}}}}.dump()},
            {"lessons.json", nlohmann::json{{"cm1/maths", index}}.dump()},
            {"coded-registry.json", "{}"},
            {"conjugations.json", "{}"},
            {"geo.json", R"({"capitals": [], "rivers": []})"},
            {"fiches-engine.json", "{}"},
            {"fiches.json", "{}"},
            {"banque.json", nlohmann::json{{"S", bank}}.dump()},
        };
        // The documents go to disk for the command and stay in docs_, so the test can build the
        // same engine in-process.
        for (const Document& d : docs_) std::ofstream(content_ / d.name) << d.text;
    }
    void TearDown() override { fs::remove_all(dir_); }

    // base() has no --seed; the bad-argument cases rely on that for "missing option --seed".
    std::string base() const { return "test --content " + content_.string() + " --scope cm1/maths"; }

    fs::path dir_;
    fs::path content_;
    std::vector<Document> docs_;
};

// The command's output must equal, byte for byte, knowledge_test on an engine built from the same
// documents with seed 42. ordered_json keeps "code" before "question".
TEST_F(KnowledgeCli, PrintsTheTestTheEngineBuilds) {
    const CliRun run = run_cli(base() + " --seed 42", dir_);
    ASSERT_EQ(run.status, 0) << run.err;
    const auto engine = std::get<std::shared_ptr<const Engine>>(build_engine(docs_));
    const auto test = knowledge_test(*engine, "cm1/maths", testable_lessons(*engine, "cm1/maths"), 42);
    ASSERT_TRUE(test);
    nlohmann::ordered_json expected = nlohmann::ordered_json::array();
    for (const TestEntry& e : *test) {
        expected.push_back(nlohmann::ordered_json{{"code", e.code}, {"question", question_to_json(e.question)}});
    }
    EXPECT_EQ(run.out, expected.dump() + "\n");
    EXPECT_EQ(test->size(), 5u);
    EXPECT_TRUE(run.out.starts_with(R"([{"code":")")) << run.out;
}

TEST_F(KnowledgeCli, CodesRestrictTheLessons) {
    // Four codes give four entries, none of them L4.
    const CliRun four = run_cli(base() + " --seed 7 --codes L5,L1,L3,L2", dir_);
    ASSERT_EQ(four.status, 0) << four.err;
    const auto entries = nlohmann::json::parse(four.out);
    ASSERT_EQ(entries.size(), 4u);
    for (const auto& e : entries) EXPECT_NE(e["code"], "L4");

    // With only three codes the command prints null and still exits 0.
    const CliRun three = run_cli(base() + " --seed 7 --codes L1,L2,L3", dir_);
    EXPECT_EQ(three.status, 0);
    EXPECT_EQ(three.out, "null\n");
}

TEST_F(KnowledgeCli, BadArgumentsFailWithAMessage) {
    struct Case {
        std::string args;
        std::string message;
    };
    // -1 is negative and 4294967296 is 2^32, one past the largest 32-bit unsigned value. ",,"
    // gives an empty code. The absent folder must be named in the message.
    const std::vector<Case> cases{
        {base(), "missing option --seed"},
        {base() + " --seed -1", "--seed"},
        {base() + " --seed 4294967296", "--seed"},
        {base() + " --seed 1 --codes L1,,L2", "--codes"},
        {base() + " --seed 1 --colour red", "unknown option --colour"},
        {"test --content " + (dir_ / "absent").string() + " --scope cm1/maths --seed 1", "absent"},
    };
    // Every bad call must fail, print nothing on stdout and explain itself on stderr.
    for (const Case& c : cases) {
        const CliRun run = run_cli(c.args, dir_);
        EXPECT_NE(run.status, 0) << c.args;
        EXPECT_TRUE(run.out.empty()) << c.args;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << c.args << " → " << run.err;
    }
}

}  // namespace
}  // namespace brindel
