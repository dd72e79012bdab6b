#pragma once
// Whether the web view should paint without GPU compositing on this machine.

#include <optional>
#include <string>

namespace brindel {

struct RenderingFacts {
    std::optional<std::string> libgl_always_software;  // LIBGL_ALWAYS_SOFTWARE
    std::optional<std::string> gallium_driver;         // GALLIUM_DRIVER
    std::optional<std::string> compositing;            // BRINDEL_COMPOSITING: "on" or "off" forces a choice
    bool has_render_node = false;                      // a GPU render node under /dev/dri
};

// Without a GPU, compositing runs on a software GL rasteriser, which made the first paint two to
// three times slower and screen changes ten times slower than painting without it.
bool paint_without_compositing(const RenderingFacts& facts);

// Reads the facts from the environment and /dev/dri.
RenderingFacts rendering_facts();

}  // namespace brindel
