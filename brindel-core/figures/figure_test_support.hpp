#pragma once
// Helpers shared by the figure tests.

#include <optional>
#include <string>
#include <string_view>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "figures/render.hpp"

namespace brindel::testing {

// The drawing of a known kind; an unknown kind fails the test.
inline std::string draw(std::string_view kind, const nlohmann::json& props) {
    std::optional<std::string> svg = render_figure(kind, props);
    EXPECT_TRUE(svg.has_value()) << kind;
    return svg.value_or("");
}

// The root start tag every drawing opens with.
inline std::string root(std::string_view label, std::string_view view_box, std::string_view width) {
    return "<svg aria-label=\"" + std::string(label) + "\" class=\"text-nuit dark:text-ciel\" role=\"img\" viewBox=\"" +
           std::string(view_box) + "\" width=\"" + std::string(width) + "\">";
}

// How many times `piece` occurs in `text`, overlaps included.
inline std::size_t count(std::string_view text, std::string_view piece) {
    std::size_t n = 0;
    for (auto at = text.find(piece); at != std::string_view::npos; at = text.find(piece, at + 1)) ++n;
    return n;
}

// Names each parameterised case after its own name field.
template <class Param>
std::string case_name(const ::testing::TestParamInfo<Param>& param_info) {
    return param_info.param.name;
}

// One exact drawing: a kind, its properties as JSON text, and the SVG text expected.
struct Drawing {
    const char* name;
    const char* primitive;
    const char* props;
    std::string svg;
};

inline void PrintTo(const Drawing& d, std::ostream* os) { *os << d.name; }

}  // namespace brindel::testing
