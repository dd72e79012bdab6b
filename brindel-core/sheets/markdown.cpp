#include "sheets/markdown.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm-extension_api.h>
#include <cmark-gfm.h>

// Node types created by the extensions; the library exports them but installs no header for them.
extern "C" {
extern cmark_node_type CMARK_NODE_TABLE;
extern cmark_node_type CMARK_NODE_TABLE_ROW;
extern cmark_node_type CMARK_NODE_TABLE_CELL;
extern cmark_node_type CMARK_NODE_STRIKETHROUGH;
}

namespace brindel {

namespace {

struct Extensions {
    cmark_syntax_extension* table = nullptr;
    cmark_syntax_extension* strikethrough = nullptr;
    cmark_syntax_extension* tasklist = nullptr;
    cmark_node_type table_type = CMARK_NODE_NONE;
    cmark_node_type row_type = CMARK_NODE_NONE;
    cmark_node_type cell_type = CMARK_NODE_NONE;
    cmark_node_type strike_type = CMARK_NODE_NONE;
};

// The library keeps its extension registry in process-wide state that is not safe to set up
// from two threads at once; a function-local static makes the one-time set-up race-free.
const Extensions& extensions() {
    static const Extensions ext = [] {
        cmark_gfm_core_extensions_ensure_registered();
        Extensions e;
        e.table = cmark_find_syntax_extension("table");
        e.strikethrough = cmark_find_syntax_extension("strikethrough");
        e.tasklist = cmark_find_syntax_extension("tasklist");
        // The type values are assigned when the extensions register, so read them afterwards.
        e.table_type = CMARK_NODE_TABLE;
        e.row_type = CMARK_NODE_TABLE_ROW;
        e.cell_type = CMARK_NODE_TABLE_CELL;
        e.strike_type = CMARK_NODE_STRIKETHROUGH;
        return e;
    }();
    return ext;
}

// Invalid UTF-8 becomes U+FFFD so that the page always receives well-formed text.
constexpr int parse_options = CMARK_OPT_VALIDATE_UTF8;

constexpr std::array<std::uint8_t, 256> html_specials = [] {
    std::array<std::uint8_t, 256> t{};
    t['&'] = 1;
    t['<'] = 1;
    t['>'] = 1;
    t['"'] = 1;
    return t;
}();

// Bytes kept as they are in a URL; the rest are percent-encoded, except & and ' which are
// written as character references.
constexpr std::array<bool, 256> href_safe = [] {
    std::array<bool, 256> t{};
    for (int c = '0'; c <= '9'; ++c) t[static_cast<std::size_t>(c)] = true;
    for (int c = 'A'; c <= 'Z'; ++c) t[static_cast<std::size_t>(c)] = true;
    for (int c = 'a'; c <= 'z'; ++c) t[static_cast<std::size_t>(c)] = true;
    for (unsigned char c : std::string_view("-_.+!*(),%#@?=;:/$~")) t[c] = true;
    return t;
}();

void append_html(std::string& out, const char* text, std::size_t len) {
    std::size_t run = 0;
    for (std::size_t i = 0; i < len; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (!html_specials[c]) continue;
        out.append(text + run, i - run);
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            default: out += "&quot;"; break;
        }
        run = i + 1;
    }
    out.append(text + run, len - run);
}

void append_html(std::string& out, const char* text) {
    if (text) append_html(out, text, std::strlen(text));
}

void append_href(std::string& out, const char* url) {
    if (!url) return;
    static constexpr char hex[] = "0123456789ABCDEF";
    const std::size_t len = std::strlen(url);
    std::size_t run = 0;
    for (std::size_t i = 0; i < len; ++i) {
        const auto c = static_cast<unsigned char>(url[i]);
        if (href_safe[c]) continue;
        out.append(url + run, i - run);
        if (c == '&') {
            out += "&amp;";
        } else if (c == '\'') {
            out += "&#x27;";
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 0xF];
        }
        run = i + 1;
    }
    out.append(url + run, len - run);
}

// A block start tag begins on a fresh line.
void fresh_line(std::string& out) {
    if (!out.empty() && out.back() != '\n') out += '\n';
}

