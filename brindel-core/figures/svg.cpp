/*
 * Formats numbers and text for SVG and builds SVG documents by appending to one string. The
 * format_ functions print doubles without exponents. The French variants use a decimal comma, a
 * U+2212 minus and grouped thousands. SvgWriter writes the root svg tag in its constructor.
 * Elements are then appended through append_start_tag, which orders attributes by name, and finish
 * closes the root and hands over the text.
 */
#include "figures/svg.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>

namespace brindel {

// NaN maps to 0 and values outside the int64 range saturate, e.g. 1e300 gives the maximum, so the
// cast only receives in-range values.
std::int64_t to_whole(double x) {
    if (std::isnan(x)) return 0;
    // 2^63 is exactly representable; anything at or beyond it saturates.
    constexpr double limit = 9223372036854775808.0;
    if (x >= limit) return std::numeric_limits<std::int64_t>::max();
    if (x < -limit) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(x);
}

std::string format_number(double x) {
    if (x == 0) return "0";
    // Whole numbers below 1e15 in magnitude print as plain integers, so 130.0 gives "130". Zero is
    // caught first, so -0.0 also gives "0".
    if (std::trunc(x) == x && std::fabs(x) < 1e15) return std::to_string(static_cast<std::int64_t>(x));
    // Fixed notation of the shortest round-trip digits; wide enough for any double.
    std::array<char, 400> buf{};
    // For example, 130·2/6 prints as 43.333333333333336 with no exponent.
    auto [end, ec] = std::to_chars(buf.data(), buf.data() + buf.size(), x, std::chars_format::fixed);
    if (ec != std::errc{}) return "0";
    return std::string(buf.data(), end);
}

namespace {
void replace_all(std::string& s, char from, std::string_view to) {
    std::string out;
    out.reserve(s.size() + 4);
    for (char c : s) {
        if (c == from) out += to;
        else out += c;
    }
    s = std::move(out);
}
}  // namespace

std::string format_number_fr(double x) {
    std::string s = format_number(x);
    std::replace(s.begin(), s.end(), '.', ',');
    replace_all(s, '-', "\u2212");
    return s;
}

// Puts kDigitGroupSpace between groups of three in the leading run of digits, after an optional
// ASCII or U+2212 sign; anything after the run is copied unchanged. For "−12345,5" there are 5
// digits and the separator goes before index 2, giving "−12", separator, "345,5". Runs under four
// digits come back as they are.
std::string group_digits(std::string_view number) {
    std::size_t start = 0;
    if (number.starts_with('-')) start = 1;
    else if (number.starts_with("\u2212")) start = std::string_view("\u2212").size();
    std::size_t end = start;
    while (end < number.size() && number[end] >= '0' && number[end] <= '9') ++end;
    const std::size_t digits = end - start;
    if (digits < 4) return std::string(number);
    std::string out(number.substr(0, start));
    for (std::size_t i = 0; i < digits; ++i) {
        if (i > 0 && (digits - i) % 3 == 0) out += kDigitGroupSpace;
        out += number[start + i];
    }
    out += number.substr(end);
    return out;
}

std::string format_quantity_fr(double x) { return group_digits(format_number_fr(x)); }

std::string format_signed(double x) {
    std::string s = format_number(x);
    replace_all(s, '-', "\u2212");
    return s;
}

std::string format_year(double x) {
    // A negative year prints its magnitude with the French suffix, so −52 gives "52 av. J.-C.".
    if (x < 0) return format_number(-x) + " av. J.-C.";
    return format_number(x);
}

void append_escaped(std::string& out, std::string_view text) {
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#x27;"; break;
            default: out += c;
        }
    }
}

std::string escape_text(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    append_escaped(out, text);
    return out;
}

std::size_t char_count(std::string_view text) {
    // Every byte that is not a UTF-8 continuation byte starts a scalar value.
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

// Greedy wrap on single spaces, measured in code points. A word joins the current line unless that
// exceeds max_chars, and a longer word still gets a line of its own. "un deux trois" with max 7
// gives "un deux" and "trois".
std::vector<std::string> wrap_words(std::string_view text, std::size_t max_chars) {
    std::vector<std::string> lines;
    if (text.empty()) return lines;
    std::string current;
    std::size_t start = 0;
    while (true) {
        std::size_t space = text.find(' ', start);
        std::string_view word = text.substr(start, space == std::string_view::npos ? std::string_view::npos : space - start);
        std::string candidate = current.empty() ? std::string(word) : current + " " + std::string(word);
        if (char_count(candidate) > max_chars && !current.empty()) {
            lines.push_back(std::move(current));
            current = std::string(word);
        } else {
            current = std::move(candidate);
        }
        if (space == std::string_view::npos) break;
        start = space + 1;
    }
    if (!current.empty()) lines.push_back(std::move(current));
    return lines;
}

// Values are written as given, so callers must pass them already escaped. Attributes beyond the
// first 24 are dropped. Sorting by name makes the output independent of call-site order.
void append_start_tag(std::string& out, std::string_view name, std::initializer_list<Attr> attrs) {
    // Few attributes per element: sort pointers on the stack.
    std::array<const Attr*, 24> order{};
    std::size_t n = 0;
    for (const Attr& a : attrs) {
        if (n < order.size()) order[n++] = &a;
    }
    std::sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(n),
              [](const Attr* a, const Attr* b) { return a->name < b->name; });
    out += '<';
    out += name;
    for (std::size_t i = 0; i < n; ++i) {
        out += ' ';
        out += order[i]->name;
        out += "=\"";
        out += order[i]->value;
        out += '"';
    }
    out += '>';
}

SvgWriter::SvgWriter(std::string_view aria_label, std::string_view view_box, std::string_view width) {
    out_.reserve(1024);
    out_ += "<svg aria-label=\"";
    append_escaped(out_, aria_label);
    out_ += "\" class=\"text-nuit dark:text-ciel\" role=\"img\" viewBox=\"";
    out_ += view_box;
    out_ += "\" width=\"";
    out_ += width;
    out_ += "\">";
}

SvgWriter SvgWriter::sized(std::string_view aria_label, double w, double h, double display_width) {
    return SvgWriter(aria_label, "0 0 " + format_number(w) + " " + format_number(h), format_number(display_width));
}

void SvgWriter::start_tag(std::string_view name, std::initializer_list<Attr> attrs) {
    append_start_tag(out_, name, attrs);
}

// Writes a start and end tag pair rather than a self-closing tag.
SvgWriter& SvgWriter::empty(std::string_view name, std::initializer_list<Attr> attrs) {
    start_tag(name, attrs);
    return close(name);
}

SvgWriter& SvgWriter::text(std::string_view name, std::initializer_list<Attr> attrs, std::string_view content) {
    start_tag(name, attrs);
    append_escaped(out_, content);
    return close(name);
}

SvgWriter& SvgWriter::text_raw(std::string_view name, std::initializer_list<Attr> attrs, std::string_view content) {
    start_tag(name, attrs);
    out_ += content;
    return close(name);
}

// Leaves the element open. A later close with the same name must end it, since open elements are
// not tracked.
SvgWriter& SvgWriter::open(std::string_view name, std::initializer_list<Attr> attrs) {
    start_tag(name, attrs);
    return *this;
}

SvgWriter& SvgWriter::close(std::string_view name) {
    out_ += "</";
    out_ += name;
    out_ += '>';
    return *this;
}

// Rvalue-qualified so the buffer is moved out once, via std::move(writer).finish().
std::string SvgWriter::finish() && {
    out_ += "</svg>";
    return std::move(out_);
}

}  // namespace brindel
