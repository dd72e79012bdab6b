/*
 * Tests for render_chart: exact output for small bar, line and pie charts, substring checks for
 * French number formatting and scale details, and a list of specifications that must give nothing.
 * chart parses its argument with nlohmann::json::parse, so every spec string here must be valid
 * JSON.
 */
#include "sheets/chart.hpp"

#include <regex>

#include <gtest/gtest.h>

namespace brindel {
namespace {

// Charts are images named by what they show, for screen readers.
std::string head(const std::string& label) {
    // This mirrors the opening tag written by chart_start; callers pass the label already escaped.
    return R"(<svg viewBox="0 0 420 220" width="420" height="220" xmlns="http://www.w3.org/2000/svg" font-family="inherit" role="img" aria-label=")" +
           label + "\">";
}

std::optional<std::string> chart(const char* spec) { return render_chart(nlohmann::json::parse(spec)); }

TEST(BarChart, SlotsBarsAndTexts) {
    // Two items give slots of 198 with bars capped at 56, so the bars start at x 83 and 281 and
    // are centred at 111 and 309. The value 3 against a top of 6 is 88 high, and 6 fills the full
    // 176. In the aria-label & and > are escaped, while the visible label keeps > as written.
    const std::string expected =
        head("Diagramme en barres : a &amp; b 3 cm ; 2.5 &gt; 2 6 cm") + R"(<line x1="12" y1="194" x2="408" y2="194" stroke="currentColor" stroke-opacity="0.25"/>)"
               R"(<rect x="83.0" y="106.0" width="56.0" height="88.0" rx="6" fill="#1D3A57"/>)"
               R"(<text x="111.0" y="101.0" text-anchor="middle" font-size="12" fill="currentColor">3 cm</text>)"
               R"(<text x="111.0" y="210.0" text-anchor="middle" font-size="12" fill="currentColor" opacity="0.65">a &amp; b</text>)"
               R"(<rect x="281.0" y="18.0" width="56.0" height="176.0" rx="6" fill="#1D3A57"/>)"
               R"(<text x="309.0" y="13.0" text-anchor="middle" font-size="12" fill="currentColor">6 cm</text>)"
               R"(<text x="309.0" y="210.0" text-anchor="middle" font-size="12" fill="currentColor" opacity="0.65">2.5 > 2</text>)"
               "</svg>";
    EXPECT_EQ(chart(R"({"kind": "bar", "unit": "cm", "data": [{"label": "a & b", "value": 3}, {"label": "2.5 > 2", "value": 6}]})"),
              expected);
}

// Every number a pupil reads in a chart is written the French way: decimal comma, true minus.
TEST(Charts, NumbersUseTheDecimalComma) {
    // The labels 0.5 and 1.5 and the values 0.01 and 6.6 must all appear with a decimal comma.
    auto line = chart(R"({"kind": "line", "data": [{"x": 0.5, "y": 0.01}, {"x": 1.5, "y": 6.6}]})");
    ASSERT_TRUE(line);
    for (const char* text : {">0,01</text>", ">6,6</text>", ">0,5</text>", ">1,5</text>"})
        EXPECT_NE(line->find(text), std::string::npos) << text << " in " << *line;
    auto bar = chart(R"({"kind": "bar", "unit": "kg", "data": [{"label": "a", "value": 2.25}, {"label": "b", "value": 0.5}]})");
    ASSERT_TRUE(bar);
    EXPECT_NE(bar->find(">2,25 kg</text>"), std::string::npos) << *bar;
    // "2.25" must not appear anywhere, coordinates included, so the value is written only in its
    // French form.
    EXPECT_EQ(bar->find("2.25"), std::string::npos);
}

// Values are quantities, grouped by thousands with a no-break space; numeric labels name a
// point or a bar (years, mostly) and are never grouped.
TEST(Charts, ValuesAreGroupedByThousandsAndLabelsAreNot) {
    auto line = chart(R"({"kind": "line", "data": [{"x": 1990, "y": 2500}, {"x": 2020, "y": 68000.5}]})");
    ASSERT_TRUE(line);
    // The values 68000.5 and 2500 are grouped with U+00A0, while the year labels 1990 and 2020 are
    // not.
    for (const char* text : {">68\u00A0000,5</text>", ">2\u00A0500</text>", ">1990</text>", ">2020</text>"})
        EXPECT_NE(line->find(text), std::string::npos) << text << " in " << *line;
    auto bar = chart(R"({"kind": "bar", "unit": "hab.", "data": [{"label": 1789, "value": 28000000}]})");
    ASSERT_TRUE(bar);
    // A value of 28 million shows two group separators, and the unit follows after a space.
    EXPECT_NE(bar->find(">28\u00A0000\u00A0000 hab.</text>"), std::string::npos) << *bar;
    EXPECT_NE(bar->find(">1789</text>"), std::string::npos) << *bar;
}

TEST(BarChart, NumericLabelsAndZeroValues) {
    auto svg = chart(R"({"kind": "bar", "data": [{"label": 2024, "value": 0}, {"label": 2.5, "value": 0}]})");
    ASSERT_TRUE(svg);
    // All values are 0, so the epsilon floor on the scale gives bars of height 0 rather than a
    // division by zero.
    EXPECT_NE(svg->find(R"(height="0.0")"), std::string::npos);
    EXPECT_NE(svg->find(">2024</text>"), std::string::npos);
    EXPECT_NE(svg->find(">2,5</text>"), std::string::npos);
    // Many narrow slots: the bar is 0.55 of the slot, below the cap.
    EXPECT_NE(chart(R"({"kind": "bar", "data": [{"label": "a", "value": 1}, {"label": "b", "value": 1},
        {"label": "c", "value": 1}, {"label": "d", "value": 1}, {"label": "e", "value": 1}, {"label": "f", "value": 1},
        {"label": "g", "value": 1}, {"label": "h", "value": 1}]})")->find(R"(width="27.2")"),
              std::string::npos);
}

