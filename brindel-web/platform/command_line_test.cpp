/*
 * Checks the Windows command-line rules: split_command_line against a table of lines and their
 * expected arguments, and quote_command_argument by splitting its output back.
 */
#include "command_line.hpp"

#include <gtest/gtest.h>

namespace brindel {
namespace {

using Args = std::vector<std::string>;

TEST(CommandLineSplit, FollowsTheWindowsRules) {
    struct Case {
        const char* line;
        Args args;
    };
    const Case cases[] = {
        {R"(brindel.exe)", {"brindel.exe"}},
        {R"("C:\Program Files\brindel.exe" marv://autre/x)", {R"(C:\Program Files\brindel.exe)", "marv://autre/x"}},
        // The program name takes no escapes: its backslash before a quote stays.
        {R"("C:\dir\"x a)", {R"(C:\dir\x)", "a"}},
        {"p  a\t\tb  ", {"p", "a", "b"}},
        {R"(p "a b" c)", {"p", "a b", "c"}},
        {R"(p a"b c"d)", {"p", "ab cd"}},
        {R"(p "")", {"p", ""}},
        {R"(p a\\b)", {"p", R"(a\\b)"}},
        {R"(p a\\"b c")", {"p", R"(a\b c)"}},
        {R"(p a\"b)", {"p", R"(a"b)"}},
        {R"(p a\\\"b)", {"p", R"(a\"b)"}},
        {R"(p "a""b")", {"p", R"(a"b)"}},
        {R"(p "a\\")", {"p", R"(a\)"}},
        {R"(p "unterminated arg)", {"p", "unterminated arg"}},
        {"p marv://brindel/classe/cm1?x=\xC3\xA9", {"p", "marv://brindel/classe/cm1?x=\xC3\xA9"}},
    };
    // Each line is split whole, so every case starts with a program name read without escapes.
    for (const auto& c : cases) EXPECT_EQ(split_command_line(c.line), c.args) << c.line;
}

TEST(CommandLineQuote, EveryArgumentComesBackUnchanged) {
    const Args tricky = {"", "plain", "two words", "tab\there", R"(ends\)", R"(ends\\)", R"(with "quotes")",
                         R"(\"already\")", R"(C:\Program Files\x\)", "line\nbreak", "marv://autre/x?a=1&b=\"2\""};
    const std::string program = R"(C:\Program Files\Marvelin\brindel.exe)";
    Args expected{program};
    expected.insert(expected.end(), tricky.begin(), tricky.end());
    // The round trip also checks that the quoted program path, read without escapes, comes back as
    // given.
    EXPECT_EQ(split_command_line(join_command_line(program, tricky)), expected);
    // Each argument is also checked alone, after a bare program name.
    for (const auto& a : tricky) EXPECT_EQ(split_command_line("p " + quote_command_argument(a)), (Args{"p", a})) << a;
}

TEST(CommandLineQuote, LeavesSimpleArgumentsBare) {
    // An argument with no blank, tab, newline, vertical tab or quote is left bare, backslashes
    // included.
    EXPECT_EQ(quote_command_argument("/ve"), "/ve");
    EXPECT_EQ(quote_command_argument(R"(HKCU\Software\Classes\marv)"), R"(HKCU\Software\Classes\marv)");
    // A space forces quotes, and so does the empty string.
    EXPECT_EQ(quote_command_argument("URL Protocol"), "\"URL Protocol\"");
    EXPECT_EQ(quote_command_argument(""), "\"\"");
}

}  // namespace
}  // namespace brindel
