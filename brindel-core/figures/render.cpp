/*
 * Looks up a primitive name across the five family tables in their listed order and calls the
 * first match's draw with a Props view of the JSON.
 */
#include "figures/render.hpp"

#include <array>

namespace brindel {

std::optional<std::string> render_figure(std::string_view primitive, const nlohmann::json& props) {
    const std::array tables{number_figures(), shape_figures(), map_figures(), science_figures(), language_figures()};
    const Props reader(props);
    for (const auto& table : tables) {
        for (const FigureKind& kind : table) {
            if (kind.primitive == primitive) return kind.draw(reader);
        }
    }
    return std::nullopt;
}

}  // namespace brindel
