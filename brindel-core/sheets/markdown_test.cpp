/*
 * Checks the sheet Markdown functions from outside, by their results only. A table of named cases
 * pins the exact output of markdown_to_html for CommonMark blocks, inlines, the enabled extensions
 * and hostile text. Separate tests use two small helpers to build oversized or deeply nested input
 * and check that it stays plain text, keeps its form or renders without exhausting the stack.
 * Other tests call markdown_to_html from several threads and twice in a row, and expect the same
 * output each time. The last two tests run sheet_blocks and sheet_parts over one mixed sheet,
 * comparing each block's plain text and each top-level part's kind, page words and HTML.
 */
#include "sheets/markdown.hpp"

#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace brindel {
namespace {

// One table-driven case. Its name becomes part of the test's name through CaseName, so it must be
// a valid gtest name and unique within its suite. The html field is the full expected output, byte
// for byte, including every trailing newline.
struct Case {
    const char* name;
    // A string_view rather than a C string, so that a case can carry an embedded NUL when it is
    // built with an explicit length, as NulReplaced is.
    std::string_view markdown;
    std::string_view html;
};

// Lets gtest print a failing parameter by its name instead of dumping its bytes. gtest finds it by
// argument-dependent lookup because it sits in the same namespace as Case.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// An empty fixture for the parameterised suites below; it adds nothing to TestWithParam.
class MarkdownCase : public ::testing::TestWithParam<Case> {};

TEST_P(MarkdownCase, WritesExpectedHtml) {
    // Compares the whole HTML string, so any change in line breaks, attribute order or escaping
    // fails the case.
    EXPECT_EQ(markdown_to_html(GetParam().markdown), GetParam().html);
}

// Names each instance after its case, e.g. Blocks/MarkdownCase.WritesExpectedHtml/Paragraph.
std::string CaseName(const ::testing::TestParamInfo<Case>& info) { return info.param.name; }

// Ordinary CommonMark: blocks.
INSTANTIATE_TEST_SUITE_P(Blocks, MarkdownCase, ::testing::Values(
    Case{"Empty", "", ""},
    Case{"OnlyBlankLines", "\n\n  \n", ""},
    Case{"Paragraph", "Bonjour", "<p>Bonjour</p>\n"},
    Case{"TwoParagraphs", "un\n\ndeux\n", "<p>un</p>\n<p>deux</p>\n"},
    Case{"SoftBreakIsLineBreak", "un\ndeux", "<p>un\ndeux</p>\n"},
    Case{"HardBreakBySpaces", "un  \ndeux", "<p>un<br />\ndeux</p>\n"},
    Case{"HardBreakByBackslash", "un\\\ndeux", "<p>un<br />\ndeux</p>\n"},
    Case{"AtxHeadings", "# Un\n## Deux\n###### Six", "<h1>Un</h1>\n<h2>Deux</h2>\n<h6>Six</h6>\n"},
    Case{"SetextHeading", "Titre\n=====\n\nSous\n---", "<h1>Titre</h1>\n<h2>Sous</h2>\n"},
    Case{"HeadingAttributesStayText", "## Titre {#ident .classe}", "<h2>Titre {#ident .classe}</h2>\n"},
    Case{"ThematicBreak", "a\n\n***\n\nb", "<p>a</p>\n<hr />\n<p>b</p>\n"},
    Case{"BlockQuote", "> cité\n> suite", "<blockquote>\n<p>cité\nsuite</p>\n</blockquote>\n"},
    Case{"LazyContinuation", "> cité\nsuite", "<blockquote>\n<p>cité\nsuite</p>\n</blockquote>\n"},
    Case{"NestedBlockQuote", "> a\n>> b", "<blockquote>\n<p>a</p>\n<blockquote>\n<p>b</p>\n</blockquote>\n</blockquote>\n"},
    Case{"EmptyBlockQuote", ">", "<blockquote>\n</blockquote>\n"},
    Case{"AdmonitionMarkerIsText", "> [!NOTE]\n> Attention",
         "<blockquote>\n<p>[!NOTE]\nAttention</p>\n</blockquote>\n"},
    Case{"TightBulletList", "- a\n- b", "<ul>\n<li>a</li>\n<li>b</li>\n</ul>\n"},
    Case{"LooseBulletList", "- a\n\n- b", "<ul>\n<li>\n<p>a</p>\n</li>\n<li>\n<p>b</p>\n</li>\n</ul>\n"},
    Case{"ItemWithTwoParagraphsIsLoose", "- a\n\n  b\n- c",
         "<ul>\n<li>\n<p>a</p>\n<p>b</p>\n</li>\n<li>\n<p>c</p>\n</li>\n</ul>\n"},
    Case{"NestedLists", "- a\n  - b\n  - c\n- d",
         "<ul>\n<li>a\n<ul>\n<li>b</li>\n<li>c</li>\n</ul>\n</li>\n<li>d</li>\n</ul>\n"},
    Case{"OrderedInsideBullet", "- a\n  1. b",
         "<ul>\n<li>a\n<ol>\n<li>b</li>\n</ol>\n</li>\n</ul>\n"},
    Case{"QuoteInTightItem", "- a\n  > b",
         "<ul>\n<li>a\n<blockquote>\n<p>b</p>\n</blockquote>\n</li>\n</ul>\n"},
    Case{"EmptyItem", "-\n- b", "<ul>\n<li></li>\n<li>b</li>\n</ul>\n"},
    Case{"OrderedFromOne", "1. un\n2. deux", "<ol>\n<li>un</li>\n<li>deux</li>\n</ol>\n"},
    Case{"OrderedFromSeven", "7) sept\n8) huit", "<ol start=\"7\">\n<li>sept</li>\n<li>huit</li>\n</ol>\n"},
    Case{"OrderedFromZero", "0. zéro", "<ol start=\"0\">\n<li>zéro</li>\n</ol>\n"},
    Case{"ChangingMarkerStartsNewList", "- a\n+ b", "<ul>\n<li>a</li>\n</ul>\n<ul>\n<li>b</li>\n</ul>\n"},
    Case{"IndentedCode", "    x = 1\n    y < 2", "<pre><code>x = 1\ny &lt; 2\n</code></pre>\n"},
    Case{"FencedCodeWithLanguage", "```python lignes=3\nprint(\"a & b\")\n```",
         "<pre><code class=\"language-python\">print(&quot;a &amp; b&quot;)\n</code></pre>\n"},
    Case{"FencedCodeWithoutInfo", "~~~\n*pas* <b>\n~~~", "<pre><code>*pas* &lt;b&gt;\n</code></pre>\n"},
    Case{"EmptyFencedCode", "```\n```", "<pre><code></code></pre>\n"},
    Case{"UnclosedFenceRunsToEnd", "```c\nint x;", "<pre><code class=\"language-c\">int x;\n</code></pre>\n"},
    Case{"InfoStringEntityDecoded", "```c&#43;&#43;\nx\n```",
         "<pre><code class=\"language-c++\">x\n</code></pre>\n"},
    Case{"HtmlBlockCopied", "<div class=\"encadre\">\n*pas de markdown*\n</div>",
         "<div class=\"encadre\">\n*pas de markdown*\n</div>\n"},
    Case{"HtmlBlockThenParagraph", "<div>\nx\n</div>\n\n*oui*", "<div>\nx\n</div>\n<p><em>oui</em></p>\n"},
    Case{"HtmlComment", "<!-- note -->\n\ntexte", "<!-- note -->\n<p>texte</p>\n"},
    Case{"LinkReferenceDefinitionOnly", "[r]: /url", ""}),
    CaseName);

// Ordinary CommonMark: inlines.
INSTANTIATE_TEST_SUITE_P(Inlines, MarkdownCase, ::testing::Values(
    Case{"Emphasis", "*a* **b** _c_ __d__", "<p><em>a</em> <strong>b</strong> <em>c</em> <strong>d</strong></p>\n"},
    Case{"EmphasisInsideStrong", "***x***", "<p><em><strong>x</strong></em></p>\n"},
    Case{"IntrawordUnderscoreIsText", "snake_case_word", "<p>snake_case_word</p>\n"},
    Case{"UnmatchedStar", "2 * 3 = 6", "<p>2 * 3 = 6</p>\n"},
    Case{"CodeSpan", "`a < b`", "<p><code>a &lt; b</code></p>\n"},
    Case{"CodeSpanKeepsReferences", "`&amp;`", "<p><code>&amp;amp;</code></p>\n"},
    Case{"CodeSpanDoubleTicks", "`` a`b ``", "<p><code>a`b</code></p>\n"},
    Case{"Link", "[le lien](https://ex.fr/a)", "<p><a href=\"https://ex.fr/a\">le lien</a></p>\n"},
    Case{"LinkWithTitle", "[le lien](https://ex.fr/a \"Le titre\")",
         "<p><a href=\"https://ex.fr/a\" title=\"Le titre\">le lien</a></p>\n"},
    Case{"LinkWithEmptyTitle", "[x](/u \"\")", "<p><a href=\"/u\">x</a></p>\n"},
    Case{"LinkWithMarkup", "[*a* `b`](/u)", "<p><a href=\"/u\"><em>a</em> <code>b</code></a></p>\n"},
    Case{"ReferenceLink", "[x][r]\n\n[r]: /url 'T'", "<p><a href=\"/url\" title=\"T\">x</a></p>\n"},
    Case{"CollapsedReferenceLink", "[Ici][]\n\n[ici]: /la", "<p><a href=\"/la\">Ici</a></p>\n"},
    Case{"UrlAutolink", "<https://ex.fr/?q=1>", "<p><a href=\"https://ex.fr/?q=1\">https://ex.fr/?q=1</a></p>\n"},
    Case{"EmailAutolink", "<eleve@ecole.fr>", "<p><a href=\"mailto:eleve@ecole.fr\">eleve@ecole.fr</a></p>\n"},
    Case{"BareUrlsStayText", "voir www.ex.fr et https://ex.fr", "<p>voir www.ex.fr et https://ex.fr</p>\n"},
    Case{"UrlPercentEncoded", "[a](</mon fichier é.pdf>)", "<p><a href=\"/mon%20fichier%20%C3%A9.pdf\">a</a></p>\n"},
    Case{"UrlKeepsExistingEscapes", "[a](/a%20b)", "<p><a href=\"/a%20b\">a</a></p>\n"},
    Case{"UrlAmpersandAndApostrophe", "[a](/q?x=1&y='2')", "<p><a href=\"/q?x=1&amp;y=&#x27;2&#x27;\">a</a></p>\n"},
    Case{"UrlBracketsAndBackslash", "<https://ex.fr/\\[x]>", "<p><a href=\"https://ex.fr/%5C%5Bx%5D\">https://ex.fr/\\[x]</a></p>\n"},
    Case{"Image", "![un *chat*](/c.png \"Mon chat\")", "<p><img src=\"/c.png\" alt=\"un chat\" title=\"Mon chat\" /></p>\n"},
    Case{"ImageWithoutTitle", "![](/c.png)", "<p><img src=\"/c.png\" alt=\"\" /></p>\n"},
    Case{"ImageAltFlattensBreaks", "![a\nb](/i.png)", "<p><img src=\"/i.png\" alt=\"a b\" /></p>\n"},
    Case{"ImageInsideLink", "[![logo](/l.png)](/accueil)", "<p><a href=\"/accueil\"><img src=\"/l.png\" alt=\"logo\" /></a></p>\n"},
    Case{"InlineHtmlCopied", "a <span style=\"color:red\">b</span>", "<p>a <span style=\"color:red\">b</span></p>\n"},
    Case{"NamedAndNumericReferences", "&eacute;t&eacute; &#233; &#x41; &copy;", "<p>été é A ©</p>\n"},
    Case{"NonBreakingSpaceReference", "a&nbsp;b", "<p>a\u00a0b</p>\n"},
    Case{"EscapedReferencesStayEscaped", "&lt;b&gt; &amp;amp;", "<p>&lt;b&gt; &amp;amp;</p>\n"},
    Case{"UnknownReferenceIsText", "&pasconnu; & seul", "<p>&amp;pasconnu; &amp; seul</p>\n"},
    Case{"BackslashEscapes", "\\*pas\\* \\<b\\> \\# \\\\", "<p>*pas* &lt;b&gt; # \\</p>\n"},
    Case{"SpecialCharactersEscaped", "a < b > c & \"d\" 'e'", "<p>a &lt; b &gt; c &amp; &quot;d&quot; 'e'</p>\n"},
    Case{"NoSmartPunctuation", "l'école -- \"oui\"...", "<p>l'école -- &quot;oui&quot;...</p>\n"}),
    CaseName);

// The three extensions, and the ones that stay off.
INSTANTIATE_TEST_SUITE_P(Extensions, MarkdownCase, ::testing::Values(
    Case{"DoubleTildeStrikethrough", "~~barré~~ net", "<p><del>barré</del> net</p>\n"},
    Case{"SingleTildeStrikethrough", "~barré~", "<p><del>barré</del></p>\n"},
    Case{"StrikethroughWithEmphasis", "~~a *b*~~", "<p><del>a <em>b</em></del></p>\n"},
    Case{"TaskListTight", "- [x] fait\n- [ ] à faire",
         "<ul>\n<li><input disabled=\"\" type=\"checkbox\" checked=\"\"/>\nfait</li>\n"
         "<li><input disabled=\"\" type=\"checkbox\"/>\nà faire</li>\n</ul>\n"},
    Case{"TaskListUpperCaseX", "- [X] fait", "<ul>\n<li><input disabled=\"\" type=\"checkbox\" checked=\"\"/>\nfait</li>\n</ul>\n"},
    Case{"TaskListLoose", "- [ ] a\n\n- [x] b",
         "<ul>\n<li><input disabled=\"\" type=\"checkbox\"/>\n<p>a</p>\n</li>\n"
         "<li><input disabled=\"\" type=\"checkbox\" checked=\"\"/>\n<p>b</p>\n</li>\n</ul>\n"},
    Case{"TaskListOrdered", "1. [x] un", "<ol>\n<li><input disabled=\"\" type=\"checkbox\" checked=\"\"/>\nun</li>\n</ol>\n"},
    Case{"BracketsLaterInItemAreText", "- a [x] b", "<ul>\n<li>a [x] b</li>\n</ul>\n"},
    Case{"BracketsOutsideListAreText", "[x] hors liste", "<p>[x] hors liste</p>\n"},
    Case{"TableAligned", "| G | C | D |\n|:--|:-:|--:|\n| 1 | 2 | 3 |",
         "<table><thead><tr><th style=\"text-align: left\">G</th><th style=\"text-align: center\">C</th>"
         "<th style=\"text-align: right\">D</th></tr></thead><tbody>\n"
         "<tr><td style=\"text-align: left\">1</td><td style=\"text-align: center\">2</td>"
         "<td style=\"text-align: right\">3</td></tr>\n</tbody></table>\n"},
    Case{"TableUnaligned", "a | b\n--|--\n1 | 2\n3 | 4",
         "<table><thead><tr><th>a</th><th>b</th></tr></thead><tbody>\n"
         "<tr><td>1</td><td>2</td></tr>\n<tr><td>3</td><td>4</td></tr>\n</tbody></table>\n"},
    Case{"TableHeadOnly", "| a |\n|---|", "<table><thead><tr><th>a</th></tr></thead><tbody>\n</tbody></table>\n"},
    Case{"TableShortRowPadded", "| a | b |\n|---|--:|\n| 1 |",
         "<table><thead><tr><th>a</th><th style=\"text-align: right\">b</th></tr></thead><tbody>\n"
         "<tr><td>1</td><td style=\"text-align: right\"></td></tr>\n</tbody></table>\n"},
    Case{"TableCellMarkupAndEscapedPipe", "| x |\n|---|\n| *a* \\| `b` |",
         "<table><thead><tr><th>x</th></tr></thead><tbody>\n"
         "<tr><td><em>a</em> | <code>b</code></td></tr>\n</tbody></table>\n"},
    Case{"TableThenParagraph", "| a |\n|---|\n| 1 |\n\nfin",
         "<table><thead><tr><th>a</th></tr></thead><tbody>\n<tr><td>1</td></tr>\n</tbody></table>\n<p>fin</p>\n"},
    Case{"TwoTablesKeepTheirAlignments", "| a |\n|--:|\n\n| b |\n|---|",
         "<table><thead><tr><th style=\"text-align: right\">a</th></tr></thead><tbody>\n</tbody></table>\n"
         "<table><thead><tr><th>b</th></tr></thead><tbody>\n</tbody></table>\n"},
    Case{"DollarFormulaIsText", "Aire : $x^2 + y_1$ et $$\\frac{a}{b}$$",
         "<p>Aire : $x^2 + y_1$ et $$\\frac{a}{b}$$</p>\n"},
    Case{"FootnoteMarkerIsText", "Voir[^1].\n\n[^1]: La note.", "<p>Voir[^1].</p>\n<p>[^1]: La note.</p>\n"},
    Case{"FootnoteMarkerAsLinkReference", "Voir [^n].\n\n[^n]: /note", "<p>Voir <a href=\"/note\">^n</a>.</p>\n"},
    Case{"SuperscriptIsText", "x^2^", "<p>x^2^</p>\n"},
    Case{"DefinitionListIsText", "Terme\n: définition", "<p>Terme\n: définition</p>\n"},
    Case{"WikiLinkIsText", "[[Page]]", "<p>[[Page]]</p>\n"},
    Case{"MetadataBlockIsNotSpecial", "---\ntitre: x\n---", "<hr />\n<h2>titre: x</h2>\n"}),
    CaseName);

// Whatever the text holds, attribute values the writer produces stay closed and the tags balanced.
INSTANTIATE_TEST_SUITE_P(Hostile, MarkdownCase, ::testing::Values(
    Case{"TitleWithQuotesAndBrackets", "[a](/u \"x \\\"y\\\" <z>\")",
         "<p><a href=\"/u\" title=\"x &quot;y&quot; &lt;z&gt;\">a</a></p>\n"},
    Case{"UrlWithQuoteAndAngle", "[a](<x\"y>z>)", "<p>[a](&lt;x&quot;y&gt;z&gt;)</p>\n"},
    Case{"UrlQuoteEncoded", "[a](/x\"y)", "<p><a href=\"/x%22y\">a</a></p>\n"},
    Case{"AltWithQuotesAndTag", "![a \"b\" <c>](/i.png)", "<p><img src=\"/i.png\" alt=\"a &quot;b&quot; &lt;c&gt;\" /></p>\n"},
    Case{"LanguageWithQuote", "```a\"><script>\nx\n```",
         "<pre><code class=\"language-a&quot;&gt;&lt;script&gt;\">x\n</code></pre>\n"},
    Case{"InvalidUtf8Replaced", "a\xff" "b", "<p>a\xef\xbf\xbd" "b</p>\n"},
    Case{"NulReplaced", std::string_view("a\0b", 3), "<p>a\xef\xbf\xbd" "b</p>\n"}),
    CaseName);

// Returns n copies of piece end to end, and an empty string for n of zero. Reserving first keeps
// the long inputs below, up to 30000 copies, from reallocating as they grow.
std::string repeat(std::string_view piece, std::size_t n) {
    std::string out;
    out.reserve(piece.size() * n);
    for (std::size_t i = 0; i < n; ++i) out += piece;
    return out;
}

std::size_t count(std::string_view text, std::string_view piece) {
    std::size_t n = 0;
    // Each search restarts one byte after the last hit, so overlapping matches count too: "aa" in
    // "aaa" counts 2.
    for (std::size_t at = text.find(piece); at != std::string_view::npos; at = text.find(piece, at + 1)) ++n;
    return n;
}

// Texts that would make the parser pad millions of cells, split rows in quadratic time or walk
// its bracket stack for every link render as the plain text they nearly are.
TEST(Markdown, TablesPastTheLimitsStayText) {
    // Builds 3000 header columns, a matching delimiter row and 2000 one-cell body lines, a table
    // whose padding would run to millions of cells.
    const std::string wide_header = "|" + repeat("a|", 3000) + "\n|" + repeat("-|", 3000) + "\n" + repeat("x\n", 2000);
    std::string html = markdown_to_html(wide_header);
    EXPECT_EQ(html.find("<table>"), std::string::npos);
    // rfind from position 0 can match only at the start, so this checks that the HTML begins with
    // a paragraph holding the header row.
    EXPECT_EQ(html.rfind("<p>|a|a|", 0), 0u);
    // The output may exceed the input only by a few bytes of paragraph tags, so no cells were
    // padded in.
    EXPECT_LT(html.size(), wide_header.size() + 16);

    html = markdown_to_html(repeat("|a", 30000) + "\n" + repeat("|-", 30000));
    // 30000 columns on just two lines. The exact expected string shows both lines copied into one
    // paragraph, with the line break kept as a soft break.
    EXPECT_EQ(html, "<p>" + repeat("|a", 30000) + "\n" + repeat("|-", 30000) + "</p>\n");

    // Within a block quote as well.
    html = markdown_to_html("> |" + repeat("a|", 200) + "\n> |" + repeat("-|", 200));
    // The quoted table has 200 columns, more than the 128 that render in the test below.
    EXPECT_EQ(html.find("<table>"), std::string::npos);

    // Narrow but endless: rows times columns past the budget.
    html = markdown_to_html("|" + repeat("a|", 100) + "\n|" + repeat("-|", 100) + "\n" + repeat("x\n", 1000));
    // 100 columns times 1000 body lines is 100000 cells, while the 128 by 300 table below, 38400
    // cells, still renders.
    EXPECT_EQ(html.find("<table>"), std::string::npos);

    // Rows far wider than the table.
    html = markdown_to_html("| a | b |\n|---|---|\n" + repeat("|", 30000) + "\n");
    // A two-column table followed by a line of 30000 bars, which would split into far more cells
    // than the table has columns.
    EXPECT_EQ(html.find("<table>"), std::string::npos);
}

// The other side of the limits: sizes an ordinary sheet can reach must still render as tables,
// task lists and reference links.
TEST(Markdown, LargeOrdinaryTablesAndListsKeepTheirForm) {
    // 128 columns and 300 rows: within every limit, rendered as the table it is.
    const std::string table = "|" + repeat(" c |", 128) + "\n|" + repeat(":-:|", 128) + "\n" + repeat("|" + repeat(" 1 |", 128) + "\n", 300);
    const std::string html = markdown_to_html(table);
    // Counting the exact cell markup checks that every cell kept its centre alignment: 128 header
    // cells and 128 × 300 = 38400 body cells.
    EXPECT_EQ(count(html, "<th style=\"text-align: center\">c</th>"), 128u);
    EXPECT_EQ(count(html, "<td style=\"text-align: center\">1</td>"), 128u * 300u);
    // Thousands of task items and references in one block: each bracket closes at once.
    EXPECT_EQ(count(markdown_to_html(repeat("- [ ] a\n", 5000)), "<input disabled=\"\" type=\"checkbox\"/>"), 5000u);
    // 3000 bracketed numbers in one paragraph, then 3000 matching definitions after a blank line.
    // Every [i] must become a link to /u followed by its number.
    std::string refs;
    for (int i = 0; i < 3000; ++i) refs += "[" + std::to_string(i) + "] ";
    refs += "\n\n";
    for (int i = 0; i < 3000; ++i) refs += "[" + std::to_string(i) + "]: /u" + std::to_string(i) + "\n";
    EXPECT_EQ(count(markdown_to_html(refs), "<a href=\"/u"), 3000u);
}

TEST(Markdown, OpenBracketRunsStayText) {
    // 25000 picture openers, each wrapped round an empty link. None of them renders, and the text
    // comes back whole inside one paragraph.
    EXPECT_EQ(markdown_to_html(repeat("![[]()", 25000)), "<p>" + repeat("![[]()", 25000) + "</p>\n");
    EXPECT_EQ(markdown_to_html(repeat("[", 20000) + repeat("[]()", 20000)),
              "<p>" + repeat("[", 20000) + repeat("[]()", 20000) + "</p>\n");
    // The paragraph after a blank line is measured on its own and keeps its links.
    const std::string html = markdown_to_html(repeat("![[]()", 2000) + "\n\n[a](/b)");
    // Only the last paragraph is checked here: the link after the blank line must render.
    EXPECT_NE(html.find("<p><a href=\"/b\">a</a></p>"), std::string::npos);
}

// Each opener is repeated 2000 times without its closer and must come back with only its leading <
// written as &lt;.
TEST(Markdown, UnclosedHtmlOpenersStayText) {
    for (std::string_view opener : {"<?", "<![CDATA[", "<!--", "<!A"}) {
        SCOPED_TRACE(opener);
        std::string escaped(opener);
        // The opener's first byte is always '<', so "<!--" is expected as "&lt;!--".
        escaped.replace(0, 1, "&lt;");
        EXPECT_EQ(markdown_to_html("a " + repeat(opener, 2000)), "<p>a " + repeat(escaped, 2000) + "</p>\n");
    }
    // Closed ones are still copied as raw HTML.
    EXPECT_EQ(markdown_to_html("a " + repeat("<?x?>", 100)), "<p>a " + repeat("<?x?>", 100) + "</p>\n");
}

// 20000 quote markers on one line. The expected HTML opens and closes every level around the
// single paragraph.
TEST(Markdown, DeepNestingDoesNotExhaustTheStack) {
    const std::size_t depth = 20000;
    std::string quotes(depth, '>');
    quotes += " fond";
    const std::string html = markdown_to_html(quotes);
    std::string expected;
    for (std::size_t i = 0; i < depth; ++i) expected += "<blockquote>\n";
    expected += "<p>fond</p>\n";
    for (std::size_t i = 0; i < depth; ++i) expected += "</blockquote>\n";
    EXPECT_EQ(html, expected);
}

// Renders one sheet on four threads, 40 times each, and compares every result with one computed
// first on this thread.
TEST(Markdown, ParallelCallsGiveTheSameHtml) {
    std::string sheet;
    // 200 copies of strikethrough, a code span, emphasis and a centred table with struck text, so
    // every call runs through the extensions.
    for (int i = 0; i < 200; ++i) sheet += "~~barré~~ et ~simple~, `code` et *emphase*\n\n| a |\n|:-:|\n| ~~1~~ |\n\n";
    const std::string expected = markdown_to_html(sheet);
    // One slot per thread. A thread writes only its own slot, and only on a mismatch, so the slots
    // need no lock and stay empty when all results agree.
    std::vector<std::string> mismatches(4);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < mismatches.size(); ++t) {
        // Captures t by value so that each thread keeps its own index. Everything else, sheet and
        // expected included, is captured by reference and stays alive until the joins below.
        threads.emplace_back([&, t] {
            for (int i = 0; i < 40; ++i) {
                if (std::string html = markdown_to_html(sheet); html != expected) mismatches[t] = html;
            }
        });
    }
    // Joining before the checks makes each thread's writes to its slot visible here.
    for (std::thread& t : threads) t.join();
    // Expecting an empty string prints any differing HTML in the failure message.
    for (const std::string& m : mismatches) EXPECT_EQ(m, "");
}

