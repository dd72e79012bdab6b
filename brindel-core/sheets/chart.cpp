/*
 * Draws bar, line and pie charts as SVG text from a JSON description. render_chart checks the
 * object and its "kind", then hands it to one of three drawers. Each drawer reads the "data" array
 * through read_items, which accepts every entry or none. It then opens the image with chart_start,
 * whose aria-label lists every label and value, places its shapes in a fixed 420 by 220 view box,
 * and closes the tag. Coordinates are written with one decimal, and all visible text passes
 * through escape_min.
 */
#include "sheets/chart.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <vector>

#include <fmt/format.h>

#include "figures/svg.hpp"

namespace brindel {

namespace {

using nlohmann::json;

// Exactly one digit after the point; adding 0.0 turns a negative zero into zero.
std::string one_decimal(double x) { return fmt::format("{:.1f}", x + 0.0); }

// Charts escape only what would break the markup.
std::string escape_min(std::string_view text) {
    // '>' is left as it is because it does no harm inside element text; the aria-label attribute
    // goes through escape_text instead.
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '&') out += "&amp;";
        else if (c == '<') out += "&lt;";
        else out += c;
    }
    return out;
}

// color is read for every kind, but only the pie chart uses it.
struct Item {
    std::string label;
    double value = 0;
    std::optional<std::string> color;
};

// A label that may be written as a string or as a number.
std::optional<std::string> label_of(const json& item, const char* key, bool numbers_allowed) {
    // A missing key gives nothing, which makes read_items refuse the whole chart.
    auto it = item.find(key);
    if (it == item.end()) return std::nullopt;
    if (it->is_string()) return it->get<std::string>();
    // A numeric label names its bar or point (often a year): never grouped.
    if (numbers_allowed && it->is_number()) return format_number_fr(it->get<double>());
    // Numbers are refused when they are not allowed (pie labels), as are null, booleans, arrays
    // and objects.
    return std::nullopt;
}

// Every item must carry its label and numeric value, else the chart is not drawn.
std::optional<std::vector<Item>> read_items(const json& spec, const char* label_key, const char* value_key,
                                            bool numeric_labels) {
    auto data = spec.find("data");
    // An empty array passes here and yields no items; each drawer decides whether that is enough.
    if (data == spec.end() || !data->is_array()) return std::nullopt;
    std::vector<Item> items;
    items.reserve(data->size());
    for (const json& entry : *data) {
        // One bad entry, such as a bare number or a value given as a string, discards the whole
        // chart rather than drawing part of it.
        if (!entry.is_object()) return std::nullopt;
        auto label = label_of(entry, label_key, numeric_labels);
        auto value = entry.find(value_key);
        if (!label || value == entry.end() || !value->is_number()) return std::nullopt;
        Item item{std::move(*label), value->get<double>(), std::nullopt};
        // A color that is not a string is ignored rather than refusing the item.
        if (auto color = entry.find("color"); color != entry.end() && color->is_string()) item.color = color->get<std::string>();
        items.push_back(std::move(item));
    }
    return items;
}

// An image for screen readers, named by what it shows: its kind and every value as written.
std::string chart_start(std::string_view kind, const std::vector<Item>& items,
                        const std::function<std::string(const Item&)>& value_of) {
    // The label is the kind, " : ", then each label and value pair joined by " ; ", for example
    // "Diagramme en barres : a 3 cm ; b 6 cm".
    std::string label(kind);
    label += " : ";
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i) label += " ; ";
        label += items[i].label + " " + value_of(items[i]);
    }
    return "<svg viewBox=\"0 0 420 220\" width=\"420\" height=\"220\" xmlns=\"http://www.w3.org/2000/svg\" "
           "font-family=\"inherit\" role=\"img\" aria-label=\"" +
           escape_text(label) + "\">";
}