bool in_tight_list(cmark_node* paragraph) {
    cmark_node* parent = cmark_node_parent(paragraph);
    cmark_node* grandparent = parent ? cmark_node_parent(parent) : nullptr;
    return grandparent && cmark_node_get_type(grandparent) == CMARK_NODE_LIST &&
           cmark_node_get_list_tight(grandparent) != 0;
}

// The text of an image description, without markup; breaks become spaces.
void append_plain(std::string& out, cmark_node* root) {
    cmark_iter* iter = cmark_iter_new(root);
    cmark_event_type ev;
    while ((ev = cmark_iter_next(iter)) != CMARK_EVENT_DONE) {
        cmark_node* node = cmark_iter_get_node(iter);
        if (node == root || ev != CMARK_EVENT_ENTER) continue;
        switch (cmark_node_get_type(node)) {
            case CMARK_NODE_TEXT:
            case CMARK_NODE_CODE:
            case CMARK_NODE_HTML_INLINE: append_html(out, cmark_node_get_literal(node)); break;
            case CMARK_NODE_SOFTBREAK:
            case CMARK_NODE_LINEBREAK: out += ' '; break;
            default: break;
        }
    }
    cmark_iter_free(iter);
}

void append_int(std::string& out, int value) {
    out += std::to_string(value);
}

class HtmlWriter {
public:
    HtmlWriter(const Extensions& ext, std::string& out) : ext_(ext), out_(out) {}

    void write(cmark_node* root) {
        cmark_iter* iter = cmark_iter_new(root);
        cmark_event_type ev;
        while ((ev = cmark_iter_next(iter)) != CMARK_EVENT_DONE) {
            cmark_node* node = cmark_iter_get_node(iter);
            if (ev == CMARK_EVENT_ENTER) {
                if (!enter(node)) cmark_iter_reset(iter, node, CMARK_EVENT_EXIT);
            } else {
                leave(node);
            }
        }
        cmark_iter_free(iter);
    }

private:
    // Writes the opening of a node (all of a leaf). False when its children are already written.
    bool enter(cmark_node* node) {
        const cmark_node_type type = cmark_node_get_type(node);
        switch (type) {
            case CMARK_NODE_DOCUMENT: return true;
            case CMARK_NODE_PARAGRAPH:
                if (!in_tight_list(node)) {
                    fresh_line(out_);
                    out_ += "<p>";
                }
                return true;
            case CMARK_NODE_HEADING:
                fresh_line(out_);
                out_ += "<h";
                append_int(out_, cmark_node_get_heading_level(node));
                out_ += '>';
                return true;
            case CMARK_NODE_BLOCK_QUOTE:
                fresh_line(out_);
                out_ += "<blockquote>\n";
                return true;
            case CMARK_NODE_LIST:
                fresh_line(out_);
                if (cmark_node_get_list_type(node) == CMARK_ORDERED_LIST) {
                    const int start = cmark_node_get_list_start(node);
                    if (start == 1) {
                        out_ += "<ol>\n";
                    } else {
                        out_ += "<ol start=\"";
                        append_int(out_, start);
                        out_ += "\">\n";
                    }
                } else {
                    out_ += "<ul>\n";
                }
                return true;
            case CMARK_NODE_ITEM:
                fresh_line(out_);
                out_ += "<li>";
                if (ext_.tasklist && cmark_node_get_syntax_extension(node) == ext_.tasklist) {
                    out_ += cmark_gfm_extensions_get_tasklist_item_checked(node)
                                ? "<input disabled=\"\" type=\"checkbox\" checked=\"\"/>\n"
                                : "<input disabled=\"\" type=\"checkbox\"/>\n";
                }
                return true;
            case CMARK_NODE_CODE_BLOCK: write_code_block(node); return true;
            case CMARK_NODE_HTML_BLOCK:
                fresh_line(out_);
                if (const char* literal = cmark_node_get_literal(node)) out_ += literal;
                return true;
            case CMARK_NODE_THEMATIC_BREAK:
                fresh_line(out_);
                out_ += "<hr />\n";
                return true;
            case CMARK_NODE_TEXT: append_html(out_, cmark_node_get_literal(node)); return true;
            case CMARK_NODE_SOFTBREAK: out_ += '\n'; return true;
            case CMARK_NODE_LINEBREAK: out_ += "<br />\n"; return true;
            case CMARK_NODE_CODE:
                out_ += "<code>";
                append_html(out_, cmark_node_get_literal(node));
                out_ += "</code>";
                return true;
            case CMARK_NODE_HTML_INLINE:
                if (const char* literal = cmark_node_get_literal(node)) out_ += literal;
                return true;
            case CMARK_NODE_EMPH: out_ += "<em>"; return true;
            case CMARK_NODE_STRONG: out_ += "<strong>"; return true;
            case CMARK_NODE_LINK:
                out_ += "<a href=\"";
                append_href(out_, cmark_node_get_url(node));
                out_ += '"';
                append_title(node);
                out_ += '>';
                return true;
            case CMARK_NODE_IMAGE:
                out_ += "<img src=\"";
                append_href(out_, cmark_node_get_url(node));
                out_ += "\" alt=\"";
                append_plain(out_, node);
                out_ += '"';
                append_title(node);
                out_ += " />";
                return false;
            default: break;
        }
        if (type == ext_.strike_type) {
            out_ += "<del>";
        } else if (type == ext_.table_type) {
            fresh_line(out_);
            out_ += "<table>";
            alignments_ = cmark_gfm_extensions_get_table_alignments(node);
            columns_ = cmark_gfm_extensions_get_table_columns(node);
        } else if (type == ext_.row_type) {
            header_row_ = cmark_gfm_extensions_get_table_row_is_header(node) != 0;
            column_ = 0;
            out_ += header_row_ ? "<thead><tr>" : "<tr>";
        } else if (type == ext_.cell_type) {
            out_ += header_row_ ? "<th" : "<td";
            const std::uint8_t align = alignments_ && column_ < columns_ ? alignments_[column_] : 0;
            switch (align) {
                case 'l': out_ += " style=\"text-align: left\""; break;
                case 'c': out_ += " style=\"text-align: center\""; break;
                case 'r': out_ += " style=\"text-align: right\""; break;
                default: break;
            }
            out_ += '>';
        }
        // Unknown nodes contribute their children only.
        return true;
    }

