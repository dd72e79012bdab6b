#include "figures/render.hpp"

namespace brindel {

std::span<const FigureKind> number_figures() {
    return {};
}

}  // namespace brindel
