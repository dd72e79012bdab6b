/*
 * Tests that the light scan of a Markdown sheet, `scanned_sheet_blocks`, yields exactly the blocks
 * the full parser yields, or declines with an empty optional. `sheet_blocks` must match the parser
 * either way. Every comparison renders both block lists through `shown`, so a failure prints a
 * readable diff. The tests cover hand-written cases, the parser's limits, every sheet of the
 * bundled pack, and random snippets. Each case that expects the scan to decline also fixes the
 * parser's own output.
 */
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "sheets/markdown.hpp"

namespace brindel {
namespace {

using K = SheetBlock::Kind;

// Renders each block as "kind/level [text]" on its own line, with the kind as its integer value,
// so two block lists compare as one string and a mismatch shows which block differs.
std::string shown(const std::vector<SheetBlock>& blocks) {
    std::string out;
    for (const auto& b : blocks) out += std::to_string(static_cast<int>(b.kind)) + "/" + std::to_string(b.level) + " [" + b.text + "]\n";
    return out;
}

// One table-driven case: a name used as the test suffix, the Markdown input, the blocks the parser
// must give, and whether the scan is expected to accept the text.
struct ScanCase {
    const char* name;
    std::string_view markdown;
    std::vector<SheetBlock> blocks;
    bool scanned;  // read by the light scan; otherwise left to the parser
};

// Lets googletest print a failing parameter by its case name instead of dumping the struct's
// bytes.
void PrintTo(const ScanCase& c, std::ostream* os) { *os << c.name; }

class SheetScanCase : public ::testing::TestWithParam<ScanCase> {};

// The scan gives what the parser gives, or declines; sheet_blocks gives it either way.
TEST_P(SheetScanCase, SameTextAsTheParser) {
    // Checks three things in order: the parser matches the expected blocks, the combined entry
    // point matches them too, and the scan accepts or declines as the case says.
    const ScanCase& c = GetParam();
    EXPECT_EQ(shown(parsed_sheet_blocks(c.markdown)), shown(c.blocks));
    EXPECT_EQ(shown(sheet_blocks(c.markdown)), shown(c.blocks));
    const auto scanned = scanned_sheet_blocks(c.markdown);
    // ASSERT stops the test here, so a scan that accepts when it should decline never reaches the
    // comparison below.
    ASSERT_EQ(scanned.has_value(), c.scanned);
    if (scanned) {
        EXPECT_EQ(shown(*scanned), shown(c.blocks));
    }
}

// Past the parser's limits some openers are escaped before parsing, which a code block shows:
// the scan leaves such a text to the parser rather than read it otherwise (found by fuzzing).
TEST(SheetScan, ATextPastTheParsersLimitsIsLeftToTheParser) {
    // A fence followed by 32 "<?" openers is still read by the scan; at 33 the scan must decline.
    // In both cases `sheet_blocks` must still give the parser's blocks.
    for (const int openers : {32, 33}) {
        SCOPED_TRACE(openers);
        std::string markdown = "```\n";
        for (int i = 0; i < openers; ++i) markdown += "<?";
        const auto scanned = scanned_sheet_blocks(markdown);
        EXPECT_EQ(scanned.has_value(), openers <= 32);
        if (scanned) {
            EXPECT_EQ(shown(*scanned), shown(parsed_sheet_blocks(markdown)));
        }
        EXPECT_EQ(shown(sheet_blocks(markdown)), shown(parsed_sheet_blocks(markdown)));
    }
    // Code spans of more backticks than the parser remembers.
    for (const std::size_t ticks : {80u, 81u}) {
        SCOPED_TRACE(ticks);
        const std::string run(ticks, '`');
        // Builds "e", a run of backticks, "e", then the same run, for example eighty backticks in
        // each run; the scan accepts at 80 ticks and must decline at 81.
        const std::string markdown = "e" + run + "e" + run;
        const auto scanned = scanned_sheet_blocks(markdown);
        EXPECT_EQ(scanned.has_value(), ticks <= 80);
        if (scanned) {
            EXPECT_EQ(shown(*scanned), shown(parsed_sheet_blocks(markdown)));
        }
        EXPECT_EQ(shown(sheet_blocks(markdown)), shown(parsed_sheet_blocks(markdown)));
    }
}

// Each case whose last field is false has input the scan is expected to decline: links, pictures,
// raw HTML, entities, setext headings, thematic breaks, task lists, strikethrough and a leading
// tab. Those cases still pin the parser's output. The name generator returns each case's name, so
// names must stay unique and use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Sheets, SheetScanCase,
    ::testing::Values(
        ScanCase{"Emphasis", "Le *nom* et le **déterminant** : ***les deux***.",
                 {{K::Paragraph, 0, "Le nom et le déterminant : les deux."}}, true},
        ScanCase{"UnderscoresInsideWordsStay", "N_A et __gras__ et snake_case_ici",
                 {{K::Paragraph, 0, "N_A et gras et snake_case_ici"}}, true},
        ScanCase{"UnmatchedStarsStay", "2 * 3 = 6 et *a **b",
                 {{K::Paragraph, 0, "2 * 3 = 6 et *a **b"}}, true},
        ScanCase{"RuleOfThree", "*a**b*", {{K::Paragraph, 0, "a**b"}}, true},
        ScanCase{"FrenchQuotesAndSpaces",
                 "Le signe < veut dire «\u00a0est plus petit que\u00a0»\u202f; **Astuce\u00a0:** relis.",
                 {{K::Paragraph, 0, "Le signe < veut dire «\u00a0est plus petit que\u00a0»\u202f; Astuce\u00a0: relis."}},
                 true},
        ScanCase{"SoundsInBrackets", "Le son [ou] s'écrit o puis u.",
                 {{K::Paragraph, 0, "Le son [ou] s'écrit o puis u."}}, true},
        ScanCase{"Escapes", "\\*pas en italique\\* et \\\\ et \\a", {{K::Paragraph, 0, "*pas en italique* et \\ et \\a"}},
                 true},
        ScanCase{"BreaksBecomeSpaces", "une  \nligne\\\net   l'autre\nencore",
                 {{K::Paragraph, 0, "une ligne et l'autre encore"}}, true},
        ScanCase{"HeadingsAndClosingHashes", "# Titre #\n\n### Méthode ###   \n## C# n'est pas fermé#",
                 {{K::Heading, 1, "Titre"}, {K::Heading, 3, "Méthode"}, {K::Heading, 2, "C# n'est pas fermé#"}}, true},
        ScanCase{"NotAHeading", "#5 dizaines", {{K::Paragraph, 0, "#5 dizaines"}}, true},
        ScanCase{"ListsNestedAndLoose", "- un\n  - deux\n\n  suite\n- trois\nparesseuse\n\n1. quatre\n2) cinq",
                 {{K::Item, 0, "un"},
                  {K::Item, 0, "deux"},
                  {K::Item, 0, "suite"},
                  {K::Item, 0, "trois paresseuse"},
                  {K::Item, 0, "quatre"},
                  {K::Item, 0, "cinq"}},
                 true},
        ScanCase{"OnlyOneStartsAListInsideAParagraph", "En 2024.\n2. pas une liste\n1. une liste",
                 {{K::Paragraph, 0, "En 2024. 2. pas une liste"}, {K::Item, 0, "une liste"}}, true},
        ScanCase{"BlockQuote", "> **Astuce :** relis\nta leçon.\n\n> - étape",
                 {{K::Quote, 0, "Astuce : relis ta leçon."}, {K::Item, 0, "étape"}}, true},
        ScanCase{"Table", "Un nombre :\n\n| centaines | dizaines | unités |\n|:---:|:---|---:|\n| 3 | *5* |  |\n\nFin.",
                 {{K::Paragraph, 0, "Un nombre :"},
                  {K::Row, 0, "centaines — dizaines — unités"},
                  {K::Row, 0, "3 — 5"},
                  {K::Paragraph, 0, "Fin."}},
                 true},
        ScanCase{"CodeSpans", "Lis `2,37` puis `` a`b `` et ` ` et `non fermé",
                 {{K::Paragraph, 0, "Lis 2,37 puis a`b et et `non fermé"}}, true},
        ScanCase{"FencedCode", "Exemple :\n```python\ndef f(x):\n    return 2 * x\n```\nFin.",
                 {{K::Paragraph, 0, "Exemple :"}, {K::Paragraph, 0, "def f(x): return 2 * x"}, {K::Paragraph, 0, "Fin."}},
                 true},
        ScanCase{"Link", "Voir [la carte](https://x.test).", {{K::Paragraph, 0, "Voir la carte."}}, false},
        ScanCase{"Picture", "Un nuage ![nuage](n.svg) passe.", {{K::Paragraph, 0, "Un nuage passe."}}, false},
        ScanCase{"RawHtml", "<div>brut</div>\n\nUn <b>mot</b>.", {{K::Paragraph, 0, "Un mot."}}, false},
        ScanCase{"Entity", "Tom&nbsp;&amp; Léa", {{K::Paragraph, 0, "Tom\u00a0& Léa"}}, false},
        ScanCase{"SetextHeading", "Titre\n=====", {{K::Heading, 1, "Titre"}}, false},
        ScanCase{"ThematicBreak", "a\n\n***\n\nb", {{K::Paragraph, 0, "a"}, {K::Paragraph, 0, "b"}}, false},
        ScanCase{"TaskList", "- [x] fait", {{K::Item, 0, "fait"}}, false},
        ScanCase{"Strikethrough", "~~non~~ oui", {{K::Paragraph, 0, "non oui"}}, false},
        ScanCase{"Tab", "\tcode", {{K::Paragraph, 0, "code"}}, false}),
    [](const ::testing::TestParamInfo<ScanCase>& param) { return std::string(param.param.name); });

// Every sheet of the bundled pack reads the same by the scan as by the parser.
TEST(SheetScan, BundledSheetsReadAsTheParserReadsThem) {
    // BRINDEL_SOURCE_DIR must be defined at build time; the pack file sits under the source tree,
    // not the build tree.
    std::ifstream in(std::filesystem::path(BRINDEL_SOURCE_DIR) / "content/api/contenu/fiches.json");
    ASSERT_TRUE(in) << "fiches.json";
    const auto sheets = nlohmann::json::parse(in);
    std::size_t read = 0;
    // The pack is an object of scopes, each an object of codes mapping to a sheet; a sheet without
    // a "markdown" key is scanned as the empty string.
    for (const auto& [scope, by_code] : sheets.items()) {
        for (const auto& [code, sheet] : by_code.items()) {
            const std::string markdown = sheet.value("markdown", "");
            const auto scanned = scanned_sheet_blocks(markdown);
            if (!scanned) continue;
            ++read;
            EXPECT_EQ(shown(*scanned), shown(parsed_sheet_blocks(markdown))) << scope << " " << code;
        }
    }
    // Fails if the scan declined every sheet, which would otherwise let this test pass without
    // comparing anything.
    EXPECT_GT(read, 0u);
}

// Snippets strung from Markdown's pieces: whenever the scan reads one, it reads it as the parser.
TEST(SheetScan, RandomSnippetsReadAsTheParserReadsThem) {
    static constexpr std::string_view pieces[] = {
        "a", "mot", " ", "\n", "\n\n", "*", "**", "***", "_", "__", "`", "``", "\\", "\\*", "[", "]", "!", "# ",
        "## ", "- ", "  - ", "1. ", "2) ", "> ", "  ", "    ", "|", "| a | b |\n|---|---|\n", "```\n", "< ", "é",
        "«\u00a0", "\u00a0»", ":", ".", ",", "'", "3", "x_y", "+ ", "* "};
    // The fixed seed makes every run produce the same 20000 snippets, so a failure can be
    // replayed.
    std::mt19937 random(20261215);
    for (int n = 0; n < 20000; ++n) {
        std::string markdown;
        // Each snippet joins 1 to 20 pieces; pieces include partial tables, fences and nested list
        // markers, so odd combinations of them get exercised.
        const std::size_t length = 1 + random() % 20;
        for (std::size_t k = 0; k < length; ++k) markdown += pieces[random() % std::size(pieces)];
        const auto scanned = scanned_sheet_blocks(markdown);
        if (!scanned) continue;
        // ASSERT stops at the first mismatch; the snippet is printed as a JSON string so newlines
        // and spaces show escaped.
        ASSERT_EQ(shown(*scanned), shown(parsed_sheet_blocks(markdown))) << nlohmann::json(markdown).dump();
    }
}

}  // namespace
}  // namespace brindel