    void leave(cmark_node* node) {
        const cmark_node_type type = cmark_node_get_type(node);
        switch (type) {
            case CMARK_NODE_PARAGRAPH:
                if (!in_tight_list(node)) out_ += "</p>\n";
                return;
            case CMARK_NODE_HEADING:
                out_ += "</h";
                append_int(out_, cmark_node_get_heading_level(node));
                out_ += ">\n";
                return;
            case CMARK_NODE_BLOCK_QUOTE:
                fresh_line(out_);
                out_ += "</blockquote>\n";
                return;
            case CMARK_NODE_LIST:
                fresh_line(out_);
                out_ += cmark_node_get_list_type(node) == CMARK_ORDERED_LIST ? "</ol>\n" : "</ul>\n";
                return;
            case CMARK_NODE_ITEM: out_ += "</li>\n"; return;
            case CMARK_NODE_EMPH: out_ += "</em>"; return;
            case CMARK_NODE_STRONG: out_ += "</strong>"; return;
            case CMARK_NODE_LINK: out_ += "</a>"; return;
            default: break;
        }
        if (type == ext_.strike_type) {
            out_ += "</del>";
        } else if (type == ext_.table_type) {
            out_ += "</tbody></table>\n";
            alignments_ = nullptr;
            columns_ = 0;
        } else if (type == ext_.row_type) {
            out_ += header_row_ ? "</tr></thead><tbody>\n" : "</tr>\n";
        } else if (type == ext_.cell_type) {
            out_ += header_row_ ? "</th>" : "</td>";
            ++column_;
        }
    }

    void write_code_block(cmark_node* node) {
        fresh_line(out_);
        out_ += "<pre><code";
        if (const char* info = cmark_node_get_fence_info(node)) {
            // The language is the info string's first word.
            std::size_t len = 0;
            while (info[len] != '\0' && info[len] != ' ' && info[len] != '\t') ++len;
            if (len > 0) {
                out_ += " class=\"language-";
                append_html(out_, info, len);
                out_ += '"';
            }
        }
        out_ += '>';
        append_html(out_, cmark_node_get_literal(node));
        out_ += "</code></pre>\n";
    }

