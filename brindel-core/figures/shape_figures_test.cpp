/*
 * Pins the SVG text that draw produces for the Polygon, MeasuredShape, Solid, Angle and
 * SquaredGrid primitives. The cases in exact_cases are checked byte for byte, and the narrower
 * tests search for fragments. Each case pairs a primitive name with a JSON description. draw
 * renders it, and root builds the expected opening svg tag from an aria-label, a view box and a
 * display width. Expected attributes are listed in alphabetical order of name, as append_start_tag
 * writes them, and closed elements always appear as start and end tag pairs.
 */
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "figures/render.hpp"
#include "figures/figure_test_support.hpp"
#include "figures/xml_check.hpp"

namespace brindel {
namespace {

using nlohmann::json;

using testing::count;
using testing::Drawing;
using testing::draw;
using testing::root;

// Builds the full-output cases shared by DrawExactlyAsSpecified and EveryDrawingIsWellFormed. The
// helpers below hold fragments repeated across cases, so one drawing rule is edited in one place.
std::vector<Drawing> exact_cases() {
    // Outline of the default three-sided figure: points 50,10 90,85 10,85 in a 0 0 100 110 view
    // box, shown 140 wide.
    const std::string triangle_outline =
        "<polygon fill=\"rgba(29,58,87,0.10)\" points=\"50,10 90,85 10,85\" stroke=\"currentColor\" "
        "stroke-linejoin=\"round\" stroke-width=\"2\"></polygon>";
    // Right-angle mark in the top-left corner of every MeasuredShape rectangle. The rectangle
    // starts at 45,14, so the mark reaches 14 units in from each side, x 59 to 45 and y 14 to 28,
    // whatever the shape size.
    const std::string corner =
        "<path d=\"M 59 14 L 59 28 L 45 28\" fill=\"none\" stroke=\"currentColor\" stroke-width=\"1.5\"></path>";
    // Dimension label under the rectangle, placed 24 below its bottom edge: 14 + 130 + 24 = 168
    // for the default square.
    auto below = [](const std::string& x, const std::string& y, const std::string& text) {
        return "<text fill=\"currentColor\" font-size=\"13\" text-anchor=\"middle\" x=\"" + x + "\" y=\"" + y + "\">" +
               text + "</text>";
    };
    // Dimension label on the left, right-aligned at x 38 and centred on the rectangle's height: y
    // is 14 + 130/2 = 79, or 14 + 43.33/2 ≈ 35.67 for 6 m by 2 m.
    auto left = [](const std::string& y, const std::string& text) {
        return "<text dominant-baseline=\"central\" fill=\"currentColor\" font-size=\"13\" text-anchor=\"end\" "
               "x=\"38\" y=\"" +
               y + "\">" + text + "</text>";
    };
    // Dot drawn for showVertices at each rectangle corner, listed clockwise from the top-left.
    auto vertex = [](const std::string& x, const std::string& y) {
        return "<circle cx=\"" + x + "\" cy=\"" + y + "\" fill=\"#0E9F8E\" r=\"4\"></circle>";
    };
    // Attributes of the dashed hidden edges of the solids, kept as a raw string so cases can
    // splice it into path and ellipse elements alike.
    const std::string hidden = "fill=\"none\" stroke=\"currentColor\" stroke-dasharray=\"5 4\" stroke-opacity=\"0.6\" "
                               "stroke-width=\"1.5\"";
    const std::string solid = "stroke=\"currentColor\" stroke-width=\"2.5\"";
    // Cylinder output, reused by the prism case because an unrecognised solid kind draws this same
    // cylinder. It already ends with the closing svg tag.
    const std::string cylinder =
        "<g><path d=\"M 30 40 L 30 130 A 58 18 0 0 0 146 130 L 146 40\" fill=\"rgba(29,58,87,0.10)\" " + solid +
        "></path><ellipse cx=\"88\" cy=\"130\" fill=\"none\" rx=\"58\" ry=\"18\" stroke=\"currentColor\" "
        "stroke-dasharray=\"5 4\" stroke-opacity=\"0.6\" stroke-width=\"1.5\"></ellipse><ellipse cx=\"88\" cy=\"40\" "
        "fill=\"rgba(232,200,122,0.22)\" rx=\"58\" ry=\"18\" " +
        solid + "></ellipse></g></svg>";
    // One side of an angle from the vertex at 50,65. With size 100 each side is 42 long, and y
    // grows downwards. At 60 degrees the end is 50 + 42·cos 60° = 71 and 65 − 42·sin 60° ≈ 28.627;
    // at 200 degrees it is about 10.533, 79.365.
    auto arm = [](const std::string& x2, const std::string& y2) {
        return "<line stroke=\"currentColor\" stroke-linecap=\"round\" stroke-width=\"2.5\" x1=\"50\" x2=\"" + x2 +
               "\" y1=\"65\" y2=\"" + y2 + "\"></line>";
    };
    const std::string vertex_dot = "<circle cx=\"50\" cy=\"65\" fill=\"currentColor\" r=\"3\"></circle>";
    // Angle label at the fixed point 72.4, 59.4 in these cases. It is left out entirely when the
    // label is the empty string.
    auto angle_text = [](const std::string& text) {
        return "<text fill=\"currentColor\" font-size=\"9\" font-weight=\"600\" text-anchor=\"middle\" x=\"72.4\" "
               "y=\"59.4\">" +
               text + "</text>";
    };
    // Column heading at y 16, centred on its column: 43 + 34·(col − 1), so 43 for A and 77 for B.
    auto heading = [](const std::string& x, const std::string& text) {
        return "<text fill=\"currentColor\" font-size=\"13\" font-weight=\"600\" text-anchor=\"middle\" x=\"" + x +
               "\" y=\"16\">" + text + "</text>";
    };
    // Grid cell of 34 by 34 units. The first cell starts at 26,24, which leaves room for headings
    // above and row numbers to the left.
    auto cell = [](const std::string& x, const std::string& y) {
        return "<rect fill=\"none\" height=\"34\" stroke=\"currentColor\" stroke-opacity=\"0.55\" stroke-width=\"1\" "
               "width=\"34\" x=\"" +
               x + "\" y=\"" + y + "\"></rect>";
    };

    // MeasuredShape sets the longer side to 130 units, with a 40 unit floor on the other. So 6 by
    // 2 gives 130 by 130·2/6 ≈ 43.33, and 10 by 1 gives 13, raised to 40. The view box height is
    // the rectangle height plus 60. A grid view box is 26 + 34·cols + 8 wide and 24 + 34·rows + 8
    // high, so 2 by 1 gives 102 by 66. In the grid case the bare number 5 among the marks still
    // yields an unlabelled token at column 1, row 1.
    return {
        {"polygon with defaults", "Polygon", "{}", root("Figure plane à trois côtés", "0 0 100 110", "140") + triangle_outline + "</svg>"},
        {"right triangle with a label to escape", "Polygon", R"({"kind":"rightTriangle","label":"A'B","size":200})",
         root("Figure plane à trois côtés, avec un petit carré dans un coin : A&#x27;B", "0 0 100 110", "200") +
             "<polygon fill=\"rgba(29,58,87,0.10)\" points=\"10,10 10,90 90,90\" stroke=\"currentColor\" "
             "stroke-linejoin=\"round\" stroke-width=\"2\"></polygon><path d=\"M 10 82 L 18 82 L 18 90\" fill=\"none\" "
             "stroke=\"currentColor\" stroke-width=\"1.5\"></path><text fill=\"currentColor\" font-size=\"8\" "
             "font-weight=\"600\" text-anchor=\"middle\" x=\"50\" y=\"106\">A&#x27;B</text></svg>"},
        {"circle whose fill cannot break out of its attribute", "Polygon",
         R"({"kind":"circle","fill":"red\" onload=\"x"})",
         root("Figure plane toute ronde, sans coin", "0 0 100 110", "140") +
             "<circle cx=\"50\" cy=\"50\" fill=\"red&quot; onload=&quot;x\" r=\"40\" stroke=\"currentColor\" "
             "stroke-width=\"2\"></circle></svg>"},
        {"unknown polygon kind is a pentagon", "Polygon", R"({"kind":"octagon","size":90.5,"fill":"#fff"})",
         root("Figure plane à cinq côtés", "0 0 100 110", "90.5") +
             "<polygon fill=\"#fff\" points=\"50,8 92,38 76,88 24,88 8,38\" stroke=\"currentColor\" "
             "stroke-linejoin=\"round\" stroke-width=\"2\"></polygon></svg>"},
        {"square of one centimetre", "MeasuredShape", "{}",
         root("Carré de 1 cm de côté", "0 0 220 190", "220") +
             "<rect fill=\"rgba(29,58,87,0.10)\" height=\"130\" stroke=\"currentColor\" stroke-width=\"2.5\" "
             "width=\"130\" x=\"45\" y=\"14\"></rect>" +
             corner + below("110", "168", "1 cm") + left("79", "1 cm") + "</svg>"},
        {"rectangle with vertical axis and vertices", "MeasuredShape",
         R"({"width":6,"height":2,"unit":"m","axis":"vertical","showVertices":true})",
         root("Rectangle de 6 m sur 2 m", "0 0 220 103.33333333333334", "220") +
             "<rect fill=\"rgba(29,58,87,0.10)\" height=\"43.333333333333336\" stroke=\"currentColor\" "
             "stroke-width=\"2.5\" width=\"130\" x=\"45\" y=\"14\"></rect>"
             "<line stroke=\"#C46B6B\" stroke-dasharray=\"6 4\" stroke-width=\"2\" x1=\"110\" x2=\"110\" y1=\"4\" "
             "y2=\"67.33333333333334\"></line>" +
             vertex("45", "14") + vertex("175", "14") + vertex("175", "57.333333333333336") +
             vertex("45", "57.333333333333336") + corner + below("110", "81.33333333333334", "6 m") +
             left("35.66666666666667", "2 m") + "</svg>"},
        {"flat rectangle keeps its minimum height and a horizontal axis", "MeasuredShape",
         R"({"width":10,"height":1,"axis":"horizontal"})",
         root("Rectangle de 10 cm sur 1 cm", "0 0 220 100", "220") +
             "<rect fill=\"rgba(29,58,87,0.10)\" height=\"40\" stroke=\"currentColor\" stroke-width=\"2.5\" "
             "width=\"130\" x=\"45\" y=\"14\"></rect>"
             "<line stroke=\"#C46B6B\" stroke-dasharray=\"6 4\" stroke-width=\"2\" x1=\"35\" x2=\"185\" y1=\"34\" "
             "y2=\"34\"></line>" +
             corner + below("110", "78", "10 cm") + left("34", "1 cm") + "</svg>"},
        {"cube", "Solid", "{}",
         root("Solide dont toutes les faces sont des carrés de même taille", "0 0 176 176", "176") + "<g><path d=\"M 48 98 L 130 98 M 48 16 L 48 98 L 18 128\" " + hidden +
             "></path><rect fill=\"rgba(29,58,87,0.10)\" height=\"82\" " + solid +
             " width=\"82\" x=\"18\" y=\"46\"></rect><path d=\"M 18 46 L 48 16 L 130 16 L 100 46 Z\" "
             "fill=\"rgba(232,200,122,0.22)\" " +
             solid + "></path><path d=\"M 100 46 L 130 16 L 130 98 L 100 128 Z\" fill=\"rgba(29,58,87,0.06)\" " +
             solid + "></path></g></svg>"},
        {"cuboid", "Solid", R"({"kind":"cuboid"})",
         root("Solide dont les faces sont des rectangles, plus long que haut", "0 0 176 176", "176") + "<g><path d=\"M 48 98 L 166 98 M 48 16 L 48 98 L 18 128\" " +
             hidden + "></path><rect fill=\"rgba(29,58,87,0.10)\" height=\"82\" " + solid +
             " width=\"118\" x=\"18\" y=\"46\"></rect><path d=\"M 18 46 L 48 16 L 166 16 L 136 46 Z\" "
             "fill=\"rgba(232,200,122,0.22)\" " +
             solid + "></path><path d=\"M 136 46 L 166 16 L 166 98 L 136 128 Z\" fill=\"rgba(29,58,87,0.06)\" " +
             solid + "></path></g></svg>"},
        {"pyramid", "Solid", R"({"kind":"pyramid"})",
         root("Solide avec une base et des faces en triangle qui se rejoignent en pointe", "0 0 176 176", "176") +
             "<g><path d=\"M 28 128 L 88 148 L 148 128 L 88 112 Z\" fill=\"rgba(232,200,122,0.22)\" " + solid +
             "></path><path d=\"M 28 128 L 88 24 L 148 128\" fill=\"rgba(29,58,87,0.10)\" " + solid +
             "></path><path d=\"M 88 148 L 88 24 M 88 112 L 88 24\" " + hidden + "></path></g></svg>"},
        {"sphere", "Solid", R"({"kind":"sphere"})",
         root("Solide tout rond, sans face plate", "0 0 176 176", "176") +
             "<g><circle cx=\"88\" cy=\"88\" fill=\"rgba(29,58,87,0.10)\" r=\"62\" " + solid +
             "></circle><ellipse cx=\"88\" cy=\"88\" fill=\"none\" rx=\"62\" ry=\"20\" stroke=\"currentColor\" "
             "stroke-dasharray=\"5 4\" stroke-opacity=\"0.6\" stroke-width=\"1.5\"></ellipse></g></svg>"},
        {"cone", "Solid", R"({"kind":"cone"})",
         root("Solide avec un disque pour base et une pointe au sommet", "0 0 176 176", "176") + "<g><path d=\"M 88 20 L 148 132 L 28 132 Z\" fill=\"rgba(29,58,87,0.10)\" " +
             solid + "></path><ellipse cx=\"88\" cy=\"132\" fill=\"rgba(232,200,122,0.20)\" rx=\"60\" ry=\"18\" " +
             solid + "></ellipse></g></svg>"},
        {"cylinder", "Solid", R"({"kind":"cylinder"})", root("Solide avec deux disques face à face, reliés par une surface courbe", "0 0 176 176", "176") + cylinder},
        {"unknown solid is drawn as a cylinder and named a pyramid", "Solid", R"({"kind":"prism"})",
         root("Solide avec une base et des faces en triangle qui se rejoignent en pointe", "0 0 176 176", "176") + cylinder},
        {"angle of 60 degrees", "Angle", R"({"degrees":60,"size":100})",
         root("Angle : deux demi-droites partant d&#x27;un même sommet, marqué 60°", "0 0 100 100", "100") + arm("92", "65") + arm("71", "28.626933041053576") +
             "<path d=\"M 64 65 A 14.000000000000002 14.000000000000002 0 0 0 57 52.875644347017854\" fill=\"none\" "
             "stroke=\"#E8C87A\" stroke-width=\"2.5\"></path>" +
             vertex_dot + angle_text("60°") + "</svg>"},
        {"right angle with its own label", "Angle", R"({"degrees":90,"size":100,"label":"α"})",
         root("Angle : deux demi-droites partant d&#x27;un même sommet, avec un petit carré au sommet, marqué α", "0 0 100 100", "100") + arm("92", "65") + arm("50", "23") +
             "<path d=\"M 64 65 L 64 51 L 50 51\" fill=\"none\" stroke=\"currentColor\" stroke-width=\"2\"></path>" +
             vertex_dot + angle_text("α") + "</svg>"},
        {"reflex angle with an empty label", "Angle", R"({"degrees":200,"size":100,"label":""})",
         root("Angle : deux demi-droites partant d&#x27;un même sommet", "0 0 100 100", "100") + arm("92", "65") +
             arm("10.532909926991849", "79.36484601967808") +
             "<path d=\"M 64 65 A 14.000000000000002 14.000000000000002 0 1 0 36.84430330899728 "
             "69.78828200655936\" fill=\"none\" stroke=\"#E8C87A\" stroke-width=\"2.5\"></path>" +
             vertex_dot + "</svg>"},
        {"grid with marks and a hidden cell", "SquaredGrid",
         R"({"cols":2,"rows":1,"marks":[{"col":2,"row":1,"label":"A"},5],"unknownAt":{"col":1.5}})",
         root("Quadrillage de 2 colonnes repérées par des lettres et de 1 ligne repérée par un nombre, avec des "
              "jetons dans des cases, et un point d&#x27;interrogation dans une case",
              "0 0 102 66", "102") + heading("43", "A") +
             heading("77", "B") +
             "<text dominant-baseline=\"central\" fill=\"currentColor\" font-size=\"13\" font-weight=\"600\" "
             "text-anchor=\"middle\" x=\"14\" y=\"41\">1</text>" +
             cell("26", "24") + cell("60", "24") +
             "<g><circle cx=\"77\" cy=\"41\" fill=\"#0E9F8E\" r=\"11\"></circle><text dominant-baseline=\"central\" "
             "fill=\"#FFFFFF\" font-size=\"12\" font-weight=\"700\" text-anchor=\"middle\" x=\"77\" "
             "y=\"41\">A</text></g>"
             "<g><circle cx=\"43\" cy=\"41\" fill=\"#0E9F8E\" r=\"11\"></circle></g>"
             "<g><circle cx=\"60\" cy=\"41\" fill=\"#E8C87A\" r=\"12\"></circle><text dominant-baseline=\"central\" "
             "fill=\"#1D3A57\" font-size=\"16\" font-weight=\"700\" text-anchor=\"middle\" x=\"60\" "
             "y=\"41\">?</text></g></svg>"},
        {"grid without columns or rows", "SquaredGrid", R"({"cols":0,"rows":-4,"unknownAt":null})",
         root("Quadrillage de 0 colonnes repérées par des lettres et de 0 lignes repérées par des nombres", "0 0 34 32", "34") + "</svg>"},
    };
}

