#include "figures/render.hpp"

namespace brindel {

std::span<const FigureKind> science_figures() {
    return {};
}

}  // namespace brindel
