// A light scan of the Markdown sheets are written in, for their plain text only. The full parser
// (cmark-gfm) builds a tree and defuses hostile input first, which costs far more than the text
// needs; this scan reads the common subset the way CommonMark and its table extension read it,
// and declines anything else (links, pictures, raw HTML, entities, setext headings, indented code,
// tabs…), which then goes to the parser.

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <utf8proc.h>

#include "sheets/markdown.hpp"

namespace brindel {

namespace {

struct Declined {};  // thrown inside the scan only, caught at its entry

[[noreturn]] void decline() { throw Declined{}; }

bool is_ascii_punct(unsigned char c) {
    return (c >= '!' && c <= '/') || (c >= ':' && c <= '@') || (c >= '[' && c <= '`') || (c >= '{' && c <= '~');
}

// Whitespace and punctuation as the emphasis rules see them.
bool is_space_cp(std::int32_t c) {
    return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ' ||
           (c >= 0x80 && utf8proc_category(c) == UTF8PROC_CATEGORY_ZS);
}

bool is_punct_cp(std::int32_t c) {
    if (c < 0x80) return is_ascii_punct(static_cast<unsigned char>(c));
    switch (utf8proc_category(c)) {
        case UTF8PROC_CATEGORY_PC:
        case UTF8PROC_CATEGORY_PD:
        case UTF8PROC_CATEGORY_PS:
        case UTF8PROC_CATEGORY_PE:
        case UTF8PROC_CATEGORY_PI:
        case UTF8PROC_CATEGORY_PF:
        case UTF8PROC_CATEGORY_PO: return true;
        default: return false;
    }
}

// The character before byte `i` and the one at byte `i`; a line break at either end.
std::int32_t cp_before(std::string_view s, std::size_t i) {
    if (i == 0) return '\n';
    std::size_t start = i - 1;
    while (start > 0 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) --start;
    std::int32_t c = -1;
    utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(s.data() + start),
                     static_cast<utf8proc_ssize_t>(i - start), &c);
    return c < 0 ? '\n' : c;
}

std::int32_t cp_at(std::string_view s, std::size_t i) {
    if (i >= s.size()) return '\n';
    std::int32_t c = -1;
    utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(s.data() + i),
                     static_cast<utf8proc_ssize_t>(s.size() - i), &c);
    return c < 0 ? '\n' : c;
}

// ---- inline text ---------------------------------------------------------------------------

// A run of * or _; `left` of them are still text once emphasis has taken its share.
struct Delimiter {
    std::size_t piece;  // index into the pieces
    char c;
    std::size_t length;
    std::size_t left;
    bool can_open;
    bool can_close;
    bool active = true;
};

class InlineText {
public:
    explicit InlineText(std::string_view s) : s_(s) {}

    void append_to(std::string& out) {
        if (plain(s_)) {
            out.append(s_);
            return;
        }
        read();
        match_emphasis();
        for (std::size_t i = 0, d = 0; i < pieces_.size(); ++i) {
            if (d < delims_.size() && delims_[d].piece == i) {
                out.append(delims_[d].left, delims_[d].c);
                ++d;
            } else {
                out += pieces_[i];
            }
        }
    }

private:
    void text(std::string_view t) {
        if (pieces_.empty() || (!delims_.empty() && delims_.back().piece == pieces_.size() - 1))
            pieces_.emplace_back(t);
        else
            pieces_.back() += t;
    }

