#pragma once
// Lesson-sheet text: CommonMark with tables, strikethrough and task lists, written as HTML.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brindel {

// The HTML of a sheet text. Raw HTML in the text is copied unchanged (the client's
// Content-Security-Policy keeps scripts from running); everything else is escaped. Never fails.
std::string markdown_to_html(std::string_view markdown);

// A block of a sheet as plain text (emphasis, links and code marks dropped, pictures left out).
struct SheetBlock {
    enum class Kind { Heading, Paragraph, Item, Quote, Row };
    Kind kind = Kind::Paragraph;
    int level = 0;     // headings: 1 to 6
    std::string text;  // table rows: the cells joined by " — "
    bool operator==(const SheetBlock&) const = default;
};

// The sheet's blocks in reading order; list items and quoted paragraphs one block each.
std::vector<SheetBlock> sheet_blocks(std::string_view markdown);

// The same blocks by a light scan that reads the Markdown sheets use (headings, paragraphs, lists,
// block quotes, tables, fenced code, emphasis, code spans, escapes) as the full parser does;
// nothing when the text uses anything else (links, pictures, raw HTML, entities, setext headings,
// indented code, tabs, strikethrough…). sheet_blocks uses it first, then the parser.
std::optional<std::vector<SheetBlock>> scanned_sheet_blocks(std::string_view markdown);

// Whether the parser reads the text as it stands. Past its limits (a hostile or broken text: huge
// tables, deep brackets, many unclosed HTML openers) some openers are escaped before parsing,
// which shows in code blocks; the light scan declines such texts.
bool within_parser_limits(std::string_view markdown);

// The blocks as the full parser reads them.
std::vector<SheetBlock> parsed_sheet_blocks(std::string_view markdown);

// A sheet cut into its top-level blocks, for a page that sets something beside each one.
struct SheetPart {
    enum class Kind { Heading, Paragraph, List, Quote, Other };  // Other: tables, code, raw HTML, rules
    Kind kind = Kind::Other;
    std::string html;  // the block as markdown_to_html writes it; the parts' HTML joined is the sheet's
    // The block's text as the page holds it, so that its white-separated words are the page's
    // words in the same order; empty for Other (not read aloud).
    std::string text;
    bool operator==(const SheetPart&) const = default;
};
std::vector<SheetPart> sheet_parts(std::string_view markdown);

}  // namespace brindel