// Streams the case name into the failure message so a mismatch says which drawing differs.
TEST(ShapeFigures, DrawExactlyAsSpecified) {
    for (const auto& c : exact_cases()) {
        EXPECT_EQ(draw(c.primitive, json::parse(c.props)), c.svg) << c.name;
    }
}

TEST(ShapeFigures, AngleMarkChoice) {
    struct Case {
        double degrees;
        bool square;
        const char* label;
    };
    const Case cases[] = {
        {90, true, "Angle : deux demi-droites partant d&#x27;un même sommet, avec un petit carré au sommet, marqué 90°"},
        {89.6, true, "Angle : deux demi-droites partant d&#x27;un même sommet, avec un petit carré au sommet, marqué 90°"},
        {90.4, true, "Angle : deux demi-droites partant d&#x27;un même sommet, avec un petit carré au sommet, marqué 90°"},
        {89.4, false, "Angle : deux demi-droites partant d&#x27;un même sommet, marqué 89°"},
        {0, false, "Angle : deux demi-droites partant d&#x27;un même sommet, marqué 0°"},
        {-30, false, "Angle : deux demi-droites partant d&#x27;un même sommet, marqué -30°"},
    };
    for (const auto& c : cases) {
        const std::string svg = draw("Angle", json{{"degrees", c.degrees}});
        // In the Angle output the arc is the only element stroked #E8C87A, so its absence means
        // the square was drawn.
        EXPECT_EQ(svg.find("stroke=\"#E8C87A\"") == std::string::npos, c.square) << c.degrees;
        EXPECT_NE(svg.find(std::string("aria-label=\"") + c.label + "\""), std::string::npos) << c.degrees;
    }
}

