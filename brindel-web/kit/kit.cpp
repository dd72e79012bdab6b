#include "kit.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "kit/icon_data.hpp"

#include "sheets/markdown.hpp"

namespace brindel {

using namespace ui;

std::string_view icon_markup(std::string_view name) {
    auto it = std::lower_bound(kIconDrawings.begin(), kIconDrawings.end(), name,
                               [](const IconDrawing& d, std::string_view n) { return d.name < n; });
    if (it == kIconDrawings.end() || it->name != name) return {};
    return it->markup;
}

Node Icon(std::string name, std::optional<std::string> classes) {
    Node n = el("svg", {attr("xmlns", "http://www.w3.org/2000/svg"), cls(classes.value_or("")),
                        attr("viewBox", "0 0 24 24"), attr("fill", "none"), attr("stroke", "currentColor"),
                        attr("stroke-width", "2"), attr("stroke-linecap", "round"),
                        attr("stroke-linejoin", "round"), aria("hidden", "true"),
                        inner_html(std::string(icon_markup(name)))});
    return n;
}

Node ListenButton(std::string label, bool speaking, std::optional<std::string> notice,
                  std::function<void()> on_press) {
    std::string tone = "inline-flex size-9 shrink-0 items-center justify-center rounded-full border align-middle "
                       "text-nuit hover:bg-muted dark:text-ciel";
    if (speaking) tone += " bg-or/30 border-or";
    Node note = empty();
    if (notice) note = span({cls("text-muted-foreground text-xs")}, text(*notice));
    return span({cls("inline-flex items-center gap-2 align-middle")},
                button({type("button"), aria("label", std::move(label)), aria("pressed", speaking ? "true" : "false"),
                        data("ecouter", ""), cls(std::move(tone)), on_click(std::move(on_press))},
                       component(Icon, std::string("Volume2"), std::optional<std::string>("size-5"))),
                span({role("status"), aria("live", "polite")}, std::move(note)));
}

unsigned long long progress_percent(unsigned value, unsigned max) {
    if (max == 0) return 0;
    // Integer rounding of value*100/max, halves away from zero.
    unsigned long long num = static_cast<unsigned long long>(value) * 200 + max;
    return num / (2ULL * max);
}

Node ProgressBar(unsigned value, unsigned max, std::optional<std::string> track) {
    return div({cls("h-2 w-full overflow-hidden rounded-full " + track.value_or("bg-muted"))},
               div({cls("h-full rounded-full bg-or transition-all"),
                    style(fmt::format("width: {}%", progress_percent(value, max)))}));
}

Node Visuel(RenderedFigure figure, std::optional<std::string> classes) {
    Node content = std::visit(
        [](const auto& c) -> Node {
            using C = std::decay_t<decltype(c)>;
            if constexpr (std::is_same_v<C, std::string>) {
                return div({cls("flex w-full justify-center"), inner_html(c)});
            } else {
                return img({cls("max-h-64 rounded-xl object-contain"), attr("loading", "lazy"), src(c.src),
                            alt(c.alt)});
            }
        },
        figure.content);
    std::optional<Node> caption;
    if (figure.caption)
        caption = figcaption({cls("text-center text-muted-foreground text-xs leading-snug")}, text(*figure.caption));
    return ui::figure({cls("flex flex-col items-center gap-2 rounded-2xl border bg-muted/30 p-4 " + classes.value_or(""))},
                      div({cls("flex w-full justify-center [&_svg]:h-auto [&_svg]:max-w-full")}, std::move(content)),
                      std::move(caption));
}

std::string sheet_html(std::string_view markdown) { return markdown_to_html(markdown); }

Node FicheView(std::string markdown, std::vector<RenderedFigure> figures) {
    Node block = empty();
    if (!figures.empty()) {
        std::vector<Node> items;
        for (auto& f : figures) items.push_back(component(Visuel, std::move(f), std::optional<std::string>("p-5 sm:p-7")));
        block = div({cls("flex flex-col gap-4")}, std::move(items));
    }
    return div({cls("flex flex-col gap-6")}, std::move(block),
               article({cls("prose max-w-none dark:prose-invert prose-headings:font-semibold prose-p:leading-relaxed "
                            "prose-li:leading-relaxed prose-table:text-xs prose-h1:text-xl prose-h2:text-lg "
                            "prose-h3:text-base"),
                        inner_html(sheet_html(markdown))}));
}

}  // namespace brindel