TEST(Markdown, SameTextSameHtml) {
    const std::string sheet = "# Titre\n\n| a |\n|:-:|\n| 1 |\n\n- [x] fait\n";
    // Two calls on the same text, which holds a table and a task item, must give the same HTML.
    EXPECT_EQ(markdown_to_html(sheet), markdown_to_html(sheet));
}

// The plain-text view drops emphasis and code marks, keeps a link's text, leaves pictures out,
// gives one block per list item and joins table cells with " — ".
TEST(SheetBlocks, PlainTextOfEachBlockInReadingOrder) {
    using K = SheetBlock::Kind;
    const std::string_view sheet =
        "## Le *cycle* de l'eau\n\n"
        "Le soleil **chauffe** l'eau :\nelle s'évapore. ![nuage](n.svg) Voir [la carte](https://x.test).\n\n"
        "### La méthode\n\n"
        "1. Lis `2,37` en entier.\n2. Écris-le.\n\n"
        "> **Astuce :** relis.\n\n"
        "<div>brut</div>\n\n"
        "| mot | sens |\n|---|---|\n| eau | H₂O |\n\n---\n";
    // The soft break becomes one space. The picture vanishes and the spaces round it collapse to
    // one. The <div> and the closing rule give no block at all.
    const std::vector<SheetBlock> expected{
        {K::Heading, 2, "Le cycle de l'eau"},
        {K::Paragraph, 0, "Le soleil chauffe l'eau : elle s'évapore. Voir la carte."},
        {K::Heading, 3, "La méthode"},
        {K::Item, 0, "Lis 2,37 en entier."},
        {K::Item, 0, "Écris-le."},
        {K::Quote, 0, "Astuce : relis."},
        {K::Row, 0, "mot — sens"},
        {K::Row, 0, "eau — H₂O"},
    };
    EXPECT_EQ(sheet_blocks(sheet), expected);
    // An empty text gives no blocks.
    EXPECT_TRUE(sheet_blocks("").empty());
}

