/*
 * Tests the science figures SolarSystem, WaterCycle, Timeline and FlowChain, each drawn through
 * the shared draw helper from JSON props. Some cases compare the whole SVG text byte for byte.
 * Others look only for the substrings that carry one layout rule, such as lanes, graduation steps,
 * wrapping, clamping or escaping. Most cases also pass the output to svg_problem, where an empty
 * result means the check found nothing to report. A last test asks render_figure directly whether
 * each kind name is registered.
 */
#include "figures/render.hpp"

#include <string>
#include <string_view>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "figures/figure_test_support.hpp"
#include "figures/xml_check.hpp"

namespace brindel {
namespace {

using nlohmann::json;
using ::testing::HasSubstr;
using ::testing::Not;

using testing::draw;

using testing::case_name;
using testing::Drawing;

// Each Drawing carries a case name, a primitive name, props as JSON text and the exact SVG
// expected; case_name turns the first field into the gtest instance name.
class ScienceDrawing : public ::testing::TestWithParam<Drawing> {};

TEST_P(ScienceDrawing, IsExactAndWellFormed) {
    // The props are kept as text and parsed here, so a malformed literal fails the case with a
    // parse exception rather than drawing with defaults.
    const std::string svg = draw(GetParam().primitive, json::parse(GetParam().props));
    // The comparison is exact, so any change to number formatting, such as 209.00000000000003, or
    // to attribute order breaks it. The expected strings list attributes alphabetically.
    EXPECT_EQ(svg, GetParam().svg);
    EXPECT_EQ(testing::svg_problem(svg), "");
}

// The cases cover four kinds: a highlighted planet, a width-only change, a three-event timeline,
// and a two-step looping chain.
INSTANTIATE_TEST_SUITE_P(Figures, ScienceDrawing, ::testing::Values(
    Drawing{"EarthHighlighted", "SolarSystem", R"({"highlight": ["Terre"]})",
        "<svg aria-label=\"Système solaire schématique\" class=\"text-nuit dark:text-ciel\" role=\"img\" viewBox=\"0 0 380 380\" width=\"380\">"
        "<circle cx=\"190\" cy=\"190\" fill=\"none\" opacity=\"0.2\" r=\"26\" stroke=\"currentColor\" stroke-dasharray=\"2 3\" stroke-width=\"0.8\"></circle>"
        "<circle cx=\"190\" cy=\"190\" fill=\"none\" opacity=\"0.2\" r=\"38\" stroke=\"currentColor\" stroke-dasharray=\"2 3\" stroke-width=\"0.8\"></circle>"
        "<circle cx=\"190\" cy=\"190\" fill=\"none\" opacity=\"0.2\" r=\"52\" stroke=\"currentColor\" stroke-dasharray=\"2 3\" stroke-width=\"0.8\"></circle>"
        "<circle cx=\"190\" cy=\"190\" fill=\"none\" opacity=\"0.2\" r=\"66\" stroke=\"currentColor\" stroke-dasharray=\"2 3\" stroke-width=\"0.8\"></circle>"
        "<circle cx=\"190\" cy=\"190\" fill=\"none\" opacity=\"0.2\" r=\"90\" stroke=\"currentColor\" stroke-dasharray=\"2 3\" stroke-width=\"0.8\"></circle>"
        "<circle cx=\"190\" cy=\"190\" fill=\"none\" opacity=\"0.2\" r=\"118\" stroke=\"currentColor\" stroke-dasharray=\"2 3\" stroke-width=\"0.8\"></circle>"
        "<circle cx=\"190\" cy=\"190\" fill=\"none\" opacity=\"0.2\" r=\"142\" stroke=\"currentColor\" stroke-dasharray=\"2 3\" stroke-width=\"0.8\"></circle>"
        "<circle cx=\"190\" cy=\"190\" fill=\"none\" opacity=\"0.2\" r=\"164\" stroke=\"currentColor\" stroke-dasharray=\"2 3\" stroke-width=\"0.8\"></circle>"
        "<circle cx=\"190\" cy=\"190\" fill=\"#F5B342\" r=\"10\"></circle>"
        "<text fill=\"currentColor\" font-size=\"9\" font-weight=\"600\" text-anchor=\"middle\" x=\"190\" y=\"212\">Soleil</text>"
        "<g><circle cx=\"214.43200814043362\" cy=\"198.89252372646737\" fill=\"#B8AFA5\" r=\"2.5\"></circle></g><g>"
        "<circle cx=\"165.5740708319115\" cy=\"219.10968883852115\" fill=\"#E8C87A\" r=\"4\"></circle></g><g>"
        "<circle cx=\"216\" cy=\"144.9666790032092\" fill=\"#4A9D5C\" r=\"6\"></circle>"
        "<text fill=\"currentColor\" font-size=\"9\" font-weight=\"700\" text-anchor=\"middle\" x=\"216\" y=\"133.9666790032092\">Terre</text></g>"
        "<g><circle cx=\"223\" cy=\"247.15767664977295\" fill=\"#D97757\" r=\"3.5\"></circle></g><g>"
        "<circle cx=\"121.05600011929198\" cy=\"132.14911512821146\" fill=\"#C9A574\" r=\"10\"></circle></g><g>"
        "<circle cx=\"300.8837292527372\" cy=\"149.6416230875711\" fill=\"#DDC48E\" r=\"8.5\"></circle></g><g>"
        "<circle cx=\"165.3419587712959\" cy=\"329.8427009277335\" fill=\"#7FB0E0\" r=\"6\"></circle></g><g>"
        "<circle cx=\"35.890410191111016\" cy=\"133.90869649459034\" fill=\"#4A6D9B\" r=\"6\"></circle></g></svg>"},
    Drawing{"WaterCycleWide", "WaterCycle", R"({"width": 500})",
        "<svg aria-label=\"Cycle de l&#x27;eau\" class=\"text-nuit dark:text-ciel\" role=\"img\" viewBox=\"0 0 380 260\" width=\"500\">"
        "<path d=\"M 0 260 L 0 190 Q 90 175 180 195 T 380 200 L 380 260 Z\" fill=\"#4A9D5C\" opacity=\"0.75\"></path>"
        "<path d=\"M 209.00000000000003 195 Q 266 220 380 210 L 380 260 L 209.00000000000003 260 Z\" fill=\"#4A6D9B\" opacity=\"0.85\"></path>"
        "<circle cx=\"40\" cy=\"40\" fill=\"#F5B342\" r=\"22\"></circle>"
        "<line stroke=\"#F5B342\" stroke-linecap=\"round\" stroke-width=\"2\" x1=\"66\" x2=\"74\" y1=\"40\" y2=\"40\"></line>"
        "<line stroke=\"#F5B342\" stroke-linecap=\"round\" stroke-width=\"2\" x1=\"58.38477631085024\" x2=\"64.04163056034261\" y1=\"58.384776310850235\" y2=\"64.04163056034261\"></line>"
        "<line stroke=\"#F5B342\" stroke-linecap=\"round\" stroke-width=\"2\" x1=\"40\" x2=\"40\" y1=\"66\" y2=\"74\"></line>"
        "<line stroke=\"#F5B342\" stroke-linecap=\"round\" stroke-width=\"2\" x1=\"21.615223689149765\" x2=\"15.958369439657385\" y1=\"58.38477631085024\" y2=\"64.04163056034261\"></line>"
        "<line stroke=\"#F5B342\" stroke-linecap=\"round\" stroke-width=\"2\" x1=\"14\" x2=\"6\" y1=\"40\" y2=\"40.00000000000001\"></line>"
        "<line stroke=\"#F5B342\" stroke-linecap=\"round\" stroke-width=\"2\" x1=\"21.61522368914976\" x2=\"15.958369439657378\" y1=\"21.615223689149765\" y2=\"15.958369439657385\"></line>"
        "<line stroke=\"#F5B342\" stroke-linecap=\"round\" stroke-width=\"2\" x1=\"39.99999999999999\" x2=\"39.99999999999999\" y1=\"14\" y2=\"6\"></line>"
        "<line stroke=\"#F5B342\" stroke-linecap=\"round\" stroke-width=\"2\" x1=\"58.38477631085023\" x2=\"64.04163056034261\" y1=\"21.61522368914976\" y2=\"15.958369439657378\"></line>"
        "<g fill=\"var(--card)\" stroke=\"currentColor\" stroke-width=\"1.5\">"
        "<ellipse cx=\"200\" cy=\"70\" rx=\"54\" ry=\"20\"></ellipse>"
        "<ellipse cx=\"170\" cy=\"62\" rx=\"28\" ry=\"18\"></ellipse>"
        "<ellipse cx=\"230\" cy=\"62\" rx=\"30\" ry=\"18\"></ellipse></g>"
        "<line stroke=\"#4A6D9B\" stroke-linecap=\"round\" stroke-width=\"2\" x1=\"190\" x2=\"186\" y1=\"95\" y2=\"130\"></line>"
        "<line stroke=\"#4A6D9B\" stroke-linecap=\"round\" stroke-width=\"2\" x1=\"205\" x2=\"201\" y1=\"95\" y2=\"130\"></line>"
        "<line stroke=\"#4A6D9B\" stroke-linecap=\"round\" stroke-width=\"2\" x1=\"220\" x2=\"216\" y1=\"95\" y2=\"130\"></line>"
        "<path d=\"M 300 190 C 290 150, 260 110, 240 85\" fill=\"none\" stroke=\"#6c5ce7\" stroke-dasharray=\"3 3\" stroke-width=\"1.5\"></path>"
        "<text fill=\"#6c5ce7\" font-size=\"10\" font-weight=\"600\" x=\"264\" y=\"140\">évaporation</text>"
        "<text fill=\"#4A6D9B\" font-size=\"10\" font-weight=\"600\" x=\"175\" y=\"135\">précipitations</text>"
        "<path d=\"M 90 200 Q 130 220 210 210\" fill=\"none\" stroke=\"#1D3A57\" stroke-linecap=\"round\" stroke-width=\"2\"></path>"
        "<path d=\"M 210 210 l -10 -3 l 0 8 z\" fill=\"#1D3A57\"></path>"
        "<text fill=\"currentColor\" font-size=\"10\" font-weight=\"600\" x=\"110\" y=\"244\">ruissellement</text>"
        "<text fill=\"var(--card)\" font-size=\"11\" font-weight=\"700\" x=\"320\" y=\"248\">mer</text></svg>"},
    Drawing{"ThreeEvents", "Timeline", R"({"from": 1400, "to": 1900, "events": [
        {"year": 1492, "label": "Colomb"},
        {"year": 1789, "label": "Révolution française", "accent": true},
        {"year": 1815, "label": "Waterloo"}]})",
        "<svg aria-label=\"Frise chronologique de 1400 à 1900\" class=\"text-nuit dark:text-ciel\" role=\"img\" viewBox=\"0 0 420 172\" width=\"420\">"
        "<line stroke=\"currentColor\" stroke-linecap=\"round\" stroke-width=\"2.5\" x1=\"18\" x2=\"402\" y1=\"86\" y2=\"86\"></line>"
        "<path d=\"M 405 86 l -7 -5 l 0 10 z\" fill=\"currentColor\"></path><g>"
        "<line stroke=\"currentColor\" stroke-width=\"1.5\" x1=\"24\" x2=\"24\" y1=\"81\" y2=\"91\"></line>"
        "<text fill=\"currentColor\" font-size=\"10\" opacity=\"0.6\" text-anchor=\"middle\" x=\"24\" y=\"103\">1400</text></g>"
        "<g><line stroke=\"currentColor\" stroke-width=\"1.5\" x1=\"98.4\" x2=\"98.4\" y1=\"81\" y2=\"91\"></line></g><g>"
        "<line stroke=\"currentColor\" stroke-width=\"1.5\" x1=\"172.8\" x2=\"172.8\" y1=\"81\" y2=\"91\"></line>"
        "<text fill=\"currentColor\" font-size=\"10\" opacity=\"0.6\" text-anchor=\"middle\" x=\"172.8\" y=\"103\">1600</text></g>"
        "<g><line stroke=\"currentColor\" stroke-width=\"1.5\" x1=\"247.2\" x2=\"247.2\" y1=\"81\" y2=\"91\"></line>"
        "<text fill=\"currentColor\" font-size=\"10\" opacity=\"0.6\" text-anchor=\"middle\" x=\"247.2\" y=\"103\">1700</text></g>"
        "<g><line stroke=\"currentColor\" stroke-width=\"1.5\" x1=\"321.6\" x2=\"321.6\" y1=\"81\" y2=\"91\"></line></g>"
        "<g><line stroke=\"currentColor\" stroke-width=\"1.5\" x1=\"396\" x2=\"396\" y1=\"81\" y2=\"91\"></line>"
        "<text fill=\"currentColor\" font-size=\"10\" opacity=\"0.6\" text-anchor=\"middle\" x=\"396\" y=\"103\">1900</text></g>"
        "<g><line stroke=\"currentColor\" stroke-width=\"2\" x1=\"92.448\" x2=\"92.448\" y1=\"86\" y2=\"56\"></line>"
        "<circle cx=\"92.448\" cy=\"56\" fill=\"currentColor\" r=\"4.5\"></circle>"
        "<text fill=\"currentColor\" font-size=\"12\" font-weight=\"500\" text-anchor=\"middle\" x=\"92.448\" y=\"47\">Colomb</text>"
        "<text fill=\"currentColor\" font-size=\"10\" opacity=\"0.6\" text-anchor=\"middle\" x=\"92.448\" y=\"34\">1492</text></g>"
        "<g><line stroke=\"#E8C87A\" stroke-width=\"2\" x1=\"313.416\" x2=\"313.416\" y1=\"86\" y2=\"116\"></line>"
        "<circle cx=\"313.416\" cy=\"116\" fill=\"#E8C87A\" r=\"4.5\"></circle>"
        "<text fill=\"currentColor\" font-size=\"12\" font-weight=\"700\" text-anchor=\"middle\" x=\"313.416\" y=\"137\">Révolution</text>"
        "<text fill=\"currentColor\" font-size=\"12\" font-weight=\"700\" text-anchor=\"middle\" x=\"313.416\" y=\"151\">française</text>"
        "<text fill=\"currentColor\" font-size=\"10\" opacity=\"0.6\" text-anchor=\"middle\" x=\"313.416\" y=\"164\">1789</text></g>"
        "<g><line stroke=\"currentColor\" stroke-width=\"2\" x1=\"332.76\" x2=\"332.76\" y1=\"86\" y2=\"56\"></line>"
        "<circle cx=\"332.76\" cy=\"56\" fill=\"currentColor\" r=\"4.5\"></circle>"
        "<text fill=\"currentColor\" font-size=\"12\" font-weight=\"500\" text-anchor=\"middle\" x=\"332.76\" y=\"47\">Waterloo</text>"
        "<text fill=\"currentColor\" font-size=\"10\" opacity=\"0.6\" text-anchor=\"middle\" x=\"332.76\" y=\"34\">1815</text></g></svg>"},
    Drawing{"LoopingChain", "FlowChain", R"({"loop": true, "steps": [
        {"label": "Nuage", "emoji": "☁"},
        {"label": "Pluie qui tombe sur la terre", "accent": true}]})",
        "<svg aria-label=\"Nuage puis Pluie qui tombe sur la terre\" class=\"text-nuit dark:text-ciel\" role=\"img\" viewBox=\"0 0 420 118\" width=\"420\">"
        "<g>"
        "<rect fill=\"rgba(29,58,87,0.06)\" height=\"64\" rx=\"10\" stroke=\"rgba(29,58,87,0.22)\" stroke-width=\"1\" width=\"189\" x=\"8\" y=\"10\"></rect>"
        "<text font-size=\"22\" text-anchor=\"middle\" x=\"102.5\" y=\"36\">☁</text>"
        "<text fill=\"currentColor\" font-size=\"13\" font-weight=\"500\" text-anchor=\"middle\" x=\"102.5\" y=\"54\">Nuage</text>"
        "<g><line stroke=\"currentColor\" stroke-width=\"2\" x1=\"202\" x2=\"214\" y1=\"42\" y2=\"42\"></line>"
        "<path d=\"M 218 42 l -7 -5 l 0 10 z\" fill=\"currentColor\"></path></g></g><g>"
        "<rect fill=\"rgba(200,155,60,0.16)\" height=\"64\" rx=\"10\" stroke=\"#C89B3C\" stroke-width=\"2\" width=\"189\" x=\"223\" y=\"10\"></rect>"
        "<text fill=\"currentColor\" font-size=\"13\" font-weight=\"500\" text-anchor=\"middle\" x=\"317.5\" y=\"36\">Pluie qui tombe sur la</text>"
        "<text fill=\"currentColor\" font-size=\"13\" font-weight=\"500\" text-anchor=\"middle\" x=\"317.5\" y=\"51\">terre</text></g>"
        "<g>"
        "<path d=\"M 317.5 80\n                L 317.5 96\n                L 102.5 96\n                L 102.5 86\" fill=\"none\" stroke=\"currentColor\" stroke-width=\"2\"></path>"
        "<path d=\"M 102.5 80 l -5 8 l 10 0 z\" fill=\"currentColor\"></path>"
        "<text fill=\"currentColor\" font-size=\"11\" opacity=\"0.7\" text-anchor=\"middle\" x=\"210\" y=\"110\">et tout recommence</text></g></svg>"}),
    case_name<Drawing>);

