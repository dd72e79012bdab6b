/*
 * Implements the figure and chart commands. Each checks its positional arguments and parses the
 * JSON, giving a UsageError if it is invalid, then renders. print_drawing prints the SVG and a
 * newline and returns 0, or returns 1 with nothing printed when the renderer gives no drawing.
 */
#include <iostream>

#include "cli.hpp"
#include "commands.hpp"
#include "figures/render.hpp"
#include "sheets/chart.hpp"

namespace brindel::cli {

namespace {
int print_drawing(const std::optional<std::string>& svg) {
    if (!svg) return 1;
    std::cout << *svg << '\n';
    return 0;
}
}  // namespace

int cmd_figure(std::span<const std::string_view> raw) {
    // The known list is empty, so any --option is refused as unknown.
    Args args(raw, {});
    const auto& pos = args.positional();
    if (pos.size() != 2) throw UsageError("expected PRIMITIVE and PROPS_JSON");
    return print_drawing(render_figure(pos[0], parse_json_arg(pos[1], "PROPS_JSON")));
}

int cmd_chart(std::span<const std::string_view> raw) {
    Args args(raw, {});
    const auto& pos = args.positional();
    if (pos.size() != 1) throw UsageError("expected SPEC_JSON");
    return print_drawing(render_chart(parse_json_arg(pos[0], "SPEC_JSON")));
}

}  // namespace brindel::cli
