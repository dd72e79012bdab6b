/*
 * Checks both figure entry points against expected results, covering each kind's success and the
 * ways a figure is dropped. The chart cases check only the SVG's opening, its accessible label and
 * its caption, not the full text.
 */
#include "sheets/fiche_figure.hpp"

#include <gtest/gtest.h>

namespace brindel {
namespace {

using nlohmann::json;

// A one-bar chart spec shared by the typed and JSON tests.
const json bar_spec = json::parse(R"({"kind": "bar", "data": [{"label": "a", "value": 1}]})");

TEST(PrepareFigure, TypedSheetFigures) {
    // A primitive that draws nothing drops the figure even when raw text is present.
    EXPECT_FALSE(prepare_figure(SvgFigure{"NoSuchKind", json::object(), "<svg/>", "c"}));
    // Without props, the raw text is used.
    EXPECT_EQ(prepare_figure(SvgFigure{"NoSuchKind", std::nullopt, "<svg>raw</svg>", "c"}),
              (RenderedFigure{std::string("<svg>raw</svg>"), "c"}));
    // An empty drawing has neither primitive nor raw text, so nothing is produced.
    EXPECT_FALSE(prepare_figure(SvgFigure{}));
    auto chart = prepare_figure(ChartFigure{bar_spec, "Légende"});
    ASSERT_TRUE(chart);
    EXPECT_EQ(chart->caption, "Légende");
    EXPECT_TRUE(std::get<std::string>(chart->content).starts_with("<svg viewBox"));
    EXPECT_NE(std::get<std::string>(chart->content).find("role=\"img\" aria-label=\"Diagramme"), std::string::npos);
    // An empty chart spec renders nothing, so the figure is dropped despite its caption.
    EXPECT_FALSE(prepare_figure(ChartFigure{json::object(), "x"}));
    EXPECT_EQ(prepare_figure(ImageFigure{"a.png", "Un chat", std::nullopt}),
              (RenderedFigure{ImageContent{"a.png", "Un chat"}, std::nullopt}));
}

TEST(PrepareFigure, LooseQuestionFigures) {
    struct Case {
        const char* figure;
        std::optional<RenderedFigure> expected;
    };
    // The second case shows a non-string primitive counts as absent, so the raw text is used; the
    // fourth shows a non-string caption is dropped and a missing alt becomes empty.
    const std::vector<Case> cases{
        {R"({"kind": "svg", "primitive": "NoSuchKind", "props": null, "raw": "<svg/>"})", std::nullopt},
        {R"({"kind": "svg", "primitive": 3, "props": {}, "raw": "<svg/>", "caption": "c"})", RenderedFigure{std::string("<svg/>"), "c"}},
        {R"({"kind": "svg", "raw": 3})", std::nullopt},
        {R"({"kind": "image", "src": "x.png", "caption": 5})", RenderedFigure{ImageContent{"x.png", ""}, std::nullopt}},
        {R"({"kind": "image", "alt": "x"})", std::nullopt},
        {R"({"kind": "chart"})", std::nullopt},
        {R"({"kind": "video", "src": "x"})", std::nullopt},
        {R"({"src": "x.png"})", std::nullopt},
        {R"("svg")", std::nullopt},
    };
    // The figure text is printed on failure to show which case broke.
    for (const auto& c : cases) EXPECT_EQ(prepare_figure_json(json::parse(c.figure)), c.expected) << c.figure;
    auto chart = prepare_figure_json(json{{"kind", "chart"}, {"spec", bar_spec}, {"caption", "Deux"}});
    ASSERT_TRUE(chart);
    EXPECT_EQ(chart->caption, "Deux");
}

}  // namespace
}  // namespace brindel
