// brindel-cli: questions, figures, charts, sheet Markdown and content checks from the command line.

#include <array>
#include <exception>
#include <iostream>
#include <span>
#include <string_view>
#include <vector>

#include "cli.hpp"
#include "commands.hpp"

namespace {

// One subcommand: the word matched against argv[1], the function given the remaining arguments,
// and the line print_usage shows for it.
struct Command {
    std::string_view name;
    int (*run)(std::span<const std::string_view> args);
    std::string_view usage;
};

// main searches this table in order, and the usage listing follows the same order.
constexpr std::array commands{
    Command{"questions", &brindel::cli::cmd_questions, "questions --content DIR --scope SCOPE --title TITLE --seed N"},
    Command{"figure", &brindel::cli::cmd_figure, "figure PRIMITIVE 'PROPS_JSON'"},
    Command{"chart", &brindel::cli::cmd_chart, "chart 'SPEC_JSON'"},
    Command{"check", &brindel::cli::cmd_check, "check --content DIR"},
    Command{"test", &brindel::cli::cmd_test, "test --content DIR --scope SCOPE --seed N [--codes c1,c2,...]"},
    Command{"markdown", &brindel::cli::cmd_markdown, "markdown < SHEET.md"},
};

void print_usage(std::ostream& out) {
    out << "usage: brindel-cli COMMAND [ARGS]\n";
    for (const Command& c : commands) out << "  brindel-cli " << c.usage << '\n';
}

}  // namespace

// Exit status is 0 for help and 2 for a missing or unknown command or a UsageError. It is 1 for
// any other std::exception, and otherwise whatever the command returns.
int main(int argc, char** argv) {
    if (argc < 2) {
        print_usage(std::cerr);
        return 2;
    }
    const std::string_view name = argv[1];
    if (name == "--help" || name == "-h" || name == "help") {
        print_usage(std::cout);
        return 0;
    }
    // The command sees neither the program name nor its own name: for "brindel-cli check --content
    // x", args holds "--content" and "x".
    std::vector<std::string_view> args(argv + 2, argv + argc);
    for (const Command& c : commands) {
        if (c.name != name) continue;
        try {
            return c.run(args);
        } catch (const brindel::cli::UsageError& e) {
            std::cerr << "brindel-cli " << name << ": " << e.what() << '\n';
            return 2;
        } catch (const std::exception& e) {
            std::cerr << "brindel-cli " << name << ": " << e.what() << '\n';
            return 1;
        }
    }
    // Reached only when no entry's name matches.
    std::cerr << "brindel-cli: unknown command \"" << name << "\"\n";
    print_usage(std::cerr);
    return 2;
}
