#include "sheets/markdown.hpp"

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>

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
    // While it parses inlines the library adds the extensions' characters to a process-wide
    // table and removes them afterwards, so two parses must not overlap.
    static std::mutex parsing;
    const std::lock_guard lock(parsing);
    cmark_parser_feed(parser.get(), markdown.data(), markdown.size());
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

}  // namespace

std::string markdown_to_html(std::string_view markdown) {
    DocumentPtr document = parse_sheet(markdown);
    std::string html;
    html.reserve(markdown.size() + markdown.size() / 4 + 16);
    HtmlWriter(extensions(), html).write(document.get());
    return html;
}

std::vector<SheetBlock> sheet_blocks(std::string_view markdown) {
    DocumentPtr document = parse_sheet(markdown);
    std::vector<SheetBlock> blocks;
    collect_blocks(extensions(), document.get(), false, false, blocks);
    return blocks;
}

}  // namespace brindel