    void append_title(cmark_node* node) {
        const char* title = cmark_node_get_title(node);
        if (title && *title) {
            out_ += " title=\"";
            append_html(out_, title);
            out_ += '"';
        }
    }

    const Extensions& ext_;
    std::string& out_;
    std::uint8_t* alignments_ = nullptr;
    std::uint16_t columns_ = 0;
    std::uint16_t column_ = 0;
    bool header_row_ = false;
};

// The parser has slow paths that a hostile or broken text can reach: table rows are padded to
// the header's width, wide rows are split in quadratic time, every link formed walks all the
// brackets still open in its paragraph, and each raw HTML opener without its closer scans to
// the end of the paragraph. Texts that go past these limits get the excess openers escaped with
// a backslash, so they render as the plain text they would nearly be; sheets come nowhere near.
constexpr std::size_t kMaxTableColumns = 128;
constexpr std::size_t kMaxRowPipes = 2 * kMaxTableColumns + 4;
constexpr std::size_t kMaxTableCells = 50'000;  // in the whole text
constexpr std::size_t kMaxBracketWork = 1'000'000;  // in one run of non-blank lines
constexpr std::size_t kMaxUnclosedHtml = 32;  // in one run of non-blank lines

struct Line {
    std::size_t begin = 0, end = 0;  // end excludes the line ending
    std::size_t pipes = 0;
};

bool is_blank(std::string_view text, const Line& line) {
    for (std::size_t i = line.begin; i < line.end; ++i) {
        if (text[i] != ' ' && text[i] != '\t') return false;
    }
    return true;
}

// Where a table's delimiter row starts once block quote markers and indentation are skipped,
// and its column count; nothing when the line is not one.
std::optional<std::pair<std::size_t, std::size_t>> delimiter_row(std::string_view text, const Line& line) {
    std::size_t i = line.begin;
    while (i < line.end && (text[i] == ' ' || text[i] == '\t' || text[i] == '>')) ++i;
    const std::size_t start = i;
    std::size_t columns = 0;
    bool pipe = false, in_dashes = false;
    for (; i < line.end; ++i) {
        const char c = text[i];
        if (c == '-') {
            if (!in_dashes) ++columns;
            in_dashes = true;
            continue;
        }
        if (c == '|') pipe = true;
        else if (c != ':' && c != ' ' && c != '\t') return std::nullopt;
        in_dashes = false;
    }
    if (!pipe || columns == 0) return std::nullopt;
    return std::pair{start, columns};
}

bool escaped(std::string_view text, std::size_t pos) {
    std::size_t n = 0;
    while (pos > n && text[pos - n - 1] == '\\') ++n;
    return n % 2 == 1;
}

// A raw HTML opener whose closer cannot follow on its line: its length, or 0.
std::size_t html_opener(std::string_view text, std::size_t pos) {
    const std::string_view rest = text.substr(pos);
    if (rest.starts_with("<?")) return 2;
    if (rest.starts_with("<![CDATA[")) return 9;
    if (rest.starts_with("<!--")) return 4;
    if (rest.size() > 2 && rest[1] == '!' && std::isalpha(static_cast<unsigned char>(rest[2]))) return 2;
    return 0;
}

class Defuser {
public:
    explicit Defuser(std::string_view text) : text_(text) { split_lines(); }

    // The text with a backslash inserted where a limit is passed; nothing when none is.
    std::optional<std::string> run() {
        for (std::size_t i = 0; i < lines_.size();) {
            if (is_blank(text_, lines_[i])) {
                ++i;
                continue;
            }
            std::size_t j = i;
            while (j < lines_.size() && !is_blank(text_, lines_[j])) ++j;
            check_run(i, j);
            i = j;
        }
        if (insert_at_.empty()) return std::nullopt;
        std::sort(insert_at_.begin(), insert_at_.end());
        insert_at_.erase(std::unique(insert_at_.begin(), insert_at_.end()), insert_at_.end());
        std::string out;
        out.reserve(text_.size() + insert_at_.size());
        std::size_t from = 0;
        for (std::size_t at : insert_at_) {
            out.append(text_.substr(from, at - from));
            out += '\\';
            from = at;
        }
        out.append(text_.substr(from));
        return out;
    }

private:
    void split_lines() {
        Line line;
        for (std::size_t i = 0; i < text_.size(); ++i) {
            const char c = text_[i];
            if (c == '|') ++line.pipes;
            if (c != '\n' && c != '\r') continue;
            line.end = i;
            lines_.push_back(line);
            if (c == '\r' && i + 1 < text_.size() && text_[i + 1] == '\n') ++i;
            line = Line{i + 1, i + 1, 0};
        }
        line.end = text_.size();
        lines_.push_back(line);
    }

