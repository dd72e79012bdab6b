/*
 * Builds the shared components as ui::Node trees: each function takes plain values and callbacks
 * and returns markup, keeping no state between calls. Icon finds its drawing by binary search in
 * the generated table and injects it as raw inner markup, and ListenButton embeds an Icon.
 * FicheView wraps each figure in Visuel and each sheet part in a block named by sheet_scope, and
 * asks the caller's SheetMargin what stands beside each block. Switch and ListenButton only report
 * presses, so the caller must render again with the new state for any change to show.
 */
#include "kit.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "kit/icon_data.hpp"

#include "sheets/markdown.hpp"

namespace brindel {

using namespace ui;

// The binary search needs kIconDrawings sorted ascending by name under string_view ordering; the
// comparison is exact and case-sensitive, so "home" misses "Home" and gives empty markup.
std::string_view icon_markup(std::string_view name) {
    auto it = std::lower_bound(kIconDrawings.begin(), kIconDrawings.end(), name,
                               [](const IconDrawing& d, std::string_view n) { return d.name < n; });
    if (it == kIconDrawings.end() || it->name != name) return {};
    return it->markup;
}

Node Icon(std::string name, std::optional<std::string> classes) {
    // Missing classes become an empty class value; an unknown name still gives the framed svg,
    // only with nothing inside.
    Node n = el("svg", {attr("xmlns", "http://www.w3.org/2000/svg"), cls(classes.value_or("")),
                        attr("viewBox", "0 0 24 24"), attr("fill", "none"), attr("stroke", "currentColor"),
                        attr("stroke-width", "2"), attr("stroke-linecap", "round"),
                        attr("stroke-linejoin", "round"), aria("hidden", "true"),
                        inner_html(std::string(icon_markup(name)))});
    return n;
}

Node ListenButton(std::string label, bool speaking, std::optional<std::string> notice,
                  std::function<void()> on_press, bool in_margin) {
    std::string tone = "inline-flex size-9 shrink-0 items-center justify-center rounded-full border align-middle "
                       "text-nuit hover:bg-muted dark:text-ciel";
    if (speaking) tone += " bg-or/30 border-or";
    // Speaking wins over the margin look: the transparent border and muted text are added only
    // while not speaking.
    if (in_margin && !speaking) tone += " border-transparent text-muted-foreground hover:text-nuit dark:hover:text-ciel";
    // The status element below is emitted even without a notice, so the live region already exists
    // when a notice appears and its arrival is announced.
    Node note = empty();
    if (notice) note = span({cls("text-muted-foreground text-xs")}, text(*notice));
    Node press = button({type("button"), aria("label", std::move(label)), aria("pressed", speaking ? "true" : "false"),
                         data("ecouter", ""), cls(std::move(tone)), on_click(std::move(on_press))},
                        component(Icon, std::string("Volume2"), std::optional<std::string>("size-5")));
    // The absolute span is placed against the nearest positioned ancestor; FicheView gives a block
    // with a margin the relative class for this.
    if (in_margin)
        // Centred on the block's first line of text.
        return fragment(span({cls("absolute -top-1 right-0")}, std::move(press)),
                        p({cls("mt-1"), role("status"), aria("live", "polite")}, std::move(note)));
    return span({cls("inline-flex items-center gap-2 align-middle")}, std::move(press),
                span({role("status"), aria("live", "polite")}, std::move(note)));
}

Node Switch(std::string caption, bool on, std::function<void(bool)> on_toggle) {
    const char* track = on ? "relative inline-flex h-5 w-9 shrink-0 items-center rounded-full bg-nuit transition-colors "
                             "dark:bg-ciel"
                           : "relative inline-flex h-5 w-9 shrink-0 items-center rounded-full bg-input transition-colors";
    const char* thumb = on ? "block size-4 translate-x-[1.125rem] rounded-full bg-white shadow-sm transition-transform "
                             "dark:bg-nuit-profonde"
                           : "block size-4 translate-x-0.5 rounded-full bg-white shadow-sm transition-transform "
                             "dark:bg-foreground";
    // The press hands back the opposite of the state the switch was drawn with; nothing toggles
    // here, so a second press before the next render asks for the same value again.
    return button({type("button"), role("switch"), aria("checked", on ? "true" : "false"),
                   cls("inline-flex min-h-9 items-center gap-2 rounded-md px-1 text-left text-foreground text-sm "
                       "hover:bg-muted"),
                   on_click([on, on_toggle = std::move(on_toggle)] { on_toggle(!on); })},
                  span({cls(track), aria("hidden", "true")}, span({cls(thumb)})), text(std::move(caption)));
}

unsigned long long progress_percent(unsigned value, unsigned max) {
    // A zero max would divide by zero below, so it maps to 0%.
    if (max == 0) return 0;
    // Integer rounding of value*100/max, halves away from zero.
    unsigned long long num = static_cast<unsigned long long>(value) * 200 + max;
    // Adding max to value*200 before dividing by 2*max adds one half: 1/8 gives 208/16 = 13 and
    // 2/3 gives 403/6 = 67; the 64-bit product keeps value = 4294967295 exact.
    return num / (2ULL * max);
}

// The width is not clamped, so a value above max (5/4 gives 125%) overruns the fill, which the
// track's overflow-hidden clips.
Node ProgressBar(unsigned value, unsigned max, std::optional<std::string> track) {
    return div({cls("h-2 w-full overflow-hidden rounded-full " + track.value_or("bg-muted"))},
               div({cls("h-full rounded-full bg-or transition-all"),
                    style(fmt::format("width: {}%", progress_percent(value, max)))}));
}

Node Visuel(RenderedFigure figure, std::optional<std::string> classes) {
    // String content is inline svg markup injected raw; the other alternative is drawn as a lazily
    // loaded image with its src and alt.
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
    // The classes follow a fixed trailing space, so without classes the class value ends in a
    // space.
    return ui::figure({cls("flex flex-col items-center gap-2 rounded-2xl border bg-muted/30 p-4 " + classes.value_or(""))},
                      div({cls("flex w-full justify-center [&_svg]:h-auto [&_svg]:max-w-full")}, std::move(content)),
                      std::move(caption));
}

// Block 3, for example, is named "fiche-3".
std::string sheet_scope(std::size_t block) { return fmt::format("fiche-{}", block); }

Node FicheView(std::vector<SheetPart> parts, std::vector<RenderedFigure> figures, SheetMargin margin) {
    Node drawings = empty();
    // With no figures the drawings slot stays empty, so no gap-4 column is emitted.
    if (!figures.empty()) {
        std::vector<Node> items;
        for (auto& f : figures) items.push_back(component(Visuel, std::move(f), std::optional<std::string>("p-5 sm:p-7")));
        drawings = div({cls("flex flex-col gap-4")}, std::move(items));
    }
    std::vector<Node> blocks;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const SheetPart& part = parts[i];
        // A part with empty text gets no data-lu scope, so nothing in it can be marked as read.
        Node body = part.text.empty() ? div({inner_html(part.html)})
                                      : div({data("lu", sheet_scope(i)), inner_html(part.html)});
        // An empty SheetMargin is never called; when set, it is asked once per block, in order,
        // and its node goes after the body.
        std::optional<Node> beside = margin ? margin(i, part) : std::nullopt;
        // Plain block boxes: the text's own margins collapse through them as in one article.
        blocks.push_back(div({key(std::to_string(i)), cls(beside ? "relative pr-11" : "relative")}, std::move(body),
                             beside ? std::move(*beside) : empty()));
    }
    // The drawings come before the article, so they stand above the text.
    return div({cls("flex flex-col gap-6")}, std::move(drawings),
               article({cls("prose max-w-none dark:prose-invert prose-headings:font-semibold "
                            "prose-p:leading-relaxed prose-li:leading-relaxed prose-table:text-xs prose-h1:text-xl "
                            "prose-h2:text-lg prose-h3:text-base")},
                       std::move(blocks)));
}

}  // namespace brindel
