/*
 * Splits a Windows command line into arguments and builds one from them, so that
 * split_command_line reads quote_command_argument's output back as the same string. The program
 * name is read with quotes only, while later arguments follow the backslash and quote rules.
 * join_command_line relies on that difference to wrap the program path in quotes without escaping
 * it.
 */
#include "command_line.hpp"

namespace brindel {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

std::vector<std::string> split_command_line(std::string_view line) {
    std::vector<std::string> args;
    std::size_t i = 0;
    const std::size_t n = line.size();

    // The program name: quotes group, nothing is escaped.
    std::string program;
    bool quoted = false;
    // Backslashes are kept as they stand here: "C:\dir\"x gives C:\dir\x.
    for (; i < n && (quoted || !is_blank(line[i])); ++i) {
        if (line[i] == '"') {
            quoted = !quoted;
        } else {
            program += line[i];
        }
    }
    args.push_back(std::move(program));

    for (;;) {
        while (i < n && is_blank(line[i])) ++i;
        if (i >= n) break;
        std::string arg;
        quoted = false;
        while (i < n && (quoted || !is_blank(line[i]))) {
            std::size_t backslashes = 0;
            // A run of backslashes has meaning only when a quote follows it; otherwise it is
            // copied as is.
            while (i < n && line[i] == '\\') {
                ++backslashes;
                ++i;
            }
            if (i < n && line[i] == '"') {
                arg.append(backslashes / 2, '\\');
                if (backslashes % 2 == 1) {
                    arg += '"';
                } else if (quoted && i + 1 < n && line[i + 1] == '"') {
                    arg += '"';
                    ++i;
                } else {
                    quoted = !quoted;
                }
                ++i;
            } else {
                arg.append(backslashes, '\\');
                // A blank outside quotes is left unconsumed, which ends the argument for the outer
                // loop.
                if (i < n && (quoted || !is_blank(line[i]))) arg += line[i++];
            }
        }
        args.push_back(std::move(arg));
    }
    return args;
}

std::string quote_command_argument(std::string_view argument) {
    // An empty argument is quoted as "", since a bare empty string would split as no argument at
    // all.
    if (!argument.empty() && argument.find_first_of(" \t\n\v\"") == std::string_view::npos) return std::string(argument);
    std::string out = "\"";
    std::size_t backslashes = 0;
    for (char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // Backslashes double only where a double quote follows them.
        out.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
        out += c;
        backslashes = 0;
    }
    out.append(backslashes * 2, '\\');
    return out + '"';
}

std::string join_command_line(std::string_view program, const std::vector<std::string>& arguments) {
    // A program path cannot hold a double quote, and its backslashes are taken as they stand.
    std::string line = "\"" + std::string(program) + "\"";
    for (const auto& a : arguments) line += " " + quote_command_argument(a);
    return line;
}

}  // namespace brindel
