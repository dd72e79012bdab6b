#pragma once
// The line drawings of the kit's icons (generated at build time).

#include <array>
#include <string_view>

namespace brindel {

struct IconDrawing {
    std::string_view name;
    std::string_view markup;  // inner markup of a 24 × 24 outline drawing
};

extern const std::array<IconDrawing, 27> kIconDrawings;

// The drawing of a name, compared exactly; empty for an unknown name.
std::string_view icon_markup(std::string_view name);

}  // namespace brindel
