/*
 * Tests the SVG drawings of the number figures by passing JSON props to draw and comparing the
 * markup it returns. exact_cases builds complete expected texts from small string-building
 * lambdas, and two tests share them: one compares each drawing in full, the other runs each
 * through the XML checker. The remaining tests probe single features with find and count: tick and
 * graduation spacing, which carries appear, where hands and crosses land, and how wrongly typed or
 * out-of-range props fall back. The last tests feed NaN, infinities and huge counts and check that
 * output stays well-formed, bounded in size and capped in element count.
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

// Expected texts are worked out by hand from the drawing rules, with values chosen so that the
// arithmetic is exact or easy to follow.
std::vector<Drawing> exact_cases() {
    // Opening shared by every number line tick; each use appends its coordinates. NumberLineTicks
    // counts this same prefix to count ticks, and the axis line does not match it because it has
    // stroke-linecap between stroke and stroke-width.
    const std::string tick = "<line stroke=\"currentColor\" stroke-width=\"1\" ";
    // Opening of one digit in a column operation. The leftmost column is centred at x 59 and
    // columns are 30 apart (59, 89, 119), with rows at y 52 for a, 84 for b and 120 for the
    // result. A signed operand spends a column on its sign, as -5 puts "-" at 59 and 5 at 89.
    const std::string digit = "<text fill=\"currentColor\" font-size=\"26\" text-anchor=\"middle\" ";
    // Faint column guide from y 6 to 120, 15 right of a column centre (89 + 15 = 104, 59 + 15 =
    // 74). Guides are listed from the rightmost column leftwards, and a third column adds 134
    // first and widens the figure from 116 to 146.
    const std::string guide = "<line stroke=\"currentColor\" stroke-opacity=\"0.18\" stroke-width=\"1\" ";
    // Dashed answer box drawn under each column when no result is given. It is 22 wide, so x 78
    // centres it on the column at 89 and x 48 on the one at 59; like the guides, the boxes run
    // right to left.
    const std::string box =
        "<rect fill=\"#E8C87A\" fill-opacity=\"0.18\" height=\"24\" rx=\"4\" stroke=\"#E8C87A\" "
        "stroke-dasharray=\"4 3\" stroke-width=\"1.5\" width=\"22\" ";
    // Red carry digit at y 22, written 9 left of the centre of the column that receives it: a
    // carry into the tens column at 59 sits at 50. ColumnCarries counts this fill to count
    // carries, so no other part of a column operation may use it.
    const std::string carry = "<text fill=\"#C46B6B\" font-size=\"15\" font-weight=\"700\" text-anchor=\"middle\" ";
    // Token disc of radius 11 centred at (x, y). Inside a group frame the centres are 32 apart and
    // start 21 right of the frame's x, so a frame at 6 gives 27, 59 and 91.
    auto disc = [](int x, int y) {
        return "<circle cx=\"" + std::to_string(x) + "\" cy=\"" + std::to_string(y) +
               "\" fill=\"#E8C87A\" r=\"11\" stroke=\"currentColor\" stroke-width=\"1.5\"></circle>";
    };
    // Red X over a token, one stroke from (x−10, y−10) to (x+10, y+10) and one from (x+10, y−10)
    // to (x−10, y+10). Crossing takes the last tokens overall, so crossed 2 with groups 3 and 4
    // marks the third and fourth discs of the second group.
    auto cross = [](int x, int y) {
        return "<path d=\"M " + std::to_string(x - 10) + " " + std::to_string(y - 10) + " L " + std::to_string(x + 10) +
               " " + std::to_string(y + 10) + " M " + std::to_string(x + 10) + " " + std::to_string(y - 10) + " L " +
               std::to_string(x - 10) + " " + std::to_string(y + 10) +
               "\" stroke=\"#C46B6B\" stroke-linecap=\"round\" stroke-width=\"2.5\"></path>";
    };
    // Group frame at y 8, 46 high. Its width is 32 per token plus 10: 3 tokens give 106 and 4 give
    // 138. The next frame starts 20 after one ends (6 + 106 + 20 = 132) and the figure ends 22
    // after the last (132 + 138 + 22 = 292).
    auto frame = [](int width, int x) {
        return "<rect fill=\"#0E9F8E\" fill-opacity=\"0.08\" height=\"46\" rx=\"12\" stroke=\"#0E9F8E\" "
               "stroke-width=\"1.5\" width=\"" +
               std::to_string(width) + "\" x=\"" + std::to_string(x) + "\" y=\"8\"></rect>";
    };
    // Emoji token drawn as centred text in place of a disc when a token string is given; a crossed
    // emoji still gets cross at the same centre.
    auto apple = [](int x, int y) {
        return "<text dominant-baseline=\"central\" font-size=\"22\" text-anchor=\"middle\" x=\"" + std::to_string(x) +
               "\" y=\"" + std::to_string(y) + "\">🍎</text>";
    };
    // Frame around one row in the boxed rows layout, 68 wide at x 4. Rows are 32 apart (y 9 and
    // 41), and token centres sit 15 below a row's top (24 and 56) and 32 apart across from x 26.
    auto row_box = [](int y) {
        return "<rect fill=\"#0E9F8E\" fill-opacity=\"0.08\" height=\"30\" rx=\"10\" stroke=\"#0E9F8E\" "
               "stroke-width=\"1.5\" width=\"68\" x=\"4\" y=\"" +
               std::to_string(y) + "\"></rect>";
    };
    // One balance pan hanging from the beam end (x, y): a cord 26 long, a tray 68 wide at the top
    // and 48 at the bottom, and the text at y + 18. The text goes in as given, so callers pass it
    // already escaped, as "&lt;2&gt;".
    auto pan = [](int x, int y, const std::string& text) {
        const auto s = [](int v) { return std::to_string(v); };
        return "<g><line stroke=\"currentColor\" stroke-width=\"1.5\" x1=\"" + s(x) + "\" x2=\"" + s(x) + "\" y1=\"" +
               s(y) + "\" y2=\"" + s(y + 26) + "\"></line><path d=\"M " + s(x - 34) + " " + s(y + 26) + " L " +
               s(x + 34) + " " + s(y + 26) + " L " + s(x + 24) + " " + s(y + 44) + " L " + s(x - 24) + " " +
               s(y + 44) +
               " Z\" fill=\"#E8C87A\" fill-opacity=\"0.25\" stroke=\"currentColor\" stroke-width=\"2\"></path>"
               "<text fill=\"currentColor\" font-size=\"13\" font-weight=\"600\" text-anchor=\"middle\" x=\"" +
               s(x) + "\" y=\"" + s(y + 18) + "\">" + text + "</text></g>";
    };
    // One rung of the unit ladder at y 74, 34 high. x, text_x and width are strings so that
    // half-pixel centres such as 58.5 are written exactly as the renderer formats them. A marked
    // rung, the from or to unit, gets the gold stroke of width 2 that UnitLadderSteps counts.
    auto unit = [](const std::string& x, const std::string& text_x, const std::string& width, bool marked,
                   const std::string& name) {
        // In these cases the rungs share 390 less 6 per gap: four units give (390 − 18) / 4 = 93
        // at x 12, 111, 210 and 309, and two give (390 − 6) / 2 = 192. The name is centred, so 12
        // + 93 / 2 = 58.5.
        return std::string("<g><rect fill=\"") + (marked ? "rgba(200,155,60,0.18)" : "rgba(29,58,87,0.06)") +
               "\" height=\"34\" rx=\"8\" stroke=\"" + (marked ? "#C89B3C" : "rgba(29,58,87,0.22)") +
               "\" stroke-width=\"" + (marked ? "2" : "1") + "\" width=\"" + width + "\" x=\"" + x +
               "\" y=\"74\"></rect><text fill=\"currentColor\" font-size=\"15\" font-weight=\"" +
               (marked ? "700" : "500") + "\" text-anchor=\"middle\" x=\"" + text_x + "\" y=\"97\">" + name +
               "</text></g>";
    };
    // ×10 note written in each gap between rungs, 3 left of the next rung's x (111 − 3 = 108), so
    // n units give n − 1 notes.
    auto times_ten = [](const std::string& x) {
        return "<text fill=\"currentColor\" font-size=\"11\" opacity=\"0.65\" text-anchor=\"middle\" x=\"" + x +
               "\" y=\"126\">×10</text>";
    };
    // Arrow from the centre of the from rung to the centre of the to rung, with its message
    // centred above the ladder at x 210. The factor is 10 raised to the number of rungs: climbing
    // three from m to km reads ÷1000, going down one from m to cm reads ×10.
    auto arrow = [](const std::string& x1, const std::string& x2, const std::string& message) {
        return "<g><line stroke=\"#C89B3C\" stroke-linecap=\"round\" stroke-width=\"2.5\" x1=\"" + x1 + "\" x2=\"" +
               x2 +
               "\" y1=\"54\" y2=\"54\"></line><text fill=\"currentColor\" font-size=\"13\" font-weight=\"700\" "
               "text-anchor=\"middle\" x=\"210\" y=\"34\">" +
               message + "</text></g>";
    };

    // The number line keeps 24 at each end, so width 320 maps 0 and 1 to x 24 and 296. With width
    // 248 and 0 to 10 one unit is 20: highlight 2.5 lands at 74, −3 at −36 outside the view,
    // cursor 7 at 164, the unknown 4 at 104, the jump arcs from 44 to 124 and the bar spans 144 to
    // 204. Any decoration raises the view from 90 to 120 and the axis from y 52 to 82; a bar from
    // 0.5 to 0.5 still gets width 2.
    return {
        {"number line with defaults", "NumberLine", "{}",
         root("Droite graduée de 0 à 1, de 1 en 1", "0 0 320 90", "320") +
             "<line stroke=\"currentColor\" stroke-linecap=\"round\" stroke-width=\"2\" x1=\"18\" x2=\"302\" y1=\"52\" "
             "y2=\"52\"></line><path d=\"M 304 52 l -6 -4 l 0 8 z\" fill=\"currentColor\"></path>" +
             tick + "x1=\"24\" x2=\"24\" y1=\"48\" y2=\"56\"></line>" + tick +
             "x1=\"296\" x2=\"296\" y1=\"48\" y2=\"56\"></line></svg>"},
        {"number line with every decoration", "NumberLine",
         R"({"from":0,"to":10,"step":5,"width":248,"highlights":[2.5,-3],"cursor":7,"unknown":4,
             "jump":{"from":1,"to":5,"label":"+4"},"bar":{"from":6,"to":9,"label":"3"}})",
         root("Droite graduée de 0 à 10, de 5 en 5 ; nombres écrits : 2,5 et \u22123 ; une flèche marque 7 ; un bond "
              "marqué +4 part de 1 ; une barre marquée 3 part de 6 ; un point d&#x27;interrogation marque une graduation",
              "0 0 248 120", "248") +
             "<g><rect fill=\"#0E9F8E\" fill-opacity=\"0.18\" height=\"16\" rx=\"3\" stroke=\"#0E9F8E\" "
             "stroke-width=\"1.5\" width=\"60\" x=\"144\" y=\"30\"></rect><text fill=\"currentColor\" font-size=\"11\" "
             "text-anchor=\"middle\" x=\"174\" y=\"24\">3</text></g>"
             "<g><path d=\"M 44 70 Q 84 6 124 70\" fill=\"none\" stroke=\"#0E9F8E\" stroke-width=\"2\"></path>"
             "<text fill=\"#0E9F8E\" font-size=\"12\" font-weight=\"600\" text-anchor=\"middle\" x=\"84\" "
             "y=\"36\">+4</text></g>"
             "<line stroke=\"currentColor\" stroke-linecap=\"round\" stroke-width=\"2\" x1=\"18\" x2=\"230\" y1=\"82\" "
             "y2=\"82\"></line><path d=\"M 232 82 l -6 -4 l 0 8 z\" fill=\"currentColor\"></path>" +
             tick + "x1=\"24\" x2=\"24\" y1=\"78\" y2=\"86\"></line>" + tick +
             "x1=\"124\" x2=\"124\" y1=\"78\" y2=\"86\"></line>" + tick +
             "x1=\"224\" x2=\"224\" y1=\"78\" y2=\"86\"></line>"
             "<g><line stroke=\"#E8C87A\" stroke-width=\"2.5\" x1=\"74\" x2=\"74\" y1=\"74\" y2=\"90\"></line>"
             "<text fill=\"currentColor\" font-size=\"11\" font-weight=\"600\" text-anchor=\"middle\" x=\"74\" "
             "y=\"104\">2,5</text></g>"
             "<g><line stroke=\"#E8C87A\" stroke-width=\"2.5\" x1=\"-36\" x2=\"-36\" y1=\"74\" y2=\"90\"></line>"
             "<text fill=\"currentColor\" font-size=\"11\" font-weight=\"600\" text-anchor=\"middle\" x=\"-36\" "
             "y=\"104\">\u22123</text></g>"
             "<g><path d=\"M 164 68 l -5 -8 l 10 0 z\" fill=\"#6c5ce7\"></path><text fill=\"#6c5ce7\" "
             "font-size=\"11\" font-weight=\"700\" text-anchor=\"middle\" x=\"164\" y=\"56\">7</text></g>"
             "<g><line stroke=\"#E8C87A\" stroke-width=\"3\" x1=\"104\" x2=\"104\" y1=\"72\" y2=\"92\"></line>"
             "<circle cx=\"104\" cy=\"58\" fill=\"#E8C87A\" r=\"11\"></circle><text dominant-baseline=\"central\" "
             "fill=\"#1D3A57\" font-size=\"15\" font-weight=\"700\" text-anchor=\"middle\" x=\"104\" "
             "y=\"59\">?</text></g></svg>"},
        {"number line bar never thinner than 2", "NumberLine", R"({"bar":{"from":0.5,"to":0.5}})",
         root("Droite graduée de 0 à 1, de 1 en 1 ; une barre part de 0,5", "0 0 320 120", "320") +
             "<g><rect fill=\"#0E9F8E\" fill-opacity=\"0.18\" height=\"16\" rx=\"3\" stroke=\"#0E9F8E\" "
             "stroke-width=\"1.5\" width=\"2\" x=\"160\" y=\"30\"></rect></g>"
             "<line stroke=\"currentColor\" stroke-linecap=\"round\" stroke-width=\"2\" x1=\"18\" x2=\"302\" y1=\"82\" "
             "y2=\"82\"></line><path d=\"M 304 82 l -6 -4 l 0 8 z\" fill=\"currentColor\"></path>" +
             tick + "x1=\"24\" x2=\"24\" y1=\"78\" y2=\"86\"></line>" + tick +
             "x1=\"296\" x2=\"296\" y1=\"78\" y2=\"86\"></line></svg>"},
        {"fraction disc of one part closes the arc round the disc", "FractionDisc", R"({"parts":1})",
         root("Disque partagé en 1 part, 0 coloriée, marqué 0/1", "0 0 140 140", "140") +
             "<circle cx=\"70\" cy=\"70\" fill=\"var(--card)\" r=\"58.8\" stroke=\"currentColor\" "
             "stroke-width=\"2\"></circle><path d=\"M 70 70 L 70 11.200000000000003 A 58.8 58.8 0 1 1 "
             "69.99999999999999 11.200000000000003 Z\" fill=\"transparent\" stroke=\"currentColor\" "
             "stroke-width=\"1\"></path><g transform=\"translate(106, 116)\"><text fill=\"currentColor\" "
             "font-size=\"18.2\" font-weight=\"700\" text-anchor=\"middle\">0</text><line stroke=\"currentColor\" "
             "stroke-width=\"1.5\" x1=\"-10\" x2=\"10\" y1=\"2\" y2=\"2\"></line><text dy=\"1em\" "
             "fill=\"currentColor\" font-size=\"18.2\" font-weight=\"700\" text-anchor=\"middle\" y=\"4\">1</text>"
             "</g></svg>"},
        {"fraction disc in quarters, three filled, label hidden", "FractionDisc",
         R"({"parts":4,"filled":3,"size":100,"showLabel":false})",
         root("Disque partagé en 4 parts égales, 3 coloriées", "0 0 100 100", "100") +
             "<circle cx=\"50\" cy=\"50\" fill=\"var(--card)\" r=\"42\" stroke=\"currentColor\" "
             "stroke-width=\"2\"></circle>"
             "<path d=\"M 50 50 L 50 8 A 42 42 0 0 1 92 50 Z\" fill=\"#E8C87A\" stroke=\"currentColor\" "
             "stroke-width=\"1\"></path>"
             "<path d=\"M 50 50 L 92 50 A 42 42 0 0 1 50 92 Z\" fill=\"#E8C87A\" stroke=\"currentColor\" "
             "stroke-width=\"1\"></path>"
             "<path d=\"M 50 50 L 50 92 A 42 42 0 0 1 8 50.00000000000001 Z\" fill=\"#E8C87A\" "
             "stroke=\"currentColor\" stroke-width=\"1\"></path>"
             "<path d=\"M 50 50 L 8 50.00000000000001 A 42 42 0 0 1 49.99999999999999 8 Z\" fill=\"transparent\" "
             "stroke=\"currentColor\" stroke-width=\"1\"></path></svg>"},
        {"column addition with a carry into the tens", "ColumnOperation", R"({"a":47,"b":38,"carries":true})",
         root("47 + 38 posée en colonnes", "0 0 116 130", "116") + guide +
             "x1=\"104\" x2=\"104\" y1=\"6\" y2=\"120\"></line>" + guide +
             "x1=\"74\" x2=\"74\" y1=\"6\" y2=\"120\"></line>" + carry + "x=\"50\" y=\"22\">1</text>" + digit +
             "x=\"59\" y=\"52\">4</text>" + digit + "x=\"89\" y=\"52\">7</text>" +
             "<text fill=\"currentColor\" font-size=\"24\" x=\"8\" y=\"84\">+</text>" + digit +
             "x=\"59\" y=\"84\">3</text>" + digit + "x=\"89\" y=\"84\">8</text>" +
             "<line stroke=\"currentColor\" stroke-width=\"2\" x1=\"6\" x2=\"110\" y1=\"94\" y2=\"94\"></line>" + box +
             "x=\"78\" y=\"100\"></rect>" + box + "x=\"48\" y=\"100\"></rect></svg>"},
        {"column addition whose result widens the columns", "ColumnOperation",
         R"({"a":95,"b":17,"carries":true,"result":112})",
         root("95 + 17 posée en colonnes", "0 0 146 130", "146") + guide +
             "x1=\"134\" x2=\"134\" y1=\"6\" y2=\"120\"></line>" + guide +
             "x1=\"104\" x2=\"104\" y1=\"6\" y2=\"120\"></line>" + guide +
             "x1=\"74\" x2=\"74\" y1=\"6\" y2=\"120\"></line>" + carry + "x=\"80\" y=\"22\">1</text>" + carry +
             "x=\"50\" y=\"22\">1</text>" + digit + "x=\"89\" y=\"52\">9</text>" + digit +
             "x=\"119\" y=\"52\">5</text>" + "<text fill=\"currentColor\" font-size=\"24\" x=\"8\" y=\"84\">+</text>" +
             digit + "x=\"89\" y=\"84\">1</text>" + digit + "x=\"119\" y=\"84\">7</text>" +
             "<line stroke=\"currentColor\" stroke-width=\"2\" x1=\"6\" x2=\"140\" y1=\"94\" y2=\"94\"></line>" +
             digit + "x=\"59\" y=\"120\">1</text>" + digit + "x=\"89\" y=\"120\">1</text>" + digit +
             "x=\"119\" y=\"120\">2</text></svg>"},
        {"column operation with a sign and an operator to escape", "ColumnOperation",
         R"({"a":-5,"b":3,"operator":"<","carries":true,"result":1})",
         root("-5 &lt; 3 posée en colonnes", "0 0 116 130", "116") + guide +
             "x1=\"104\" x2=\"104\" y1=\"6\" y2=\"120\"></line>" + guide +
             "x1=\"74\" x2=\"74\" y1=\"6\" y2=\"120\"></line>" + digit + "x=\"59\" y=\"52\">-</text>" + digit +
             "x=\"89\" y=\"52\">5</text>" + "<text fill=\"currentColor\" font-size=\"24\" x=\"8\" y=\"84\">&lt;</text>" +
             digit + "x=\"89\" y=\"84\">3</text>" +
             "<line stroke=\"currentColor\" stroke-width=\"2\" x1=\"6\" x2=\"110\" y1=\"94\" y2=\"94\"></line>" +
             digit + "x=\"89\" y=\"120\">1</text></svg>"},
        {"token groups with the last two crossed out", "TokenGroups", R"({"groups":[3,4],"crossed":2})",
         root("Jetons en 2 groupes : 3 et 4, dont 2 barrés", "0 0 292 62", "292") + "<g>" + frame(106, 6) + "<g>" + disc(27, 31) + "</g><g>" +
             disc(59, 31) + "</g><g>" + disc(91, 31) + "</g></g><g>" + frame(138, 132) + "<g>" + disc(153, 31) +
             "</g><g>" + disc(185, 31) + "</g><g>" + disc(217, 31) + cross(217, 31) + "</g><g>" + disc(249, 31) +
             cross(249, 31) + "</g></g></svg>"},
        {"boxed rows of emoji tokens", "TokenGroups", R"({"rows":2,"cols":2,"crossed":1,"boxed":true,"token":"🍎"})",
         root("2 rangées de 2 jetons, dont 1 barré", "0 0 84 80", "84") + "<g>" + row_box(9) + "<g>" + apple(26, 24) + "</g><g>" +
             apple(58, 24) + "</g></g><g>" + row_box(41) + "<g>" + apple(26, 56) + "</g><g>" + apple(58, 56) +
             cross(58, 56) + "</g></g></svg>"},
        {"pattern strip with a negative hidden index hides the first", "PatternStrip",
         R"({"items":["1","2","abc"],"unknownAt":-1})",
         root("Suite : ?, 2, abc", "0 0 146 60", "146") +
             "<g><rect fill=\"#E8C87A\" fill-opacity=\"0.25\" height=\"44\" rx=\"10\" stroke=\"#E8C87A\" "
             "stroke-dasharray=\"5 4\" stroke-width=\"2.5\" width=\"38\" x=\"4\" y=\"8\"></rect>"
             "<text dominant-baseline=\"central\" fill=\"currentColor\" font-size=\"24\" font-weight=\"700\" "
             "text-anchor=\"middle\" x=\"23\" y=\"31\">?</text></g>"
             "<g><rect fill=\"transparent\" fill-opacity=\"1\" height=\"44\" rx=\"10\" stroke=\"currentColor\" "
             "stroke-width=\"1.5\" width=\"38\" x=\"50\" y=\"8\"></rect>"
             "<text dominant-baseline=\"central\" fill=\"currentColor\" font-size=\"24\" font-weight=\"400\" "
             "text-anchor=\"middle\" x=\"69\" y=\"31\">2</text></g>"
             "<g><rect fill=\"transparent\" fill-opacity=\"1\" height=\"44\" rx=\"10\" stroke=\"currentColor\" "
             "stroke-width=\"1.5\" width=\"38\" x=\"96\" y=\"8\"></rect>"
             "<text dominant-baseline=\"central\" fill=\"currentColor\" font-size=\"18\" font-weight=\"400\" "
             "text-anchor=\"middle\" x=\"115\" y=\"31\">abc</text></g></svg>"},
        {"balance leaning left with texts to escape", "Balance", R"({"left":"3 kg","right":"<2>","tilt":"left"})",
         root("Balance : 3 kg et &lt;2&gt;", "0 0 240 150", "240") +
             "<line stroke=\"currentColor\" stroke-width=\"3\" x1=\"50\" x2=\"190\" y1=\"72\" y2=\"48\"></line>"
             "<path d=\"M 120 56 L 106 128 L 134 128 Z\" fill=\"currentColor\" fill-opacity=\"0.15\"></path>"
             "<line stroke=\"currentColor\" stroke-width=\"3\" x1=\"120\" x2=\"120\" y1=\"56\" y2=\"128\"></line>"
             "<line stroke=\"currentColor\" stroke-width=\"3\" x1=\"94\" x2=\"146\" y1=\"130\" y2=\"130\"></line>" +
             pan(50, 72, "3 kg") + pan(190, 48, "&lt;2&gt;") + "</svg>"},
        {"balance leaning right", "Balance", R"({"tilt":"right"})",
         root("Balance :  et ", "0 0 240 150", "240") +
             "<line stroke=\"currentColor\" stroke-width=\"3\" x1=\"50\" x2=\"190\" y1=\"48\" y2=\"72\"></line>"
             "<path d=\"M 120 56 L 106 128 L 134 128 Z\" fill=\"currentColor\" fill-opacity=\"0.15\"></path>"
             "<line stroke=\"currentColor\" stroke-width=\"3\" x1=\"120\" x2=\"120\" y1=\"56\" y2=\"128\"></line>"
             "<line stroke=\"currentColor\" stroke-width=\"3\" x1=\"94\" x2=\"146\" y1=\"130\" y2=\"130\"></line>" +
             pan(50, 48, "") + pan(190, 72, "") + "</svg>"},
        {"unit ladder climbing three steps", "UnitLadder", R"({"units":["km","hm","dam","m"],"from":"m","to":"km"})",
         root("Escalier des unités : km, hm, dam, m", "0 0 420 124", "420") + unit("12", "58.5", "93", true, "km") +
             unit("111", "157.5", "93", false, "hm") + unit("210", "256.5", "93", false, "dam") +
             unit("309", "355.5", "93", true, "m") + times_ten("108") + times_ten("207") + times_ten("306") +
             arrow("355.5", "58.5", "on monte de 3 marches : ÷1000") + "</svg>"},
        {"unit ladder going down one step", "UnitLadder", R"({"units":["m","cm"],"from":"m","to":"cm"})",
         root("Escalier des unités : m, cm", "0 0 420 124", "420") + unit("12", "108", "192", true, "m") +
             unit("210", "306", "192", true, "cm") + times_ten("207") +
             arrow("108", "306", "on descend de 1 marche : ×10") + "</svg>"},
        {"unit ladder without units", "UnitLadder", R"({"from":"m"})",
         root("Escalier des unités : ", "0 0 420 124", "420") + "</svg>"},
    };
}

// Each drawing is compared as a whole string, so attribute order, number formatting and element
// order all count: on the number line the bar and jump come before the axis, and highlights,
// cursor and unknown after it.
TEST(NumberFigures, DrawExactlyAsSpecified) {
    for (const auto& c : exact_cases()) {
        // The case name is streamed into the failure message so a mismatch tells which case broke.
        EXPECT_EQ(draw(c.primitive, json::parse(c.props)), c.svg) << c.name;
    }
}

// The graduations read in fives on the default scale -10 to 40, and in tens beyond a range of 50.
TEST(NumberFigures, ThermometerScale) {
    // One thermometer graduation: a tick from x 42 to 54 at height y and its value right-aligned
    // at x 38. Only the zero graduation is drawn with stroke width 2.
    auto graduation = [](const std::string& value, const std::string& y, bool zero) {
        return std::string("<g><line stroke=\"currentColor\" stroke-width=\"") + (zero ? "2" : "1") +
               "\" x1=\"42\" x2=\"54\" y1=\"" + y + "\" y2=\"" + y +
               "\"></line><text dominant-baseline=\"central\" fill=\"currentColor\" font-size=\"12\" "
               "text-anchor=\"end\" x=\"38\" y=\"" +
               y + "\">" + value + "</text></g>";
    };
    // The tube spans y 10 to 180; the scale runs from 168 at the minimum to 18 at the maximum, so
    // 150 of height is shared across the range whatever its bounds.
    const std::string tube =
        "<rect fill=\"none\" height=\"160\" rx=\"9\" stroke=\"currentColor\" stroke-width=\"2\" width=\"18\" x=\"56\" "
        "y=\"10\"></rect>";
    const std::string bulb =
        "<circle cx=\"65\" cy=\"180\" fill=\"#C46B6B\" r=\"15\" stroke=\"currentColor\" stroke-width=\"2\"></circle>";

    // Y(v) = 168 - 3 (v + 10) on the default scale.
    std::string scale;
    // Negative values are written with the minus sign U+2212, not a hyphen; the zero test in the
    // loop compares the text "0", so only that entry is drawn thick.
    const std::vector<std::pair<std::string, std::string>> marks{
        {"\u221210", "168"}, {"\u22125", "153"}, {"0", "138"}, {"5", "123"},  {"10", "108"}, {"15", "93"},
        {"20", "78"},        {"25", "63"},       {"30", "48"}, {"35", "33"},  {"40", "18"}};
    for (const auto& [value, y] : marks) scale += graduation(value, y, value == "0");

    // At 25 °C, Y = 168 − 3 × 35 = 63, so the liquid starts at 63 with height 168 − 63 = 105, and
    // the reading sits beside its top at y 63.
    EXPECT_EQ(draw("Thermometer", json::parse(R"({"celsius":25})")),
              root("Thermomètre indiquant 25 degrés", "0 0 130 212", "130") + scale + tube +
                  "<rect fill=\"#C46B6B\" height=\"105\" width=\"10\" x=\"60\" y=\"63\"></rect>" + bulb +
                  "<text dominant-baseline=\"central\" fill=\"currentColor\" font-size=\"14\" font-weight=\"600\" "
                  "x=\"82\" y=\"63\">25 °C</text></svg>");

    // Above the top of the scale the liquid fills the tube; the reading is hidden behind the marker.
    EXPECT_EQ(draw("Thermometer", json::parse(R"({"celsius":55,"unknown":true})")),
              root("Thermomètre gradué de \u221210 à 40 °C, de 5 en 5 ; un point d&#x27;interrogation est à la "
                   "hauteur du liquide",
                   "0 0 130 212", "130") +
                  scale + tube +
                  "<rect fill=\"#C46B6B\" height=\"150\" width=\"10\" x=\"60\" y=\"18\"></rect>" + bulb +
                  "<g><circle cx=\"98\" cy=\"18\" fill=\"#E8C87A\" r=\"10\"></circle><text "
                  "dominant-baseline=\"central\" fill=\"#1D3A57\" font-size=\"14\" font-weight=\"700\" "
                  "text-anchor=\"middle\" x=\"98\" y=\"18\">?</text></g></svg>");

    // A negative reading below the scale: minus sign, liquid at its minimum height of 2.
    const std::string cold = draw("Thermometer", json::parse(R"({"celsius":-12.5})"));
    // −12.5 lies below the −10 end of the scale, so the liquid is held at the bottom, y 168, with
    // height 2 instead of a zero or negative height.
    EXPECT_NE(cold.find("<rect fill=\"#C46B6B\" height=\"2\" width=\"10\" x=\"60\" y=\"168\"></rect>"),
              std::string::npos);
    // The reading beside the liquid uses U+2212 and a decimal point.
    EXPECT_NE(cold.find(">\u221212.5 °C</text>"), std::string::npos);
    // The aria label writes the same value with a plain hyphen, so a change to number formatting
    // has to keep the two apart.
    EXPECT_NE(cold.find("aria-label=\"Thermomètre indiquant -12.5 degrés\""), std::string::npos);

    // One scale and the number of graduations it should produce.
    struct Range {
        const char* props;
        std::size_t graduations;
    };
    // 0 to 100 steps by 10, giving 11; 0 to 30 and 0 to 50 stay within a range of 50 and step by
    // 5, giving 7 and 11; 0 to 51 steps by 10, giving 0 to 50, that is 6. A reversed range gives
    // none and 0 to 1e12 stops at 200.
    const Range ranges[] = {
        {R"({"min":0,"max":100})", 11},
        {R"({"min":0,"max":30})", 7},
        {R"({"min":0,"max":50})", 11},
        {R"({"min":0,"max":51})", 6},
        {R"({"min":5,"max":5})", 1},  // a zero range counts as 1: one graduation
        {R"({"min":40,"max":-10})", 0},
        {R"({"min":0,"max":1e12})", 200},  // capped
    };
    for (const auto& r : ranges) {
        // Only graduations open with a group followed by a line, so this count is the graduation
        // count.
        EXPECT_EQ(count(draw("Thermometer", json::parse(r.props)), "<g><line"), r.graduations) << r.props;
    }
}

// Checks where the end graduations land when min and max are not the defaults.
TEST(NumberFigures, ThermometerGraduationEnds) {
    auto graduation = [](const std::string& value, const std::string& y, bool zero) {
        return std::string("<g><line stroke=\"currentColor\" stroke-width=\"") + (zero ? "2" : "1") +
               "\" x1=\"42\" x2=\"54\" y1=\"" + y + "\" y2=\"" + y + "\"></line>" +
               "<text dominant-baseline=\"central\" fill=\"currentColor\" font-size=\"12\" text-anchor=\"end\" "
               "x=\"38\" y=\"" +
               y + "\">" + value + "</text></g>";
    };
    const std::string hundred = draw("Thermometer", json::parse(R"({"min":0,"max":100})"));
    // From 0 to 100 one degree is 1.5 high, so 10 lands at 168 − 15 = 153; the 0 and 10
    // graduations are adjacent, so they are drawn from the bottom up.
    EXPECT_NE(hundred.find(graduation("0", "168", true) + graduation("10", "153", false)), std::string::npos);
    // 100 lands at the top, 18, and is the last graduation, immediately followed by the tube rect.
    EXPECT_NE(hundred.find(graduation("100", "18", false) + "<rect"), std::string::npos);
    const std::string thirty = draw("Thermometer", json::parse(R"({"min":0,"max":30})"));
    // From 0 to 30 one degree is 5 high and the step is 5, so the graduation 5 lands at 168 − 25 =
    // 143.
    EXPECT_NE(thirty.find(graduation("5", "143", false)), std::string::npos);
}

TEST(NumberFigures, NumberLineTicks) {
    const std::string tenths = draw("NumberLine", json::parse(R"({"from":0,"to":1,"step":0.1})"));
    // Both ends are included, so 0 to 1 by 0.1 gives 11 ticks.
    EXPECT_EQ(count(tenths, "<line stroke=\"currentColor\" stroke-width=\"1\""), 11u);
    // The last tick sits on the end of the line: rounding to thousandths absorbs the drift of 0.1.
    EXPECT_NE(tenths.find("<line stroke=\"currentColor\" stroke-width=\"1\" x1=\"296\" x2=\"296\""), std::string::npos);

    struct Case {
        const char* props;
        std::size_t ticks;
    };
    // A zero or negative step would never reach the end, so drawing stops after 200 ticks, as it
    // does for a billion steps; a reversed range draws no tick, and −2 to 2 by 0.5 gives 9.
    const Case cases[] = {
        {R"({"from":0,"to":10,"step":0})", 200},     // stuck step: capped
        {R"({"from":0,"to":10,"step":-1})", 200},    // backward step: capped
        {R"({"from":0,"to":1e9,"step":1})", 200},    // too many: capped
        {R"({"from":5,"to":0,"step":1})", 0},        // empty range
        {R"({"from":-2,"to":2,"step":0.5})", 9},
    };
    for (const auto& c : cases) {
        const std::string svg = draw("NumberLine", json::parse(c.props));
        EXPECT_EQ(count(svg, "<line stroke=\"currentColor\" stroke-width=\"1\""), c.ticks) << c.props;
    }
    const std::string stuck = draw("NumberLine", json::parse(R"({"from":0,"to":10,"step":0})"));
    // With a zero step all 200 ticks stay on the start, x 24, which shows the cap and not the
    // range ends the loop.
    EXPECT_EQ(count(stuck, "x1=\"24\" x2=\"24\" y1=\"48\" y2=\"56\""), 200u);
}

// Checks which carries are written: only for additions with carries true and no signed operand,
// and only where a column exists to receive them.
TEST(NumberFigures, ColumnCarries) {
    struct Case {
        const char* props;
        std::vector<const char*> marked_x;  // x of each carry text, in order
    };
    // 95 + 17 carries into the tens and out of them; with two columns only the first shows, at 50.
    // Result 112 adds a third column, shifting that carry to 80 and giving the second one a place
    // at 50. 999 + 1 already has three columns, so the carries into tens and hundreds show and the
    // one out of the hundreds does not.
    const Case cases[] = {
        // Without a result the carry out of the tens has no column of its own.
        {R"({"a":95,"b":17,"carries":true})", {"50"}},
        {R"({"a":95,"b":17,"carries":true,"result":112})", {"80", "50"}},
        {R"({"a":999,"b":1,"carries":true})", {"80", "50"}},
        {R"({"a":5,"b":7,"carries":true,"result":12})", {"50"}},
        {R"({"a":44,"b":55,"carries":true})", {}},
        {R"({"a":47,"b":38})", {}},                                     // carries not asked
        {R"({"a":47,"b":38,"operator":"-","carries":true})", {}},       // only for additions
        {R"({"a":-7,"b":8,"carries":true})", {}},                       // a signed operand has no carries
    };
    for (const auto& c : cases) {
        const std::string svg = draw("ColumnOperation", json::parse(c.props));
        std::string expected;
        // Carries are written right to left, so marked_x lists them in that order and the run is
        // joined the same way.
        for (const char* x : c.marked_x) {
            expected += "<text fill=\"#C46B6B\" font-size=\"15\" font-weight=\"700\" text-anchor=\"middle\" x=\"" +
                        std::string(x) + "\" y=\"22\">1</text>";
        }
        // Counting the red fill rules out extra carries; find then checks their order and
        // positions.
        EXPECT_EQ(count(svg, "fill=\"#C46B6B\""), c.marked_x.size()) << c.props;
        if (!expected.empty()) {
            EXPECT_NE(svg.find(expected), std::string::npos) << c.props;
        }
    }
}

TEST(NumberFigures, TokenCrossingAndLayout) {
    // Two rows of five, the last three crossed: tokens 2, 3 and 4 of the second row.
    const std::string rows = draw("TokenGroups", json::parse(R"({"rows":2,"cols":5,"crossed":3})"));
    // Five tokens 32 apart plus padding give width 180, and two rows give height 80.
    EXPECT_NE(rows.find(root("2 rangées de 5 jetons, dont 3 barrés", "0 0 180 80", "180")), std::string::npos);
    // Each cross carries the red stroke once, so the count equals the number of crossed tokens.
    EXPECT_EQ(count(rows, "stroke=\"#C46B6B\""), 3u);
    // In the second row centres are at y 56 and x 26 + 32k, so tokens 2, 3 and 4 sit at 90, 122
    // and 154, and each cross starts 10 up and left of its centre.
    for (const char* d : {"M 80 46 L 100 66", "M 112 46 L 132 66", "M 144 46 L 164 66"}) {
        EXPECT_NE(rows.find(d), std::string::npos) << d;
    }
    struct Case {
        const char* props;
        std::size_t tokens;
        std::size_t crossed;
    };
    // Empty props give one token. crossed is held between 0 and the token count (20 gives 12, −2
    // gives 0). Zero or negative rows or cols give no tokens. Negative groups hold no tokens and
    // non-integer entries are dropped; when no integer group remains, rows and cols decide the
    // layout.
    const Case cases[] = {
        {R"({})", 1, 0},
        {R"({"rows":3,"cols":4,"crossed":20})", 12, 12},
        {R"({"rows":3,"cols":4,"crossed":-2})", 12, 0},
        {R"({"rows":0,"cols":4})", 0, 0},
        {R"({"rows":3,"cols":-1})", 0, 0},
        {R"({"groups":[2,-3,2],"crossed":1})", 4, 1},
        {R"({"groups":[],"rows":2,"cols":2})", 4, 0},    // no integer: the rows layout
        {R"({"groups":[2.5,"x"],"rows":1,"cols":3})", 3, 0},
    };
    for (const auto& c : cases) {
        const std::string svg = draw("TokenGroups", json::parse(c.props));
        // Tokens are counted as circles, so none of these cases uses an emoji token.
        EXPECT_EQ(count(svg, "<circle"), c.tokens) << c.props;
        EXPECT_EQ(count(svg, "stroke=\"#C46B6B\""), c.crossed) << c.props;
    }
    // A negative group is an empty frame ten units wide and holds no token.
    const std::string negative = draw("TokenGroups", json::parse(R"({"groups":[-3]})"));
    // The empty frame is 10 wide, and the figure is 6 + 10 + 22 = 38 wide.
    EXPECT_EQ(negative, root("Un groupe de jetons à compter", "0 0 38 62", "38") +
                            "<g><rect fill=\"#0E9F8E\" fill-opacity=\"0.08\" height=\"46\" rx=\"12\" stroke=\"#0E9F8E\" "
                            "stroke-width=\"1.5\" width=\"10\" x=\"6\" y=\"8\"></rect></g></svg>");
}

// The radius is 0.42 of the size (58.8 for 140, 42 for 100) and sectors run clockwise from the
// top. A single part is drawn as one arc with the large-arc flag set, ending a hair left of its
// start, so it goes round the whole disc.
TEST(NumberFigures, FractionDiscReading) {
    // A wrongly typed count is absent: one sector.
    EXPECT_EQ(count(draw("FractionDisc", json::parse(R"({"parts":"4"})")), "<path"), 1u);
    // sectors counts paths, gold counts gold-filled sectors, and label says whether the fraction
    // label is drawn.
    struct Case {
        const char* props;
        std::size_t sectors;
        std::size_t gold;
        bool label;
    };
    // Zero or negative parts give no sectors but keep the label; 3.7 parts give 3 sectors and 1.5
    // filled gives 2 gold ones; showLabel hides the label only when it is the boolean false, so
    // "no" leaves it shown.
    const Case cases[] = {
        {R"({"parts":4,"filled":3})", 4, 3, true},
        {R"({"parts":6,"filled":6,"showLabel":false})", 6, 6, false},
        {R"({"parts":0,"filled":2})", 0, 0, true},
        {R"({"parts":-3})", 0, 0, true},
        {R"({"parts":3.7,"filled":1.5})", 3, 2, true},
        {R"({"parts":5,"showLabel":"no"})", 5, 0, true},
    };
    for (const auto& c : cases) {
        const std::string svg = draw("FractionDisc", json::parse(c.props));
        EXPECT_EQ(count(svg, "<path"), c.sectors) << c.props;
        EXPECT_EQ(count(svg, "fill=\"#E8C87A\""), c.gold) << c.props;
        // The fraction label is the only group with a transform, so its presence stands for the
        // label.
        EXPECT_EQ(svg.find("<g transform=") != std::string::npos, c.label) << c.props;
    }
}

TEST(NumberFigures, PatternStripHiddenItem) {
    struct Case {
        const char* props;
        std::size_t hidden;  // number of "?" boxes
    };
    // unknownAt 1.9 hides the item at index 1, 2 is past the last item and hides nothing, and a
    // string index is ignored.
    const Case cases[] = {
        {R"({"items":["a","b"]})", 0},
        {R"({"items":["a","b"],"unknownAt":1.9})", 1},
        {R"({"items":["a","b"],"unknownAt":2})", 0},
        {R"({"items":["a","b"],"unknownAt":"1"})", 0},
        {R"({"items":[]})", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(count(draw("PatternStrip", json::parse(c.props)), ">?</text>"), c.hidden) << c.props;
    }
    // With no items the strip is 8 wide; each item adds 46, a 38 box and an 8 gap, as 3 items give
    // 146.
    EXPECT_EQ(draw("PatternStrip", json::parse("{}")), root("Suite :", "0 0 8 60", "8") + "</svg>");
}

TEST(NumberFigures, ClockHands) {
    // The face has radius 80 about the centre (88, 88) of a 176 square.
    const std::string face =
        "<circle cx=\"88\" cy=\"88\" fill=\"none\" r=\"80\" stroke=\"currentColor\" stroke-width=\"3\"></circle>";
    // The hour mark at 12, drawn first, from radius 66 to 76 above the centre.
    const std::string top_mark =
        "<line stroke=\"currentColor\" stroke-opacity=\"1\" stroke-width=\"2.5\" x1=\"88\" x2=\"88\" y1=\"22\" "
        "y2=\"12\"></line>";
    // Only 12, 3, 6 and 9 are written, 52 from the centre.
    auto number = [](const char* x, const char* y, const char* n) {
        return std::string("<text dominant-baseline=\"central\" fill=\"currentColor\" font-size=\"18\" "
                           "font-weight=\"600\" text-anchor=\"middle\" x=\"") +
               x + "\" y=\"" + y + "\">" + n + "</text>";
    };
    // Both hands start at the centre. The teal width-3 hand is the minute hand, 62 long (y 26 at
    // twelve); the width-5 hand is the hour hand, 40 long (y 48 at twelve).
    auto hand = [](const char* colour, const char* width, const char* x2, const char* y2) {
        return std::string("<line stroke=\"") + colour + "\" stroke-linecap=\"round\" stroke-width=\"" + width +
               "\" x1=\"88\" x2=\"" + x2 + "\" y1=\"88\" y2=\"" + y2 + "\"></line>";
    };
    const std::string numbers =
        number("88", "36", "12") + number("140", "88", "3") + number("88", "140", "6") + number("36", "88", "9");
    // The centre dot closes the drawing, after both hands.
    const std::string centre = "<circle cx=\"88\" cy=\"88\" fill=\"#C46B6B\" r=\"5\"></circle></svg>";

    struct Case {
        const char* props;
        std::string label;
        std::string hands;
    };
    // At 3:30 the hour hand turns 3 × 30 + 30 × 30 / 60 = 105 degrees, so x = 88 + 40 sin 105° ≈
    // 126.637 and y = 88 − 40 cos 105° ≈ 98.353. At three o'clock it points straight right, x 128,
    // and −9 hours differs only by floating-point rounding in y.
    const Case cases[] = {
        {"{}", "Horloge à aiguilles : la petite aiguille sur le 12, la grande aiguille sur le 12", hand("#0E9F8E", "3", "88", "26") + hand("currentColor", "5", "88", "48")},
        // Half past three: minute hand at 180 degrees, hour hand at 105.
        {R"({"hours":3,"minutes":30})", "Horloge à aiguilles : la petite aiguille entre le 3 et le 4, la grande aiguille sur le 6",
         hand("#0E9F8E", "3", "88", "150") + hand("currentColor", "5", "126.63703305156272", "98.35276180410082")},
        // Fifteen o'clock is three o'clock; minus nine keeps its sign and also points at three.
        {R"({"hours":15,"minutes":0})", "Horloge à aiguilles : la petite aiguille sur le 3, la grande aiguille sur le 12",
         hand("#0E9F8E", "3", "88", "26") + hand("currentColor", "5", "128", "88")},
        {R"({"hours":-9,"minutes":0})", "Horloge à aiguilles : la petite aiguille sur le 3, la grande aiguille sur le 12",
         hand("#0E9F8E", "3", "88", "26") + hand("currentColor", "5", "128", "88.00000000000001")},
    };
    for (const auto& c : cases) {
        const std::string svg = draw("Clock", json::parse(c.props));
        const std::string start = root(c.label, "0 0 176 176", "176") + face + top_mark;
        // Only the opening up to the first mark is compared exactly; the other marks are checked
        // by count below.
        EXPECT_EQ(svg.substr(0, start.size()), start) << c.props;
        // The numbers follow the last mark, then the minute hand, the hour hand and the centre
        // dot.
        EXPECT_NE(svg.find("</line>" + numbers + c.hands + centre), std::string::npos) << c.props;
        // 12 full-opacity marks for the hours and 48 faint ones for the other minutes, 60 in all,
        // whatever the time.
        EXPECT_EQ(count(svg, "stroke-opacity=\"1\""), 12u);
        EXPECT_EQ(count(svg, "stroke-opacity=\"0.4\""), 48u);
    }
}

TEST(NumberFigures, UnitLadderSteps) {
    std::vector<std::string> units;
    // Builds 25 unit names, u0 to u24.
    for (int i = 0; i < 25; ++i) {
        std::string name = "u";
        name += std::to_string(i);
        units.push_back(std::move(name));
    }
    // From the last to the first unit is 24 rungs up, so the factor is 10 to the 24th.
    json props{{"units", units}, {"from", "u24"}, {"to", "u0"}};
    // Far beyond the range of a 64-bit integer, the power of ten is still written in full.
    EXPECT_NE(draw("UnitLadder", props).find(">on monte de 24 marches : ÷1" + std::string(24, '0') + "</text>"),
              std::string::npos);

    struct Case {
        json props;
        bool arrow;
        std::size_t marked;
    };
    // With m listed twice, from and to resolve to indices 0 and 2, so two rungs are marked and an
    // arrow is drawn. When to equals from or is not listed, no arrow is drawn but from is still
    // marked; matching is case-sensitive, so M marks nothing.
    const Case cases[] = {
        {{{"units", {"m", "m", "cm"}}, {"from", "m"}, {"to", "cm"}}, true, 2},   // first equal unit wins
        {{{"units", {"m", "cm"}}, {"from", "m"}, {"to", "m"}}, false, 1},
        {{{"units", {"m", "cm"}}, {"from", "m"}, {"to", "km"}}, false, 1},
        {{{"units", {"m", "cm"}}, {"from", "M"}}, false, 0},
        {{{"units", {"m", "cm"}}}, false, 0},
    };
    for (const auto& c : cases) {
        const std::string svg = draw("UnitLadder", c.props);
        // The arrow is the only group that opens with a line, so its presence stands for the
        // arrow.
        EXPECT_EQ(svg.find("<g><line") != std::string::npos, c.arrow) << c.props.dump();
        EXPECT_EQ(count(svg, "stroke=\"#C89B3C\" stroke-width=\"2\""), c.marked) << c.props.dump();
    }
}


// Runs every exact case through the XML checker; xml_problem returns an empty string when it finds
// nothing wrong.
TEST(NumberFigures, EveryDrawingIsWellFormed) {
    for (const auto& c : exact_cases()) {
        EXPECT_EQ(testing::xml_problem(draw(c.primitive, json::parse(c.props))), "") << c.name;
    }
}

// Feeds NaN, infinities and values at the edges of double and 64-bit integer range, and asks only
// that the output be well-formed and smaller than 512 KiB; exact output for these inputs is not
// specified.
TEST(NumberFigures, DegenerateDescriptionsStayBoundedAndWellFormed) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* kind;
        json props;
    };
    // Labels, operators, tokens, items and unit names carry <, &, quotes and apostrophes, so any
    // text left unescaped would make the XML check fail.
    const std::vector<Case> cases{
        {"NumberLine", {{"from", 3}, {"to", 3}}},
        {"NumberLine", {{"step", nan}, {"width", -100}, {"cursor", inf}}},
        {"NumberLine", {{"from", nan}, {"to", inf}, {"highlights", {nan, -inf, 1e300}}}},
        {"NumberLine", {{"from", -1e300}, {"to", 1e300}, {"step", 1e-300}, {"unknown", 0}}},
        {"NumberLine", {{"jump", {{"label", "<a&b>"}}}, {"bar", {{"from", nan}, {"label", "'\""}}}}},
        {"FractionDisc", {{"parts", 1e9}, {"filled", 1e9}}},
        {"FractionDisc", {{"parts", nan}, {"size", -140}}},
        {"FractionDisc", {{"parts", inf}, {"filled", -inf}, {"size", 0}}},
        {"ColumnOperation", {{"a", 9.2e18}, {"b", -9.3e18}, {"result", 1e300}, {"carries", true}}},
        {"ColumnOperation", {{"a", nan}, {"operator", "</text>&"}}},
        {"TokenGroups", {{"rows", 1e9}, {"cols", 1e9}, {"crossed", -9e18}}},
        {"TokenGroups", {{"rows", 1e18}, {"cols", 0}}},
        {"TokenGroups", {{"groups", {1000000000, 1000000000, -5000000000000}}, {"crossed", 9e18}}},
        {"TokenGroups", {{"groups", {9223372036854775807LL, -9223372036854775807LL - 1}}, {"token", "<&>"}}},
        {"PatternStrip", {{"items", {"<", "&", "\"", "'"}}, {"unknownAt", 1e300}}},
        {"PatternStrip", {{"items", {"a"}}, {"unknownAt", -inf}}},
        {"Balance", {{"left", "<"}, {"right", "&"}, {"tilt", nan}}},
        {"Thermometer", {{"min", nan}, {"max", nan}, {"celsius", nan}}},
        {"Thermometer", {{"min", -1e300}, {"max", 1e300}}},
        {"Thermometer", {{"min", -inf}, {"max", inf}, {"unknown", true}}},
        {"Clock", {{"hours", nan}, {"minutes", inf}}},
        {"Clock", {{"hours", -1e300}, {"minutes", -1e300}}},
        {"UnitLadder", {{"units", {"<", "&"}}, {"from", "&"}, {"to", "<"}}},
    };
    for (const auto& c : cases) {
        const std::string svg = draw(c.kind, c.props);
        EXPECT_EQ(testing::xml_problem(svg), "") << c.kind << " " << c.props.dump();
        // The size bound shows the caps and clamps hold even when counts come from NaN, infinity
        // or 1e300.
        EXPECT_LT(svg.size(), 512u * 1024) << c.kind << " " << c.props.dump();
    }
}

TEST(NumberFigures, HugeCountsAreCapped) {
    struct Case {
        const char* kind;
        json props;
        const char* piece;
        std::size_t expected;
    };
    // Sectors stop at 360 and tokens at 1000 in all; 1e9 rows of 3 stop at 999, a multiple of 3.
    // crossed 1 still crosses a single token among the capped ones, and graduations stop at 200.
    const std::vector<Case> cases{
        {"FractionDisc", {{"parts", 1e9}}, "<path", 360},
        {"FractionDisc", {{"parts", 360}}, "<path", 360},
        {"TokenGroups", {{"rows", 1e9}, {"cols", 1e9}}, "<circle", 1000},
        {"TokenGroups", {{"rows", 1e9}, {"cols", 3}}, "<circle", 999},
        {"TokenGroups", {{"groups", {1000000000, 1000000000}}}, "<circle", 1000},
        {"TokenGroups", {{"groups", {600, 600}}, {"crossed", 1}}, "stroke=\"#C46B6B\"", 1},
        {"Thermometer", {{"min", 0}, {"max", 1e12}}, "<g><line", 200},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(count(draw(c.kind, c.props), c.piece), c.expected) << c.kind << " " << c.props.dump();
    }
    // The label still tells the counts that were asked for.
    EXPECT_NE(draw("TokenGroups", json{{"rows", 5000}, {"cols", 2}}).find("aria-label=\"5000 rangées de 2 jetons\""),
              std::string::npos);
}

}  // namespace
}  // namespace brindel
