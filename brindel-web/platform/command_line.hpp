#pragma once
// Command lines by the Windows rules: on Windows a process receives one line of text and splits
// it itself, and a child is started with one line built from its arguments.

#include <string>
#include <string_view>
#include <vector>

namespace brindel {

// Splits a whole command line, program name first. The program name ends at the first blank
// outside double quotes and takes no escapes; then double quotes group, 2n backslashes before
// a double quote stand for n backslashes, 2n+1 for n and a literal double quote, and "" inside
// a quoted part is a literal double quote.
std::vector<std::string> split_command_line(std::string_view line);

// Quotes one argument so that split_command_line gives it back unchanged.
std::string quote_command_argument(std::string_view argument);

// The program and its arguments as one command line.
std::string join_command_line(std::string_view program, const std::vector<std::string>& arguments);

}  // namespace brindel