// Names match exactly: "terre" leaves Earth at r 4.5 and unnamed, and "Pluton" draws nothing. Mars
// grows 3.5 to 5 and Neptune 6 to 7.5, so exactly two labels are bold.
TEST(SolarSystem, NamesAndEnlargesOnlyTheHighlightedPlanets) {
    const std::string svg = draw("SolarSystem", json::parse(R"({"highlight": ["Mars", "Neptune", "Pluton", "terre"], "width": 200})"));
    EXPECT_THAT(svg, HasSubstr("viewBox=\"0 0 380 380\" width=\"200\""));
    EXPECT_THAT(svg, HasSubstr("fill=\"#D97757\" r=\"5\""));
    EXPECT_THAT(svg, HasSubstr("fill=\"#4A6D9B\" r=\"7.5\""));
    EXPECT_THAT(svg, HasSubstr("fill=\"#4A9D5C\" r=\"4.5\""));  // names compare exactly
    EXPECT_EQ(testing::count(svg, "font-weight=\"700\""), 2);
    EXPECT_THAT(svg, HasSubstr(">Mars</text>"));
    EXPECT_THAT(svg, HasSubstr(">Neptune</text>"));
    EXPECT_THAT(svg, Not(HasSubstr("Pluton")));
}

// Without a width the displayed width equals the viewBox width of 380. The sea path is the same as
// in the 500-wide case.
TEST(WaterCycle, DefaultWidthKeepsTheScene) {
    const std::string svg = draw("WaterCycle", json::object());
    EXPECT_THAT(svg, HasSubstr("viewBox=\"0 0 380 260\" width=\"380\""));
    EXPECT_THAT(svg, HasSubstr("d=\"M 209.00000000000003 195 Q 266 220 380 210 L 380 260 L 209.00000000000003 260 Z\""));
}

