// Figures and charts: a primitive name and JSON properties, a chart specification, and a
// question's figure object. Whatever they hold, a drawing is well-formed or absent.

#include <cstdint>
#include <cstdlib>
#include <string>

#include <nlohmann/json.hpp>

#include "figures/render.hpp"
#include "figures/xml_check.hpp"
#include "fuzz_input.hpp"
#include "sheets/chart.hpp"
#include "sheets/fiche_figure.hpp"

namespace {

// Drawings follow the figure writer's rules; charts and prepared figures only need to be drawn
// without a fault.
void check(const std::optional<std::string>& svg) {
    if (svg && !brindel::testing::svg_problem(*svg).empty()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    brindel::fuzz::Input in(data, size);
    const std::string primitive(in.field());
    const auto props = nlohmann::json::parse(in.rest(), nullptr, false);
    if (props.is_discarded()) return -1;  // not JSON: nothing to learn from it
    check(brindel::render_figure(primitive, props));
    (void)brindel::render_chart(props);
    (void)brindel::prepare_figure_json(props);
    return 0;
}
