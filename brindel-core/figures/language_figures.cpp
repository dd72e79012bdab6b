#include "figures/render.hpp"

namespace brindel {

std::span<const FigureKind> language_figures() {
    return {};
}

}  // namespace brindel
