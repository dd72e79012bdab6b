// Start-up inputs: a marv:// link on the command line (relayed or not), the Windows command-line
// splitter, and the reg tool's answer. Quoting must give every argument back unchanged.

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "command_line.hpp"
#include "fuzz_input.hpp"
#include "startup.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    brindel::fuzz::Input in(data, size);
    const std::string argument(in.field());
    const std::string line(in.rest());

    (void)brindel::link_app_name(argument);
    brindel::Registry registry;
    registry.record_program = [](const std::string&) {};
    registry.scheme_is_free_or_ours = [](const std::string&) { return true; };
    registry.write_scheme = [](const std::string&) {};
    registry.sibling_program = [&](const std::string& name) -> std::optional<std::string> {
        if (name.empty() || name.size() % 2) return std::nullopt;
        return "/opt/" + name;
    };
    std::vector<std::string> launched;
    (void)brindel::handle_command_line({"brindel", argument}, registry,
                                       [&](const std::string& program, const std::vector<std::string>& args) {
                                           launched.push_back(program);
                                           launched.insert(launched.end(), args.begin(), args.end());
                                       });

    (void)brindel::split_command_line(line);
    (void)brindel::program_from_reg_output(line);
    // NUL cannot travel in a command line.
    if (argument.find('\0') == std::string::npos && line.find('\0') == std::string::npos) {
        const std::vector<std::string> back = brindel::split_command_line(
            brindel::join_command_line("prog", {argument, line}));
        if (back != std::vector<std::string>{"prog", argument, line}) std::abort();
    }
    return 0;
}