// Without props the range reads 0 to 1. The canvas shrinks to 34 high, with the axis at y 8, and
// the only graduation is 0 at x 24.
TEST(Timeline, EmptyTimelineIsAxisAndOneGraduation) {
    EXPECT_EQ(draw("Timeline", json::object()),
        "<svg aria-label=\"Frise chronologique de 0 à 1\" class=\"text-nuit dark:text-ciel\" role=\"img\" viewBox=\"0 0 420 34\" width=\"420\">"
        "<line stroke=\"currentColor\" stroke-linecap=\"round\" stroke-width=\"2.5\" x1=\"18\" x2=\"402\" y1=\"8\" y2=\"8\"></line>"
        "<path d=\"M 405 8 l -7 -5 l 0 10 z\" fill=\"currentColor\"></path>"
        "<g><line stroke=\"currentColor\" stroke-width=\"1.5\" x1=\"24\" x2=\"24\" y1=\"3\" y2=\"13\"></line>"
        "<text fill=\"currentColor\" font-size=\"10\" opacity=\"0.6\" text-anchor=\"middle\" x=\"24\" y=\"25\">0</text></g></svg>");
}

TEST(Timeline, OverlappingBlocksTakeLanesInOrderOfTheirCentres) {
    // Both above the axis; the later-listed event lies further left, so it keeps lane 0 and the
    // first-listed one moves out to lane 1, its stem longer by one lane pitch (32 + 6).
    const std::string svg = draw("Timeline", json::parse(R"({"from": 1400, "to": 1900, "events": [
        {"year": 1510, "label": "Pavie"}, {"year": 1600, "label": "x"}, {"year": 1500, "label": "Marignan"}]})"));
    // The extra lane makes the canvas 10 units taller than the 172 of the three-event case.
    EXPECT_THAT(svg, HasSubstr("viewBox=\"0 0 420 182\""));
    // Pavie at 1510 gives 24 + 110 × 0.744 = 105.84. Its stem runs from the axis at 110 up to 42,
    // which is 30 + 38 above.
    EXPECT_THAT(svg, HasSubstr("x1=\"105.84\" x2=\"105.84\" y1=\"110\" y2=\"42\""));  // Pavie, lane 1
    EXPECT_THAT(svg, HasSubstr("x1=\"98.4\" x2=\"98.4\" y1=\"110\" y2=\"80\""));      // Marignan, lane 0
    EXPECT_THAT(svg, HasSubstr("x1=\"172.8\" x2=\"172.8\" y1=\"110\" y2=\"140\""));   // below the axis
    EXPECT_EQ(testing::svg_problem(svg), "");
}