// 2 by 6 puts the height, the longer side, at 130 and the width at 130·2/6 ≈ 43.33. Width 0 with
// no height falls to the 40 unit floor on both sides.
TEST(ShapeFigures, MeasuredShapeScale) {
    struct Case {
        const char* props;
        const char* rect;  // height and width of the drawn shape
    };
    const Case cases[] = {
        {R"({"width":2,"height":6})", "height=\"130\" stroke=\"currentColor\" stroke-width=\"2.5\" width=\"43.333333333333336\""},
        {R"({"width":0})", "height=\"40\" stroke=\"currentColor\" stroke-width=\"2.5\" width=\"40\""},
        {R"({"width":5,"height":"3"})", "height=\"130\" stroke=\"currentColor\" stroke-width=\"2.5\" width=\"130\""},
    };
    for (const auto& c : cases) {
        EXPECT_NE(draw("MeasuredShape", json::parse(c.props)).find(c.rect), std::string::npos) << c.props;
    }
    // A height of the wrong type is absent: the shape is the square of the width.
    EXPECT_NE(draw("MeasuredShape", json::parse(R"({"width":5,"height":"3"})")).find("Carré de 5 cm de côté"),
              std::string::npos);
}

// Headings run only from A to J. With 12 columns the last two heading elements are empty, yet all
// 12·2 = 24 cells are still drawn.
TEST(ShapeFigures, GridHeadingsAndFractionalMarks) {
    const std::string wide = draw("SquaredGrid", json::parse(R"({"cols":12,"rows":2})"));
    EXPECT_EQ(count(wide, "y=\"16\"></text>"), 2u);  // no letter after J
    EXPECT_NE(wide.find("y=\"16\">J</text>"), std::string::npos);
    EXPECT_EQ(count(wide, "<rect"), 24u);
    // A mark at column 2.5 sits on the line between B and C.
    const std::string between = draw("SquaredGrid", json::parse(R"({"cols":3,"marks":[{"col":2.5,"row":1}]})"));
    // Column 2.5 centres at 43 + 34·1.5 = 94, and row 1 at 24 + 17 = 41.
    EXPECT_NE(between.find("<circle cx=\"94\" cy=\"41\""), std::string::npos);
}

