// Scene figures of science and history sheets: solar system, water cycle, timeline, chain of steps.

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "figures/render.hpp"
#include "figures/svg.hpp"

namespace brindel {

namespace {

double radians(double degrees) {
    return degrees * std::numbers::pi / 180;
}

// Lower bound wins when the bounds cross; a NaN value lands on the lower bound.
double clamp_low_wins(double x, double lo, double hi) {
    // Example with crossed bounds: x 5, lo 10, hi 3 gives min(5, 3) = 3, then max(10, 3) = 10.
    return std::max(lo, std::min(x, hi));
}

// ---------------------------------------------------------------------------------------------
// Solar system

struct Planet {
    std::string_view name;
    std::string_view colour;
    // Radius of the dashed orbit ring around the centre (190, 190), in viewBox units.
    double orbit;
    // Radius of the planet's disc before any highlight enlargement.
    double radius;
    // Fixed position on the orbit in degrees; SVG y grows downward, so angles run clockwise on
    // screen.
    double angle;
};

// Fixed layout; entries in highlight are compared with these names by exact string equality,
// accents included.
constexpr std::array<Planet, 8> planets{{
    {"Mercure", "#B8AFA5", 26, 2.5, 20},
    {"Vénus", "#E8C87A", 38, 4, 130},
    {"Terre", "#4A9D5C", 52, 4.5, 300},
    {"Mars", "#D97757", 66, 3.5, 60},
    {"Jupiter", "#C9A574", 90, 10, 220},
    {"Saturne", "#DDC48E", 118, 8.5, 340},
    {"Uranus", "#7FB0E0", 142, 6, 100},
    {"Neptune", "#4A6D9B", 164, 6, 200},
}};

// The "width" property only sets the rendered width; the viewBox stays 380 by 380, so the drawing
// scales as a whole. Orbits are emitted before the sun and the planets so the discs paint over the
// rings.
std::string draw_solar_system(const Props& props) {
    const std::vector<std::string> highlight = props.strings("highlight");
    const double width = props.number("width", 380);
    SvgWriter svg("Système solaire schématique", "0 0 380 380", format_number(width));
    for (const Planet& p : planets) {
        svg.empty("circle", {{"cx", "190"}, {"cy", "190"}, {"fill", "none"}, {"opacity", "0.2"}, {"r", p.orbit},
                             {"stroke", ink::current}, {"stroke-dasharray", "2 3"}, {"stroke-width", "0.8"}});
    }
    svg.empty("circle", {{"cx", "190"}, {"cy", "190"}, {"fill", ink::sun}, {"r", "10"}});
    svg.text("text", {{"fill", ink::current}, {"font-size", "9"}, {"font-weight", "600"}, {"text-anchor", "middle"},
                      {"x", "190"}, {"y", "212"}},
             "Soleil");
    for (const Planet& p : planets) {
        const bool lit = std::find(highlight.begin(), highlight.end(), p.name) != highlight.end();
        const double theta = radians(p.angle);
        // Example, Terre: angle 300 gives cos 0.5 and sin -0.866, so px = 190 + 52 × 0.5 = 216 and
        // py = 190 − 45.03 ≈ 144.97, which is upper right.
        const double px = 190 + p.orbit * std::cos(theta);
        const double py = 190 + p.orbit * std::sin(theta);
        // A highlighted planet grows by 1.5 and gets its name 5 units above the top of its disc.
        const double r = lit ? p.radius + 1.5 : p.radius;
        svg.group();
        svg.empty("circle", {{"cx", px}, {"cy", py}, {"fill", p.colour}, {"r", r}});
        if (lit) {
            svg.text("text", {{"fill", ink::current}, {"font-size", "9"}, {"font-weight", "700"},
                              {"text-anchor", "middle"}, {"x", px}, {"y", py - r - 5}},
                     p.name);
        }
        svg.end_group();
    }
    return std::move(svg).finish();
}

// ---------------------------------------------------------------------------------------------
// Water cycle

std::string draw_water_cycle(const Props& props) {
    // Only the width is read; the whole scene is fixed geometry in a 380 by 260 viewBox.
    const double width = props.number("width", 380);
    SvgWriter svg("Cycle de l'eau", "0 0 380 260", format_number(width));
    svg.empty("path", {{"d", "M 0 260 L 0 190 Q 90 175 180 195 T 380 200 L 380 260 Z"}, {"fill", ink::green},
                       {"opacity", "0.75"}});
    // These evaluate to 209 and 266: the sea's left edge and its curve control point.
    const std::string xs = format_number(380 * 0.55);
    const std::string xq = format_number(380 * 0.7);
    svg.empty("path", {{"d", "M " + xs + " 195 Q " + xq + " 220 380 210 L 380 260 L " + xs + " 260 Z"},
                       {"fill", ink::blue}, {"opacity", "0.85"}});

    svg.empty("circle", {{"cx", "40"}, {"cy", "40"}, {"fill", ink::sun}, {"r", "22"}});
    // Eight rays every 45°, running from radius 26 to 34, which leaves a 4-unit gap outside the
    // sun's radius of 22.
    for (int k = 0; k < 8; ++k) {
        const double a = radians(k * 45.0);
        const double c = std::cos(a);
        const double s = std::sin(a);
        svg.empty("line", {{"stroke", ink::sun}, {"stroke-linecap", "round"}, {"stroke-width", "2"},
                           {"x1", 40 + 26 * c}, {"x2", 40 + 34 * c}, {"y1", 40 + 26 * s}, {"y2", 40 + 34 * s}});
    }

    // The group carries fill and stroke, so the three overlapping ellipses that form the cloud
    // inherit them.
    svg.open("g", {{"fill", ink::card}, {"stroke", ink::current}, {"stroke-width", "1.5"}});
    svg.empty("ellipse", {{"cx", "200"}, {"cy", "70"}, {"rx", "54"}, {"ry", "20"}});
    svg.empty("ellipse", {{"cx", "170"}, {"cy", "62"}, {"rx", "28"}, {"ry", "18"}});
    svg.empty("ellipse", {{"cx", "230"}, {"cy", "62"}, {"rx", "30"}, {"ry", "18"}});
    svg.close("g");

    // Three rain streaks below the cloud, each slanting 4 units to the left as it falls.
    for (int x : {190, 205, 220}) {
        svg.empty("line", {{"stroke", ink::blue}, {"stroke-linecap", "round"}, {"stroke-width", "2"}, {"x1", x},
                           {"x2", x - 4}, {"y1", "95"}, {"y2", "130"}});
    }

    svg.empty("path", {{"d", "M 300 190 C 290 150, 260 110, 240 85"}, {"fill", "none"}, {"stroke", ink::violet},
                       {"stroke-dasharray", "3 3"}, {"stroke-width", "1.5"}});
    svg.text("text", {{"fill", ink::violet}, {"font-size", "10"}, {"font-weight", "600"}, {"x", "264"}, {"y", "140"}},
             "évaporation");
    svg.text("text", {{"fill", ink::blue}, {"font-size", "10"}, {"font-weight", "600"}, {"x", "175"}, {"y", "135"}},
             "précipitations");

    svg.empty("path", {{"d", "M 90 200 Q 130 220 210 210"}, {"fill", "none"}, {"stroke", ink::navy},
                       {"stroke-linecap", "round"}, {"stroke-width", "2"}});
    // Arrowhead whose tip sits at (210, 210), the end point of the runoff curve above.
    svg.empty("path", {{"d", "M 210 210 l -10 -3 l 0 8 z"}, {"fill", ink::navy}});
    svg.text("text", {{"fill", ink::current}, {"font-size", "10"}, {"font-weight", "600"}, {"x", "110"}, {"y", "244"}},
             "ruissellement");
    // Drawn in the card colour so the word stands out on the blue sea.
    svg.text("text", {{"fill", ink::card}, {"font-size", "11"}, {"font-weight", "700"}, {"x", "320"}, {"y", "248"}},
             "mer");
    return std::move(svg).finish();
}

// ---------------------------------------------------------------------------------------------
// Timeline

// Estimated rendered width of a text at a font size.
double text_width(std::string_view text, double font_size) {
    // Character count × font size × 0.58; for example "1789" at size 10 gives 4 × 10 × 0.58 =
    // 23.2.
    return static_cast<double>(char_count(text)) * font_size * 0.58;
}

struct TimelineEvent {
    double year = 0;
    std::string label;
    bool accent = false;
    // The label split by wrap_words; it can be empty when the label is.
    std::vector<std::string> lines;
    std::string year_text;
    double x = 0;     // the dot
    double c = 0;     // centre of the label block
    double k = 0;     // half width of the label block
    // Side of the axis, alternating by input position: even indexes above, odd below.
    bool above = true;
    // Row on its side, where 0 is nearest the axis; set by assign_lanes.
    std::size_t lane = 0;
};

// Assigns lanes to the events of one side: leftmost blocks first, each in the first lane free
// at its left edge. Returns the largest lane index, or nothing when the side is empty.
std::optional<std::size_t> assign_lanes(std::vector<TimelineEvent>& events, bool above) {
    // Pointers into events stay valid because the vector is not resized while they are held.
    std::vector<TimelineEvent*> side;
    for (TimelineEvent& e : events) {
        if (e.above == above) side.push_back(&e);
    }
    if (side.empty()) return std::nullopt;
    // A stable sort keeps input order among blocks with equal centres, so lane choice is
    // repeatable.
    std::stable_sort(side.begin(), side.end(), [](const TimelineEvent* a, const TimelineEvent* b) { return a->c < b->c; });
    std::vector<double> right_edges;
    std::size_t largest = 0;
    for (TimelineEvent* e : side) {
        const double left = e->c - e->k;
        std::size_t lane = 0;
        while (lane < right_edges.size() && !(right_edges[lane] <= left)) ++lane;
        // No lane was free, so a new one opens; it is filled on the next line.
        if (lane == right_edges.size()) right_edges.push_back(0);
        right_edges[lane] = e->c + e->k + 8;
        e->lane = lane;
        largest = std::max(largest, lane);
    }
    return largest;
}

// More graduations than this cannot be told apart; a runaway range (or an infinite one) stops here.
constexpr std::size_t max_graduations = 10000;

std::string draw_timeline(const Props& props) {
    const double from = props.number("from", 0);
    const double to = props.number("to", 1);
    const double W = props.number("width", 420);
    const double span = W - 48;
    const double range = to - from;
    // Maps from to x 24 and to to x W − 24. Example: from 1000, to 2000 and W 420 give span 372,
    // so 1500 lands at 24 + 186 = 210.
    const auto X = [&](double v) { return 24 + span * (v - from) / range; };

    std::vector<TimelineEvent> events;
    for (const Props& item : props.objects("events")) {
        TimelineEvent e;
        e.year = item.number("year", 0);
        e.label = item.string("label", "");
        e.accent = item.flag("accent", false);
        events.push_back(std::move(e));
    }
    for (std::size_t i = 0; i < events.size(); ++i) {
        TimelineEvent& e = events[i];
        e.lines = wrap_words(e.label, 17);
        e.x = X(e.year);
        e.year_text = format_year(e.year);
        // The block is as wide as its widest piece: the year at size 10 or any label line at size
        // 12.
        double block = text_width(e.year_text, 10);
        for (const std::string& line : e.lines) block = std::max(block, text_width(line, 12));
        e.k = block / 2;
        // The dot stays at e.x, but the label centre shifts so the block keeps a 2-unit margin
        // inside the width. A block wider than W − 4 is pinned to the left margin.
        e.c = clamp_low_wins(e.x, 2 + e.k, W - 2 - e.k);
        e.above = i % 2 == 0;
    }
    // Lanes must be known before the heights are computed, because the axis position A depends on
    // the deepest upper lane.
    const std::optional<std::size_t> upper_lanes = assign_lanes(events, true);
    const std::optional<std::size_t> lower_lanes = assign_lanes(events, false);

    std::size_t most_lines = 1;
    for (const TimelineEvent& e : events) most_lines = std::max(most_lines, e.lines.size());
    // Q is the height reserved for the tallest label block: 32 for one line plus 14 for each extra
    // line. Lanes are spaced by pitch, which adds 6 to Q.
    const double Q = 14 * (static_cast<double>(most_lines) - 1) + 32;
    const double pitch = Q + 6;
    const auto depth = [&](const std::optional<std::size_t>& lanes) {
        // Example: one-line labels with largest lane 1 give Q 32 and pitch 38, so the depth is 38
        // + 30 + 32 + 10 = 110. An empty side needs only 8.
        return lanes ? static_cast<double>(*lanes) * pitch + 30 + Q + 10 : 8.0;
    };
    const double A = depth(upper_lanes);
    // The lower side gets at least 26 so the graduation years drawn at A + 17 still fit.
    const double H = A + std::max(depth(lower_lanes), 26.0);

    // Example: a range of 1000 picks 500, and a range of 200 picks 50.
    const double step = range >= 3000 ? 1000 : range >= 800 ? 500 : range >= 300 ? 100 : 50;

    SvgWriter svg = SvgWriter::sized("Frise chronologique de " + format_number(from) + " à " + format_number(to), W, H, W);
    svg.empty("line", {{"stroke", ink::current}, {"stroke-linecap", "round"}, {"stroke-width", "2.5"}, {"x1", "18"},
                       {"x2", W - 18}, {"y1", A}, {"y2", A}});
    svg.empty("path", {{"d", "M " + format_number(W - 15) + " " + format_number(A) + " l -7 -5 l 0 10 z"},
                       {"fill", ink::current}});

    // The first graduation is the smallest multiple of step at or above from; for example, from
    // 1789 with step 50 gives ceil(35.78) = 36, so 1800.
    double v = step * std::ceil(from / step);
    for (std::size_t count = 0; v <= to && count < max_graduations; ++count, v += step) {
        const double gx = X(v);
        svg.group();
        svg.empty("line", {{"stroke", ink::current}, {"stroke-width", "1.5"}, {"x1", gx}, {"x2", gx}, {"y1", A - 5},
                           {"y2", A + 5}});
        // The tick is always drawn, but its year is omitted when an event dot lies within 16 units
        // horizontally.
        const bool crowded = std::any_of(events.begin(), events.end(),
                                         [&](const TimelineEvent& e) { return std::fabs(e.x - gx) < 16; });
        if (!crowded) {
            const std::string year = format_year(v);
            const double h = text_width(year, 10) / 2;
            // Keeps the centred year text inside the figure with a 2-unit margin.
            svg.text("text", {{"fill", ink::current}, {"font-size", "10"}, {"opacity", "0.6"}, {"text-anchor", "middle"},
                              {"x", clamp_low_wins(gx, h + 2, W - h - 2)}, {"y", A + 17}},
                     year);
        }
        svg.end_group();
    }

    for (const TimelineEvent& e : events) {
        // Lane 0 puts the dot 30 units from the axis, and each further lane adds one pitch.
        const double d = 30 + pitch * static_cast<double>(e.lane);
        const double dot_y = e.above ? A - d : A + d;
        const std::string_view colour = e.accent ? ink::gold : ink::current;
        const double n = static_cast<double>(e.lines.size());
        // Above the axis, lines stack upward so the last one sits 9 above the dot. Below it, the
        // first line sits 21 under the dot. Example: 2 lines above with dot_y 80 give y 57 and 71.
        const auto line_y = [&](double j) { return e.above ? dot_y - 9 - 14 * (n - 1 - j) : dot_y + 21 + 14 * j; };
        svg.group();
        svg.empty("line", {{"stroke", colour}, {"stroke-width", "2"}, {"x1", e.x}, {"x2", e.x}, {"y1", A}, {"y2", dot_y}});
        svg.empty("circle", {{"cx", e.x}, {"cy", dot_y}, {"fill", colour}, {"r", "4.5"}});
        for (std::size_t j = 0; j < e.lines.size(); ++j) {
            svg.text("text", {{"fill", ink::current}, {"font-size", "12"}, {"font-weight", e.accent ? "700" : "500"},
                              {"text-anchor", "middle"}, {"x", e.c}, {"y", line_y(static_cast<double>(j))}},
                     e.lines[j]);
        }
        // The year goes above the first line or below the last one. With no lines, max keeps the
        // index at 0, which places it 8 above or 34 below the dot.
        const double year_y = e.above ? line_y(0) - 13 : line_y(std::max(n, 1.0) - 1) + 13;
        svg.text("text", {{"fill", ink::current}, {"font-size", "10"}, {"opacity", "0.6"}, {"text-anchor", "middle"},
                          {"x", e.c}, {"y", year_y}},
                 e.year_text);
        svg.end_group();
    }
    return std::move(svg).finish();
}

// ---------------------------------------------------------------------------------------------
// Chain of steps

struct ChainStep {
    std::string label;
    std::optional<std::string> emoji;
    bool accent = false;
    // The label after wrapping, filled in once the box width is known.
    std::vector<std::string> lines;
};

std::string draw_flow_chain(const Props& props) {
    std::vector<ChainStep> steps;
    for (const Props& item : props.objects("steps")) {
        steps.push_back({item.string("label", ""), item.optional_string("emoji"), item.flag("accent", false), {}});
    }
    const bool loop = props.flag("loop", false);

    // Counting at least one step keeps the width division defined when there are no steps.
    const double count = static_cast<double>(std::max<std::size_t>(steps.size(), 1));
    // Box width: 404 units minus a 26-unit gap between neighbours, shared equally. Example: 4
    // steps give (404 − 78) / 4 = 81.5.
    const double b = (404 - 26 * (count - 1)) / count;
    // Characters per line from the box width, never below 6; 81.5 gives floor(12.06) = 12.
    const double per_line = std::max(std::floor(b / 6.76), 6.0);
    const auto max_chars = static_cast<std::size_t>(per_line);
    std::size_t most_lines = 1;
    std::string label;
    for (ChainStep& s : steps) {
        s.lines = wrap_words(s.label, max_chars);
        most_lines = std::max(most_lines, s.lines.size());
        // Empty labels still take a box but are left out of the title, which joins the others with
        // " puis ".
        if (s.label.empty()) continue;
        if (!label.empty()) label += " puis ";
        label += s.label;
    }
    // Box height is 34 plus 15 for each line of the longest label; every box uses it.
    const double V = 34 + 15 * static_cast<double>(most_lines);
    // The loop adds 34 units below the boxes for its return path and caption.
    const double H = V + 20 + (loop ? 34 : 0);

    SvgWriter svg(label, "0 0 420 " + format_number(H), "420");
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const ChainStep& s = steps[i];
        // The last box ends at 8 + 404 = 412 for any count, which the loop path relies on.
        const double x = 8 + (b + 26) * static_cast<double>(i);
        const double mid = x + b / 2;
        svg.group();
        svg.empty("rect", {{"fill", s.accent ? "rgba(200,155,60,0.16)" : "rgba(29,58,87,0.06)"}, {"height", V},
                           {"rx", "10"}, {"stroke", s.accent ? ink::ochre : "rgba(29,58,87,0.22)"},
                           {"stroke-width", s.accent ? "2" : "1"}, {"width", b}, {"x", x}, {"y", "10"}});
        if (s.emoji) {
            svg.text("text", {{"font-size", "22"}, {"text-anchor", "middle"}, {"x", mid}, {"y", "36"}}, *s.emoji);
        }
        // An emoji takes the top of the box and pushes the first text line down from 36 to 54.
        const double y0 = s.emoji ? 54 : 36;
        for (std::size_t j = 0; j < s.lines.size(); ++j) {
            svg.text("text", {{"fill", ink::current}, {"font-size", "13"}, {"font-weight", "500"},
                              {"text-anchor", "middle"}, {"x", mid}, {"y", y0 + 15 * static_cast<double>(j)}},
                     s.lines[j]);
        }
        if (i + 1 < steps.size()) {
            // Box tops are at y 10, so this is the vertical middle of every box.
            const double ay = V / 2 + 10;
            svg.group();
            // The shaft spans from 5 to 17 units into the 26-unit gap, and the head's tip reaches
            // 21.
            svg.empty("line", {{"stroke", ink::current}, {"stroke-width", "2"}, {"x1", x + b + 5}, {"x2", x + b + 17},
                               {"y1", ay}, {"y2", ay}});
            svg.empty("path", {{"d", "M " + format_number(x + b + 21) + " " + format_number(ay) + " l -7 -5 l 0 10 z"},
                               {"fill", ink::current}});
            svg.end_group();
        }
        svg.end_group();
    }
    if (loop) {
        // The return path starts 6 below the last box's centre and drops to V + 32. It then runs
        // left to the first box's centre and rises to V + 22.
        const std::string right = format_number(412 - b / 2);
        const std::string left = format_number(b / 2 + 8);
        const std::string bottom = format_number(V + 32);
        // Only whitespace inside the path data; it does not change the shape.
        constexpr std::string_view indent = "\n                ";
        std::string d = "M " + right + " " + format_number(V + 16);
        d.append(indent).append("L " + right + " " + bottom);
        d.append(indent).append("L " + left + " " + bottom);
        d.append(indent).append("L " + left + " " + format_number(V + 22));
        svg.group();
        svg.empty("path", {{"d", std::move(d)}, {"fill", "none"}, {"stroke", ink::current}, {"stroke-width", "2"}});
        // Upward head whose tip is at V + 16 and base at V + 24, covering the path's end at V +
        // 22.
        svg.empty("path", {{"d", "M " + left + " " + format_number(V + 16) + " l -5 8 l 10 0 z"}, {"fill", ink::current}});
        svg.text("text", {{"fill", ink::current}, {"font-size", "11"}, {"opacity", "0.7"}, {"text-anchor", "middle"},
                          {"x", "210"}, {"y", V + 46}},
                 "et tout recommence");
        svg.end_group();
    }
    return std::move(svg).finish();
}

// The names here are the primitive strings that render_figure matches exactly.
constexpr std::array<FigureKind, 4> kinds{{
    {"SolarSystem", draw_solar_system},
    {"WaterCycle", draw_water_cycle},
    {"Timeline", draw_timeline},
    {"FlowChain", draw_flow_chain},
}};

}  // namespace

// The table has static storage, so the returned span never dangles.
std::span<const FigureKind> science_figures() {
    return kinds;
}

}  // namespace brindel
