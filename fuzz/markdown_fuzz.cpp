// Lesson-sheet Markdown: any text renders, without a fault, as well-formed UTF-8; and whenever
// the light scan reads a text, it reads the same blocks as the parser.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include <utf8proc.h>

#include "sheets/markdown.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string html = brindel::markdown_to_html(std::string_view(reinterpret_cast<const char*>(data), size));
    // The page receives this text as JSON, which must be valid UTF-8.
    const auto* p = reinterpret_cast<const utf8proc_uint8_t*>(html.data());
    for (std::size_t i = 0; i < html.size();) {
        utf8proc_int32_t cp = 0;
        const auto n = utf8proc_iterate(p + i, static_cast<utf8proc_ssize_t>(html.size() - i), &cp);
        if (n <= 0) std::abort();
        i += static_cast<std::size_t>(n);
    }
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (const auto scanned = brindel::scanned_sheet_blocks(text)) {
        if (*scanned != brindel::parsed_sheet_blocks(text)) std::abort();
    }
    return 0;
}
