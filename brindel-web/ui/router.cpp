/*
 * Converts between URL paths and route data and keeps the native history stack. split_path and
 * decode_segment turn a path into decoded segments; parse_pattern and match_pattern test them
 * against a route pattern, more_specific ranks two matches, and encode_segment works the other
 * way, for printing routes. History holds the visited entries, an index into them and the current
 * path as a signal; push, back and page_moved_to first ask an optional guard through allowed,
 * while replace does not.
 */
#include "ui/router.hpp"

#include "utf8.hpp"

namespace brindel::ui {

namespace {
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string decode_segment(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        // The test needs two characters after the '%': "%4" at the end of a segment fails it and
        // is copied as it stands.
        if (s[i] == '%' && i + 2 < s.size()) {
            int hi = hex_value(s[i + 1]);
            int lo = hex_value(s[i + 2]);
            if (hi >= 0 && lo >= 0) {
                // Two hex digits give one raw byte, so "caf%C3%A9" decodes to the UTF-8 bytes of
                // "café".
                out += static_cast<char>(hi * 16 + lo);
                i += 2;
                continue;
            }
        }
        // A stray '%' is kept as it stands.
        out += s[i];
    }
    // Parameters end up as page text, which must be Unicode: bytes that are not UTF-8 become
    // U+FFFD here, once, rather than in every screen.
    if (!is_valid_utf8(out)) return utf8_lossy(out);
    return out;
}
}  // namespace

std::vector<std::string> split_path(std::string_view path) {
    auto cut = path.find_first_of("?#");
    if (cut != std::string_view::npos) path = path.substr(0, cut);
    std::vector<std::string> out;
    std::size_t i = 0;
    // Tracing "/a//b/": cuts at 0, 2, 3 and 5 yield "a" and "b", and the empty pieces, including
    // the one after the trailing slash, are skipped.
    while (i <= path.size()) {
        auto j = path.find('/', i);
        if (j == std::string_view::npos) j = path.size();
        if (j > i) out.push_back(decode_segment(path.substr(i, j - i)));
        i = j + 1;
    }
    return out;
}

std::string encode_segment(std::string_view segment) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(segment.size());
    for (char ch : segment) {
        auto c = static_cast<unsigned char>(ch);
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                     c == '_' || c == '.' || c == '~' || c == ':' || c == '@' || c == '!' || c == '$' ||
                     c == '&' || c == '\'' || c == '(' || c == ')' || c == '*' || c == '+' || c == ',' ||
                     c == ';' || c == '=';
        if (plain) {
            out += ch;
        } else {
            out += '%';
            // The high and low nibbles become two uppercase hex digits, so "/" turns into "%2F"
            // and cannot split the segment when the path is split again.
            out += digits[c >> 4];
            out += digits[c & 15];
        }
    }
    return out;
}

std::size_t Pattern::param_count() const {
    std::size_t n = 0;
    for (const auto& s : segments) n += s.kind != Segment::Kind::Static;
    return n;
}

Pattern parse_pattern(std::string_view pattern) {
    if (pattern.empty() || pattern.front() != '/') {
        throw std::invalid_argument("route pattern must start with '/': " + std::string(pattern));
    }
    Pattern p;
    // Starting at 1 skips the leading '/', and empty segments are skipped, so "/" parses to zero
    // segments and "/a//b" parses the same as "/a/b".
    std::size_t i = 1;
    while (i <= pattern.size()) {
        auto j = pattern.find('/', i);
        if (j == std::string_view::npos) j = pattern.size();
        std::string_view seg = pattern.substr(i, j - i);
        i = j + 1;
        if (seg.empty()) continue;
        // A segment arriving after a catch-all has already been stored means the catch-all was not
        // last.
        if (p.has_rest()) throw std::invalid_argument("catch-all must be the last segment: " + std::string(pattern));
        if (seg.substr(0, 3) == ":..") {
            if (seg.size() == 3) throw std::invalid_argument("nameless catch-all in " + std::string(pattern));
            p.segments.push_back({Pattern::Segment::Kind::Rest, std::string(seg.substr(3))});
        } else if (seg.front() == ':') {
            if (seg.size() == 1) throw std::invalid_argument("nameless parameter in " + std::string(pattern));
            p.segments.push_back({Pattern::Segment::Kind::Param, std::string(seg.substr(1))});
        } else {
            p.segments.push_back({Pattern::Segment::Kind::Static, std::string(seg)});
        }
    }
    return p;
}