    void check_run(std::size_t first, std::size_t last) {
        check_tables(first, last);
        check_brackets(lines_[first].begin, lines_[last - 1].end);
        check_html(first, last);
    }

    void check_tables(std::size_t first, std::size_t last) {
        // The widest row from each line to the end of the run.
        std::vector<std::size_t> widest_below(last - first + 1, 0);
        for (std::size_t k = last; k-- > first;) {
            widest_below[k - first] = std::max(widest_below[k - first + 1], lines_[k].pipes);
        }
        std::size_t pipes_above = lines_[first].pipes;
        for (std::size_t i = first + 1; i < last; ++i) {
            const Line& line = lines_[i];
            const auto row = delimiter_row(text_, line);
            if (!row) {
                pipes_above += line.pipes;
                continue;
            }
            const auto [start, columns] = *row;
            const std::size_t widest = widest_below[i + 1 - first];
            const std::size_t cells = columns * (last - i);
            if (columns > kMaxTableColumns || pipes_above > kMaxRowPipes || widest > kMaxRowPipes ||
                cells > kMaxTableCells - std::min(cells_, kMaxTableCells)) {
                insert_at_.push_back(start);
            } else {
                cells_ += cells;
            }
            pipes_above += line.pipes;
        }
    }

    // Each bracket closed costs about as many steps as there are brackets still open below it
    // (the walk a link makes); the run's total is bounded, not its bracket count, so long task
    // lists and reference lists stay as they are.
    void check_brackets(std::size_t begin, std::size_t end) {
        std::size_t open = 0, work = 0;
        for (std::size_t i = begin; i < end && work <= kMaxBracketWork; ++i) {
            if (text_[i] == '[' && !escaped(text_, i)) {
                ++open;
            } else if (text_[i] == ']' && open > 0 && !escaped(text_, i)) {
                work += --open;
            }
        }
        if (work <= kMaxBracketWork) return;
        for (std::size_t i = begin; i < end; ++i) {
            if (text_[i] == '[' && !escaped(text_, i)) insert_at_.push_back(i);
        }
    }

    void check_html(std::size_t first, std::size_t last) {
        std::vector<std::size_t> unclosed;
        for (std::size_t l = first; l < last; ++l) {
            const Line& line = lines_[l];
            const std::string_view body = text_.substr(line.begin, line.end - line.begin);
            // The last place each closer could end on this line.
            const std::size_t pi = body.rfind("?>"), cdata = body.rfind("]]>"), comment = body.rfind("-->"),
                              tag = body.rfind('>');
            for (std::size_t i = body.find('<'); i != std::string_view::npos; i = body.find('<', i + 1)) {
                const std::size_t at = line.begin + i;
                const std::size_t len = html_opener(text_.substr(0, line.end), at);
                if (len == 0 || escaped(text_, at)) continue;
                const std::string_view opener = body.substr(i, len);
                const std::size_t closer = opener == "<?" ? pi : opener == "<![CDATA[" ? cdata
                                         : opener == "<!--" ? comment : tag;
                if (closer == std::string_view::npos || closer < i + len) unclosed.push_back(at);
            }
        }
        if (unclosed.size() > kMaxUnclosedHtml) insert_at_.insert(insert_at_.end(), unclosed.begin(), unclosed.end());
    }

    std::string_view text_;
    std::vector<Line> lines_;
    std::vector<std::size_t> insert_at_;
    std::size_t cells_ = 0;
};

