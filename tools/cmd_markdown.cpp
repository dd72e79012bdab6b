// brindel-cli markdown: a sheet text on standard input, its HTML on standard output.

#include <cstdio>
#include <span>
#include <string>
#include <string_view>

#include "sheets/markdown.hpp"

namespace brindel {

int cmd_markdown(std::span<const std::string_view> args) {
    if (!args.empty()) {
        std::fprintf(stderr, "usage: brindel-cli markdown < sheet.md\n");
        return 2;
    }
    std::string input;
    char buffer[1 << 16];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, stdin)) > 0) input.append(buffer, got);
    if (std::ferror(stdin)) {
        std::fprintf(stderr, "brindel-cli markdown: cannot read standard input\n");
        return 1;
    }
    const std::string html = markdown_to_html(input);
    if (std::fwrite(html.data(), 1, html.size(), stdout) != html.size() || std::fflush(stdout) != 0) {
        std::fprintf(stderr, "brindel-cli markdown: cannot write standard output\n");
        return 1;
    }
    return 0;
}

}  // namespace brindel