    void read() {
        std::size_t i = 0;
        while (i < s_.size()) {
            const auto c = static_cast<unsigned char>(s_[i]);
            switch (c) {
                case '\\':
                    if (i + 1 < s_.size() && is_ascii_punct(static_cast<unsigned char>(s_[i + 1]))) {
                        text(s_.substr(i + 1, 1));
                        i += 2;
                    } else if (i + 1 < s_.size() && s_[i + 1] == '\n') {
                        text(" ");
                        i += 2;
                    } else {
                        text("\\");
                        ++i;
                    }
                    break;
                case '`': i = code_span(i); break;
                case '*':
                case '_': i = delimiter_run(i); break;
                case '\n': text(" "); ++i; break;
                case '[':
                    // Brackets stay text unless they make a link, a picture or a task box.
                    if (i > 0 && s_[i - 1] == '!') decline();
                    text("[");
                    ++i;
                    break;
                case '&':
                    // An entity or a character reference the parser would decode.
                    if (i + 1 < s_.size() && (s_[i + 1] == '#' || std::isalnum(static_cast<unsigned char>(s_[i + 1]))))
                        decline();
                    text("&");
                    ++i;
                    break;
                case '<':
                    // Raw HTML and autolinks; « 3 < 5 » and « <= » are text.
                    if (i + 1 < s_.size() && s_[i + 1] != ' ' && s_[i + 1] != '=' && s_[i + 1] != '\n') decline();
                    text("<");
                    ++i;
                    break;
                case '~': decline();  // strikethrough
                default: {
                    std::size_t j = i + 1;
                    while (j < s_.size() && !special(static_cast<unsigned char>(s_[j]))) ++j;
                    text(s_.substr(i, j - i));
                    i = j;
                }
            }
        }
    }

    static bool special(unsigned char c) { return kSpecial[c]; }

public:
    // Text without any Markdown inline syntax, most list items: it reads as it stands.
    static bool plain(std::string_view s) {
        return std::none_of(s.begin(), s.end(), [](char c) { return special(static_cast<unsigned char>(c)); });
    }

private:

    static constexpr std::array<bool, 256> kSpecial = [] {
        std::array<bool, 256> t{};
        for (const unsigned char c : std::string_view("\\`*_\n[&<~")) t[c] = true;
        return t;
    }();

    // A code span: its text, line breaks as spaces, one space trimmed at each end when both have
    // one; backticks without their closing run are text.
    // The parser remembers where it last saw a run of each length and, once one search has reached
    // the end, takes a remembered run before the opener to mean there is no closer; so does this.
    // Runs longer than the parser remembers (80 in the library Debian ships, 1000 in later ones)
    // are left to the parser.
    std::size_t code_span(std::size_t i) {
        constexpr std::size_t kMostTicks = 80;
        std::size_t open = 0;
        while (i + open < s_.size() && s_[i + open] == '`') ++open;
        const std::size_t start = i + open;
        if (ticks_seen_.empty()) ticks_seen_.assign(kMostTicks + 1, 0);
        if (open > kMostTicks) decline();
        if (searched_to_end_ && ticks_seen_[open] <= start) {
            text(s_.substr(i, open));
            return start;
        }
        for (std::size_t j = start; j < s_.size();) {
            if (s_[j] != '`') {
                ++j;
                continue;
            }
            std::size_t run = 0;
            while (j + run < s_.size() && s_[j + run] == '`') ++run;
            if (run > kMostTicks) decline();
            ticks_seen_[run] = j;
            if (run == open) {
                std::string code(s_.substr(start, j - start));
                std::replace(code.begin(), code.end(), '\n', ' ');
                if (code.size() >= 2 && code.front() == ' ' && code.back() == ' ' &&
                    code.find_first_not_of(' ') != std::string::npos)
                    code = code.substr(1, code.size() - 2);
                text(code);
                return j + run;
            }
            j += run;
        }
        searched_to_end_ = true;
        text(s_.substr(i, open));
        return start;
    }

    std::size_t delimiter_run(std::size_t i) {
        const char c = s_[i];
        std::size_t n = 0;
        while (i + n < s_.size() && s_[i + n] == c) ++n;
        const std::int32_t before = cp_before(s_, i);
        const std::int32_t after = cp_at(s_, i + n);
        const bool left = !is_space_cp(after) && (!is_punct_cp(after) || is_space_cp(before) || is_punct_cp(before));
        const bool right = !is_space_cp(before) && (!is_punct_cp(before) || is_space_cp(after) || is_punct_cp(after));
        Delimiter d{pieces_.size(), c, n, n, left, right};
        if (c == '_') {
            d.can_open = left && (!right || is_punct_cp(before));
            d.can_close = right && (!left || is_punct_cp(after));
        }
        pieces_.emplace_back();
        delims_.push_back(d);
        if (delims_.size() > 4096) decline();  // the matching below is quadratic
        return i + n;
    }

    std::optional<std::size_t> previous(std::size_t d) const {
        while (d > 0) {
            --d;
            if (delims_[d].active) return d;
        }
        return std::nullopt;
    }

