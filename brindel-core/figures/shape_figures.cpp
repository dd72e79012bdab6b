#include "figures/render.hpp"

namespace brindel {

std::span<const FigureKind> shape_figures() {
    return {};
}

}  // namespace brindel
