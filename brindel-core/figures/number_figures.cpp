// Figures of arithmetic: number line, fraction disc, column operation, tokens and pattern strip.
// The table also lists the measure figures drawn in measure_figures.cpp.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "figures/drawing.hpp"
#include "figures/figure_limits.hpp"
#include "figures/render.hpp"
#include "figures/svg.hpp"

namespace brindel {

namespace {

using namespace drawing;
using std::numbers::pi;

// ---------------------------------------------------------------------------------------------

struct Span {
    // A stretch of the line drawn as a jump or a bar. Its ends default to 0, and the label is
    // written only when present.
    double from = 0;
    double to = 0;
    std::optional<std::string> label;
};

// Gives nullopt when the key holds no object, so neither the jump nor the bar is drawn.
std::optional<Span> read_span(const Props& p, std::string_view key) {
    auto o = p.object(key);
    if (!o) return std::nullopt;
    return Span{o->number("from", 0), o->number("to", 0), o->optional_string("label")};
}

std::string draw_number_line(const Props& p) {
    const double from = p.number("from", 0);
    const double to = p.number("to", 1);
    const double step = p.number("step", 1);
    const double width = p.number("width", 320);
    const auto cursor = optional_number(p, "cursor");
    const auto unknown = optional_number(p, "unknown");
    const auto jump = read_span(p, "jump");
    const auto bar = read_span(p, "bar");

    // A margin of 24 is kept on each side for the ticks.
    const double span = width - 48;
    // Maps a value to x, with from at 24 and to at width-24. With width 320, from 0, to 10: X(5) =
    // 24 + 272*0.5 = 160.
    auto X = [&](double v) { return 24 + span * (v - from) / (to - from); };

    // Values are rounded to thousandths at every step so that repeated additions of 0.1 land on
    // the end; the tick cap also ends a zero, negative or NaN step.
    std::vector<double> ticks;
    // The 1e-9 allowance admits the end value. For example, 0.1+0.2 gives 0.30000000000000004,
    // which rounds to 0.3, so a step of 0.1 from 0 to 1 yields 11 ticks.
    for (double t = from; t <= to + 1e-9 && ticks.size() < limits::number_line_ticks;) {
        ticks.push_back(std::floor(t * 1000 + 0.5) / 1000);
        t = std::floor((t + step) * 1000 + 0.5) / 1000;
    }

    // A jump's arc or a bar needs room above the axis. The axis then moves from y 52 to 82, and
    // the height grows from 90 to 120.
    const bool tall = jump || bar;
    const double A = tall ? 82 : 52;
    const double H = tall ? 120 : 90;

    // What is drawn and written, never the value a question mark stands for, nor where a jump
    // or a bar ends when no number is written there.
    std::string description = "Droite graduée de " + format_quantity_fr(from) + " à " + format_quantity_fr(to) + ", de " +
                              format_quantity_fr(step) + " en " + format_quantity_fr(step);
    const auto highlights = p.numbers("highlights");
    // The written numbers are joined in French style: "nombre écrit : 3" for one, "nombres écrits
    // : 2, 5 et 8" for several.
    for (std::size_t i = 0; i < highlights.size(); ++i) {
        description += i == 0 ? (highlights.size() == 1 ? " ; nombre écrit : " : " ; nombres écrits : ")
                              : (i + 1 == highlights.size() ? " et " : ", ");
        description += format_quantity_fr(highlights[i]);
    }
    if (cursor) description += " ; une flèche marque " + format_quantity_fr(*cursor);
    // Only the start and the label are told, since the figure alone shows where the jump lands.
    if (jump) {
        description += " ; un bond" + (jump->label ? " marqué " + *jump->label : std::string()) + " part de " +
                       format_quantity_fr(jump->from);
    }
    if (bar) {
        description += " ; une barre" + (bar->label ? " marquée " + *bar->label : std::string()) + " part de " +
                       format_quantity_fr(bar->from);
    }
    if (unknown) description += " ; un point d'interrogation marque une graduation";
    SvgWriter w = SvgWriter::sized(description, width, H, width);

    // The bar comes before the axis and ticks, which are then painted over it. Its width is at
    // least 2, so a zero-length span still shows a sliver at its start.
    if (bar) {
        const double x1 = X(bar->from);
        const double x2 = X(bar->to);
        const double diff = x2 - x1;
        w.group();
        w.empty("rect", {{"fill", ink::teal}, {"fill-opacity", "0.18"}, {"height", "16"}, {"rx", "3"},
                         {"stroke", ink::teal}, {"stroke-width", "1.5"}, {"width", diff > 2 ? diff : 2.0},
                         {"x", x1}, {"y", "30"}});
        if (bar->label) {
            w.text("text", {{"fill", ink::current}, {"font-size", "11"}, {"text-anchor", "middle"},
                            {"x", (x1 + x2) / 2}, {"y", "24"}},
                   *bar->label);
        }
        w.end_group();
    }
    if (jump) {
        const double x1 = X(jump->from);
        const double x2 = X(jump->to);
        const double xm = (x1 + x2) / 2;
        // The arc joins (x1, A-12) to (x2, A-12) with its control point at A-76 over the middle. A
        // quadratic curve then peaks halfway, at A-44.
        const double y0 = A - 12;
        const double yc = A - 76;
        w.group();
        w.empty("path", {{"d", "M " + num(x1) + " " + num(y0) + " Q " + num(xm) + " " + num(yc) + " " + num(x2) +
                                   " " + num(y0)},
                         {"fill", "none"}, {"stroke", ink::teal}, {"stroke-width", "2"}});
        if (jump->label) {
            // The label's baseline at A-46 sits just above the arc's top.
            w.text("text", {{"fill", ink::teal}, {"font-size", "12"}, {"font-weight", "600"},
                            {"text-anchor", "middle"}, {"x", xm}, {"y", A - 46}},
                   *jump->label);
        }
        w.end_group();
    }

    // The axis runs from 18 to width-18, past the end ticks at 24 and width-24. The arrowhead's
    // tip is at width-16.
    w.empty("line", {{"stroke", ink::current}, {"stroke-linecap", "round"}, {"stroke-width", "2"}, {"x1", "18"},
                     {"x2", width - 18}, {"y1", A}, {"y2", A}});
    w.empty("path", {{"d", "M " + num(width - 16) + " " + num(A) + " l -6 -4 l 0 8 z"}, {"fill", ink::current}});

    for (double v : ticks) {
        const double x = X(v);
        // Each tick is 8 tall, centred on the axis.
        w.empty("line", {{"stroke", ink::current}, {"stroke-width", "1"}, {"x1", x}, {"x2", x}, {"y1", A - 4},
                         {"y2", A + 4}});
    }
    // Written numbers get a longer gold tick, with the value below the axis at A+22.
    for (double h : p.numbers("highlights")) {
        const double x = X(h);
        w.group();
        w.empty("line", {{"stroke", ink::gold}, {"stroke-width", "2.5"}, {"x1", x}, {"x2", x}, {"y1", A - 8},
                         {"y2", A + 8}});
        w.text("text", {{"fill", ink::current}, {"font-size", "11"}, {"font-weight", "600"}, {"text-anchor", "middle"},
                        {"x", x}, {"y", A + 22}},
               format_quantity_fr(h));
        w.end_group();
    }
    if (cursor) {
        const double x = X(*cursor);
        w.group();
        // The violet triangle points down, its tip at A-14, with the value written above it.
        w.empty("path", {{"d", "M " + num(x) + " " + num(A - 14) + " l -5 -8 l 10 0 z"}, {"fill", ink::violet}});
        w.text("text", {{"fill", ink::violet}, {"font-size", "11"}, {"font-weight", "700"}, {"text-anchor", "middle"},
                        {"x", x}, {"y", A - 26}},
               format_quantity_fr(*cursor));
        w.end_group();
    }
    // The unknown tick is marked by a gold disc holding a question mark; its value is never
    // written.
    if (unknown) {
        const double x = X(*unknown);
        w.group();
        w.empty("line", {{"stroke", ink::gold}, {"stroke-width", "3"}, {"x1", x}, {"x2", x}, {"y1", A - 10},
                         {"y2", A + 10}});
        w.empty("circle", {{"cx", x}, {"cy", A - 24}, {"fill", ink::gold}, {"r", "11"}});
        question_mark(w, x, A - 23, "15");
        w.end_group();
    }
    return std::move(w).finish();
}

// ---------------------------------------------------------------------------------------------

std::string draw_fraction_disc(const Props& p) {
    const double parts = p.number("parts", 1);
    const double filled = p.number("filled", 0);
    const double S = p.number("size", 140);
    const bool show_label = p.flag("showLabel", true);
    const double c = S * 0.5;
    // The radius is 0.42 of the size, leaving a margin inside the square. The sector count is the
    // whole part count capped by the limit.
    const double R = S * 0.42;
    const std::int64_t n = std::min<std::int64_t>(to_whole(parts), limits::fraction_sectors);

    // What is seen: the parts and the coloured ones; the fraction itself only when written.
    std::string description = "Disque partagé en " + num(parts) + (parts >= 2 ? " parts égales, " : " part, ") +
                              num(filled) + (filled >= 2 ? " coloriées" : " coloriée");
    if (show_label) description += ", marqué " + num(filled) + "/" + num(parts);
    SvgWriter w = SvgWriter::sized(description, S, S, S);
    w.empty("circle", {{"cx", c}, {"cy", c}, {"fill", ink::card}, {"r", R}, {"stroke", ink::current},
                       {"stroke-width", "2"}});
    const std::string centre = num(c);
    const std::string radius = num(R);
    for (std::int64_t i = 0; i < n; ++i) {
        // Sector i spans from i/parts to (i+1)/parts of a turn, starting at 12 o'clock and going
        // clockwise, since SVG y points down. For parts=4, sector 0 runs from the top (c, c-R) to
        // the right (c+R, c).
        const double t1 = 2 * pi * static_cast<double>(i) / parts - pi / 2;
        const double t2 = 2 * pi * static_cast<double>(i + 1) / parts - pi / 2;
        std::string d = "M " + centre + " " + centre + " L " + num(c + R * std::cos(t1)) + " " +
                        num(c + R * std::sin(t1)) + " A " + radius + " " + radius + " 0 " +
                        (t2 - t1 > pi ? "1" : "0") + " 1 " + num(c + R * std::cos(t2)) + " " +
                        num(c + R * std::sin(t2)) + " Z";
        w.empty("path", {{"d", std::move(d)},
                         {"fill", static_cast<double>(i) < filled ? ink::gold : std::string_view("transparent")},
                         {"stroke", ink::current},
                         {"stroke-width", "1"}});
    }
    if (show_label) {
        const double font = S * 0.13;
        // The fraction is written near the bottom-right corner. The numerator's baseline is at 0,
        // the bar at y 2, and the denominator at y 4 pushed down by 1em.
        w.open("g", {{"transform", "translate(" + num(S - 34) + ", " + num(S - 24) + ")"}});
        w.text("text", {{"fill", ink::current}, {"font-size", font}, {"font-weight", "700"}, {"text-anchor", "middle"}},
               num(filled));
        w.empty("line", {{"stroke", ink::current}, {"stroke-width", "1.5"}, {"x1", "-10"}, {"x2", "10"}, {"y1", "2"},
                         {"y2", "2"}});
        w.text("text", {{"dy", "1em"}, {"fill", ink::current}, {"font-size", font}, {"font-weight", "700"},
                        {"text-anchor", "middle"}, {"y", "4"}},
               num(parts));
        w.close("g");
    }
    return std::move(w).finish();
}

// ---------------------------------------------------------------------------------------------

// Digit k (0 = units) of a non-negative value.
int digit_at(std::int64_t v, std::int64_t k) {
    // Division stops once v reaches 0, so positions beyond the number's length give 0. For
    // example, digit_at(472, 1) is 7.
    for (std::int64_t i = 0; i < k && v > 0; ++i) v /= 10;
    return static_cast<int>(v % 10);
}

void column_digits(SvgWriter& w, const std::string& digits, std::int64_t W, std::string_view y) {
    const auto len = static_cast<std::int64_t>(digits.size());
    for (std::int64_t i = 0; i < len; ++i) {
        // The last character sits in column 0, centred at W-27, and each earlier one is 30 further
        // left. A minus sign takes a column of its own.
        const std::int64_t k = len - 1 - i;
        w.text("text", {{"fill", ink::current}, {"font-size", "26"}, {"text-anchor", "middle"}, {"x", W - 27 - 30 * k},
                        {"y", y}},
               std::string_view(digits).substr(static_cast<std::size_t>(i), 1));
    }
}

std::string draw_column_operation(const Props& p) {
    const std::int64_t a = p.whole("a", 0);
    const std::int64_t b = p.whole("b", 0);
    const std::string op = p.string("operator", "+");
    const auto result = optional_whole(p, "result");
    const bool carries = p.flag("carries", false);

    const std::string A = std::to_string(a);
    const std::string B = std::to_string(b);
    const std::string Rt = result ? std::to_string(*result) : std::string();
    // N is the longest of the three strings, a minus sign included.
    const auto N = static_cast<std::int64_t>(std::max({A.size(), B.size(), Rt.size()}));
    // Each column is 30 wide, plus 56 for the operator and the edges. With N=3, W is 146.
    const std::int64_t W = 30 * N + 56;

    SvgWriter w(A + " " + op + " " + B + " posée en colonnes", "0 0 " + std::to_string(W) + " 130",
                std::to_string(W));
    for (std::int64_t k = 0; k < N; ++k) {
        // A faint guide marks the right edge of each column; column k spans W-42-30k to W-12-30k.
        const std::int64_t x = W - 12 - 30 * k;
        w.empty("line", {{"stroke", ink::current}, {"stroke-opacity", "0.18"}, {"stroke-width", "1"}, {"x1", x},
                         {"x2", x}, {"y1", "6"}, {"y2", "120"}});
    }
    // A carry is only meaningful for the sum of two unsigned operands; with a negative operand the
    // written addition is really a subtraction, so no carry is drawn.
    if (carries && op == "+" && a >= 0 && b >= 0) {
        int carry = 0;
        // Carries run from the units upward. For 47+38: 7+8=15 writes a red "1" over the tens, and
        // 4+3+1=8 carries nothing. A carry out of the leftmost column has no place and is not
        // written.
        for (std::int64_t k = 0; k < N; ++k) {
            if (digit_at(a, k) + digit_at(b, k) + carry >= 10) {
                carry = 1;
                if (k + 1 < N) {
                    w.text("text", {{"fill", ink::red}, {"font-size", "15"}, {"font-weight", "700"},
                                    {"text-anchor", "middle"}, {"x", W - 36 - 30 * (k + 1)}, {"y", "22"}},
                           "1");
                }
            } else {
                carry = 0;
            }
        }
    }
    column_digits(w, A, W, "52");
    // The operator is written at the left edge, on the second operand's line.
    w.text("text", {{"fill", ink::current}, {"font-size", "24"}, {"x", "8"}, {"y", "84"}}, op);
    column_digits(w, B, W, "84");
    w.empty("line",
            {{"stroke", ink::current}, {"stroke-width", "2"}, {"x1", "6"}, {"x2", W - 6}, {"y1", "94"}, {"y2", "94"}});
    if (result) {
        column_digits(w, Rt, W, "120");
    } else {
        // With no result given, there is one dashed gold box per column. Each is 22 wide and
        // centred on the digit position W-27-30k.
        for (std::int64_t k = 0; k < N; ++k) {
            w.empty("rect", {{"fill", ink::gold}, {"fill-opacity", "0.18"}, {"height", "24"}, {"rx", "4"},
                             {"stroke", ink::gold}, {"stroke-dasharray", "4 3"}, {"stroke-width", "1.5"},
                             {"width", "22"}, {"x", W - 38 - 30 * k}, {"y", "100"}});
        }
    }
    return std::move(w).finish();
}

// ---------------------------------------------------------------------------------------------

void token(SvgWriter& w, const std::optional<std::string>& glyph, std::int64_t x, std::int64_t y, bool crossed) {
    // The token is drawn as the given glyph as text, or as a gold disc when none is given. A
    // crossed token also gets a red X 20 units across.
    w.group();
    if (glyph) {
        w.text("text", {{"dominant-baseline", "central"}, {"font-size", "22"}, {"text-anchor", "middle"}, {"x", x},
                        {"y", y}},
               *glyph);
    } else {
        w.empty("circle", {{"cx", x}, {"cy", y}, {"fill", ink::gold}, {"r", "11"}, {"stroke", ink::current},
                           {"stroke-width", "1.5"}});
    }
    if (crossed) {
        const std::string d = "M " + std::to_string(x - 10) + " " + std::to_string(y - 10) + " L " +
                              std::to_string(x + 10) + " " + std::to_string(y + 10) + " M " + std::to_string(x + 10) +
                              " " + std::to_string(y - 10) + " L " + std::to_string(x - 10) + " " +
                              std::to_string(y + 10);
        w.empty("path", {{"d", d}, {"stroke", ink::red}, {"stroke-linecap", "round"}, {"stroke-width", "2.5"}});
    }
    w.end_group();
}

std::string draw_token_groups(const Props& p) {
    const auto glyph = p.optional_string("token");
    // Bounded so that the comparisons with the token numbers below cannot overflow.
    const std::int64_t crossed = std::clamp<std::int64_t>(p.whole("crossed", 0), -limits::crossed_bound,
                                                          limits::crossed_bound);
    const std::vector<std::int64_t> given = p.integers("groups");

    // A non-empty groups list draws framed groups. Otherwise the figure is a grid of rows and
    // columns.
    if (!given.empty()) {
        // Counts are capped so that the whole figure holds at most the token budget.
        std::vector<std::int64_t> groups;
        groups.reserve(given.size());
        // The budget is spent in group order: each group keeps whatever is left of it. With a
        // budget of 10, counts 6 and 7 are drawn as 6 and 4.
        std::int64_t budget = limits::tokens;
        std::int64_t total = 0;
        for (std::int64_t g : given) {
            // A count below 1 holds no token and is drawn as an empty frame.
            const std::int64_t kept = std::clamp<std::int64_t>(g, 0, budget);
            budget -= kept;
            total += kept;
            groups.push_back(kept);
        }
        // The label keeps the counts as given; only the drawing is bounded. One group is what is
        // counted: its count is not told (but the crossed-out tokens are).
        std::int64_t W = 8;
        for (std::size_t i = 0; i < groups.size(); ++i) W += 20 + 10 + 32 * groups[i];
        std::string label;
        if (given.size() == 1) {
            label = crossed > 0 ? "Un groupe de " + std::to_string(given[0]) + " jetons, dont " +
                                      std::to_string(crossed) + (crossed > 1 ? " barrés" : " barré")
                                : std::string("Un groupe de jetons à compter");
        } else {
            label = "Jetons en " + std::to_string(given.size()) + " groupes : ";
            for (std::size_t i = 0; i < given.size(); ++i) {
                if (i > 0) label += i + 1 == given.size() ? " et " : ", ";
                label += std::to_string(given[i]);
            }
            if (crossed > 0) label += ", dont " + std::to_string(crossed) + (crossed > 1 ? " barrés" : " barré");
        }
        SvgWriter w(label, "0 0 " + std::to_string(W) + " 62", std::to_string(W));
        std::int64_t x = 6;
        std::int64_t t = 0;
        // t counts tokens across all groups, so the last crossed tokens overall are crossed. With
        // groups of 3 and 4 and crossed=2, tokens 5 and 6 (the end of the second group) are
        // crossed. A negative crossed crosses none.
        for (std::int64_t g : groups) {
            const std::int64_t gw = 10 + 32 * g;
            w.group();
            w.empty("rect", {{"fill", ink::teal}, {"fill-opacity", "0.08"}, {"height", "46"}, {"rx", "12"},
                             {"stroke", ink::teal}, {"stroke-width", "1.5"}, {"width", gw}, {"x", x}, {"y", "8"}});
            for (std::int64_t j = 0; j < g; ++j, ++t) token(w, glyph, x + 21 + 32 * j, 31, t >= total - crossed);
            w.end_group();
            x += 20 + gw;
        }
        return std::move(w).finish();
    }

    // Counts below 1 draw nothing and size the figure as none; the token budget caps the rows.
    const std::int64_t given_cols = p.whole("cols", 1);
    const std::int64_t given_rows = p.whole("rows", 1);
    const std::int64_t c = std::clamp<std::int64_t>(given_cols, 0, limits::tokens);
    std::int64_t r = std::clamp<std::int64_t>(given_rows, 0, limits::tokens);
    // Rows are cut so that rows times columns stays within the token budget. With no columns, no
    // token is drawn whatever the row count.
    if (c > 0 && r > limits::tokens / c) r = limits::tokens / c;
    const bool boxed = p.flag("boxed", false);
    const std::int64_t W = 32 * c + 20;
    const std::int64_t H = 32 * r + 16;
    // One row is counted, so its length is not told.
    std::string description = given_rows == 1 ? std::string("Une rangée de jetons à compter")
                                              : std::to_string(given_rows) + " rangées de " +
                                                    std::to_string(given_cols) + " jetons";
    if (crossed > 0) description += ", dont " + std::to_string(crossed) + (crossed > 1 ? " barrés" : " barré");
    SvgWriter w(description,
                "0 0 " + std::to_string(W) + " " + std::to_string(H), std::to_string(W));
    // Tokens are numbered in reading order, and the last crossed ones are crossed. With 2 rows of
    // 5 and crossed=3, tokens 7, 8 and 9 (the end of the second row) are crossed.
    const std::int64_t all = r * c;
    for (std::int64_t i = 0; i < r; ++i) {
        w.group();
        // A boxed grid gets a light frame around each row.
        if (boxed) {
            w.empty("rect", {{"fill", ink::teal}, {"fill-opacity", "0.08"}, {"height", "30"}, {"rx", "10"},
                             {"stroke", ink::teal}, {"stroke-width", "1.5"}, {"width", 32 * c + 4}, {"x", "4"},
                             {"y", 9 + 32 * i}});
        }
        for (std::int64_t j = 0; j < c; ++j) token(w, glyph, 26 + 32 * j, 24 + 32 * i, i * c + j >= all - crossed);
        w.end_group();
    }
    return std::move(w).finish();
}

// ---------------------------------------------------------------------------------------------

std::string draw_pattern_strip(const Props& p) {
    const std::vector<std::string> items = p.strings("items");
    std::optional<std::int64_t> hidden = optional_whole(p, "unknownAt");
    // A negative index hides the first item. An index past the end hides none.
    if (hidden && *hidden < 0) hidden = 0;
    const auto n = static_cast<std::int64_t>(items.size());
    // Each cell is 38 wide with a gap of 8, so the width is 46 per item plus 8.
    const std::int64_t W = 46 * n + 8;

    // The items as they stand, the hidden one as the question mark the pupil sees.
    std::string description = "Suite :";
    for (std::int64_t i = 0; i < n; ++i) {
        description += i == 0 ? " " : ", ";
        description += hidden && *hidden == i ? std::string("?") : items[static_cast<std::size_t>(i)];
    }
    SvgWriter w(description, "0 0 " + std::to_string(W) + " 60", std::to_string(W));
    for (std::int64_t i = 0; i < n; ++i) {
        const bool h = hidden && *hidden == i;
        const std::string& item = items[static_cast<std::size_t>(i)];
        w.group();
        // The hidden cell is a dashed gold box, with a bold question mark in place of its item.
        if (h) {
            w.empty("rect", {{"fill", ink::gold}, {"fill-opacity", "0.25"}, {"height", "44"}, {"rx", "10"},
                             {"stroke", ink::gold}, {"stroke-dasharray", "5 4"}, {"stroke-width", "2.5"},
                             {"width", "38"}, {"x", 4 + 46 * i}, {"y", "8"}});
        } else {
            w.empty("rect", {{"fill", "transparent"}, {"fill-opacity", "1"}, {"height", "44"}, {"rx", "10"},
                             {"stroke", ink::current}, {"stroke-width", "1.5"}, {"width", "38"}, {"x", 4 + 46 * i},
                             {"y", "8"}});
        }
        w.text("text", {{"dominant-baseline", "central"}, {"fill", ink::current},
                        {"font-size", char_count(item) < 3 ? "24" : "18"}, {"font-weight", h ? "700" : "400"},
                        {"text-anchor", "middle"}, {"x", 23 + 46 * i}, {"y", "31"}},
               h ? std::string_view("?") : std::string_view(item));
        w.end_group();
    }
    return std::move(w).finish();
}

// Each entry pairs a figure name with the function that draws it.
constexpr std::array kinds{
    FigureKind{"NumberLine", draw_number_line},
    FigureKind{"FractionDisc", draw_fraction_disc},
    FigureKind{"ColumnOperation", draw_column_operation},
    FigureKind{"TokenGroups", draw_token_groups},
    FigureKind{"PatternStrip", draw_pattern_strip},
    FigureKind{"Balance", draw_balance},
    FigureKind{"Thermometer", draw_thermometer},
    FigureKind{"Clock", draw_clock},
    FigureKind{"UnitLadder", draw_unit_ladder},
};

}  // namespace

// The table has static storage, so the returned span stays valid for the program's lifetime.
std::span<const FigureKind> number_figures() {
    return kinds;
}

}  // namespace brindel

