/*
 * Decides whether the web view paints without GPU compositing: rendering_facts reads the
 * environment and /dev/dri, and paint_without_compositing weighs those facts.
 */
#include "rendering.hpp"

#include <cstdlib>
#include <filesystem>
#include <string_view>

namespace brindel {

namespace {

// Unset, empty, "0" and "false" mean off; any other text, even "FALSE", means on.
bool is_set(const std::optional<std::string>& v) { return v && !v->empty() && *v != "0" && *v != "false"; }

bool is_software_driver(std::string_view driver) {
    return driver == "llvmpipe" || driver == "softpipe" || driver == "swr" || driver == "swrast";
}

std::optional<std::string> env(const char* name) {
    if (const char* v = std::getenv(name)) return std::string(v);
    return std::nullopt;
}

}  // namespace

bool paint_without_compositing(const RenderingFacts& facts) {
    // A forced "on" or "off" wins; any other value falls through to the software checks.
    if (facts.compositing == "off") return true;
    if (facts.compositing == "on") return false;
    if (is_set(facts.libgl_always_software)) return true;
    if (facts.gallium_driver && is_software_driver(*facts.gallium_driver)) return true;
    return !facts.has_render_node;
}

RenderingFacts rendering_facts() {
    RenderingFacts f{env("LIBGL_ALWAYS_SOFTWARE"), env("GALLIUM_DRIVER"), env("BRINDEL_COMPOSITING"), false};
    std::error_code ec;
    // A missing or unreadable /dev/dri sets ec and ends the loop, leaving has_render_node false.
    for (std::filesystem::directory_iterator it("/dev/dri", ec), end; !ec && it != end; it.increment(ec)) {
        if (it->path().filename().string().rfind("renderD", 0) == 0) {
            f.has_render_node = true;
            break;
        }
    }
    return f;
}

}  // namespace brindel
