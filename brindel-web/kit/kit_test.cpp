/*
 * Checks the kit's components by rendering them in the headless TestApp and comparing either the
 * whole html or elements found by class, role, text or attribute. The cases pin exact class
 * strings, the icon table's lookup and contents, the rounding of progress widths, the escaping of
 * captions and attributes, and how FicheView names its blocks and places their margins.
 */
#include "kit/kit.hpp"

#include <gtest/gtest.h>

#include "kit/icon_data.hpp"
#include "ui/headless.hpp"

namespace brindel {
namespace {

using namespace ui;

// Renders one node tree to its html string through a throwaway TestApp.
std::string render(Node n) {
    TestApp app(std::move(n));
    return app.html();
}

TEST(Icon, WritesTheSvgFrameAndTheNamedDrawing) {
    EXPECT_EQ(render(component(Icon, std::string("Check"), std::optional<std::string>("size-4"))),
              "<svg xmlns=\"http://www.w3.org/2000/svg\" class=\"size-4\" viewBox=\"0 0 24 24\" fill=\"none\" "
              "stroke=\"currentColor\" stroke-width=\"2\" stroke-linecap=\"round\" stroke-linejoin=\"round\" "
              "aria-hidden=\"true\"><path d=\"M20 6 9 17l-5-5\"/></svg>");
    // Without classes the class attribute is written bare, so only the prefix up to viewBox is
    // checked.
    std::string home = render(component(Icon, std::string("Home"), std::optional<std::string>()));
    EXPECT_EQ(home.rfind("<svg xmlns=\"http://www.w3.org/2000/svg\" class viewBox=", 0), 0u) << home;
    EXPECT_NE(home.find("<path"), std::string::npos);
    // The lookup is case-sensitive: "home" finds no drawing and the svg closes right after its
    // attributes.
    EXPECT_NE(render(component(Icon, std::string("home"), std::optional<std::string>())).find("aria-hidden=\"true\"></svg>"),
              std::string::npos);
}

TEST(Icon, EveryNameHasAnOutlineDrawing) {
    struct Quoted {
        const char* name;
        const char* markup;
    };
    for (const Quoted& q : {Quoted{"ChevronDown", "<path d=\"m6 9 6 6 6-6\"/>"},
                            Quoted{"X", "<path d=\"M18 6 6 18\"/><path d=\"m6 6 12 12\"/>"}})
        EXPECT_EQ(icon_markup(q.name), q.markup);
    // Finding each entry through icon_markup fails for any name the binary search cannot reach,
    // such as one out of order.
    for (const auto& d : kIconDrawings) {
        SCOPED_TRACE(std::string(d.name));
        EXPECT_EQ(icon_markup(d.name), d.markup);
        EXPECT_FALSE(d.markup.empty());
        EXPECT_EQ(d.markup.find(" />"), std::string_view::npos);
        // Only the four element kinds of a line drawing.
        std::string_view rest = d.markup;
        // For each '<' the tag name runs to the next space, slash or '>'; a closing tag such as
        // </path> yields an empty name and fails, so drawings may hold only self-closing elements.
        for (auto at = rest.find('<'); at != std::string_view::npos; at = rest.find('<', at + 1)) {
            std::string_view tag = rest.substr(at + 1, rest.find_first_of(" />", at + 1) - at - 1);
            EXPECT_TRUE(tag == "path" || tag == "circle" || tag == "rect" || tag == "line") << tag;
        }
    }
}

TEST(ProgressBar, WidthIsTheRoundedPercentage) {
    struct Case {
        unsigned value, max;
        const char* width;
    };
    // Traced through the rounding: 1/8 is 12.5 and gives 13, 5/4 is not clamped and gives 125, and
    // 4294967295/1 shows that the 64-bit product does not wrap.
    const Case cases[] = {{1, 3, "width: 33%"}, {2, 3, "width: 67%"}, {0, 0, "width: 0%"},
                          {5, 4, "width: 125%"}, {1, 8, "width: 13%"}, {1, 200, "width: 1%"},
                          {4294967295u, 1, "width: 429496729500%"}};
    for (const auto& c : cases) {
        TestApp app(component(ProgressBar, c.value, c.max, std::optional<std::string>()));
        // The fill is the only element with bg-or, and its style carries the width.
        EXPECT_EQ(app.get_by_class("bg-or").attr("style"), c.width) << c.value << "/" << c.max;
    }
    EXPECT_EQ(render(component(ProgressBar, 1u, 2u, std::optional<std::string>("bg-white/20"))),
              "<div class=\"h-2 w-full overflow-hidden rounded-full bg-white/20\"><div class=\"h-full rounded-full "
              "bg-or transition-all\" style=\"width: 50%\"></div></div>");
}

TEST(Visuel, FramesSvgOrPictureWithAnEscapedCaption) {
    RenderedFigure svg{std::string("<svg viewBox=\"0 0 1 1\"></svg>"), std::nullopt};
    // The & in the class is written as &amp; inside the attribute, and without classes the
    // figure's class ends with a space.
    EXPECT_EQ(render(component(Visuel, svg, std::optional<std::string>())),
              "<figure class=\"flex flex-col items-center gap-2 rounded-2xl border bg-muted/30 p-4 \">"
              "<div class=\"flex w-full justify-center [&amp;_svg]:h-auto [&amp;_svg]:max-w-full\">"
              "<div class=\"flex w-full justify-center\"><svg viewBox=\"0 0 1 1\"></svg></div></div></figure>");
    RenderedFigure picture{ImageContent{"/x.png", "Une carte"}, std::string("a < b")};
    TestApp app(component(Visuel, picture, std::optional<std::string>("p-5 sm:p-7")));
    EXPECT_EQ(app.get_by_role("img").attr("src"), "/x.png");
    EXPECT_EQ(app.get_by_role("img").attr("loading"), "lazy");
    // get_by_text matches the caption's decoded text, while the html check below sees it escaped.
    EXPECT_EQ(app.get_by_text("a < b").attr("class"), "text-center text-muted-foreground text-xs leading-snug");
    EXPECT_TRUE(app.get_by_class("bg-muted/30").has_class("sm:p-7"));
    EXPECT_NE(app.html().find("&lt;"), std::string::npos);
}

TEST(FicheView, FiguresAboveTheTextAndNoBlockWithoutFigures) {
    TestApp bare(component(FicheView, std::vector<SheetPart>{}, std::vector<RenderedFigure>{}, SheetMargin{}));
    // With no parts and no figures, only the outer column and an empty article remain.
    EXPECT_EQ(bare.html().find("gap-4"), std::string::npos);
    EXPECT_EQ(bare.html(), "<div class=\"flex flex-col gap-6\"><article class=\"prose max-w-none dark:prose-invert prose-headings:font-semibold prose-p:leading-relaxed prose-li:leading-relaxed prose-table:text-xs prose-h1:text-xl prose-h2:text-lg prose-h3:text-base\"></article></div>");
    RenderedFigure f{std::string("<svg></svg>"), std::string("Légende")};
    TestApp app(component(FicheView, sheet_parts("Bonjour"), std::vector<RenderedFigure>{f, f}, SheetMargin{}));
    std::string html = app.html();
    EXPECT_EQ(html.rfind("<div class=\"flex flex-col gap-6\"><div class=\"flex flex-col gap-4\"><figure", 0), 0u) << html;
    // Two figures give two framed Visuel elements, each with the p-5 padding that FicheView
    // passes.
    EXPECT_EQ(app.all_by_class("p-5").size(), 2u);
    EXPECT_LT(html.find("<figure"), html.find("<article"));
    EXPECT_NE(app.get_by_role("article").html().find("Bonjour"), std::string::npos);
}

// Blocks that hold words are named for the marks of the reading; the margin is asked for each
// block, and a block makes room only for a margin it has.
TEST(FicheView, EachBlockNamedWithItsMarginAndTheSheetHtmlUnchanged) {
    const std::string sheet = "## Titre\n\nUn **grand** million.\n\n| a | b |\n|---|---|\n| 1 | 2 |\n\n- un\n- deux\n";
    std::vector<std::size_t> asked;
    SheetMargin margin = [&asked](std::size_t i, const SheetPart& part) -> std::optional<Node> {
        asked.push_back(i);
        if (part.kind != SheetPart::Kind::Paragraph) return std::nullopt;
        return button({aria("label", "marge")}, "m");
    };
    // The sheet splits into four parts (heading, paragraph, table and list), as the asked indices
    // 0 to 3 show.
    TestApp app(component(FicheView, sheet_parts(sheet), std::vector<RenderedFigure>{}, margin));
    const Found article = app.get_by_role("article");
    EXPECT_EQ(asked, (std::vector<std::size_t>{0, 1, 2, 3}));
    // The margin sits in the block it belongs to, beside the block's text; only that block
    // leaves room for one.
    const DomNode* with_margin = app.get_by_role("button", "marge").node().parent;
    // children[0] of the block is its body div, which carries the data-lu scope.
    const std::string* beside = with_margin->children[0]->attr("data-lu");
    ASSERT_TRUE(beside);
    EXPECT_EQ(*beside, sheet_scope(1));
    EXPECT_TRUE(with_margin->has_class("pr-11"));
    EXPECT_EQ(app.all_by_class("pr-11").size(), 1u);
    // Inline markup does not split the text: the paragraph reads "Un grand million." and the list
    // items join as "un deux".
    for (const auto& [scope, text] : std::vector<std::pair<std::string, std::string>>{
             {sheet_scope(0), "Titre"}, {sheet_scope(1), "Un grand million."}, {sheet_scope(3), "un deux"}}) {
        auto found = app.query_by_attr("data-lu", scope);
        ASSERT_TRUE(found) << scope;
        EXPECT_EQ(found->text(), text);
    }
    EXPECT_FALSE(app.query_by_attr("data-lu", sheet_scope(2)));  // the table is not read
    EXPECT_NE(article.html().find("<p>Un <strong>grand</strong> million.</p>"), std::string::npos) << app.html();
    EXPECT_NE(article.html().find("<table>"), std::string::npos);

    // An empty SheetMargin is tested before any call, so no block leaves room on its right.
    TestApp plain(component(FicheView, sheet_parts(sheet), std::vector<RenderedFigure>{}, SheetMargin{}));
    EXPECT_TRUE(plain.all_by_class("pr-11").empty());
}

}  // namespace
}  // namespace brindel
