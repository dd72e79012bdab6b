// brindel-cli test: a knowledge test over a scope's testable lessons (placeholder until the
// command table and its helpers are merged).
#include <span>
#include <string_view>

int cmd_test(std::span<const std::string_view> args) { return args.empty() ? 2 : 2; }
