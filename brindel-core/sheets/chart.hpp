#pragma once
// Bar, line and pie charts drawn from a small data specification.

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace brindel {

// The SVG text, or nothing when the chart description cannot be drawn.
std::optional<std::string> render_chart(const nlohmann::json& spec);

}  // namespace brindel