    // CommonMark's emphasis matching, for how many of each run stay text.
    void match_emphasis() {
        constexpr std::size_t kBottom = SIZE_MAX;  // below every delimiter
        std::size_t bottom[2][3] = {{kBottom, kBottom, kBottom}, {kBottom, kBottom, kBottom}};
        std::size_t closer = 0;
        while (closer < delims_.size()) {
            Delimiter& cl = delims_[closer];
            if (!cl.active || !cl.can_close) {
                ++closer;
                continue;
            }
            const std::size_t kind = cl.c == '*' ? 0 : 1;
            std::size_t& floor = bottom[kind][cl.length % 3];
            std::optional<std::size_t> opener = previous(closer);
            bool found = false;
            while (opener && *opener != floor) {
                const Delimiter& op = delims_[*opener];
                if (op.can_open && op.c == cl.c &&
                    (!(cl.can_open || op.can_close) || cl.length % 3 == 0 || (op.length + cl.length) % 3 != 0)) {
                    found = true;
                    break;
                }
                opener = previous(*opener);
            }
            if (found) {
                Delimiter& op = delims_[*opener];
                const std::size_t use = cl.left >= 2 && op.left >= 2 ? 2 : 1;
                op.left -= use;
                cl.left -= use;
                for (std::size_t between = *opener + 1; between < closer; ++between) delims_[between].active = false;
                if (op.left == 0) op.active = false;
                if (cl.left == 0) {
                    cl.active = false;
                    ++closer;
                }
            } else {
                const auto below = previous(closer);
                floor = below ? *below : kBottom;
                if (!cl.can_open) cl.active = false;
                ++closer;
            }
        }
    }

    std::string_view s_;
    std::vector<std::string> pieces_;  // text, with an empty piece where each delimiter run stands
    std::vector<Delimiter> delims_;
    std::vector<std::size_t> ticks_seen_;  // by run length, where the last one started
    bool searched_to_end_ = false;
};

// ---- blocks --------------------------------------------------------------------------------

std::size_t leading_spaces(std::string_view s) {
    std::size_t n = 0;
    while (n < s.size() && s[n] == ' ') ++n;
    return n;
}

bool is_blank(std::string_view s) { return leading_spaces(s) == s.size(); }

std::string_view trimmed(std::string_view s) {
    s.remove_prefix(leading_spaces(s));
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

// Runs of spaces and line breaks become one space, none at the ends.
std::string collapsed(std::string_view text) {
    std::string out(text.size(), '\0');
    char* w = out.data();
    bool space = false;
    for (const char c : text) {
        if (c == ' ' || c == '\n') {
            space = w != out.data();
            continue;
        }
        if (space) *w++ = ' ';
        space = false;
        *w++ = c;
    }
    out.resize(static_cast<std::size_t>(w - out.data()));
    return out;
}

struct Container {
    bool quote;
    std::size_t width;  // list items: the columns their content is indented by
};

struct ListMarker {
    std::size_t width;  // indent, marker and the spaces after it
    bool ordered;
    unsigned long start;
};

// A list item's opening at the start of `s`; nothing when `s` opens none.
std::optional<ListMarker> list_marker(std::string_view s, bool interrupts_paragraph) {
    const std::size_t indent = leading_spaces(s);
    if (indent >= 4 || indent >= s.size()) return std::nullopt;
    std::size_t i = indent;
    ListMarker m{0, false, 0};
    const char c = s[i];
    if (c == '-' || c == '+' || c == '*') {
        ++i;
    } else if (c >= '0' && c <= '9') {
        while (i < s.size() && i - indent < 10 && s[i] >= '0' && s[i] <= '9') ++i;
        if (i - indent > 9 || i >= s.size() || (s[i] != '.' && s[i] != ')')) return std::nullopt;
        m.ordered = true;
        m.start = std::stoul(std::string(s.substr(indent, i - indent)));
        ++i;
    } else {
        return std::nullopt;
    }
    if (i < s.size() && s[i] != ' ') return std::nullopt;
    const std::size_t spaces = leading_spaces(s.substr(i));
    if (i + spaces >= s.size()) decline();  // an empty item
    if (interrupts_paragraph && m.ordered && m.start != 1) return std::nullopt;
    if (spaces >= 5) decline();  // content that starts as indented code
    m.width = i + spaces;
    return m;
}

// Thematic breaks and setext underlines (and anything that could be mistaken for them).
bool looks_like_rule(std::string_view s) {
    const std::string_view t = trimmed(s);
    return !t.empty() && t.find_first_not_of("-=_* ") == std::string_view::npos;
}

// A table's delimiter row: its column count, or 0 when the line is not one.
std::size_t delimiter_columns(std::string_view line) {
    std::string_view t = trimmed(line);
    if (t.find('|') == std::string_view::npos || t.find('-') == std::string_view::npos ||
        t.find_first_not_of("|:- ") != std::string_view::npos)
        return 0;
    if (t.front() == '|') t.remove_prefix(1);
    if (!t.empty() && t.back() == '|') t.remove_suffix(1);
    std::size_t columns = 0;
    for (std::size_t start = 0;;) {
        const std::size_t bar = t.find('|', start);
        std::string_view cell = trimmed(t.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start));
        if (!cell.empty() && cell.front() == ':') cell.remove_prefix(1);
        if (!cell.empty() && cell.back() == ':') cell.remove_suffix(1);
        if (cell.empty() || cell.find_first_not_of('-') != std::string_view::npos) decline();
        ++columns;
        if (bar == std::string_view::npos) break;
        start = bar + 1;
    }
    return columns;
}

