#pragma once
// The page's font files, compiled in and served by the window under their path.

#include <span>
#include <string_view>

namespace brindel {

struct PageFont {
    std::string_view path;  // "/polices/<file>.woff2", as the style sheet names it
    std::span<const unsigned char> bytes;
    bool first_screen;  // used by the hall: fetched with the page rather than once laid out
};

extern const std::span<const PageFont> kPageFonts;

}  // namespace brindel