// The text the parser is given: `markdown` itself (nothing) unless it passes a limit. Counted
// first, so that ordinary sheets skip the line-by-line check: with this few pipes, lines,
// brackets and HTML openers ("<?", "<!"), no limit is passed. These characters are rare in
// sheets, and memchr finds them faster than a loop tests every byte.
std::optional<std::string> defused(std::string_view markdown) {
    const auto count = [&](char c) {
        std::size_t n = 0;
        for (std::size_t i = markdown.find(c); i != std::string_view::npos; i = markdown.find(c, i + 1)) ++n;
        return n;
    };
    const std::size_t pipes = count('|');
    std::size_t openers = 0;
    for (std::size_t i = markdown.find('<'); i != std::string_view::npos && i + 1 < markdown.size(); i = markdown.find('<', i + 1))
        openers += markdown[i + 1] == '?' || markdown[i + 1] == '!';
    // A table's cells are at most its columns times its lines, and there are fewer lines than bytes.
    const bool few_cells = (pipes + 1) * (markdown.size() + 1) <= kMaxTableCells || (pipes + 1) * (count('\n') + 1) <= kMaxTableCells;
    if (pipes < kMaxTableColumns && few_cells && count('[') * count(']') <= kMaxBracketWork && openers <= kMaxUnclosedHtml)
        return std::nullopt;
    return Defuser(markdown).run();
}

}  // namespace

bool within_parser_limits(std::string_view markdown) { return !defused(markdown); }

namespace {

struct ParserFree {
    void operator()(cmark_parser* p) const { cmark_parser_free(p); }
};
struct NodeFree {
    void operator()(cmark_node* n) const { cmark_node_free(n); }
};

using DocumentPtr = std::unique_ptr<cmark_node, NodeFree>;

DocumentPtr parse_sheet(std::string_view markdown) {
    const Extensions& ext = extensions();
    std::unique_ptr<cmark_parser, ParserFree> parser(cmark_parser_new(parse_options));
    for (cmark_syntax_extension* e : {ext.table, ext.strikethrough, ext.tasklist}) {
        if (e) cmark_parser_attach_syntax_extension(parser.get(), e);
    }
    const std::optional<std::string> guarded = defused(markdown);
    const std::string_view text = guarded ? std::string_view(*guarded) : markdown;
    // While it parses inlines the library adds the extensions' characters to a process-wide
    // table and removes them afterwards, so two parses must not overlap.
    static std::mutex parsing;
    const std::lock_guard lock(parsing);
    cmark_parser_feed(parser.get(), text.data(), text.size());
    return DocumentPtr(cmark_parser_finish(parser.get()));
}

// The words of inline content: pictures and raw HTML say nothing to a reader of plain text.
void append_plain(cmark_node* n, std::string& out) {
    for (cmark_node* c = cmark_node_first_child(n); c; c = cmark_node_next(c)) {
        switch (cmark_node_get_type(c)) {
            case CMARK_NODE_TEXT:
            case CMARK_NODE_CODE: out += cmark_node_get_literal(c); break;
            case CMARK_NODE_SOFTBREAK:
            case CMARK_NODE_LINEBREAK: out += ' '; break;
            case CMARK_NODE_IMAGE:
            case CMARK_NODE_HTML_INLINE: break;
            default: append_plain(c, out);
        }
    }
}

void collect_blocks(const Extensions& ext, cmark_node* n, bool in_item, bool in_quote, std::vector<SheetBlock>& out) {
    for (cmark_node* c = cmark_node_first_child(n); c; c = cmark_node_next(c)) {
        const cmark_node_type t = cmark_node_get_type(c);
        SheetBlock block;
        if (t == CMARK_NODE_HEADING) {
            block.kind = SheetBlock::Kind::Heading;
            block.level = cmark_node_get_heading_level(c);
            append_plain(c, block.text);
        } else if (t == CMARK_NODE_PARAGRAPH) {
            block.kind = in_item ? SheetBlock::Kind::Item : in_quote ? SheetBlock::Kind::Quote : SheetBlock::Kind::Paragraph;
            append_plain(c, block.text);
        } else if (t == CMARK_NODE_CODE_BLOCK) {
            block.text = cmark_node_get_literal(c);
        } else if (t == ext.row_type) {
            block.kind = SheetBlock::Kind::Row;
            for (cmark_node* cell = cmark_node_first_child(c); cell; cell = cmark_node_next(cell)) {
                std::string cell_text;
                append_plain(cell, cell_text);
                if (cell_text.empty()) continue;
                if (!block.text.empty()) block.text += " — ";
                block.text += cell_text;
            }
        } else if (t == CMARK_NODE_HTML_BLOCK || t == CMARK_NODE_THEMATIC_BREAK) {
            continue;
        } else {
            collect_blocks(ext, c, in_item || t == CMARK_NODE_ITEM, in_quote || t == CMARK_NODE_BLOCK_QUOTE, out);
            continue;
        }
        // Breaks and left-out pictures leave runs of spaces behind.
        std::string collapsed;
        for (char ch : block.text) {
            if (ch == '\n') ch = ' ';
            if (ch == ' ' && (collapsed.empty() || collapsed.back() == ' ')) continue;
            collapsed += ch;
        }
        while (!collapsed.empty() && collapsed.back() == ' ') collapsed.pop_back();
        block.text = std::move(collapsed);
        if (!block.text.empty()) out.push_back(std::move(block));
    }
}

// The text the page holds for inline and block content as HtmlWriter writes it: breaks and
// the ends of blocks are new lines there; tags, pictures and raw HTML hold no words.
void append_page_text(cmark_node* n, std::string& out) {
    for (cmark_node* c = cmark_node_first_child(n); c; c = cmark_node_next(c)) {
        switch (cmark_node_get_type(c)) {
            case CMARK_NODE_TEXT:
            case CMARK_NODE_CODE:
            case CMARK_NODE_CODE_BLOCK:
                if (const char* literal = cmark_node_get_literal(c)) out += literal;
                break;
            case CMARK_NODE_SOFTBREAK:
            case CMARK_NODE_LINEBREAK: out += '\n'; break;
            case CMARK_NODE_IMAGE:
            case CMARK_NODE_HTML_INLINE:
            case CMARK_NODE_HTML_BLOCK: break;
            case CMARK_NODE_PARAGRAPH:
            case CMARK_NODE_HEADING:
            case CMARK_NODE_ITEM:
            case CMARK_NODE_LIST:
            case CMARK_NODE_BLOCK_QUOTE:
                out += '\n';
                append_page_text(c, out);
                out += '\n';
                break;
            default: append_page_text(c, out);
        }
    }
}

SheetPart::Kind part_kind(cmark_node* n) {
    switch (cmark_node_get_type(n)) {
        case CMARK_NODE_HEADING: return SheetPart::Kind::Heading;
        case CMARK_NODE_PARAGRAPH: return SheetPart::Kind::Paragraph;
        case CMARK_NODE_LIST: return SheetPart::Kind::List;
        case CMARK_NODE_BLOCK_QUOTE: return SheetPart::Kind::Quote;
        default: return SheetPart::Kind::Other;
    }
}

}  // namespace