std::vector<std::string_view> table_cells(std::string_view line) {
    if (line.find('\\') != std::string_view::npos || line.find('`') != std::string_view::npos) decline();
    std::string_view t = trimmed(line);
    if (!t.empty() && t.front() == '|') t.remove_prefix(1);
    if (!t.empty() && t.back() == '|') t.remove_suffix(1);
    std::vector<std::string_view> cells;
    for (std::size_t start = 0;;) {
        const std::size_t bar = t.find('|', start);
        cells.push_back(trimmed(t.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start)));
        if (bar == std::string_view::npos) break;
        start = bar + 1;
    }
    return cells;
}

class Scanner {
public:
    explicit Scanner(std::string_view text) : text_(text) {}

    std::vector<SheetBlock> run() {
        check_text();
        for (std::size_t at = 0; at <= text_.size();) {
            std::size_t end = text_.find('\n', at);
            if (end == std::string_view::npos) end = text_.size();
            line(text_.substr(at, end - at));
            at = end + 1;
        }
        close_leaf();
        return std::move(blocks_);
    }

private:
    enum class Leaf { None, Paragraph, Fence, Table };

    // What the scan never reads: control characters and tabs, invalid UTF-8, link reference
    // definitions (they turn bracketed text into links).
    void check_text() const {
        for (std::size_t i = 0; i < text_.size();) {
            const auto b = static_cast<unsigned char>(text_[i]);
            if (b < 0x80) {
                if ((b < 0x20 && b != '\n') || b == 0x7F) decline();
                ++i;
                continue;
            }
            std::int32_t c = -1;
            const auto n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(text_.data() + i),
                                            static_cast<utf8proc_ssize_t>(text_.size() - i), &c);
            if (n <= 0) decline();
            i += static_cast<std::size_t>(n);
        }
        if (text_.find("]:") != std::string_view::npos || text_.find("](") != std::string_view::npos) decline();
    }

    void line(std::string_view rest) {
        // The open containers this line continues.
        std::size_t matched = 0;
        for (; matched < open_.size(); ++matched) {
            const Container& c = open_[matched];
            if (c.quote) {
                const std::size_t indent = leading_spaces(rest);
                if (indent >= 4 || indent >= rest.size() || rest[indent] != '>') break;
                rest.remove_prefix(indent + 1);
                if (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
            } else if (is_blank(rest)) {
                rest = {};
            } else if (leading_spaces(rest) >= c.width) {
                rest.remove_prefix(c.width);
            } else {
                break;
            }
        }
        const bool all_matched = matched == open_.size();

        if (leaf_ == Leaf::Fence) {
            if (all_matched) {
                if (closes_fence(rest)) close_leaf();
                else fence_text_.append(rest).push_back('\n');
                return;
            }
            close_leaf();
        }
        if (leaf_ == Leaf::Table) {
            if (is_blank(rest)) {
                close_leaf();
                return;
            }
            if (rest.front() != '|') decline();
            const auto cells = table_cells(rest);
            if (std::all_of(cells.begin(), cells.end(), [](std::string_view c) { return c.empty(); })) decline();
            row(cells);
            return;
        }

        // New containers opened on this line.
        bool interrupts = all_matched && leaf_ == Leaf::Paragraph;
        std::vector<Container> opened;
        for (;;) {
            const std::size_t indent = leading_spaces(rest);
            if (indent >= 4 || indent >= rest.size()) break;
            if (looks_like_rule(rest)) decline();
            if (rest[indent] == '>') {
                opened.push_back({true, 0});
                rest.remove_prefix(indent + 1);
                if (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
                interrupts = false;
                continue;
            }
            const auto marker = list_marker(rest, interrupts);
            if (!marker) break;
            opened.push_back({false, marker->width});
            rest.remove_prefix(marker->width);
            // A task box, the one thing a bracket opens at an item's start.
            if (!rest.empty() && rest.front() == '[') decline();
            interrupts = false;
        }

        if (!opened.empty()) {
            close_leaf();
            open_.resize(matched);
            open_.insert(open_.end(), opened.begin(), opened.end());
        } else if (!all_matched) {
            if (leaf_ == Leaf::Paragraph && !is_blank(rest) && !starts_leaf(rest)) {
                if (leading_spaces(rest) >= 4 && open_.size() > matched && !open_[matched].quote) decline();
                add_paragraph_line(rest, true);  // a lazy continuation
                return;
            }
            close_leaf();
            // Under a list item's indentation yet four spaces in: the parser's rules get subtle.
            if (leading_spaces(rest) >= 4) decline();
            open_.resize(matched);
        }

        if (is_blank(rest)) {
            close_leaf();
            return;
        }
        const std::size_t indent = leading_spaces(rest);
        if (leaf_ == Leaf::Paragraph && indent >= 4) {
            add_paragraph_line(rest);
            return;
        }
        if (indent >= 4) decline();  // indented code
        if (looks_like_rule(rest)) decline();
        if (delimiter_like(rest)) {
            // A table: its header row is the paragraph's one line, at the top level.
            if (leaf_ != Leaf::Paragraph || paragraph_lines_ != 1 || !open_.empty()) decline();
            const std::size_t columns = delimiter_columns(rest);
            if (paragraph_.find('|') == std::string::npos) decline();
            const auto header = table_cells(paragraph_);
            if (columns == 0 || header.size() != columns || columns > 64) decline();
            columns_ = columns;
            leaf_ = Leaf::Table;
            row(header);
            return;
        }
        if (const auto heading = atx_heading(rest)) {
            close_leaf();
            emit(SheetBlock::Kind::Heading, heading->first, heading->second);
            return;
        }
        if (fence_start(rest)) {
            close_leaf();
            open_fence(rest);
            return;
        }
        if (rest[indent] == '<') {
            const char next = indent + 1 < rest.size() ? rest[indent + 1] : ' ';
            if (next != ' ' && next != '=') decline();  // an HTML block
        }
        if (leaf_ != Leaf::Paragraph) {
            leaf_ = Leaf::Paragraph;
            paragraph_.clear();
            paragraph_lines_ = 0;
            paragraph_kind_ = SheetBlock::Kind::Paragraph;
            for (const Container& c : open_) {
                if (!c.quote) paragraph_kind_ = SheetBlock::Kind::Item;
                else if (paragraph_kind_ == SheetBlock::Kind::Paragraph) paragraph_kind_ = SheetBlock::Kind::Quote;
            }
        }
        add_paragraph_line(rest);
    }

    // A line the table extension may read as a delimiter row, with or without pipes.
    static bool delimiter_like(std::string_view s) {
        const std::string_view t = trimmed(s);
        return t.find('-') != std::string_view::npos && t.find_first_not_of("|:- ") == std::string_view::npos;
    }

    // Whether a line would start a block of its own rather than continue a paragraph lazily.
    bool starts_leaf(std::string_view s) const {
        const std::size_t indent = leading_spaces(s);
        if (indent >= 4) return false;
        const std::string_view t = s.substr(indent);
        if (looks_like_rule(t) || delimiter_like(t)) decline();
        if (t.front() == '<' && t.size() > 1 && t[1] != ' ' && t[1] != '=') decline();
        return atx_heading(t).has_value() || fence_start(t);
    }

    // Continuation lines lose their indentation; lazy ones keep it (it shows in code spans).
    void add_paragraph_line(std::string_view s, bool lazy = false) {
        if (!lazy) s.remove_prefix(leading_spaces(s));
        if (paragraph_lines_ > 0) paragraph_ += '\n';
        paragraph_.append(s);
        ++paragraph_lines_;
    }

    static std::optional<std::pair<int, std::string_view>> atx_heading(std::string_view s) {
        std::string_view t = s.substr(leading_spaces(s));
        std::size_t level = 0;
        while (level < t.size() && t[level] == '#') ++level;
        if (level == 0 || level > 6 || (level < t.size() && t[level] != ' ')) return std::nullopt;
        t.remove_prefix(level);
        t = trimmed(t);
        // A closing run of # goes, when a space comes before it or it is all there is.
        std::size_t hashes = 0;
        while (hashes < t.size() && t[t.size() - 1 - hashes] == '#') ++hashes;
        if (hashes == t.size()) t = {};
        else if (hashes > 0 && t[t.size() - 1 - hashes] == ' ') t = trimmed(t.substr(0, t.size() - hashes));
        return std::pair{static_cast<int>(level), t};
    }

    static bool fence_start(std::string_view s) {
        const std::size_t indent = leading_spaces(s);
        const char c = s[indent];
        if (c != '`' && c != '~') return false;
        std::size_t n = 0;
        while (indent + n < s.size() && s[indent + n] == c) ++n;
        if (n < 3) return false;
        // Indented fences have their content unindented too; info strings with backticks are no fence.
        if (indent > 0 || (c == '`' && s.find('`', n) != std::string_view::npos)) decline();
        return true;
    }

    void open_fence(std::string_view s) {
        leaf_ = Leaf::Fence;
        fence_char_ = s[0];
        fence_length_ = 0;
        while (fence_length_ < s.size() && s[fence_length_] == fence_char_) ++fence_length_;
        fence_text_.clear();
    }

    bool closes_fence(std::string_view s) const {
        const std::size_t indent = leading_spaces(s);
        if (indent >= 4) return false;
        std::size_t n = 0;
        while (indent + n < s.size() && s[indent + n] == fence_char_) ++n;
        return n >= fence_length_ && is_blank(s.substr(indent + n));
    }

    void row(const std::vector<std::string_view>& cells) {
        if (cells.size() > columns_) decline();
        std::string joined;
        for (const auto cell : cells) {
            std::string cell_text;
            InlineText(cell).append_to(cell_text);
            if (cell_text.empty()) continue;
            if (!joined.empty()) joined += " — ";
            joined += cell_text;
        }
        emit(SheetBlock::Kind::Row, 0, joined, false);
    }

    void close_leaf() {
        if (leaf_ == Leaf::Paragraph) emit(paragraph_kind_, 0, paragraph_);
        else if (leaf_ == Leaf::Fence) emit(SheetBlock::Kind::Paragraph, 0, fence_text_, false);
        leaf_ = Leaf::None;
    }

    void emit(SheetBlock::Kind kind, int level, std::string_view raw, bool markdown = true) {
        std::string text;
        if (markdown && !InlineText::plain(raw)) {
            InlineText(raw).append_to(text);
            raw = text;
        }
        SheetBlock block{kind, level, collapsed(raw)};
        if (!block.text.empty()) blocks_.push_back(std::move(block));
    }

    std::string_view text_;
    std::vector<Container> open_;
    std::vector<SheetBlock> blocks_;
    Leaf leaf_ = Leaf::None;
    std::string paragraph_;
    std::size_t paragraph_lines_ = 0;
    SheetBlock::Kind paragraph_kind_ = SheetBlock::Kind::Paragraph;
    char fence_char_ = '`';
    std::size_t fence_length_ = 0;
    std::string fence_text_;
    std::size_t columns_ = 0;
};

}  // namespace

std::optional<std::vector<SheetBlock>> scanned_sheet_blocks(std::string_view markdown) {
    if (!within_parser_limits(markdown)) return std::nullopt;
    try {
        return Scanner(markdown).run();
    } catch (const Declined&) {
        return std::nullopt;
    }
}

}  // namespace brindel
