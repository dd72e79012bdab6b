// brindel-cli markdown: a sheet text on standard input, its HTML on standard output, nothing added.

#include <iostream>

#include "cli.hpp"
#include "commands.hpp"
#include "sheets/markdown.hpp"

namespace brindel::cli {

int cmd_markdown(std::span<const std::string_view> raw) {
    Args args(raw, {});
    if (!args.positional().empty()) throw UsageError("expected no argument; the text is read from standard input");
    const std::string html = markdown_to_html(read_stdin());
    std::cout.write(html.data(), static_cast<std::streamsize>(html.size()));
    std::cout.flush();
    if (!std::cout) {
        std::cerr << "brindel-cli markdown: cannot write standard output\n";
        return 1;
    }
    return 0;
}

}  // namespace brindel::cli