// Years below zero are written "N av. J.-C." in graduation and event labels, while the accessible
// label keeps the signed numbers.
TEST(Timeline, YearsBeforeTheCommonEraAndClampedGraduationLabels) {
    const std::string svg = draw("Timeline", json::parse(R"({"from": -100, "to": 100, "events": [{"year": -52, "label": "César"}]})"));
    EXPECT_THAT(svg, HasSubstr("aria-label=\"Frise chronologique de -100 à 100\""));
    EXPECT_THAT(svg, HasSubstr(">52 av. J.-C.</text>"));
    // The first graduation sits at x 24 but its wide label is pushed right to stay in the frame
    // (13 characters: 13 × 10 × 0.58 / 2 + 2 in double precision).
    EXPECT_THAT(svg, HasSubstr("x=\"39.699999999999996\" y=\"89\">100 av. J.-C.</text>"));
    EXPECT_THAT(svg, Not(HasSubstr(">50 av. J.-C.</text>")));  // 3.72 units from the dot
    EXPECT_THAT(svg, HasSubstr(">0</text>"));
}

// Describes one graduation case: the from and to of the range, how many graduations are expected,
// and the label text of the first one.
struct Graduations {
    double from, to;
    int count;
    const char* first;
};

class TimelineGraduations : public ::testing::TestWithParam<Graduations> {};

