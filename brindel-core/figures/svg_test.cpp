/*
 * Tests the text helpers and SvgWriter against exact expected strings, then the Props readers and
 * render_figure from render.hpp. Each table case gives the input and its exact output, so any
 * change in number formatting, escaping, wrapping or attribute order shows up as a string
 * mismatch.
 */
#include "figures/svg.hpp"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "figures/render.hpp"

namespace brindel {
namespace {

// The cases show the formatting rules: 0.55 * 380 keeps its binary error in full, -0.0 loses its
// sign, 1e15 is still written whole, and 1e-7 comes out without an exponent.
TEST(FormatNumber, Table) {
    struct Case {
        double x;
        const char* expected;
    };
    const Case cases[] = {
        {12.5, "12.5"},
        {12.0, "12"},
        {-0.0, "0"},
        {140, "140"},
        {-10, "-10"},
        {140 * 0.42, "58.8"},
        {0.55 * 380, "209.00000000000003"},
        {1e15, "1000000000000000"},
        {999999999999999.0, "999999999999999"},
        {-1e15, "-1000000000000000"},
        {0.1 + 0.2, "0.30000000000000004"},
        {1e-7, "0.0000001"},
        {-2.5, "-2.5"},
    };
    for (const auto& c : cases) EXPECT_EQ(format_number(c.x), c.expected) << c.x;
}

// The French form swaps the point for a comma and the ASCII minus for U+2212. format_signed
// changes only the sign, and a negative year drops its sign before the suffix is added.
TEST(FormatNumber, FrenchSignedAndYearVariants) {
    EXPECT_EQ(format_number_fr(-2.5), "\u22122,5");
    EXPECT_EQ(format_number_fr(3), "3");
    EXPECT_EQ(format_signed(-10), "\u221210");
    EXPECT_EQ(format_signed(4.5), "4.5");
    EXPECT_EQ(format_year(-52), "52 av. J.-C.");
    EXPECT_EQ(format_year(1515), "1515");
}

// Only the five listed characters change; multi-byte UTF-8 and other punctuation pass through byte
// for byte.
TEST(EscapeText, ReplacesExactlyFiveCharacters) {
    EXPECT_EQ(escape_text(R"(a&b<c>d"e'f)"), "a&amp;b&lt;c&gt;d&quot;e&#x27;f");
    EXPECT_EQ(escape_text("été 🌍 / = ;"), "été 🌍 / = ;");
}

// A word longer than the limit stays whole on its own line. With a limit of 9, "un deux" (7)
// cannot take " trois" (13 in all), and "trois quatre" (12) splits too.
TEST(WrapWords, Table) {
    using Lines = std::vector<std::string>;
    struct Case {
        std::string text;
        std::size_t max;
        Lines expected;
    };
    const std::vector<Case> cases{
        {"le petit chat", 6, {"le", "petit", "chat"}},
        {"anticonstitutionnel", 5, {"anticonstitutionnel"}},
        {"", 10, {}},
        {"élève âgé", 9, {"élève âgé"}},  // nine characters, more bytes
        {"a  b", 10, {"a  b"}},           // consecutive spaces keep an empty word
        {"un deux trois quatre", 9, {"un deux", "trois", "quatre"}},
    };
    for (const auto& c : cases) EXPECT_EQ(wrap_words(c.text, c.max), c.expected) << c.text;
}

// Truncation goes toward zero on both sides. NaN maps to 0, and ±1e300 pins to the int64 limits.
TEST(ToWhole, TruncatesAndSaturates) {
    EXPECT_EQ(to_whole(2.9), 2);
    EXPECT_EQ(to_whole(-2.9), -2);
    EXPECT_EQ(to_whole(std::nan("")), 0);
    EXPECT_EQ(to_whole(1e300), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(to_whole(-1e300), std::numeric_limits<std::int64_t>::min());
}

// The attributes are listed out of order and must come out sorted. The root also gets class and
// role from the writer, its label is escaped, and 4.0 and 88.5 are written by format_number.
TEST(SvgWriter, SortsAttributesAndNeverSelfCloses) {
    SvgWriter svg = SvgWriter::sized("Un <test> d'échelle", 176, 88.5, 240);
    svg.empty("circle", {{"r", 4.0}, {"stroke-width", "2"}, {"cx", 10}, {"stroke", "currentColor"}, {"fill", "none"}, {"cy", 0.5}})
        .group()
        .text("text", {{"y", 3}, {"x", 1}, {"font-size", "12"}}, "a < b & c")
        .end_group();
    EXPECT_EQ(std::move(svg).finish(),
              "<svg aria-label=\"Un &lt;test&gt; d&#x27;échelle\" class=\"text-nuit dark:text-ciel\" role=\"img\" "
              "viewBox=\"0 0 176 88.5\" width=\"240\">"
              "<circle cx=\"10\" cy=\"0.5\" fill=\"none\" r=\"4\" stroke=\"currentColor\" stroke-width=\"2\"></circle>"
              "<g><text font-size=\"12\" x=\"1\" y=\"3\">a &lt; b &amp; c</text></g></svg>");
}

// A value of the wrong type gives the default: "4" is no number and 1 is no boolean. Lists drop
// wrong-typed elements, so 2.5 and "4" leave "ints", while "items" keeps 3 as an empty object.
TEST(Props, WrongTypesFallBackToDefaults) {
    const auto value = nlohmann::json::parse(R"({"parts": "4", "n": 2.9, "big": 1e300, "flag": 1, "ok": false,
        "list": ["a", 1, "b"], "nums": [1, "x", 2.5], "ints": [1, 2.5, -3, "4"], "obj": null,
        "items": [{"a": 1}, 3]})");
    const Props p(value);
    EXPECT_EQ(p.number("parts", 1), 1);
    EXPECT_EQ(p.whole("n", 0), 2);
    EXPECT_EQ(p.whole("big", 0), std::numeric_limits<std::int64_t>::max());
    EXPECT_TRUE(p.flag("flag", true));
    EXPECT_FALSE(p.flag("ok", true));
    EXPECT_EQ(p.strings("list"), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(p.numbers("nums"), (std::vector<double>{1, 2.5}));
    EXPECT_EQ(p.integers("ints"), (std::vector<std::int64_t>{1, -3}));
    EXPECT_FALSE(p.object("obj"));
    const auto items = p.objects("items");
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].number("a", 0), 1);
    EXPECT_FALSE(items[1].has("a"));
    // A value that is not an object reads as an empty object.
    EXPECT_EQ(Props(nlohmann::json::array()).string("x", "default"), "default");
}

// Each call here must give no drawing, whether the props are an empty object or null.
TEST(RenderFigure, UnknownPrimitivesGiveNothing) {
    EXPECT_FALSE(render_figure("clock", nlohmann::json::object()));
    EXPECT_FALSE(render_figure("", nlohmann::json::object()));
    EXPECT_FALSE(render_figure("Hexagon", nullptr));
}

}  // namespace
}  // namespace brindel
