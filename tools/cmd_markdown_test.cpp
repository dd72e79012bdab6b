/*
 * Tests the markdown command by running the built binary through the shell, with a temporary file
 * on standard input. The output must equal markdown_to_html of the same text. An extra argument
 * must give exit 2 and nothing on standard output.
 */
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "sheets/markdown.hpp"

namespace {

struct Outcome {
    int status = -1;
    std::string out;
};

// Runs the built command with a file on standard input.
Outcome run_markdown(const std::string& input, const std::string& extra = "") {
    const auto dir = std::filesystem::temp_directory_path();
    const auto path = dir / ("brindel-markdown-" + std::to_string(::getpid()) + ".md");
    // Written in binary so that the input with an embedded NUL reaches the command whole.
    std::ofstream(path, std::ios::binary) << input;
    const std::string command = std::string("'") + BRINDEL_CLI + "' markdown" + extra + " < '" + path.string() + "' 2>/dev/null";
    Outcome run;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        std::size_t got = 0;
        while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.out.append(buffer, got);
        const int status = ::pclose(pipe);
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::filesystem::remove(path);
    return run;
}

TEST(MarkdownCommand, WritesTheHtmlAndNothingElse) {
    // Inputs: empty text, a heading with an aligned table and a task list, text without a final
    // newline, and text with a NUL in it.
    for (const std::string& input : {std::string(), std::string("# Titre\n\n| a | b |\n|:-|-:|\n| 1 | 2 |\n\n- [x] fait"),
                                    std::string("sans fin de ligne"), std::string("a\0b", 3)}) {
        const Outcome run = run_markdown(input);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, brindel::markdown_to_html(input));
    }
}

TEST(MarkdownCommand, RejectsArguments) {
    const Outcome run = run_markdown("x", " fichier.md");
    // The UsageError for an extra argument gives exit code 2.
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
}

}  // namespace
