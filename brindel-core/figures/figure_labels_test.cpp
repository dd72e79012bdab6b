// The spoken label of every figure kind: French, describing what a sighted pupil sees, and never
// the answer to the question the figure goes with.

#include <cctype>
#include <string>
#include <string_view>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "figures/figure_test_support.hpp"
#include "figures/render.hpp"

namespace brindel {
namespace {

using nlohmann::json;
using testing::draw;

// Takes the first aria-label attribute in the SVG text. It returns "" when there is none, so the
// exact-label check then fails visibly.
std::string label_of(const std::string& svg) {
    const std::string open = "aria-label=\"";
    const auto at = svg.find(open);
    if (at == std::string::npos) return "";
    const auto end = svg.find('"', at + open.size());
    std::string label = svg.substr(at + open.size(), end - at - open.size());
    // As a screen reader hears it: the attribute's escapes undone.
    for (const auto& [escaped, plain] : {std::pair<std::string, std::string>{"&#x27;", "'"}, {"&quot;", "\""},
                                         {"&lt;", "<"}, {"&gt;", ">"}, {"&amp;", "&"}}) {
        // The search resumes just past the inserted plain text, so a replacement is never
        // rescanned. "&amp;" is undone last: "&amp;lt;" passes the "&lt;" step untouched and ends
        // as "&lt;", not "<", which undoes the escaping exactly once.
        for (auto p = label.find(escaped); p != std::string::npos; p = label.find(escaped, p + plain.size()))
            label.replace(p, escaped.size(), plain);
    }
    return label;
}

// `name` names the generated test through `case_name`. `kind` and `props` go to `render_figure`.
// `label` is the exact French text expected.
struct LabelCase {
    std::string name;
    std::string kind;
    json props;
    // The answer of the question this figure illustrates: it must not be read out.
    std::string answer;
    std::string label;
};

// Whether `word` stands in `text` as a whole word ("droit" is not in "demi-droites").
bool has_word(const std::string& text, const std::string& word) {
    // Letters, digits and every byte with the top bit set count as inside a word, so accented
    // UTF-8 letters extend a word. In "demi-droites", "droit" follows a hyphen but is followed by
    // "e", so it does not match.
    auto inside = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || (static_cast<unsigned char>(c) & 0x80); };
    // Each later occurrence is tried in turn, because an earlier one embedded in a longer word
    // must not hide a later standalone one.
    for (auto at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
        const auto end = at + word.size();
        if ((at == 0 || !inside(text[at - 1])) && (end == text.size() || !inside(text[end]))) return true;
    }
    return false;
}

// Parameterised over `LabelCase`, one test per figure kind and setting.
class FigureLabels : public ::testing::TestWithParam<LabelCase> {};

// Two checks: the label must equal the expected text exactly, and the answer must not appear as a
// whole word. Multi-word answers such as "8 h" work because `has_word` matches a plain substring
// and checks only its ends. The clock label's "sur le 8" therefore passes.
TEST_P(FigureLabels, DescribeWithoutGivingTheAnswer) {
    const LabelCase& c = GetParam();
    const std::string label = label_of(draw(c.kind, c.props));
    EXPECT_EQ(label, c.label);
    EXPECT_FALSE(has_word(label, c.answer)) << "the label gives the answer " << c.answer;
}

// Kinds whose label is content or a fixed title (cards, maps without a question, science
// drawings) are checked in their own tests; these are the kinds questions are asked about.
INSTANTIATE_TEST_SUITE_P(
    Kinds, FigureLabels,
    ::testing::Values(
        LabelCase{"square", "Polygon", {{"kind", "square"}}, "carré",
                  "Figure plane à quatre côtés de même longueur, avec quatre coins en équerre"},
        LabelCase{"square_axes", "Polygon", {{"kind", "square"}}, "4",
                  "Figure plane à quatre côtés de même longueur, avec quatre coins en équerre"},
        LabelCase{"rhombus", "Polygon", {{"kind", "rhombus"}}, "losange",
                  "Figure plane à quatre côtés de même longueur, posée sur une pointe"},
        LabelCase{"right_triangle", "Polygon", {{"kind", "rightTriangle"}}, "rectangle",
                  "Figure plane à trois côtés, avec un petit carré dans un coin"},
        LabelCase{"circle", "Polygon", {{"kind", "circle"}}, "cercle", "Figure plane toute ronde, sans coin"},
        LabelCase{"labelled_polygon", "Polygon", {{"kind", "hexagon"}, {"label", "ABCDEF"}}, "hexagone",
                  "Figure plane à six côtés : ABCDEF"},
        LabelCase{"cube", "Solid", {{"kind", "cube"}}, "cube",
                  "Solide dont toutes les faces sont des carrés de même taille"},
        LabelCase{"sphere", "Solid", {{"kind", "sphere"}}, "boule", "Solide tout rond, sans face plate"},
        LabelCase{"clock_hour", "Clock", {{"hours", 8}, {"minutes", 0}}, "8 h",
                  "Horloge à aiguilles : la petite aiguille sur le 8, la grande aiguille sur le 12"},
        LabelCase{"clock_quarter", "Clock", {{"hours", 14}, {"minutes", 15}}, "2 h 15",
                  "Horloge à aiguilles : la petite aiguille entre le 2 et le 3, la grande aiguille sur le 3"},
        LabelCase{"right_angle_unmarked", "Angle", {{"degrees", 90}, {"label", ""}}, "droit",
                  "Angle : deux demi-droites partant d'un même sommet, avec un petit carré au sommet"},
        LabelCase{"acute_angle_unmarked", "Angle", {{"degrees", 40}, {"label", ""}}, "40",
                  "Angle : deux demi-droites partant d'un même sommet"},
        LabelCase{"thermometer_asked", "Thermometer", {{"celsius", 15}, {"unknown", true}}, "15",
                  "Thermomètre gradué de \u221210 à 40 °C, de 5 en 5 ; un point d'interrogation est à la hauteur "
                  "du liquide"},
        LabelCase{"one_row_counted", "TokenGroups", {{"cols", 7}, {"rows", 1}}, "7",
                  "Une rangée de jetons à compter"},
        LabelCase{"rows_multiplied", "TokenGroups", {{"cols", 4}, {"rows", 3}, {"boxed", true}}, "12",
                  "3 rangées de 4 jetons"},
        LabelCase{"group_counted", "TokenGroups", {{"groups", {6}}}, "6", "Un groupe de jetons à compter"},
        LabelCase{"groups_added", "TokenGroups", {{"groups", {5, 3}}}, "8", "Jetons en 2 groupes : 5 et 3"},
        LabelCase{"crossed_out", "TokenGroups", {{"groups", {9}}, {"crossed", 4}}, "5",
                  "Un groupe de 9 jetons, dont 4 barrés"},
        LabelCase{"pattern", "PatternStrip", {{"items", {"2", "4", "6", ""}}, {"unknownAt", 3}}, "8",
                  "Suite : 2, 4, 6, ?"},
        LabelCase{"next_number", "NumberLine",
                  {{"from", 5}, {"to", 9}, {"step", 1}, {"highlights", {7}}, {"unknown", 8}}, "8",
                  "Droite graduée de 5 à 9, de 1 en 1 ; nombre écrit : 7 ; un point d'interrogation marque une "
                  "graduation"},
        LabelCase{"jump", "NumberLine",
                  {{"from", 0}, {"to", 12}, {"step", 1}, {"jump", {{"from", 3}, {"to", 7}, {"label", "+4"}}},
                   {"unknown", 7}},
                  "7",
                  "Droite graduée de 0 à 12, de 1 en 1 ; un bond marqué +4 part de 3 ; un point d'interrogation "
                  "marque une graduation"},
        LabelCase{"ruler", "NumberLine", {{"from", 0}, {"to", 10}, {"step", 1}, {"bar", {{"from", 0}, {"to", 6}}}},
                  "6", "Droite graduée de 0 à 10, de 1 en 1 ; une barre part de 0"},
        LabelCase{"fraction_unwritten", "FractionDisc", {{"parts", 4}, {"filled", 1}, {"showLabel", false}}, "1/4",
                  "Disque partagé en 4 parts égales, 1 coloriée"},
        LabelCase{"grid", "SquaredGrid",
                  {{"cols", 5}, {"rows", 4}, {"marks", json::array({{{"col", 2}, {"row", 3}}})}}, "B3",
                  "Quadrillage de 5 colonnes repérées par des lettres et de 4 lignes repérées par des nombres, avec "
                  "un jeton dans une case"},
        LabelCase{"river", "FrenchMap", {{"highlightRiver", "loire"}}, "Loire",
                  "Carte simplifiée de la France métropolitaine avec ses grands fleuves ; un fleuve est surligné"},
        LabelCase{"country", "WorldMap", {{"marker", {{"x", 120}, {"y", 60}}}}, "France",
                  "Carte du monde simplifiée ; un point marque un lieu"}),
    testing::case_name<LabelCase>);

// No kind is read out in English (the drawing's internal names).
TEST(FigureLabels, NoKindIsReadOutByItsInternalName) {
    // Every polygon label must start with "Figure plane" and must not contain the internal kind
    // name anywhere, even inside a word. This also rules out the French word "rectangle".
    for (const char* kind : {"square", "rectangle", "rhombus", "hexagon", "triangle", "rightTriangle", "circle",
                             "pentagon"}) {
        const std::string label = label_of(draw("Polygon", json{{"kind", kind}}));
        EXPECT_EQ(label.find(kind), std::string::npos) << label;
        EXPECT_TRUE(label.starts_with("Figure plane")) << label;
    }
    // Solids are only checked for their "Solide" prefix, not for the absence of the kind name.
    for (const char* kind : {"cube", "cuboid", "cylinder", "cone", "sphere", "pyramid"}) {
        EXPECT_TRUE(label_of(draw("Solid", json{{"kind", kind}})).starts_with("Solide")) << kind;
    }
}

}  // namespace
}  // namespace brindel