// Primitive names must match exactly, including case and with no surrounding space. render_figure
// returns an empty optional for any other name, including the empty string.
TEST(ShapeFigures, UnknownKindsAndCase) {
    for (const char* name : {"polygon", "SOLID", "Angle ", "squaredGrid", ""}) {
        EXPECT_FALSE(render_figure(name, json::object()).has_value()) << name;
    }
    // A value that is not an object reads as an empty description.
    EXPECT_EQ(draw("Polygon", json::array({1, 2})), draw("Polygon", json::object()));
    EXPECT_EQ(draw("Solid", nullptr), draw("Solid", json::object()));
}

// Feeds NaN, infinities, huge or negative numbers, wrong types and markup-like strings to every
// primitive. Each result must be well-formed XML and smaller than 512 KiB.
TEST(ShapeFigures, DegenerateDescriptionsStayBoundedAndWellFormed) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* kind;
        json props;
    };
    const std::vector<Case> cases{
        {"Polygon", {{"size", -5}, {"label", "<&>\"'"}, {"fill", "<script>"}}},
        {"Polygon", {{"size", nan}, {"kind", "circle"}}},
        {"MeasuredShape", {{"width", 0}, {"height", 0}}},
        {"MeasuredShape", {{"width", -3}, {"unit", "<u>"}, {"axis", "vertical"}}},
        {"MeasuredShape", {{"width", nan}, {"height", inf}, {"showVertices", true}}},
        {"Solid", {{"kind", "<cube>"}}},
        {"Angle", {{"degrees", nan}, {"size", -160}}},
        {"Angle", {{"degrees", 1e300}, {"size", inf}, {"label", "a&b"}}},
        {"SquaredGrid", {{"cols", 1e9}, {"rows", 1e18}}},
        {"SquaredGrid", {{"cols", nan}, {"rows", -inf}, {"marks", {1, "x", nullptr, {{"col", nan}}}}}},
        {"SquaredGrid", {{"cols", 3}, {"marks", {{{"col", -1e300}, {"row", 1e300}, {"label", "</g>"}}}}}},
    };
    for (const auto& c : cases) {
        const std::string svg = draw(c.kind, c.props);
        EXPECT_EQ(testing::xml_problem(svg), "") << c.kind << " " << c.props.dump();
        EXPECT_LT(svg.size(), 512u * 1024) << c.kind << " " << c.props.dump();
    }
    // A grid asked for a billion columns and rows is bounded to fifty of each.
    const std::string huge = draw("SquaredGrid", json{{"cols", 1e9}, {"rows", 1e9}});
    // Fifty by fifty cells give 2500 rects. The view box is 26 + 50·34 + 8 = 1734 wide and 24 +
    // 50·34 + 8 = 1732 high.
    EXPECT_EQ(count(huge, "<rect"), 2500u);
    EXPECT_NE(huge.find("viewBox=\"0 0 1734 1732\""), std::string::npos);
}

// Also runs the XML check on the exact cases, so markup that matched a malformed expected string
// would still fail here.
TEST(ShapeFigures, EveryDrawingIsWellFormed) {
    for (const auto& c : exact_cases()) {
        EXPECT_EQ(testing::xml_problem(draw(c.primitive, json::parse(c.props))), "") << c.name;
    }
}

}  // namespace
}  // namespace brindel