// With no events, every "<g><line" opens a graduation and every opacity 0.6 belongs to its label.
// Equal counts therefore mean that no label was hidden.
TEST_P(TimelineGraduations, StepFollowsTheRange) {
    const Graduations& g = GetParam();
    const std::string svg = draw("Timeline", json{{"from", g.from}, {"to", g.to}});
    EXPECT_EQ(testing::count(svg, "<g><line"), g.count);
    EXPECT_EQ(testing::count(svg, "opacity=\"0.6\""), g.count);
    EXPECT_THAT(svg, HasSubstr(std::string(">") + g.first + "</text></g>"));
}

// The step is 50 below a span of 300, 100 below 800, 500 below 3000, and 1000 from 3000.
// Graduations start at the first multiple of the step not below from. For example, 1401 to 1899
// gives 1500, 1600, 1700 and 1800.
INSTANTIATE_TEST_SUITE_P(Ranges, TimelineGraduations, ::testing::Values(
    Graduations{0, 299, 6, "0"},        // every 50
    Graduations{0, 300, 4, "0"},        // every 100
    Graduations{0, 799, 8, "0"},
    Graduations{0, 800, 2, "0"},        // every 500
    Graduations{0, 2999, 6, "0"},
    Graduations{0, 3000, 4, "0"},       // every 1000
    Graduations{-130, 130, 5, "100 av. J.-C."},
    Graduations{1401, 1899, 4, "1500"}));

