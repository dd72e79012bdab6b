/*
 * Draws three map figures as SVG strings: a French map of region rectangles with optional rivers,
 * a world map of continent outlines with an optional marker, and a compass rose. Each draw
 * function reads its settings from Props and builds an accessible label. It then opens an
 * SvgWriter, emits elements in table order and returns the finished text. The constant tables of
 * regions, rivers and continents supply every shape and label position. The label counts what is
 * shown in colour without naming it, and the kinds table binds each figure name to its draw
 * function.
 */
#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "figures/render.hpp"
#include "figures/svg.hpp"

namespace brindel {

namespace {

// One region drawn as a rectangle. Its name is both the drawn label and the exact string a
// highlight must match; x, y, w and h give its top-left corner and size in the 200 × 240 frame.
struct Region {
    std::string_view name;
    double x, y, w, h;
};

// Rectangles placed roughly where the regions lie, in a 200 × 240 frame.
constexpr std::array<Region, 13> regions{{
    {"Hauts-de-France", 60, 20, 55, 30},
    {"Normandie", 20, 45, 55, 30},
    {"Île-de-France", 75, 55, 30, 25},
    {"Grand Est", 110, 30, 55, 45},
    {"Bretagne", 5, 75, 50, 30},
    {"Pays de la Loire", 20, 100, 50, 30},
    {"Centre-Val de Loire", 70, 85, 45, 30},
    {"Bourgogne-Franche-Comté", 115, 80, 50, 40},
    {"Nouvelle-Aquitaine", 15, 130, 70, 55},
    {"Auvergne-Rhône-Alpes", 90, 115, 65, 55},
    {"Occitanie", 45, 185, 75, 35},
    {"Provence-Alpes-Côte d'Azur", 125, 170, 55, 40},
    {"Corse", 165, 200, 20, 30},
}};

// A river: key is the string highlightRiver is compared with, name is the drawn label, x and y are
// the label's centre, and points holds the polyline coordinates in the map frame.
struct River {
    std::string_view key;
    std::string_view name;
    double x, y;
    std::string_view points;
};

constexpr std::array<River, 5> rivers{{
    {"loire", "Loire", 62, 99, "112,150 92,112 62,104 38,112 16,114"},
    {"seine", "Seine", 78, 55, "128,80 100,68 78,60 52,52 30,42"},
    {"garonne", "Garonne", 52, 179, "72,214 56,190 40,168 14,148"},
    {"rhone", "Rhône", 134, 158, "150,116 124,130 122,158 126,186 128,214"},
    {"rhin", "Rhin", 172, 52, "160,28 166,48 168,66 164,78"},
}};

// A continent: its name is matched against highlight and drawn as the label, x and y are the
// label's centre, and outline is SVG path data in the 280 × 220 frame.
struct Continent {
    std::string_view name;
    double x, y;
    std::string_view outline;
};

// Rounded outlines of a few quadratic curves, in a 280 × 220 frame.
constexpr std::array<Continent, 7> continents{{
    {"Amérique du Nord", 50, 65, "M 20 40 Q 55 30 80 45 Q 90 70 65 90 Q 30 95 15 75 Z"},
    {"Amérique du Sud", 62, 140, "M 55 100 Q 80 100 85 130 Q 78 165 55 175 Q 40 155 45 120 Z"},
    {"Europe", 122, 65, "M 105 50 Q 130 42 145 55 Q 140 70 120 78 Q 100 72 105 55 Z"},
    {"Afrique", 128, 122, "M 110 85 Q 145 82 155 105 Q 158 140 135 160 Q 108 158 100 130 Q 95 100 110 90 Z"},
    {"Asie", 205, 65, "M 155 40 Q 220 30 250 55 Q 260 85 230 95 Q 190 90 165 85 Q 150 70 155 45 Z"},
    {"Océanie", 240, 150, "M 220 130 Q 250 128 260 145 Q 258 165 240 168 Q 215 162 218 140 Z"},
    {"Antarctique", 140, 203, "M 20 195 Q 130 190 260 195 Q 260 210 130 210 Q 20 210 20 200 Z"},
}};

// Exact, case-sensitive membership test by linear search.
bool contains(const std::vector<std::string>& names, std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

std::string draw_french_map(const Props& props) {
    const std::vector<std::string> highlight = props.strings("highlight");
    const std::optional<std::string> highlight_river = props.optional_string("highlightRiver");
    // A highlight that names no river still hides every name: the pupil must not be told.
    const bool river_asked = highlight_river.has_value();
    // Rivers appear either on request or as soon as any highlightRiver string is given, whether or
    // not it matches a key.
    const bool show_rivers = props.flag("rivers", false) || river_asked;

    // What is asked about is shown in colour: the label says so, never which one it is.
    std::string description = show_rivers ? "Carte simplifiée de la France métropolitaine avec ses grands fleuves"
                                          : "Carte simplifiée des régions de France métropolitaine";
    // The river note is added only when the key equals a table key exactly, so an unknown key gets
    // no note while every river is still faded.
    if (river_asked && std::any_of(rivers.begin(), rivers.end(), [&](const River& r) { return r.key == *highlight_river; }))
        description += " ; un fleuve est surligné";
    // Counts table regions, not highlight entries, so repeated or unknown names add nothing:
    // ["Bretagne", "Bretagne", "Foo"] counts one and takes the singular wording.
    const auto lit_regions =
        std::count_if(regions.begin(), regions.end(), [&](const Region& r) { return contains(highlight, r.name); });
    if (lit_regions > 0) {
        description += lit_regions == 1 ? std::string(" ; une région est en couleur")
                                        : " ; " + std::to_string(lit_regions) + " régions sont en couleur";
    }
    // The width defaults to 340 and only sets the header; the viewBox stays 200 × 240 whatever the
    // width.
    SvgWriter svg(description,
                  "0 0 200 240", format_number(props.number("width", 340)));

    // Each region is one group holding its rectangle and, when lit, its name; group and end_group
    // stay paired for every region.
    for (const Region& r : regions) {
        const bool lit = contains(highlight, r.name);
        svg.group().empty("rect", {{"fill", lit ? ink::gold : std::string_view("rgba(29,58,87,0.08)")},
                                   {"height", r.h},
                                   {"rx", "4"},
                                   {"stroke", ink::current},
                                   {"stroke-width", "1"},
                                   {"width", r.w},
                                   {"x", r.x},
                                   {"y", r.y}});
        if (lit) {
            // The label sits at the rectangle's centre, 2 lower: Bretagne at x 5, y 75, size 50 ×
            // 30 gives x 30, y 92.
            svg.text("text", {{"fill", ink::current},
                              {"font-size", "6"},
                              {"font-weight", "700"},
                              {"text-anchor", "middle"},
                              {"x", r.x + r.w / 2},
                              {"y", r.y + r.h / 2 + 2}},
                     r.name);
        }
        svg.end_group();
    }

    if (show_rivers) {
        for (const River& river : rivers) {
            // When a river is asked about, only the one whose key matches is lit; every other
            // river is faded below.
            const bool lit = river_asked && river.key == *highlight_river;
            svg.group();
            // The wide, faint halo is written before the main line so that the line paints on top
            // of it.
            if (lit) {
                svg.empty("polyline", {{"fill", "none"},
                                       {"opacity", "0.25"},
                                       {"points", river.points},
                                       {"stroke", ink::marker},
                                       {"stroke-linecap", "round"},
                                       {"stroke-linejoin", "round"},
                                       {"stroke-width", "7"}});
            }
            // Opacity is 1 for the lit river, or for every river when none is asked, and 0.45
            // otherwise. The lit river also takes the marker colour and thickens from 2 to 3.5.
            svg.empty("polyline", {{"fill", "none"},
                                   {"opacity", lit || !river_asked ? "1" : "0.45"},
                                   {"points", river.points},
                                   {"stroke", lit ? ink::marker : ink::blue},
                                   {"stroke-linecap", "round"},
                                   {"stroke-linejoin", "round"},
                                   {"stroke-width", lit ? "3.5" : "2"}});
            // Names are drawn only on the plain river map; with any highlightRiver no river is
            // named.
            if (!river_asked) {
                svg.text("text", {{"fill", ink::blue},
                                  {"font-size", "6.5"},
                                  {"font-style", "italic"},
                                  {"font-weight", "700"},
                                  {"text-anchor", "middle"},
                                  {"x", river.x},
                                  {"y", river.y}},
                         river.name);
            }
            svg.end_group();
        }
    }
    // The writer is moved into finish and is not used afterwards.
    return std::move(svg).finish();
}

// Builds the world map: a background rectangle, then one group per continent in table order, and
// last the optional marker, so the marker lies above every continent.
std::string draw_world_map(const Props& props) {
    const std::vector<std::string> highlight = props.strings("highlight");
    std::string description = "Carte du monde simplifiée";
    const auto lit_continents = std::count_if(continents.begin(), continents.end(),
                                              [&](const Continent& c) { return contains(highlight, c.name); });
    if (lit_continents > 0) {
        description += lit_continents == 1 ? std::string(" ; un continent est en couleur")
                                           : " ; " + std::to_string(lit_continents) + " continents sont en couleur";
    }
    // The marker counts only when object yields a value; it is read again below to draw the point.
    if (props.object("marker")) description += " ; un point marque un lieu";
    SvgWriter svg(description, "0 0 280 220", format_number(props.number("width", 380)));
    svg.empty("rect", {{"fill", "rgba(74,109,155,0.10)"}, {"height", "220"}, {"rx", "6"}, {"width", "280"}});
    for (const Continent& c : continents) {
        const bool lit = contains(highlight, c.name);
        // Antarctique and Océanie get size 6 labels instead of 7.
        const bool small = c.name == "Antarctique" || c.name == "Océanie";
        // Lit continents get navy text on opaque gold; the others get card-coloured text on green
        // at 0.75 opacity.
        svg.group()
            .empty("path", {{"d", c.outline},
                            {"fill", lit ? ink::gold : ink::green},
                            {"opacity", lit ? "1" : "0.75"},
                            {"stroke", ink::current},
                            {"stroke-width", "0.7"}})
            .text("text", {{"fill", lit ? ink::navy : ink::card},
                           {"font-size", small ? "6" : "7"},
                           {"font-weight", "700"},
                           {"text-anchor", "middle"},
                           {"x", c.x},
                           {"y", c.y}},
                  c.name)
            .end_group();
    }
    if (const std::optional<Props> marker = props.object("marker")) {
        // Missing coordinates default to 0, the frame's top-left corner.
        const double x = marker->number("x", 0);
        const double y = marker->number("y", 0);
        // A faint halo of radius 9 lies under a dot of radius 3.5 outlined in the card colour.
        svg.group()
            .empty("circle", {{"cx", x}, {"cy", y}, {"fill", ink::marker}, {"opacity", "0.25"}, {"r", "9"}})
            .empty("circle", {{"cx", x},
                              {"cy", y},
                              {"fill", ink::marker},
                              {"r", "3.5"},
                              {"stroke", ink::card},
                              {"stroke-width", "1"}})
            .end_group();
    }
    return std::move(svg).finish();
}

// Formats one SVG point as "x,y" for polygon point lists.
std::string point(double x, double y) { return format_number(x) + "," + format_number(y); }

// Every measure of the compass scales with size, which defaults to 140. m is the centre, t the
// ring radius 0.38 s and q the needle length 0.95 t. For 140 this gives m 70, t 53.2 and q 50.54,
// so the north tip sits at 70 − 50.54 = 19.46.
std::string draw_compass(const Props& props) {
    const double s = props.number("size", 140);
    const double m = s * 0.5;
    const double t = s * 0.38;
    const double q = 0.95 * t;
    SvgWriter svg = SvgWriter::sized("Rose des vents", s, s, s);

    svg.empty("circle",
              {{"cx", m}, {"cy", m}, {"fill", ink::card}, {"r", t}, {"stroke", ink::current}, {"stroke-width", "2"}});
    // Faint rays run along the diagonals. SVG's y axis points down, so 45° goes to the lower
    // right, and the rays come out as lower right, lower left, upper left, upper right.
    for (const double degrees : {45.0, 135.0, 225.0, 315.0}) {
        const double a = degrees * (std::numbers::pi / 180.0);
        svg.empty("line", {{"opacity", "0.35"},
                           {"stroke", ink::current},
                           {"stroke-width", "1"},
                           {"x1", m},
                           {"x2", m + t * std::cos(a)},
                           {"y1", m},
                           {"y2", m + t * std::sin(a)}});
    }
    // The north needle is gold and the south one faint, both 14 wide at the centre; they are
    // followed by an east–west diamond 12 tall across the middle.
    svg.empty("polygon", {{"fill", ink::gold},
                          {"points", point(m, m - q) + " " + point(m - 7, m) + " " + point(m + 7, m)},
                          {"stroke", ink::navy},
                          {"stroke-width", "1"}});
    svg.empty("polygon", {{"fill", "rgba(29,58,87,0.3)"},
                          {"points", point(m, m + q) + " " + point(m - 7, m) + " " + point(m + 7, m)},
                          {"stroke", ink::current},
                          {"stroke-width", "1"}});
    svg.empty("polygon",
              {{"fill", "rgba(29,58,87,0.15)"},
               {"points", point(m - q, m) + " " + point(m, m - 6) + " " + point(m + q, m) + " " + point(m, m + 6)},
               {"stroke", ink::current},
               {"stroke-width", "1"}});

    // Letters sit just outside the ring: N 2 above it, S 0.11 s below, and O and E 4 beside it,
    // anchored away from the ring and lowered by 0.035 s. For 140, N's baseline is 70 − 53.2 − 2 =
    // 14.8 and S's is 70 + 53.2 + 15.4 = 138.6.
    svg.text("text", {{"fill", ink::gold},
                      {"font-size", s * 0.12},
                      {"font-weight", "800"},
                      {"text-anchor", "middle"},
                      {"x", m},
                      {"y", m - t - 2}},
             "N");
    svg.text("text", {{"fill", ink::current},
                      {"font-size", s * 0.1},
                      {"font-weight", "700"},
                      {"text-anchor", "middle"},
                      {"x", m},
                      {"y", m + t + s * 0.11}},
             "S");
    svg.text("text", {{"fill", ink::current},
                      {"font-size", s * 0.1},
                      {"font-weight", "700"},
                      {"text-anchor", "end"},
                      {"x", m - t - 4},
                      {"y", m + s * 0.035}},
             "O");
    svg.text("text", {{"fill", ink::current},
                      {"font-size", s * 0.1},
                      {"font-weight", "700"},
                      {"text-anchor", "start"},
                      {"x", m + t + 4},
                      {"y", m + s * 0.035}},
             "E");
    return std::move(svg).finish();
}

// Binds each figure name to its draw function.
constexpr std::array<FigureKind, 3> kinds{{
    {"FrenchMap", &draw_french_map},
    {"WorldMap", &draw_world_map},
    {"Compass", &draw_compass},
}};

}  // namespace

// Returns a view over the static table, so the span stays valid for the whole program.
std::span<const FigureKind> map_figures() { return kinds; }

}  // namespace brindel
