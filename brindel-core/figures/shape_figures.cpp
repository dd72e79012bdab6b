// Figures of geometry: plane shapes, a measured rectangle, solids, an angle and a squared grid.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <optional>
#include <string>
#include <string_view>

#include "figures/drawing.hpp"
#include "figures/figure_limits.hpp"
#include "figures/render.hpp"
#include "figures/svg.hpp"

namespace brindel {

namespace {

using namespace drawing;
using std::numbers::pi;

// The pale fill shared by plane shapes, the measured rectangle and the solids' faces.
constexpr std::string_view face = "rgba(29,58,87,0.10)";
// The stroke opacity of dashed edges that stand for the hidden parts of a solid.
constexpr std::string_view hidden_opacity = "0.6";

// Gives polygon points in the 100 by 110 viewBox that draw_polygon sets. Any kind not listed falls
// to the five-point shape; draw_polygon never asks this function about "circle".
std::string_view polygon_points(std::string_view kind) {
    if (kind == "triangle") return "50,10 90,85 10,85";
    if (kind == "rightTriangle") return "10,10 10,90 90,90";
    if (kind == "square") return "15,15 85,15 85,85 15,85";
    if (kind == "rectangle") return "10,25 90,25 90,75 10,75";
    if (kind == "rhombus") return "50,10 90,50 50,90 10,50";
    if (kind == "hexagon") return "25,10 75,10 95,50 75,90 25,90 5,50";
    return "50,8 92,38 76,88 24,88 8,38";
}

// What a pupil sees, in French, without the figure's name (which is often what is asked); the
// counts in words, so that a count asked about is not read out as the answer's digits.
std::string_view polygon_description(std::string_view kind) {
    // Unknown kinds are described as five-sided, matching the shape that polygon_points draws for
    // them.
    if (kind == "triangle") return "Figure plane à trois côtés";
    if (kind == "rightTriangle") return "Figure plane à trois côtés, avec un petit carré dans un coin";
    if (kind == "square") return "Figure plane à quatre côtés de même longueur, avec quatre coins en équerre";
    if (kind == "rectangle") return "Figure plane à quatre côtés, deux longs et deux courts, avec quatre coins en équerre";
    if (kind == "rhombus") return "Figure plane à quatre côtés de même longueur, posée sur une pointe";
    if (kind == "hexagon") return "Figure plane à six côtés";
    if (kind == "circle") return "Figure plane toute ronde, sans coin";
    return "Figure plane à cinq côtés";
}

// Defaults to a triangle with a displayed width of 140. The 100-unit shape area leaves the bottom
// 10 units of the viewBox for the label at y 106.
std::string draw_polygon(const Props& p) {
    const std::string kind = p.string("kind", "triangle");
    const auto label = p.optional_string("label");
    // The fill comes from content: escaped so that it stays inside its attribute.
    const std::string fill = escape_text(p.string("fill", face));
    const double size = p.number("size", 140);

    // The accessible text is the pupil-facing description, followed by " : " and the label when
    // one is given.
    SvgWriter w(label ? std::string(polygon_description(kind)) + " : " + *label : std::string(polygon_description(kind)),
                "0 0 100 110", num(size));
    if (kind == "circle") {
        w.empty("circle", {{"cx", "50"}, {"cy", "50"}, {"fill", fill}, {"r", "40"}, {"stroke", ink::current},
                           {"stroke-width", "2"}});
    } else {
        w.empty("polygon", {{"fill", fill}, {"points", polygon_points(kind)}, {"stroke", ink::current},
                            {"stroke-linejoin", "round"}, {"stroke-width", "2"}});
    }
    // Draws the 8-unit square that marks the right angle at corner (10,90).
    if (kind == "rightTriangle") {
        w.empty("path", {{"d", "M 10 82 L 18 82 L 18 90"}, {"fill", "none"}, {"stroke", ink::current},
                         {"stroke-width", "1.5"}});
    }
    if (label) {
        w.text("text", {{"fill", ink::current}, {"font-size", "8"}, {"font-weight", "600"}, {"text-anchor", "middle"},
                        {"x", "50"}, {"y", "106"}},
               *label);
    }
    // finish is called on an rvalue, so the writer is not used after its text is taken.
    return std::move(w).finish();
}

// ---------------------------------------------------------------------------------------------

// A drawn side is never shorter than 40, also when the scale is not finite (a zero side).
double drawn_side(double x) { return x > 40 ? x : 40; }

// The figure is a square unless height is present and numeric; a height given as a string still
// gives a square. The longest side is scaled to 130 drawn units. For example, width 6 and height 3
// give k = 130 / 6, a 130 by 65 rectangle and a 220 by 125 canvas. Width 10 and height 1 draw the
// short side at 13, which is raised to 40.
std::string draw_measured_shape(const Props& p) {
    const double a = p.number("width", 1);
    const auto* height = p.find("height");
    const bool rectangle = height && height->is_number();
    const double b = rectangle ? height->get<double>() : a;
    const std::string unit = p.string("unit", "cm");
    const bool vertices = p.flag("showVertices", false);
    const auto axis = p.optional_string("axis");

    const double k = 130 / std::max(a, b);
    const double w = drawn_side(a * k);
    const double h = drawn_side(b * k);

    // The side labels show the given numbers and unit, not the drawn lengths.
    const std::string side_a = num(a) + " " + unit;
    const std::string side_b = num(b) + " " + unit;
    SvgWriter s = SvgWriter::sized(rectangle ? "Rectangle de " + side_a + " sur " + side_b
                                             : "Carré de " + side_a + " de côté",
                                   w + 90, h + 60, w + 90);
    // The rectangle starts at (45,14). The margin leaves room for the left label, which ends at x
    // 38, and the bottom label at y h + 38.
    s.empty("rect", {{"fill", face}, {"height", h}, {"stroke", ink::current}, {"stroke-width", "2.5"}, {"width", w},
                     {"x", "45"}, {"y", "14"}});
    // Any axis value other than "vertical" gives a horizontal line. Either line overshoots the
    // rectangle by 10 units at each end.
    if (axis) {
        const bool vertical = *axis == "vertical";
        s.empty("line", {{"stroke", ink::red},
                         {"stroke-dasharray", "6 4"},
                         {"stroke-width", "2"},
                         {"x1", vertical ? 45 + w / 2 : 35.0},
                         {"x2", vertical ? 45 + w / 2 : w + 55},
                         {"y1", vertical ? 4.0 : 14 + h / 2},
                         {"y2", vertical ? h + 24 : 14 + h / 2}});
    }
    if (vertices) {
        // The corners run clockwise from the top-left corner.
        const std::array<std::array<double, 2>, 4> corners{{{45, 14}, {45 + w, 14}, {45 + w, 14 + h}, {45, 14 + h}}};
        for (const auto& [x, y] : corners) s.empty("circle", {{"cx", x}, {"cy", y}, {"fill", ink::teal}, {"r", "4"}});
    }
    // Draws the 14-unit right-angle mark in the top-left corner.
    s.empty("path",
            {{"d", "M 59 14 L 59 28 L 45 28"}, {"fill", "none"}, {"stroke", ink::current}, {"stroke-width", "1.5"}});
    s.text("text", {{"fill", ink::current}, {"font-size", "13"}, {"text-anchor", "middle"}, {"x", 45 + w / 2},
                    {"y", h + 38}},
           side_a);
    s.text("text", {{"dominant-baseline", "central"}, {"fill", ink::current}, {"font-size", "13"},
                    {"text-anchor", "end"}, {"x", "38"}, {"y", 14 + h / 2}},
           side_b);
    return std::move(s).finish();
}

// ---------------------------------------------------------------------------------------------

// What a pupil sees of the solid, without its name.
std::string_view solid_label(std::string_view kind) {
    if (kind == "cube") return "Solide dont toutes les faces sont des carrés de même taille";
    if (kind == "cuboid") return "Solide dont les faces sont des rectangles, plus long que haut";
    if (kind == "cylinder") return "Solide avec deux disques face à face, reliés par une surface courbe";
    if (kind == "cone") return "Solide avec un disque pour base et une pointe au sommet";
    if (kind == "sphere") return "Solide tout rond, sans face plate";
    return "Solide avec une base et des faces en triangle qui se rejoignent en pointe";
}

void hidden_path(SvgWriter& w, std::string_view d) {
    w.empty("path", {{"d", d}, {"fill", "none"}, {"stroke", ink::current}, {"stroke-dasharray", "5 4"},
                     {"stroke-opacity", hidden_opacity}, {"stroke-width", "1.5"}});
}

void solid_path(SvgWriter& w, std::string_view d, std::string_view fill) {
    w.empty("path", {{"d", d}, {"fill", fill}, {"stroke", ink::current}, {"stroke-width", "2.5"}});
}

// Defaults to a cube. The last branch draws the cylinder shape for "cylinder" and for any kind not
// matched before it.
std::string draw_solid(const Props& p) {
    const std::string kind = p.string("kind", "cube");
    SvgWriter w(solid_label(kind), "0 0 176 176", "176");
    // All shapes go into one group, which is closed just before finish.
    w.group();
    if (kind == "cube" || kind == "cuboid") {
        // fw is the front face's width: 82 for a cube, 118 otherwise. near = fw + 18 is the front
        // face's right edge, and far adds the 30-unit depth shift, drawn 30 up. For a cube these
        // give 100 and 130.
        const int fw = kind == "cube" ? 82 : 118;
        const std::string near = std::to_string(fw + 18);
        const std::string far = std::to_string(fw + 48);
        // The dashed back edges are drawn first so that the faces are painted over them.
        hidden_path(w, "M 48 98 L " + far + " 98 M 48 16 L 48 98 L 18 128");
        w.empty("rect", {{"fill", face}, {"height", "82"}, {"stroke", ink::current}, {"stroke-width", "2.5"},
                         {"width", fw}, {"x", "18"}, {"y", "46"}});
        solid_path(w, "M 18 46 L 48 16 L " + far + " 16 L " + near + " 46 Z", "rgba(232,200,122,0.22)");
        solid_path(w, "M " + near + " 46 L " + far + " 16 L " + far + " 98 L " + near + " 128 Z",
                   "rgba(29,58,87,0.06)");
    } else if (kind == "pyramid") {
        // Draws the base quadrilateral, then the two outer edges up to the apex at (88,24), then
        // the inner edges dashed.
        solid_path(w, "M 28 128 L 88 148 L 148 128 L 88 112 Z", "rgba(232,200,122,0.22)");
        solid_path(w, "M 28 128 L 88 24 L 148 128", face);
        hidden_path(w, "M 88 148 L 88 24 M 88 112 L 88 24");
    } else if (kind == "sphere") {
        // A sphere is a disc with a dashed equator ellipse of the same width.
        w.empty("circle", {{"cx", "88"}, {"cy", "88"}, {"fill", face}, {"r", "62"}, {"stroke", ink::current},
                           {"stroke-width", "2.5"}});
        w.empty("ellipse", {{"cx", "88"}, {"cy", "88"}, {"fill", "none"}, {"rx", "62"}, {"ry", "20"},
                            {"stroke", ink::current}, {"stroke-dasharray", "5 4"}, {"stroke-opacity", hidden_opacity},
                            {"stroke-width", "1.5"}});
    } else if (kind == "cone") {
        solid_path(w, "M 88 20 L 148 132 L 28 132 Z", face);
        w.empty("ellipse", {{"cx", "88"}, {"cy", "132"}, {"fill", "rgba(232,200,122,0.20)"}, {"rx", "60"},
                            {"ry", "18"}, {"stroke", ink::current}, {"stroke-width", "2.5"}});
    } else {
        // The outline's lower arc is the front half of the base. The dashed ellipse adds the back
        // half, and the solid top ellipse closes the shape.
        solid_path(w, "M 30 40 L 30 130 A 58 18 0 0 0 146 130 L 146 40", face);
        w.empty("ellipse", {{"cx", "88"}, {"cy", "130"}, {"fill", "none"}, {"rx", "58"}, {"ry", "18"},
                            {"stroke", ink::current}, {"stroke-dasharray", "5 4"}, {"stroke-opacity", hidden_opacity},
                            {"stroke-width", "1.5"}});
        w.empty("ellipse", {{"cx", "88"}, {"cy", "40"}, {"fill", "rgba(232,200,122,0.22)"}, {"rx", "58"},
                            {"ry", "18"}, {"stroke", ink::current}, {"stroke-width", "2.5"}});
    }
    w.end_group();
    return std::move(w).finish();
}

// ---------------------------------------------------------------------------------------------

std::string draw_angle(const Props& p) {
    // Defaults are 0 degrees and size 160. The vertex is at (0.5S, 0.65S), the arms are 0.42S long
    // and the mark radius is 0.14S. For S = 160 these give (80,104), 67.2 and 22.4.
    const double degrees = p.number("degrees", 0);
    const auto label = p.optional_string("label");
    const double S = p.number("size", 160);
    const double o = S * 0.5;
    const double t = S * 0.65;
    const double H = S * 0.42;
    const double u = S * 0.14;
    // The angle is negated because SVG's y axis points down. Positive degrees therefore open the
    // second arm upward, counter-clockwise on screen.
    const double a = -degrees * pi / 180;
    // Rounds half up: 44.5 becomes 45 and -0.5 becomes 0.
    const std::string D = num(std::floor(degrees + 0.5));

    // The measure is read out only when it is written on the figure.
    const std::string text = label ? *label : D + "°";
    // Counts as right within half a degree: 89.6 qualifies, 89.5 does not.
    const bool right = std::fabs(degrees - 90) < 0.5;
    std::string description = "Angle : deux demi-droites partant d'un même sommet";
    if (right) description += ", avec un petit carré au sommet";
    if (!text.empty()) description += ", marqué " + text;
    SvgWriter w = SvgWriter::sized(description, S, S, S);
    w.empty("line", {{"stroke", ink::current}, {"stroke-linecap", "round"}, {"stroke-width", "2.5"}, {"x1", o},
                     {"x2", o + H}, {"y1", t}, {"y2", t}});
    w.empty("line", {{"stroke", ink::current}, {"stroke-linecap", "round"}, {"stroke-width", "2.5"}, {"x1", o},
                     {"x2", o + H * std::cos(a)}, {"y1", t}, {"y2", t + H * std::sin(a)}});
    // Uses the same test as right, so the square mark and the description always agree.
    if (std::fabs(degrees - 90) < 0.5) {
        w.empty("path", {{"d", "M " + num(o + u) + " " + num(t) + " L " + num(o + u) + " " + num(t - u) + " L " +
                                   num(o) + " " + num(t - u)},
                         {"fill", "none"}, {"stroke", ink::current}, {"stroke-width", "2"}});
    } else {
        // The arc starts on the first arm at radius u and ends on the second. The large-arc flag
        // turns on above 180 degrees, and sweep 0 follows the counter-clockwise opening.
        w.empty("path", {{"d", "M " + num(o + u) + " " + num(t) + " A " + num(u) + " " + num(u) + " 0 " +
                                   (degrees > 180 ? "1" : "0") + " 0 " + num(o + u * std::cos(a)) + " " +
                                   num(t + u * std::sin(a))},
                         {"fill", "none"}, {"stroke", ink::gold}, {"stroke-width", "2.5"}});
    }
    w.empty("circle", {{"cx", o}, {"cy", t}, {"fill", ink::current}, {"r", "3"}});
    if (!text.empty()) {
        // The text is 0.09S in size and sits 1.6u right of and 0.4u above the vertex. For S = 160
        // that is (115.84, 95.04).
        w.text("text", {{"fill", ink::current}, {"font-size", S * 0.09}, {"font-weight", "600"},
                        {"text-anchor", "middle"}, {"x", o + 1.6 * u}, {"y", t - 0.4 * u}},
               text);
    }
    return std::move(w).finish();
}

// ---------------------------------------------------------------------------------------------

double cell_centre_x(double col) { return 26 + 34 * (col - 0.5); }
// Columns and rows are numbered from 1. Cells start at x 26 and y 24 and are 34 wide, so cell
// (1,1) is centred at (43,41). Values are not clamped, so a mark may fall outside the grid.
double cell_centre_y(double row) { return 24 + 34 * (row - 0.5); }

std::string draw_squared_grid(const Props& p) {
    // Counts below 1 give no column or row; a bound keeps the cell count small.
    const std::int64_t c = std::clamp<std::int64_t>(p.whole("cols", 1), 0, limits::grid_side);
    const std::int64_t r = std::clamp<std::int64_t>(p.whole("rows", 1), 0, limits::grid_side);
    // The canvas is the grid plus margins: 26 left and 8 right across, 24 above and 8 below. For 3
    // columns and 2 rows that is 136 by 100.
    const std::int64_t W = 34 * c + 34;
    const std::int64_t H = 34 * r + 32;

    const auto marks = p.objects("marks");
    // Uses the singular only for exactly 1; zero columns reads "0 colonnes".
    std::string description =
        "Quadrillage de " +
        (c == 1 ? std::string("1 colonne repérée par une lettre") : std::to_string(c) + " colonnes repérées par des lettres") +
        " et de " +
        (r == 1 ? std::string("1 ligne repérée par un nombre") : std::to_string(r) + " lignes repérées par des nombres");
    if (!marks.empty()) description += marks.size() == 1 ? ", avec un jeton dans une case" : ", avec des jetons dans des cases";
    if (p.object("unknownAt")) description += ", et un point d'interrogation dans une case";
    SvgWriter w(description,
                "0 0 " + std::to_string(W) + " " + std::to_string(H), std::to_string(W));
    constexpr std::string_view letters = "ABCDEFGHIJ";
    for (std::int64_t j = 0; j < c; ++j) {
        // Columns past the tenth get an empty heading, since only ten letters exist.
        const auto heading = j < 10 ? letters.substr(static_cast<std::size_t>(j), 1) : std::string_view();
        w.text("text", {{"fill", ink::current}, {"font-size", "13"}, {"font-weight", "600"}, {"text-anchor", "middle"},
                        {"x", 26 + 34 * (static_cast<double>(j) + 0.5)}, {"y", "16"}},
               heading);
    }
    for (std::int64_t i = 0; i < r; ++i) {
        w.text("text", {{"dominant-baseline", "central"}, {"fill", ink::current}, {"font-size", "13"},
                        {"font-weight", "600"}, {"text-anchor", "middle"}, {"x", "14"},
                        {"y", 24 + 34 * (static_cast<double>(i) + 0.5)}},
               std::to_string(i + 1));
    }
    for (std::int64_t i = 0; i < r; ++i) {
        for (std::int64_t j = 0; j < c; ++j) {
            w.empty("rect", {{"fill", "none"}, {"height", "34"}, {"stroke", ink::current}, {"stroke-opacity", "0.55"},
                             {"stroke-width", "1"}, {"width", "34"}, {"x", 26 + 34 * j}, {"y", 24 + 34 * i}});
        }
    }
    // Each mark is a teal disc of radius 11 centred in its cell, with an optional white label.
    // Missing col or row default to 1.
    for (const Props& mark : marks) {
        const double x = cell_centre_x(mark.number("col", 1));
        const double y = cell_centre_y(mark.number("row", 1));
        const auto label = mark.optional_string("label");
        w.group();
        w.empty("circle", {{"cx", x}, {"cy", y}, {"fill", ink::teal}, {"r", "11"}});
        if (label) {
            w.text("text", {{"dominant-baseline", "central"}, {"fill", ink::white}, {"font-size", "12"},
                            {"font-weight", "700"}, {"text-anchor", "middle"}, {"x", x}, {"y", y}},
                   *label);
        }
        w.end_group();
    }
    // Drawn after the marks, so the gold disc sits on top of any mark in the same cell.
    if (auto unknown = p.object("unknownAt")) {
        const double x = cell_centre_x(unknown->number("col", 1));
        const double y = cell_centre_y(unknown->number("row", 1));
        w.group();
        w.empty("circle", {{"cx", x}, {"cy", y}, {"fill", ink::gold}, {"r", "12"}});
        question_mark(w, x, y, "16");
        w.end_group();
    }
    return std::move(w).finish();
}

// Pairs each figure name with the function that draws it from its props.
constexpr std::array kinds{
    FigureKind{"Polygon", draw_polygon},
    FigureKind{"MeasuredShape", draw_measured_shape},
    FigureKind{"Solid", draw_solid},
    FigureKind{"Angle", draw_angle},
    FigureKind{"SquaredGrid", draw_squared_grid},
};

}  // namespace

// Returns a view over the static table, so it stays valid for the whole program.
std::span<const FigureKind> shape_figures() {
    return kinds;
}

}  // namespace brindel