// The threshold is strict: an event exactly 16 units from a graduation keeps its label, and one 15
// units away hides it.
TEST(Timeline, GraduationLabelHiddenOnlyCloserThanSixteenUnits) {
    // With a span of 372 units for 372 years, one year is one unit.
    const std::string shown = draw("Timeline", json::parse(R"({"from": 0, "to": 372, "events": [{"year": 16}]})"));
    EXPECT_THAT(shown, HasSubstr(">0</text></g>"));
    const std::string hidden = draw("Timeline", json::parse(R"({"from": 0, "to": 372, "events": [{"year": 15}]})"));
    EXPECT_THAT(hidden, Not(HasSubstr(">0</text></g>")));
    // Only the graduation near the event loses its label; the one at 100 stays.
    EXPECT_THAT(hidden, HasSubstr(">100</text></g>"));
}

// An event at the right end puts its dot at 396. The wrapped label block is pulled left so that
// its first line is centred at 383.2 instead of 396.
TEST(Timeline, LabelBlocksStayInsideTheFrame) {
    const std::string right = draw("Timeline", json::parse(R"({"from": 0, "to": 100, "events": [{"year": 100, "label": "Traité de Versailles"}]})"));
    EXPECT_THAT(right, HasSubstr("cx=\"396\""));
    EXPECT_THAT(right, HasSubstr("x=\"383.2\" y=\"33\">Traité de</text>"));
    // Too narrow for the block: the left bound wins.
    const std::string narrow = draw("Timeline", json::parse(R"({"from": 0, "to": 100, "width": 40, "events": [{"year": 50, "label": "Versailles"}]})"));
    // At width 40 the block cannot fit between both bounds, and the result 36.8 comes from the
    // left one.
    EXPECT_THAT(narrow, HasSubstr("x=\"36.8\""));
}