std::optional<std::string> bar_chart(const json& spec) {
    auto items = read_items(spec, "label", "value", true);
    if (!items || items->empty()) return std::nullopt;
    std::optional<std::string> unit;
    if (auto u = spec.find("unit"); u != spec.end() && u->is_string()) unit = u->get<std::string>();

    const double n = static_cast<double>(items->size());
    // The scale starts at epsilon so the division below stays finite when every value is 0; each
    // bar then has height 0.
    double top = std::numeric_limits<double>::epsilon();
    for (const Item& item : *items) top = std::max(top, item.value);
    // The 396 units from x 12 to x 408 are split into equal slots, and each bar takes 55% of its
    // slot, up to 56 units. With 2 items a slot is 198, so the bar is capped at 56 and the first
    // one starts at 12 + (198 - 56) / 2 = 83. With 8 items a slot is 49.5 and the bar is 27.2.
    const double slot = 396 / n;
    const double bar = std::min(0.55 * slot, 56.0);

    std::string out = chart_start("Diagramme en barres", *items, [&](const Item& item) {
        return format_quantity_fr(item.value) + (unit ? " " + *unit : std::string());
    });
    out += "<line x1=\"12\" y1=\"194\" x2=\"408\" y2=\"194\" stroke=\"currentColor\" stroke-opacity=\"0.25\"/>";
    for (std::size_t i = 0; i < items->size(); ++i) {
        const Item& item = (*items)[i];
        // The largest value reaches 176 units above the baseline at y 194, so a value of 3 against
        // a top of 6 gives height 88 and y 106.
        const double h = item.value / top * 176;
        const double x = 12 + static_cast<double>(i) * slot + (slot - bar) / 2;
        const double y = 194 - h;
        const double c = x + bar / 2;
        std::string value_text = format_quantity_fr(item.value);
        if (unit) value_text += " " + *unit;
        out += fmt::format(R"(<rect x="{}" y="{}" width="{}" height="{}" rx="6" fill="#1D3A57"/>)", one_decimal(x),
                           one_decimal(y), one_decimal(bar), one_decimal(h));
        // Each value sits 5 units above its bar and each label sits below the baseline at y 210,
        // both centred on the bar.
        out += fmt::format(R"(<text x="{}" y="{}" text-anchor="middle" font-size="12" fill="currentColor">{}</text>)",
                           one_decimal(c), one_decimal(y - 5), escape_min(value_text));
        out += fmt::format(
            R"(<text x="{}" y="210.0" text-anchor="middle" font-size="12" fill="currentColor" opacity="0.65">{}</text>)",
            one_decimal(c), escape_min(item.label));
    }
    out += "</svg>";
    return out;
}

std::optional<std::string> line_chart(const json& spec) {
    auto items = read_items(spec, "x", "y", true);
    // A line needs at least two points so that the step below has a non-zero divisor.
    if (!items || items->size() < 2) return std::nullopt;
    double lo = (*items)[0].value, hi = lo;
    for (const Item& item : *items) {
        lo = std::min(lo, item.value);
        hi = std::max(hi, item.value);
    }
    // A flat series uses a range of 1 to avoid dividing by zero; every point then lands at lo, on
    // the baseline.
    const double range = lo < hi ? hi - lo : 1;
    // Points are spread evenly from x 34 to x 404, whatever their labels say, and y maps lo to 194
    // and hi to 14. For -1, 3 and 1 the range is 4, giving y values of 194, 14 and 104.
    const double step = 370 / static_cast<double>(items->size() - 1);
    auto px = [&](std::size_t i) { return 34 + static_cast<double>(i) * step; };
    auto py = [&](double y) { return 194 - 180 * (y - lo) / range; };

    std::string out = chart_start("Courbe", *items, [](const Item& item) { return format_quantity_fr(item.value); });
    out += "<line x1=\"34\" y1=\"194\" x2=\"404\" y2=\"194\" stroke=\"currentColor\" stroke-opacity=\"0.25\"/>";
    out += "<line x1=\"34\" y1=\"14\" x2=\"34\" y2=\"194\" stroke=\"currentColor\" stroke-opacity=\"0.25\"/>";
    // The highest and lowest values label the top and bottom of the vertical axis, right-aligned
    // just to its left.
    out += fmt::format(
        R"(<text x="34" y="18" text-anchor="end" font-size="11" fill="currentColor" opacity="0.65" dx="-4">{}</text>)",
        format_quantity_fr(hi));
    out += fmt::format(
        R"(<text x="34" y="194" text-anchor="end" font-size="11" fill="currentColor" opacity="0.65" dx="-4">{}</text>)",
        format_quantity_fr(lo));
    std::string points;
    for (std::size_t i = 0; i < items->size(); ++i) {
        if (i) points += ' ';
        points += one_decimal(px(i)) + "," + one_decimal(py((*items)[i].value));
    }
    out += fmt::format(R"(<polyline points="{}" fill="none" stroke="#1D3A57" stroke-width="2.5" stroke-linejoin="round"/>)",
                       points);
    for (std::size_t i = 0; i < items->size(); ++i) {
        const std::string x = one_decimal(px(i));
        out += fmt::format(R"(<circle cx="{}" cy="{}" r="3.5" fill="#E8C87A" stroke="#1D3A57" stroke-width="1.5"/>)", x,
                           one_decimal(py((*items)[i].value)));
        out += fmt::format(
            R"(<text x="{}" y="210" text-anchor="middle" font-size="11" fill="currentColor" opacity="0.65">{}</text>)", x,
            escape_min((*items)[i].label));
    }
    out += "</svg>";
    return out;
}

