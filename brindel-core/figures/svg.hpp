#pragma once
// Text helpers shared by every drawing, and the element writer that produces SVG text.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace brindel {

// Whole values below 1e15 as integers, others in the shortest round-trip form, never an exponent.
std::string format_number(double x);
// format_number with a decimal comma and the minus sign U+2212.
std::string format_number_fr(double x);
// The space between groups of three digits: a no-break space (U+00A0), the one the content pack
// writes, so a number never breaks across lines and reads the same everywhere.
inline constexpr std::string_view kDigitGroupSpace = "\u00A0";
// A written number with its whole part grouped by thousands from four digits on ("2379" →
// "2 379", "-12345,5" → "-12 345,5"); the sign and the decimal part stay as written. Text that
// does not start with a number is returned unchanged.
std::string group_digits(std::string_view number);
// format_number_fr grouped by thousands: a quantity a pupil reads (never a year or a code).
std::string format_quantity_fr(double x);
// format_number with the minus sign U+2212.
std::string format_signed(double x);
// A negative year x is written |x| followed by " av. J.-C.".
std::string format_year(double x);
// XML escaping of & < > " and '.
std::string escape_text(std::string_view text);
void append_escaped(std::string& out, std::string_view text);
// Greedy line breaking on single spaces; lengths counted in Unicode scalar values.
std::vector<std::string> wrap_words(std::string_view text, std::size_t max_chars);
// Number of Unicode scalar values in UTF-8 text.
std::size_t char_count(std::string_view text);

// Truncates toward zero; NaN gives 0 and values beyond the 64-bit range saturate.
std::int64_t to_whole(double x);

// One attribute; numbers are written with format_number.
struct Attr {
    std::string_view name;
    std::string value;

    Attr(std::string_view n, std::string_view v) : name(n), value(v) {}
    Attr(std::string_view n, const char* v) : name(n), value(v) {}
    Attr(std::string_view n, const std::string& v) : name(n), value(v) {}
    Attr(std::string_view n, std::string&& v) : name(n), value(std::move(v)) {}
    Attr(std::string_view n, double v) : name(n), value(format_number(v)) {}
    Attr(std::string_view n, int v) : name(n), value(std::to_string(v)) {}
    Attr(std::string_view n, std::int64_t v) : name(n), value(std::to_string(v)) {}
};

// Writes one drawing element by element. Attributes are emitted in ascending byte order of
// their names whatever order the caller lists them in; elements are never self-closed and no
// white space is written between them.
class SvgWriter {
public:
    // Opens the root element. view_box is the full text ("0 0 176 176"); width the display width.
    SvgWriter(std::string_view aria_label, std::string_view view_box, std::string_view width);
    // Root with "0 0 {w} {h}" and the display width written with format_number.
    static SvgWriter sized(std::string_view aria_label, double w, double h, double display_width);

    // <name attrs></name>
    SvgWriter& empty(std::string_view name, std::initializer_list<Attr> attrs);
    // <name attrs>escaped text</name>
    SvgWriter& text(std::string_view name, std::initializer_list<Attr> attrs, std::string_view content);
    // <name attrs>content as given</name>
    SvgWriter& text_raw(std::string_view name, std::initializer_list<Attr> attrs, std::string_view content);
    // <name attrs> ... close(name)
    SvgWriter& open(std::string_view name, std::initializer_list<Attr> attrs);
    SvgWriter& close(std::string_view name);
    SvgWriter& group() { out_ += "<g>"; return *this; }
    SvgWriter& end_group() { out_ += "</g>"; return *this; }
    SvgWriter& raw(std::string_view text) { out_ += text; return *this; }

    // Closes the root and hands over the text.
    std::string finish() &&;

private:
    SvgWriter() = default;
    void start_tag(std::string_view name, std::initializer_list<Attr> attrs);
    std::string out_;
};

// The start tag of one element with sorted attributes, for callers that build text by hand.
void append_start_tag(std::string& out, std::string_view name, std::initializer_list<Attr> attrs);

}  // namespace brindel