// The cases are a span of 1e300, a span whose difference overflows to infinity, and a zero span
// with an event outside it. Each must still give a closed <svg> element and at most 10000 ticks of
// width 1.5, so no graduation loop may run unbounded.
TEST(Timeline, DegenerateRangesStillFinish) {
    for (const char* props : {R"({"from": 0, "to": 1e300})", R"({"from": -1e308, "to": 1e308, "events": [{"year": 1}]})",
                              R"({"from": 5, "to": 5, "events": [{"year": 5, "label": "a"}, {"year": 6}]})"}) {
        const std::string svg = draw("Timeline", json::parse(props));
        EXPECT_TRUE(svg.starts_with("<svg ")) << props;
        EXPECT_TRUE(svg.ends_with("</svg>")) << props;
        EXPECT_LE(testing::count(svg, "stroke-width=\"1.5\""), 10000) << props;
    }
}

// Describes one FlowChain case: a name for gtest, props as JSON text, and substrings that must all
// appear in the output.
struct Chain {
    const char* name;
    const char* props;
    std::vector<std::string> pieces;
};

// Gives gtest the case name to print in failure messages, instead of a byte dump of the struct.
void PrintTo(const Chain& c, std::ostream* os) { *os << c.name; }

class FlowChainLayout : public ::testing::TestWithParam<Chain> {};

TEST_P(FlowChainLayout, Writes) {
    const std::string svg = draw("FlowChain", json::parse(GetParam().props));
    // Each piece is checked on its own, so their order in the output is not tested.
    for (const std::string& piece : GetParam().pieces) EXPECT_THAT(svg, HasSubstr(piece));
    EXPECT_EQ(testing::svg_problem(svg), "");
}