TEST(LineChart, FlatLineOfTwoEqualValues) {
    // Equal values make the range 1 and put both points on the baseline at y 194, at the two ends
    // of the axis, x 34 and x 404. The top and bottom axis labels both read 5, and the numeric
    // label 2 is written as 2.
    const std::string expected =
        head("Courbe : lundi 5 ; 2 5") + R"(<line x1="34" y1="194" x2="404" y2="194" stroke="currentColor" stroke-opacity="0.25"/>)"
               R"(<line x1="34" y1="14" x2="34" y2="194" stroke="currentColor" stroke-opacity="0.25"/>)"
               R"(<text x="34" y="18" text-anchor="end" font-size="11" fill="currentColor" opacity="0.65" dx="-4">5</text>)"
               R"(<text x="34" y="194" text-anchor="end" font-size="11" fill="currentColor" opacity="0.65" dx="-4">5</text>)"
               R"(<polyline points="34.0,194.0 404.0,194.0" fill="none" stroke="#1D3A57" stroke-width="2.5" stroke-linejoin="round"/>)"
               R"(<circle cx="34.0" cy="194.0" r="3.5" fill="#E8C87A" stroke="#1D3A57" stroke-width="1.5"/>)"
               R"(<text x="34.0" y="210" text-anchor="middle" font-size="11" fill="currentColor" opacity="0.65">lundi</text>)"
               R"(<circle cx="404.0" cy="194.0" r="3.5" fill="#E8C87A" stroke="#1D3A57" stroke-width="1.5"/>)"
               R"(<text x="404.0" y="210" text-anchor="middle" font-size="11" fill="currentColor" opacity="0.65">2</text>)"
               "</svg>";
    EXPECT_EQ(chart(R"({"kind": "line", "data": [{"x": "lundi", "y": 5}, {"x": 2, "y": 5}]})"), expected);
}

TEST(LineChart, PointsSpanTheScale) {
    auto svg = chart(R"({"kind": "line", "data": [{"x": "a", "y": -1}, {"x": "b", "y": 3}, {"x": "c", "y": 1}]})");
    ASSERT_TRUE(svg);
    // With values -1, 3 and 1 the range is 4 and the step 185, which puts the points at y 194, 14
    // and 104.
    EXPECT_NE(svg->find(R"(points="34.0,194.0 219.0,14.0 404.0,104.0")"), std::string::npos) << *svg;
    // The low axis label writes -1 with the minus sign U+2212.
    EXPECT_NE(svg->find("dx=\"-4\">\u22121</text>"), std::string::npos);
}

