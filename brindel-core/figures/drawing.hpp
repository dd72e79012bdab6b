#pragma once
// Small pieces shared by the number and measure figures.

#include <cstdint>
#include <numbers>
#include <optional>
#include <string>
#include <string_view>

#include "figures/props.hpp"
#include "figures/render.hpp"
#include "figures/svg.hpp"

namespace brindel::drawing {

inline std::string num(double x) { return format_number(x); }

inline double radians(double degrees) { return degrees * std::numbers::pi / 180; }

inline std::optional<double> optional_number(const Props& p, std::string_view key) {
    const auto* v = p.find(key);
    if (v && v->is_number()) return v->get<double>();
    return std::nullopt;
}

inline std::optional<std::int64_t> optional_whole(const Props& p, std::string_view key) {
    const auto* v = p.find(key);
    if (!v || !v->is_number()) return std::nullopt;
    return p.whole(key, 0);
}

// The "?" text drawn over a gold marker disc.
inline void question_mark(SvgWriter& w, double x, double y, std::string_view font_size) {
    w.text("text",
           {{"dominant-baseline", "central"}, {"fill", ink::navy}, {"font-size", font_size},
            {"font-weight", "700"}, {"text-anchor", "middle"}, {"x", x}, {"y", y}},
           "?");
}

// The measure kinds, drawn in measure_figures.cpp and listed in the number figures' table.
std::string draw_balance(const Props& p);
std::string draw_thermometer(const Props& p);
std::string draw_clock(const Props& p);
std::string draw_unit_ladder(const Props& p);

}  // namespace brindel::drawing