std::string markdown_to_html(std::string_view markdown) {
    DocumentPtr document = parse_sheet(markdown);
    std::string html;
    html.reserve(markdown.size() + markdown.size() / 4 + 16);
    HtmlWriter(extensions(), html).write(document.get());
    return html;
}

std::vector<SheetPart> sheet_parts(std::string_view markdown) {
    DocumentPtr document = parse_sheet(markdown);
    std::vector<SheetPart> parts;
    for (cmark_node* c = cmark_node_first_child(document.get()); c; c = cmark_node_next(c)) {
        SheetPart part;
        part.kind = part_kind(c);
        HtmlWriter(extensions(), part.html).write(c);
        if (part.kind != SheetPart::Kind::Other) {
            append_page_text(c, part.text);
            // Only the words count; trimmed so a block of pictures alone has no text.
            const auto first = part.text.find_first_not_of(" \t\n\r");
            part.text = first == std::string::npos ? std::string()
                                                   : part.text.substr(first, part.text.find_last_not_of(" \t\n\r") - first + 1);
        }
        parts.push_back(std::move(part));
    }
    return parts;
}

std::vector<SheetBlock> sheet_blocks(std::string_view markdown) {
    if (auto scanned = scanned_sheet_blocks(markdown)) return std::move(*scanned);
    return parsed_sheet_blocks(markdown);
}

std::vector<SheetBlock> parsed_sheet_blocks(std::string_view markdown) {
    DocumentPtr document = parse_sheet(markdown);
    std::vector<SheetBlock> blocks;
    collect_blocks(extensions(), document.get(), false, false, blocks);
    return blocks;
}

}  // namespace brindel