TEST(PieChart, QuartersAndHalf) {
    const std::string expected =
        head("Diagramme circulaire : a 25 % ; b 25 % ; c 50 %") +
        R"svg(<path d="M 118 110 L 118.0 22.0 A 88 88 0 0 1 206.0 110.0 Z" fill="#1D3A57" stroke="var(--card, #fff)" stroke-width="1.5"/>)svg"
        R"(<rect x="232" y="20" width="12" height="12" rx="3" fill="#1D3A57"/>)"
        R"(<text x="252" y="30" font-size="12" fill="currentColor">a — 25%</text>)"
        R"svg(<path d="M 118 110 L 206.0 110.0 A 88 88 0 0 1 118.0 198.0 Z" fill="red" stroke="var(--card, #fff)" stroke-width="1.5"/>)svg"
        R"(<rect x="232" y="44" width="12" height="12" rx="3" fill="red"/>)"
        R"(<text x="252" y="54" font-size="12" fill="currentColor">b — 25%</text>)"
        R"svg(<path d="M 118 110 L 118.0 198.0 A 88 88 0 0 1 118.0 22.0 Z" fill="#6c5ce7" stroke="var(--card, #fff)" stroke-width="1.5"/>)svg"
        R"(<rect x="232" y="68" width="12" height="12" rx="3" fill="#6c5ce7"/>)"
        R"(<text x="252" y="78" font-size="12" fill="currentColor">c — 50%</text>)"
        "</svg>";
    EXPECT_EQ(chart(R"({"kind": "pie", "data": [{"label": "a", "value": 1}, {"label": "b", "value": 1, "color": "red"},
        {"label": "c", "value": 2}]})"),
              expected);
}

TEST(PieChart, AWholeSliceUsesTheLargeArc) {
    // The second item adds no sweep, so tout covers the full turn: the large-arc flag is 1 and the
    // arc ends where it starts.
    auto svg = chart(R"({"kind": "pie", "data": [{"label": "tout", "value": 7}, {"label": "rien", "value": 0}]})");
    ASSERT_TRUE(svg);
    EXPECT_NE(svg->find(R"(d="M 118 110 L 118.0 22.0 A 88 88 0 1 1 118.0 22.0 Z")"), std::string::npos) << *svg;
    EXPECT_NE(svg->find("tout — 100%"), std::string::npos);
}

// Shares far outside any integer range (negative items) are written whole, small negative ones
// without a minus sign on zero.
TEST(PieChart, ExtremeSharesAreWrittenWhole) {
    // The two huge values cancel in the total, which becomes 1, so a's share is 1e302 percent and
    // c's is 100.
    auto svg = chart(R"({"kind": "pie", "data": [{"label": "a", "value": 1e300}, {"label": "b", "value": -1e300},
        {"label": "c", "value": 1}]})");
    ASSERT_TRUE(svg);
    // 1e302 and its opposite, every digit written.
    EXPECT_TRUE(std::regex_search(*svg, std::regex(">a — 1[0-9]{302}%<"))) << *svg;
    EXPECT_TRUE(std::regex_search(*svg, std::regex(">b — -1[0-9]{302}%<"))) << *svg;
    EXPECT_NE(svg->find("c — 100%"), std::string::npos);
    // The total is 999.999, so b's share is about -0.0001 percent; it rounds to a negative zero,
    // which is printed as 0.
    auto tiny = chart(R"({"kind": "pie", "data": [{"label": "a", "value": 1000}, {"label": "b", "value": -0.001}]})");
    ASSERT_TRUE(tiny);
    EXPECT_NE(tiny->find("b — 0%"), std::string::npos) << *tiny;
}

TEST(Charts, UndrawableSpecificationsGiveNothing) {
    // In order: empty data, no data, data that is not an array, a string value, no label, a bare
    // number as an entry, a line with one point, a null label, a pie totalling 0, a pie totalling
    // -1, a numeric pie label, an unknown kind, no kind, and a spec that is not an object.
    const char* cases[] = {
        R"({"kind": "bar", "data": []})",
        R"({"kind": "bar"})",
        R"({"kind": "bar", "data": {"label": "a", "value": 1}})",
        R"({"kind": "bar", "data": [{"label": "a", "value": "1"}]})",
        R"({"kind": "bar", "data": [{"value": 1}]})",
        R"({"kind": "bar", "data": [3]})",
        R"({"kind": "line", "data": [{"x": "a", "y": 1}]})",
        R"({"kind": "line", "data": [{"x": "a", "y": 1}, {"x": null, "y": 2}]})",
        R"({"kind": "pie", "data": [{"label": "a", "value": 0}]})",
        R"({"kind": "pie", "data": [{"label": "a", "value": 2}, {"label": "b", "value": -3}]})",
        R"({"kind": "pie", "data": [{"label": 3, "value": 2}]})",
        R"({"kind": "radar", "data": [{"label": "a", "value": 1}]})",
        R"({"data": [{"label": "a", "value": 1}]})",
        R"([1, 2])",
    };
    for (const char* spec : cases) EXPECT_FALSE(chart(spec)) << spec;
}

}  // namespace
}  // namespace brindel
