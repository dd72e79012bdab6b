/*
 * Tests the three map figures through render_figure. It covers an exact world map, the handling of
 * the marker, width and highlight props, the French map with regions and rivers, compass geometry,
 * and drawings from assorted and malformed props. Expected strings are built from raw literals and
 * a few helpers. They are then compared whole, by prefix or suffix, by substring, or counted with
 * testing::count. Every drawing checked with testing::svg_problem must give an empty string.
 */
#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "figures/figure_test_support.hpp"
#include "figures/render.hpp"
#include "figures/xml_check.hpp"

namespace brindel {
namespace {

using nlohmann::json;

// An unregistered kind fails the current test through EXPECT_TRUE and yields an empty string, so
// the later checks still run and fail on their own.
std::string draw(const char* primitive, const json& props) {
    auto svg = render_figure(primitive, props);
    EXPECT_TRUE(svg) << primitive;
    return svg.value_or("");
}


// Fixes the whole world map output. Continents come in table order, Afrique is gold with navy text
// and the rest are green at 0.75 with card-coloured text. Océanie and Antarctique have smaller
// labels, and the marker's halo and dot come last.
TEST(WorldMap, HighlightedAfricaWithMarkerExactly) {
    const std::string expected =
        R"x(<svg aria-label="Carte du monde simplifiée ; un continent est en couleur ; un point marque un lieu" class="text-nuit dark:text-ciel" role="img" viewBox="0 0 280 220" width="380">)x"
        R"x(<rect fill="rgba(74,109,155,0.10)" height="220" rx="6" width="280"></rect>)x"
        R"x(<g><path d="M 20 40 Q 55 30 80 45 Q 90 70 65 90 Q 30 95 15 75 Z" fill="#4A9D5C" opacity="0.75" stroke="currentColor" stroke-width="0.7"></path>)x"
        R"x(<text fill="var(--card)" font-size="7" font-weight="700" text-anchor="middle" x="50" y="65">Amérique du Nord</text></g>)x"
        R"x(<g><path d="M 55 100 Q 80 100 85 130 Q 78 165 55 175 Q 40 155 45 120 Z" fill="#4A9D5C" opacity="0.75" stroke="currentColor" stroke-width="0.7"></path>)x"
        R"x(<text fill="var(--card)" font-size="7" font-weight="700" text-anchor="middle" x="62" y="140">Amérique du Sud</text></g>)x"
        R"x(<g><path d="M 105 50 Q 130 42 145 55 Q 140 70 120 78 Q 100 72 105 55 Z" fill="#4A9D5C" opacity="0.75" stroke="currentColor" stroke-width="0.7"></path>)x"
        R"x(<text fill="var(--card)" font-size="7" font-weight="700" text-anchor="middle" x="122" y="65">Europe</text></g>)x"
        R"x(<g><path d="M 110 85 Q 145 82 155 105 Q 158 140 135 160 Q 108 158 100 130 Q 95 100 110 90 Z" fill="#E8C87A" opacity="1" stroke="currentColor" stroke-width="0.7"></path>)x"
        R"x(<text fill="#1D3A57" font-size="7" font-weight="700" text-anchor="middle" x="128" y="122">Afrique</text></g>)x"
        R"x(<g><path d="M 155 40 Q 220 30 250 55 Q 260 85 230 95 Q 190 90 165 85 Q 150 70 155 45 Z" fill="#4A9D5C" opacity="0.75" stroke="currentColor" stroke-width="0.7"></path>)x"
        R"x(<text fill="var(--card)" font-size="7" font-weight="700" text-anchor="middle" x="205" y="65">Asie</text></g>)x"
        R"x(<g><path d="M 220 130 Q 250 128 260 145 Q 258 165 240 168 Q 215 162 218 140 Z" fill="#4A9D5C" opacity="0.75" stroke="currentColor" stroke-width="0.7"></path>)x"
        R"x(<text fill="var(--card)" font-size="6" font-weight="700" text-anchor="middle" x="240" y="150">Océanie</text></g>)x"
        R"x(<g><path d="M 20 195 Q 130 190 260 195 Q 260 210 130 210 Q 20 210 20 200 Z" fill="#4A9D5C" opacity="0.75" stroke="currentColor" stroke-width="0.7"></path>)x"
        R"x(<text fill="var(--card)" font-size="6" font-weight="700" text-anchor="middle" x="140" y="203">Antarctique</text></g>)x"
        R"x(<g><circle cx="128" cy="122" fill="#D97757" opacity="0.25" r="9"></circle>)x"
        R"x(<circle cx="128" cy="122" fill="#D97757" r="3.5" stroke="var(--card)" stroke-width="1"></circle></g>)x"
        R"x(</svg>)x";
    // Marker coordinates are in the 280 × 220 frame; 128, 122 is also Afrique's label position.
    EXPECT_EQ(draw("WorldMap", {{"highlight", {"Afrique"}}, {"marker", {{"x", 128}, {"y", 122}}}}), expected);
}

TEST(WorldMap, MarkerAndWidthReadByTheCommonRules) {
    struct Case {
        json props;
        std::vector<std::string> present;
        std::vector<std::string> absent;
    };
    // The defaults give width 380, no marker and no gold. A null or string marker is ignored, and
    // an empty marker object draws at 0, 0. A non-number coordinate such as y "3" falls back to 0.
    // Highlight names match exactly, so "afrique" lights nothing while Europe gets navy text, and
    // the number 3 does not stop the drawing.
    const std::vector<Case> cases{
        {json::object(), {R"x(width="380")x"}, {"<circle", R"x(fill="#E8C87A")x"}},
        {{{"marker", nullptr}}, {}, {"<circle"}},
        {{{"marker", "here"}}, {}, {"<circle"}},
        {{{"marker", json::object()}, {"width", 300}},
         {R"x(width="300">)x", R"x(<circle cx="0" cy="0" fill="#D97757" opacity="0.25" r="9"></circle>)x"},
         {}},
        {{{"marker", {{"x", 12.5}, {"y", "3"}}}}, {R"x(<circle cx="12.5" cy="0")x"}, {}},
        {{{"highlight", {"afrique", "Europe", 3}}}, {R"x(fill="#1D3A57" font-size="7" font-weight="700" text-anchor="middle" x="122" y="65">Europe)x"},
         {R"x(fill="#1D3A57" font-size="7" font-weight="700" text-anchor="middle" x="128")x"}},
    };
    // Streaming c.props into each message names the failing row.
    for (const Case& c : cases) {
        const std::string svg = draw("WorldMap", c.props);
        EXPECT_EQ(testing::svg_problem(svg), "") << c.props;
        for (const auto& p : c.present) EXPECT_NE(svg.find(p), std::string::npos) << c.props << " lacks " << p;
        for (const auto& p : c.absent) EXPECT_EQ(svg.find(p), std::string::npos) << c.props << " has " << p;
    }
    // Only the named continent turns gold.
    EXPECT_EQ(testing::count(draw("WorldMap", {{"highlight", {"afrique", "Europe"}}}), R"x(fill="#E8C87A")x"), 1u);
}

// Header of the plain regions map, with the width at its default 340.
const std::string regions_header =
    R"x(<svg aria-label="Carte simplifiée des régions de France métropolitaine" class="text-nuit dark:text-ciel" role="img" viewBox="0 0 200 240" width="340">)x";
// Header of the rivers map; 300 is the width the river tests pass.
const std::string rivers_header =
    R"x(<svg aria-label="Carte simplifiée de la France métropolitaine avec ses grands fleuves" class="text-nuit dark:text-ciel" role="img" viewBox="0 0 200 240" width="300">)x";

// Without props the map has only the 13 grey region groups, in table order from Hauts-de-France to
// Corse, with neither labels nor rivers.
TEST(FrenchMap, PlainMapHasGreyRegionsOnly) {
    const std::string svg = draw("FrenchMap", json::object());
    EXPECT_TRUE(svg.starts_with(regions_header));
    EXPECT_EQ(testing::count(svg, R"x(<g><rect fill="rgba(29,58,87,0.08)")x"), 13u);
    EXPECT_EQ(testing::count(svg, "<text"), 0u);
    EXPECT_EQ(testing::count(svg, "<polyline"), 0u);
    EXPECT_NE(svg.find(R"x(<g><rect fill="rgba(29,58,87,0.08)" height="30" rx="4" stroke="currentColor" stroke-width="1" width="55" x="60" y="20"></rect></g>)x"),
              std::string::npos)
        << "Hauts-de-France first";
    EXPECT_TRUE(svg.ends_with(R"x(<g><rect fill="rgba(29,58,87,0.08)" height="30" rx="4" stroke="currentColor" stroke-width="1" width="20" x="165" y="200"></rect></g></svg>)x"))
        << "Corse last";
}

// Highlighted regions are gold and labelled at their centres, for example Provence-Alpes-Côte
// d'Azur at x 125 + 55 / 2 = 152.5 and y 170 + 40 / 2 + 2 = 192. Only those two regions get text.
TEST(FrenchMap, HighlightedRegionsAreGoldAndNamed) {
    const std::string svg = draw("FrenchMap", {{"highlight", {"Bretagne", "Provence-Alpes-Côte d'Azur"}}});
    EXPECT_EQ(testing::svg_problem(svg), "");
    EXPECT_NE(svg.find(R"x(<g><rect fill="#E8C87A" height="30" rx="4" stroke="currentColor" stroke-width="1" width="50" x="5" y="75"></rect>)x"
                       R"x(<text fill="currentColor" font-size="6" font-weight="700" text-anchor="middle" x="30" y="92">Bretagne</text></g>)x"),
              std::string::npos)
        << svg;
    // The apostrophe of the name is escaped.
    EXPECT_NE(svg.find(R"x(x="152.5" y="192">Provence-Alpes-Côte d&#x27;Azur</text>)x"), std::string::npos) << svg;
    EXPECT_EQ(testing::count(svg, "<text"), 2u);
}

// Expected tail of the plain river map: all five rivers in table order at full opacity with italic
// blue names, then the closing tag.
const std::string named_rivers =
    R"x(<g><polyline fill="none" opacity="1" points="112,150 92,112 62,104 38,112 16,114" stroke="#4A6D9B" stroke-linecap="round" stroke-linejoin="round" stroke-width="2"></polyline>)x"
    R"x(<text fill="#4A6D9B" font-size="6.5" font-style="italic" font-weight="700" text-anchor="middle" x="62" y="99">Loire</text></g>)x"
    R"x(<g><polyline fill="none" opacity="1" points="128,80 100,68 78,60 52,52 30,42" stroke="#4A6D9B" stroke-linecap="round" stroke-linejoin="round" stroke-width="2"></polyline>)x"
    R"x(<text fill="#4A6D9B" font-size="6.5" font-style="italic" font-weight="700" text-anchor="middle" x="78" y="55">Seine</text></g>)x"
    R"x(<g><polyline fill="none" opacity="1" points="72,214 56,190 40,168 14,148" stroke="#4A6D9B" stroke-linecap="round" stroke-linejoin="round" stroke-width="2"></polyline>)x"
    R"x(<text fill="#4A6D9B" font-size="6.5" font-style="italic" font-weight="700" text-anchor="middle" x="52" y="179">Garonne</text></g>)x"
    R"x(<g><polyline fill="none" opacity="1" points="150,116 124,130 122,158 126,186 128,214" stroke="#4A6D9B" stroke-linecap="round" stroke-linejoin="round" stroke-width="2"></polyline>)x"
    R"x(<text fill="#4A6D9B" font-size="6.5" font-style="italic" font-weight="700" text-anchor="middle" x="134" y="158">Rhône</text></g>)x"
    R"x(<g><polyline fill="none" opacity="1" points="160,28 166,48 168,66 164,78" stroke="#4A6D9B" stroke-linecap="round" stroke-linejoin="round" stroke-width="2"></polyline>)x"
    R"x(<text fill="#4A6D9B" font-size="6.5" font-style="italic" font-weight="700" text-anchor="middle" x="172" y="52">Rhin</text></g>)x"
    R"x(</svg>)x";

// Expected group for a river that is not the asked one: faded to 0.45 and without a label.
std::string faded(const char* points) {
    return std::string(R"x(<g><polyline fill="none" opacity="0.45" points=")x") + points +
           R"x(" stroke="#4A6D9B" stroke-linecap="round" stroke-linejoin="round" stroke-width="2"></polyline></g>)x";
}

TEST(FrenchMap, RiversNamedOrOneHighlighted) {
    const std::string named = draw("FrenchMap", {{"rivers", true}, {"width", 300}});
    EXPECT_TRUE(named.starts_with(rivers_header));
    EXPECT_TRUE(named.ends_with(named_rivers)) << named;

    // Asking for seine leaves Loire faded, gives Seine its halo and thick line, then fades the
    // three remaining rivers.
    const std::string seine = draw("FrenchMap", {{"highlightRiver", "seine"}, {"width", 300}});
    const std::string expected_rivers =
        faded("112,150 92,112 62,104 38,112 16,114") +
        R"x(<g><polyline fill="none" opacity="0.25" points="128,80 100,68 78,60 52,52 30,42" stroke="#D97757" stroke-linecap="round" stroke-linejoin="round" stroke-width="7"></polyline>)x"
        R"x(<polyline fill="none" opacity="1" points="128,80 100,68 78,60 52,52 30,42" stroke="#D97757" stroke-linecap="round" stroke-linejoin="round" stroke-width="3.5"></polyline></g>)x" +
        faded("72,214 56,190 40,168 14,148") + faded("150,116 124,130 122,158 126,186 128,214") +
        faded("160,28 166,48 168,66 164,78") + "</svg>";
    // The label says a river is asked about, not which.
    EXPECT_TRUE(seine.starts_with(R"x(<svg aria-label="Carte simplifiée de la France métropolitaine avec ses grands fleuves ; un fleuve est surligné" )x"))
        << seine.substr(0, 200);
    EXPECT_TRUE(seine.ends_with(expected_rivers)) << seine;

    // A key in another case matches nothing: every river faded, none named, no halo.
    const std::string unknown = draw("FrenchMap", {{"highlightRiver", "Seine"}, {"rivers", false}});
    // Setting rivers to false does not hide them, since any highlightRiver string turns the rivers
    // on.
    EXPECT_EQ(testing::count(unknown, R"x(opacity="0.45")x"), 5u);
    EXPECT_EQ(testing::count(unknown, "<text"), 0u);
    EXPECT_EQ(testing::count(unknown, "#D97757"), 0u);

    // A key of another type is absent: no rivers at all.
    EXPECT_EQ(testing::count(draw("FrenchMap", {{"highlightRiver", 3}}), "<polyline"), 0u);
}

// At the default size 140 the ring radius is 53.2 and the side letters have size 14 and baseline
// 74.9. O ends at 70 − 53.2 − 4 = 12.8 and E starts at 127.2. Sums such as 14.799999999999997 are
// written in full, so these strings fix the number formatting too.
TEST(Compass, LettersAndNeedlesAtTheirPlaces) {
    const std::string svg = draw("Compass", json::object());
    EXPECT_TRUE(svg.starts_with(
        R"x(<svg aria-label="Rose des vents" class="text-nuit dark:text-ciel" role="img" viewBox="0 0 140 140" width="140">)x"
        R"x(<circle cx="70" cy="70" fill="var(--card)" r="53.2" stroke="currentColor" stroke-width="2"></circle>)x"))
        << svg;
    EXPECT_NE(svg.find(R"x(font-weight="800" text-anchor="middle" x="70" y="14.799999999999997">N</text>)x"), std::string::npos)
        << svg;
    EXPECT_NE(svg.find(R"x(text-anchor="middle" x="70" y="138.6">S</text>)x"), std::string::npos) << svg;
    EXPECT_NE(svg.find(R"x(<text fill="currentColor" font-size="14" font-weight="700" text-anchor="end" x="12.799999999999997" y="74.9">O</text>)x"),
              std::string::npos)
        << svg;
    EXPECT_NE(svg.find(R"x(text-anchor="start" x="127.2" y="74.9">E</text></svg>)x"), std::string::npos) << svg;
    EXPECT_EQ(testing::count(svg, R"x(<line opacity="0.35" stroke="currentColor" stroke-width="1" x1="70")x"), 4u);
    // The needles reach q = 0.95 × 53.2 = 50.54 from the centre: the north tip is at 19.46 and the
    // south at 120.54, with base corners 7 either side.
    EXPECT_NE(svg.find(R"x(<polygon fill="#E8C87A" points="70,19.46 63,70 77,70" stroke="#1D3A57" stroke-width="1"></polygon>)x"),
              std::string::npos)
        << svg;
    EXPECT_NE(svg.find(R"x(points="70,120.53999999999999 63,70 77,70")x"), std::string::npos) << svg;
    EXPECT_NE(svg.find(R"x(points="19.46,70 70,64 120.53999999999999,70 70,76")x"), std::string::npos) << svg;
}

// With size 100 the ring radius is 38, so each diagonal ray ends 38 / √2 from the centre on both
// axes.
TEST(Compass, RaysPointBetweenTheCardinalDirections) {
    const std::string svg = draw("Compass", {{"size", 100}});
    // Rays toward the lower right, lower left, upper left and upper right, in that order.
    std::vector<std::pair<double, double>> ends;
    // Scans each line element in turn and reads the numbers after its x2 and y2 attributes;
    // std::stod stops at the closing quote.
    for (std::size_t at = svg.find("<line"); at != std::string::npos; at = svg.find("<line", at + 1)) {
        const auto x2 = std::stod(svg.substr(svg.find("x2=\"", at) + 4));
        const auto y2 = std::stod(svg.substr(svg.find("y2=\"", at) + 4));
        ends.emplace_back(x2 - 50, y2 - 50);
    }
    // ASSERT stops the test on a wrong count, so the indexed loop below never reads past the end.
    ASSERT_EQ(ends.size(), 4u);
    const double d = 38 / std::sqrt(2.0);
    const std::vector<std::pair<double, double>> want{{d, d}, {-d, d}, {-d, -d}, {d, -d}};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_NEAR(ends[i].first, want[i].first, 1e-9) << i;
        EXPECT_NEAR(ends[i].second, want[i].second, 1e-9) << i;
    }
}

// Malformed or odd props must still give a drawing that passes svg_problem. These include a string
// instead of an object, size 0, a non-number size, a fractional width and a marker outside the
// frame.
TEST(MapFigures, EveryDrawingIsWellFormed) {
    const std::vector<std::pair<const char*, json>> cases{
        {"FrenchMap", json::object()},
        {"FrenchMap", {{"rivers", true}, {"highlight", {"Corse", "Île-de-France"}}}},
        {"FrenchMap", {{"highlightRiver", "rhone"}, {"highlight", {"Auvergne-Rhône-Alpes"}}, {"width", 12.5}}},
        {"FrenchMap", "not an object"},
        {"WorldMap", json::object()},
        {"WorldMap", {{"highlight", {"Océanie", "Antarctique"}}, {"marker", {{"x", -4}, {"y", 1e3}}}}},
        {"Compass", json::object()},
        {"Compass", {{"size", 0}}},
        {"Compass", {{"size", 33.3}}},
        {"Compass", {{"size", "big"}}},
    };
    for (const auto& [primitive, props] : cases) {
        EXPECT_EQ(testing::svg_problem(draw(primitive, props)), "") << primitive << " " << props;
    }
    // Kind names are case sensitive, so lowercase initials are not registered.
    EXPECT_FALSE(render_figure("frenchMap", json::object()));
    EXPECT_FALSE(render_figure("compass", json::object()));
}

}  // namespace
}  // namespace brindel