std::optional<std::string> pie_chart(const json& spec) {
    static constexpr std::array<std::string_view, 6> palette{"#1D3A57", "#E8C87A", "#6c5ce7",
                                                             "#4A9D5C", "#D97757", "#7FB0E0"};
    auto items = read_items(spec, "label", "value", false);
    if (!items || items->empty()) return std::nullopt;
    double total = 0;
    for (const Item& item : *items) total += item.value;
    // The test is written as a negation so that a NaN total is refused along with zero and
    // negative totals, such as 2 plus -3.
    if (!(total > 0)) return std::nullopt;

    std::string out = chart_start("Diagramme circulaire", *items, [&](const Item& item) {
        // The aria-label puts a space before %, unlike the legend text below.
        return fmt::format("{:.0f}", std::round(item.value / total * 100) + 0.0) + " %";
    });
    // Slices start at the top of the circle and run clockwise, because SVG's y axis points down
    // and the arc sweep flag is 1. A first quarter runs from (118, 22) to (206, 110) around the
    // centre (118, 110).
    double angle = -std::numbers::pi / 2;
    for (std::size_t i = 0; i < items->size(); ++i) {
        const Item& item = (*items)[i];
        const double sweep = item.value / total * 2 * std::numbers::pi;
        const double a1 = angle, a2 = angle + sweep;
        angle = a2;
        // An item's own color wins; otherwise the palette is picked by item index. A custom color
        // therefore does not shift the others, and a seventh item reuses the first color.
        const std::string color = item.color ? *item.color : std::string(palette[i % palette.size()]);
        // Negative items can push a share far past any integer type; the rounded double is
        // written whole instead of being converted.
        const std::string percent = fmt::format("{:.0f}", std::round(item.value / total * 100) + 0.0);
        // The large-arc flag is set once a slice passes half a turn. A slice covering the whole
        // circle ends where it starts.
        out += fmt::format(R"svg(<path d="M 118 110 L {} {} A 88 88 0 {} 1 {} {} Z" fill="{}" stroke="var(--card, #fff)" stroke-width="1.5"/>)svg",
                           one_decimal(118 + 88 * std::cos(a1)), one_decimal(110 + 88 * std::sin(a1)),
                           sweep > std::numbers::pi ? 1 : 0, one_decimal(118 + 88 * std::cos(a2)),
                           one_decimal(110 + 88 * std::sin(a2)), color);
        const auto row = static_cast<long long>(i);
        // Legend rows are 24 units apart starting at y 20, with the text baseline 10 units below
        // the top of each swatch.
        out += fmt::format(R"(<rect x="232" y="{}" width="12" height="12" rx="3" fill="{}"/>)", 24 * row + 20, color);
        out += fmt::format(R"(<text x="252" y="{}" font-size="12" fill="currentColor">{}</text>)", 24 * row + 30,
                           escape_min(item.label + " — " + percent + "%"));
    }
    out += "</svg>";
    return out;
}

}  // namespace

std::optional<std::string> render_chart(const json& spec) {
    // A spec that is not an object, has no string kind, or has an unknown kind gives nothing.
    if (!spec.is_object()) return std::nullopt;
    auto kind = spec.find("kind");
    if (kind == spec.end() || !kind->is_string()) return std::nullopt;
    const auto& k = kind->get_ref<const std::string&>();
    if (k == "bar") return bar_chart(spec);
    if (k == "line") return line_chart(spec);
    if (k == "pie") return pie_chart(spec);
    return std::nullopt;
}

}  // namespace brindel