// The page reads words out of each block's HTML: the text given for it must hold the same
// words in the same order, whatever marks, breaks, pictures or raw HTML stand between them.
TEST(SheetParts, EachTopLevelBlockWithItsHtmlAndThePageWords) {
    using K = SheetPart::Kind;
    // Hard cases for the page words: emphasis ending inside a word, a raw <abbr> element, a
    // backslash hard break, a nested list and a picture alone in its paragraph.
    const std::string sheet =
        "## Le *cycle* de l'eau\n\n"
        "Le soleil **chauf**fe l'eau :\nelle s'évapore. ![nuage](n.svg) <abbr title=\"x\">CP</abbr>\\\nfin.\n\n"
        "1. Lis `2,37`.\n2. Écris-le.\n   - dans le cahier\n\n"
        "> **Astuce :** relis.\n\n"
        "<div>brut</div>\n\n"
        "| mot | sens |\n|---|---|\n| eau | H₂O |\n\n"
        "![seule](a.svg)\n\n---\n";
    const std::vector<SheetPart> parts = sheet_parts(sheet);
    std::vector<std::pair<K, std::string>> seen;
    std::string joined;
    // Folds each part's text to its words. Runs of spaces and newlines become one space, none at
    // the start, but a trailing one stays: "a \n b\n" gives "a b ". The expected words below
    // therefore also require that no part's text ends in white space.
    for (const auto& p : parts) {
        // Only the words and where they break count: white space is shown as one space.
        std::string words;
        for (char c : p.text) {
            const bool white = c == ' ' || c == '\n';
            if (white && (words.empty() || words.back() == ' ')) continue;
            words += white ? ' ' : c;
        }
        seen.emplace_back(p.kind, words);
        // Concatenates the parts' HTML, which is compared below with the HTML of the whole sheet.
        joined += p.html;
    }
    // "chauf" and "fe" must join into the single word "chauffe". The nested item's words follow
    // its list's, in order. The div, the table and the rule are Other with no words, and the lone
    // picture is a Paragraph part with no words.
    const std::vector<std::pair<K, std::string>> expected{
        {K::Heading, "Le cycle de l'eau"},
        {K::Paragraph, "Le soleil chauffe l'eau : elle s'évapore. CP fin."},
        {K::List, "Lis 2,37. Écris-le. dans le cahier"},
        {K::Quote, "Astuce : relis."},
        {K::Other, ""},
        {K::Other, ""},
        {K::Paragraph, ""},
        {K::Other, ""},
    };
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(joined, markdown_to_html(sheet));
    // The EXPECT above does not stop the test; this ASSERT does, so parts[0] below is never read
    // when the count is wrong.
    ASSERT_EQ(parts.size(), expected.size());
    // The heading part's HTML keeps the emphasis that its text drops.
    EXPECT_EQ(parts[0].html, "<h2>Le <em>cycle</em> de l'eau</h2>\n");
    // An empty text gives no parts.
    EXPECT_TRUE(sheet_parts("").empty());
}

}  // namespace
}  // namespace brindel
