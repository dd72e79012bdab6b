#include "figures/render.hpp"

namespace brindel {

std::span<const FigureKind> map_figures() {
    return {};
}

}  // namespace brindel
