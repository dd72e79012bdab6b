#pragma once
// One function per subcommand; each lives in cmd_<name>.cpp.

#include <span>
#include <string_view>

namespace brindel::cli {

int cmd_questions(std::span<const std::string_view> args);
int cmd_figure(std::span<const std::string_view> args);
int cmd_chart(std::span<const std::string_view> args);
int cmd_check(std::span<const std::string_view> args);
int cmd_test(std::span<const std::string_view> args);  // in cmd_knowledge.cpp
int cmd_markdown(std::span<const std::string_view> args);

}  // namespace brindel::cli