// Four boxes are (404 - 3 × 26) / 4 = 81.5 wide, at x 8, 115.5, 223 and 330.5. The viewBox height
// is the box height plus 20 (49 to 69, 64 to 84), plus 34 more when looping (103, 118). The loop
// line starts 6 below the boxes and runs 22 below them at 36 to 48.75 is the first box's centre.
INSTANTIATE_TEST_SUITE_P(Cases, FlowChainLayout, ::testing::Values(
    Chain{"FourShortSteps", R"({"steps": [{"label": "a"}, {"label": "b"}, {"label": "c"}, {"label": "d"}]})",
          {"viewBox=\"0 0 420 69\"", "height=\"49\"", "width=\"81.5\" x=\"8\"", "width=\"81.5\" x=\"115.5\"",
           "width=\"81.5\" x=\"223\"", "width=\"81.5\" x=\"330.5\"", "aria-label=\"a puis b puis c puis d\""}},
    Chain{"FourStepsLooping", R"({"loop": true, "steps": [{"label": "a"}, {"label": "b"}, {"label": "c"}, {"label": "d"}]})",
          {"viewBox=\"0 0 420 103\"", "d=\"M 371.25 65\n                L 371.25 81\n                L 48.75 81\n                L 48.75 71\"",
           "y=\"95\">et tout recommence</text>"}},
    Chain{"WrapsAtTwelveCharactersInFourBoxes",
          R"({"steps": [{"label": "La graine germe"}, {"label": "b"}, {"label": "c"}, {"label": "d"}]})",
          {"height=\"64\"", "y=\"36\">La graine</text>", "y=\"51\">germe</text>", "viewBox=\"0 0 420 84\""}},
    Chain{"OneStepUsesTheWholeWidth", R"({"steps": [{"label": "La graine germe dans la terre humide"}]})",
          {"width=\"404\" x=\"8\"", "x=\"210\" y=\"36\">La graine germe dans la terre humide</text>"}},
    Chain{"UnlabelledStepsLeftOutOfTheDescription", R"({"steps": [{"label": "A"}, {}, {"label": "B"}, 7]})",
          {"aria-label=\"A puis B\""}},
    Chain{"EmojiPushesTheLabelDown", R"({"steps": [{"label": "Pluie", "emoji": ""}]})",
          {"y=\"36\"></text>", "y=\"54\">Pluie</text>"}},
    Chain{"NoSteps", R"({})", {"aria-label=\"\"", "viewBox=\"0 0 420 69\" width=\"420\"></svg>"}},
    Chain{"TextIsEscaped", R"({"steps": [{"label": "<b>\"R&D\"</b> l'an", "emoji": "<&>"}]})",
          {"aria-label=\"&lt;b&gt;&quot;R&amp;D&quot;&lt;/b&gt; l&#x27;an\"", ">&lt;&amp;&gt;</text>"}}),
    case_name<Chain>);

// The same markup-like text goes into each kind's free-text inputs, including a fractional year.
// The output must stay well-formed, with no literal <script> tag.
TEST(ScienceFigures, HostileTextStaysWellFormed) {
    const json text = "<script>\"a\" & 'b'</script>";
    for (const auto& [primitive, props] : std::vector<std::pair<std::string, json>>{
             {"SolarSystem", {{"highlight", {text}}}},
             {"Timeline", {{"events", {{{"year", 1}, {"label", text}}, {{"year", 0.5}, {"label", text}}}}}},
             {"FlowChain", {{"loop", true}, {"steps", {{{"label", text}, {"emoji", text}}}}}}}) {
        const std::string svg = draw(primitive, props);
        EXPECT_EQ(testing::svg_problem(svg), "") << primitive;
        EXPECT_THAT(svg, Not(HasSubstr("<script>"))) << primitive;
    }
}

// Names are looked up exactly, so the lower-case "timeline" finds nothing.
TEST(ScienceFigures, KindsAreRegistered) {
    for (const char* primitive : {"SolarSystem", "WaterCycle", "Timeline", "FlowChain"}) {
        EXPECT_TRUE(render_figure(primitive, json::object()).has_value()) << primitive;
    }
    EXPECT_FALSE(render_figure("timeline", json::object()).has_value());
}

}  // namespace
}  // namespace brindel