std::optional<PathMatch> match_pattern(const Pattern& p, const std::vector<std::string>& segments) {
    // Only a catch-all accepts extra segments, so "/docs/:..rest" matches ["docs"] with an empty
    // rest, while "/classe/:level" needs exactly two.
    std::size_t fixed = p.segments.size() - (p.has_rest() ? 1 : 0);
    if (p.has_rest() ? segments.size() < fixed : segments.size() != fixed) return std::nullopt;
    PathMatch m;
    for (std::size_t i = 0; i < fixed; ++i) {
        const auto& s = p.segments[i];
        if (s.kind == Pattern::Segment::Kind::Static) {
            if (segments[i] != s.text) return std::nullopt;
        } else {
            m.params.push_back(segments[i]);
        }
    }
    if (p.has_rest()) m.rest.assign(segments.begin() + static_cast<std::ptrdiff_t>(fixed), segments.end());
    return m;
}

bool more_specific(const Pattern& a, const Pattern& b) {
    if (a.has_rest() != b.has_rest()) return !a.has_rest();
    std::size_t n = std::min(a.segments.size(), b.segments.size());
    for (std::size_t i = 0; i < n; ++i) {
        bool sa = a.segments[i].kind == Pattern::Segment::Kind::Static;
        bool sb = b.segments[i].kind == Pattern::Segment::Kind::Static;
        // The first position where one side is static decides: "/classe/nouvelle" beats
        // "/classe/:level".
        if (sa != sb) return sa;
    }
    // Two catch-alls: the one with more fixed segments is the narrower.
    return a.segments.size() > b.segments.size();
}

// current_ is declared before entries_, so it copies initial before the move empties it.
History::History(std::string initial) : current_(initial), entries_{std::move(initial)} {}

void History::set_current(const std::string& p) { current_.set(p); }

std::uint64_t History::set_guard(Guard guard) {
    guard_ = std::move(guard);
    // Each call issues a new token, so clearing with a token from an earlier guard leaves the
    // newer guard in place.
    return ++guard_token_;
}

void History::clear_guard(std::uint64_t token) {
    if (token == guard_token_) guard_ = nullptr;
}

bool History::allowed(const std::string& to, std::function<void()> go) {
    if (!guard_ || to == current_.peek()) return true;
    auto proceed = [this, go = std::move(go)] {
        // Clearing the guard first means that go, which re-enters push or back, finds no guard and
        // goes through.
        guard_ = nullptr;
        go();
    };
    // The guard may clear itself while it runs: call a copy.
    Guard guard = guard_;
    return guard(to, proceed);
}

void History::push(std::string path) {
    // As in a browser, going to the address already shown replaces the entry.
    if (path == current_.peek()) return replace(std::move(path));
    if (!allowed(path, [this, path] { push(path); })) return;
    // Entries ahead of the current one are dropped: with [/, /a, /b] at index 1, pushing /c gives
    // [/, /a, /c] at index 2.
    entries_.resize(index_ + 1);
    entries_.push_back(path);
    ++index_;
    set_current(path);
    if (listener_) listener_(Change::Push, path);
}

void History::replace(std::string path) {
    entries_[index_] = path;
    set_current(path);
    if (listener_) listener_(Change::Replace, path);
}

bool History::back() {
    if (index_ == 0) return false;
    // A refusal only defers the move; if the guard later calls proceed, back() runs again without
    // asking.
    if (!allowed(entries_[index_ - 1], [this] { back(); })) return false;
    --index_;
    set_current(entries_[index_]);
    if (listener_) listener_(Change::Back, entries_[index_]);
    return true;
}

void History::page_moved_to(std::string path) {
    if (!allowed(path, [this, path] { push(path); })) {
        // The page has already moved: put the current location back on top of it.
        if (listener_) listener_(Change::Push, current_.peek());
        return;
    }
    // A move to the neighbouring entry counts as back or forward; any other path overwrites the
    // current entry, and the listener is not called.
    if (index_ > 0 && entries_[index_ - 1] == path) {
        --index_;
    } else if (index_ + 1 < entries_.size() && entries_[index_ + 1] == path) {
        ++index_;
    } else {
        entries_[index_] = path;
    }
    set_current(entries_[index_]);
}

}  // namespace brindel::ui
