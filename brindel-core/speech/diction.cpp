/*
 * Turns displayed French school text into the words a speech engine should say, keeping track of
 * which displayed words each spoken stretch covers. The text is split on page spaces into words,
 * and each word loses its leading and trailing marks. Cores holding digits are cut into number,
 * sign, unit, blank and text pieces. Digit groups split by spaces are joined, then `Reader` walks
 * the pieces and emits sayings tagged with word ranges. Those sayings are merged into
 * `SpokenGroup`s and get their kept punctuation, and `speech_script` wraps the groups of several
 * passages in SSML with one numbered mark per group.
 */
#include "speech/diction.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

#include <utf8proc.h>

namespace brindel::speech {

namespace {

// ---- the tables ---------------------------------------------------------------------------
// Everything the reader says differently from the letters on screen lives here.

// Signs read wherever they stand.
struct SignEntry {
    std::string_view sign;
    std::string_view spoken;
};
// Looked up by exact text in `sign_named` and by prefix in `sign_length_at`; `Reader` says these
// wherever they appear, whatever their neighbours.
constexpr std::array kSigns{
    SignEntry{"×", "fois"},
    SignEntry{"*", "fois"},
    SignEntry{"÷", "divisé par"},
    SignEntry{"+", "plus"},
    SignEntry{"−", "moins"},
    SignEntry{"=", "égale"},
    SignEntry{"<", "est plus petit que"},
    SignEntry{">", "est plus grand que"},
    SignEntry{"≤", "est plus petit ou égal à"},
    SignEntry{"≥", "est plus grand ou égal à"},
    SignEntry{"≠", "n'est pas égal à"},
    SignEntry{"≈", "est environ égal à"},
};

// Characters that are signs only between two numbers ("12 : 4", "8 - 3", "3 x 4"); elsewhere
// they are punctuation or letters.
constexpr std::array kSignsBetweenNumbers{
    SignEntry{"-", "moins"},
    SignEntry{":", "divisé par"},
    SignEntry{"x", "fois"},
    SignEntry{"/", "sur"},
};

// Units read after a number; singular below two, plural from two.
struct UnitEntry {
    std::string_view unit;
    std::string_view singular;
    std::string_view plural;
    // Picks "une" over "un" for the number read before the unit, as in "1 h" → "une heure".
    bool feminine = false;
};
// `unit_length_at` keeps the longest match, so "cm²" wins over "cm" whatever the order here.
// `unit_named` needs an exact match. "%" has the same form in singular and plural.
constexpr std::array kUnits{
    UnitEntry{"km/h", "kilomètre par heure", "kilomètres par heure"},
    UnitEntry{"m/s", "mètre par seconde", "mètres par seconde"},
    UnitEntry{"mm²", "millimètre carré", "millimètres carrés"},
    UnitEntry{"cm²", "centimètre carré", "centimètres carrés"},
    UnitEntry{"dm²", "décimètre carré", "décimètres carrés"},
    UnitEntry{"m²", "mètre carré", "mètres carrés"},
    UnitEntry{"km²", "kilomètre carré", "kilomètres carrés"},
    UnitEntry{"cm³", "centimètre cube", "centimètres cubes"},
    UnitEntry{"dm³", "décimètre cube", "décimètres cubes"},
    UnitEntry{"m³", "mètre cube", "mètres cubes"},
    UnitEntry{"ha", "hectare", "hectares"},
    UnitEntry{"mm", "millimètre", "millimètres"},
    UnitEntry{"cm", "centimètre", "centimètres"},
    UnitEntry{"dm", "décimètre", "décimètres"},
    UnitEntry{"dam", "décamètre", "décamètres"},
    UnitEntry{"hm", "hectomètre", "hectomètres"},
    UnitEntry{"km", "kilomètre", "kilomètres"},
    UnitEntry{"m", "mètre", "mètres"},
    UnitEntry{"mg", "milligramme", "milligrammes"},
    UnitEntry{"kg", "kilogramme", "kilogrammes"},
    UnitEntry{"g", "gramme", "grammes"},
    UnitEntry{"t", "tonne", "tonnes", true},
    UnitEntry{"mL", "millilitre", "millilitres"},
    UnitEntry{"cL", "centilitre", "centilitres"},
    UnitEntry{"dL", "décilitre", "décilitres"},
    UnitEntry{"L", "litre", "litres"},
    UnitEntry{"l", "litre", "litres"},
    UnitEntry{"°C", "degré Celsius", "degrés Celsius"},
    UnitEntry{"°", "degré", "degrés"},
    UnitEntry{"€", "euro", "euros"},
    UnitEntry{"%", "pour cent", "pour cent"},
    UnitEntry{"h", "heure", "heures", true},
    UnitEntry{"min", "minute", "minutes", true},
    UnitEntry{"s", "seconde", "secondes", true},
};

// The pack's abbreviations, as written (with their final dot when they have one).
struct Abbreviation {
    std::string_view written;
    std::string_view spoken;
    bool before_name_only = false;  // "M." is "monsieur" only before a capitalised name
};
// `abbreviation_of` takes the first entry that matches. A written form ending in a dot also
// matches a core without the dot whose trail starts with one, as with "etc." cut into "etc" and
// ".".
constexpr std::array kAbbreviations{
    Abbreviation{"CP", "cé pé"},
    Abbreviation{"CE1", "cé e un"},
    Abbreviation{"CE2", "cé e deux"},
    Abbreviation{"CM1", "cé emme un"},
    Abbreviation{"CM2", "cé emme deux"},
    Abbreviation{"J.-C.", "Jésus-Christ"},
    Abbreviation{"av.", "avant"},
    Abbreviation{"apr.", "après"},
    Abbreviation{"etc.", "et cetera"},
    Abbreviation{"env.", "environ"},
    Abbreviation{"hab.", "habitants"},
    Abbreviation{"Mme", "madame"},
    Abbreviation{"Mlle", "mademoiselle"},
    Abbreviation{"n°", "numéro"},
    Abbreviation{"M.", "monsieur", true},
};

// Ordinal endings written after a number ("1er", "2e", "3ème").
constexpr std::array<std::string_view, 8> kOrdinalEndings{"e", "è", "ème", "eme", "er", "re", "ère", "nde"};

// Tried as prefixes in this order by `cut_word`; a mark made of several bytes is stripped as one
// unit.
constexpr std::string_view kLeadingMarks[] = {"(", "[", "{", "«", "\"", "“", "‘", "'", "¿", "¡"};
// Tried as suffixes in this order, one per loop pass, so "),", is stripped "," first and then ")".
constexpr std::string_view kTrailingMarks[] = {")", "]", "}", "»", "\"", "”", "’", "'", ",", ";",
                                               ":", ".", "!", "?", "…"};
// Punctuation kept in the spoken text: the voice pauses and lifts its tone on them.
constexpr std::string_view kSpokenPunctuation = ",;:.!?";

// ---- text helpers ---------------------------------------------------------------------------

char32_t code_point_at(std::string_view text, std::size_t i, std::size_t& length) {
    // Invalid UTF-8 or an empty tail gives U+FFFD with a length of 1, so every caller that steps
    // by `length` always moves forward by at least one byte.
    utf8proc_int32_t c = -1;
    auto n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(text.data() + i),
                              static_cast<utf8proc_ssize_t>(text.size() - i), &c);
    if (n <= 0) {
        length = 1;
        return 0xFFFD;
    }
    length = static_cast<std::size_t>(n);
    return static_cast<char32_t>(c);
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Any Unicode letter category counts; past the end of the text it is false, so a unit at the end
// of a core is accepted.
bool is_letter_at(std::string_view text, std::size_t i) {
    if (i >= text.size()) return false;
    std::size_t n = 0;
    const char32_t c = code_point_at(text, i, n);
    const auto cat = utf8proc_category(static_cast<utf8proc_int32_t>(c));
    return cat == UTF8PROC_CATEGORY_LU || cat == UTF8PROC_CATEGORY_LL || cat == UTF8PROC_CATEGORY_LT ||
           cat == UTF8PROC_CATEGORY_LM || cat == UTF8PROC_CATEGORY_LO;
}

// Only the uppercase category counts; titlecase letters and non-letters make it false, which keeps
// "M." from reading as "monsieur" before a lowercase word.
bool starts_upper(std::string_view text) {
    if (text.empty()) return false;
    std::size_t n = 0;
    const char32_t c = code_point_at(text, 0, n);
    return utf8proc_category(static_cast<utf8proc_int32_t>(c)) == UTF8PROC_CATEGORY_LU;
}

template <class Marks>
std::size_t mark_length_at(std::string_view text, std::size_t i, const Marks& marks) {
    for (std::string_view m : marks) {
        if (text.substr(i).starts_with(m)) return m.size();
    }
    return 0;
}

// ---- words and their pieces -----------------------------------------------------------------

// A displayed word cut into its marks and its core: «(3/4),» → "(" "3/4" "),".
struct Word {
    std::string_view lead;
    std::string_view core;
    std::string_view trail;
};

// Strips leading marks from the front, then trailing marks from the back, never crossing the front
// cut. For «(3/4),», "(" is stripped, then "," and ")", leaving core "3/4". A word made only of
// marks ends with an empty core.
Word cut_word(std::string_view w) {
    std::size_t b = 0;
    while (b < w.size()) {
        std::size_t n = mark_length_at(w, b, kLeadingMarks);
        if (n == 0) break;
        b += n;
    }
    std::size_t e = w.size();
    while (e > b) {
        std::size_t n = 0;
        for (std::string_view m : kTrailingMarks) {
            if (w.substr(b, e - b).ends_with(m)) {
                n = m.size();
                break;
            }
        }
        if (n == 0) break;
        // A question mark right after a sign is a blank to fill ("7=?"), not punctuation.
        if (w.substr(e - n, n) == "?" && e - n > b) {
            std::string_view before = w.substr(b, e - n - b);
            bool after_sign = false;
            for (const auto& s : kSigns) after_sign = after_sign || before.ends_with(s.sign);
            if (after_sign) break;
        }
        e -= n;
    }
    // The three parts always cover the whole word, so lead, core and trail concatenate back to it.
    return Word{w.substr(0, b), w.substr(b, e - b), w.substr(e)};
}

struct Number {
    bool negative = false;
    // Filled with the digits of one word, then extended by `join_digit_groups` with later
    // three-digit groups.
    std::string whole;     // digits, group spaces removed
    std::string fraction;  // digits after the decimal comma; empty for an integer
};

enum class Kind { Number, Sign, Unit, Blank, Text };

struct Piece {
    Kind kind = Kind::Text;
    std::string text;  // sign, unit or word as written
    Number number;
    // Indices into the `page_words` spans; a piece that spans joined digit groups covers several
    // words.
    std::size_t first_word = 0;
    std::size_t last_word = 0;
    // Set when a core yields exactly one piece; `join_digit_groups` joins only whole-word numbers,
    // and only a whole-word blank may become a sentence question mark.
    bool whole_word = false;  // the piece is its word's entire core
};

const UnitEntry* unit_named(std::string_view s) {
    for (const auto& u : kUnits) {
        if (u.unit == s) return &u;
    }
    return nullptr;
}

const SignEntry* sign_named(std::string_view s) {
    for (const auto& e : kSigns) {
        if (e.sign == s) return &e;
    }
    return nullptr;
}

const SignEntry* between_numbers_sign(std::string_view s) {
    for (const auto& e : kSignsBetweenNumbers) {
        if (e.sign == s) return &e;
    }
    return nullptr;
}

bool is_sign_text(std::string_view s) { return sign_named(s) || between_numbers_sign(s); }

// Looks in the free-standing signs first, then the between-number signs except "x". A letter x
// inside a core such as "3x4" therefore stays text, and "x" acts as a sign only as a word of its
// own.
std::size_t sign_length_at(std::string_view text, std::size_t i) {
    for (const auto& e : kSigns) {
        if (text.substr(i).starts_with(e.sign)) return e.sign.size();
    }
    for (const auto& e : kSignsBetweenNumbers) {
        if (e.sign != "x" && text.substr(i).starts_with(e.sign)) return e.sign.size();
    }
    return 0;
}

// The longest unit at i that is not followed by a letter ("5cm", "10h30", but not "2e").
std::size_t unit_length_at(std::string_view text, std::size_t i) {
    // "5min" finds "min" because "m" is followed by the letter i. "10h30" accepts "h" because a
    // digit follows it. "2cm²" takes "cm²" as the longer match even though "cm" also qualifies.
    std::size_t best = 0;
    for (const auto& u : kUnits) {
        if (u.unit.size() > best && text.substr(i).starts_with(u.unit) && !is_letter_at(text, i + u.unit.size()))
            best = u.unit.size();
    }
    return best;
}

// A core with digits, cut into numbers, signs, units, blanks and letters.
void cut_core(std::string_view core, std::size_t word, std::vector<Piece>& out) {
    // `start` marks where this core's pieces begin in the shared vector, so tests on earlier
    // pieces ignore those from previous words.
    const std::size_t start = out.size();
    std::size_t i = 0;
    while (i < core.size()) {
        const bool prev_number = out.size() > start && out.back().kind == Kind::Number;
        // A minus counts only at the very start of the core and only before a digit. "−" is three
        // bytes in UTF-8 and "-" is one, which sets the offset checked here. "-5" is a negative
        // number, while "8-3" gives 8, a "-" sign, then 3.
        const bool minus_sign = (core.substr(i).starts_with("−") || core[i] == '-') &&
                                out.size() == start && i + (core[i] == '-' ? 1 : 3) < core.size() &&
                                is_digit(core[i + (core[i] == '-' ? 1 : 3)]);
        if (is_digit(core[i]) || minus_sign) {
            Piece p{Kind::Number, {}, {}, word, word, false};
            if (minus_sign) {
                p.number.negative = true;
                i += core[i] == '-' ? 1 : 3;
            }
            while (i < core.size() && is_digit(core[i])) p.number.whole += core[i++];
            // A comma makes a decimal only when a digit follows, as in "3,5" → whole "3", fraction
            // "5".
            if (i + 1 < core.size() && core[i] == ',' && is_digit(core[i + 1])) {
                ++i;
                while (i < core.size() && is_digit(core[i])) p.number.fraction += core[i++];
            }
            out.push_back(std::move(p));
            continue;
        }
        // Units are tried only straight after a number, so the "m" of "mot3" stays text.
        if (prev_number) {
            if (std::size_t n = unit_length_at(core, i)) {
                out.push_back(Piece{Kind::Unit, std::string(core.substr(i, n)), {}, word, word, false});
                i += n;
                continue;
            }
        }
        if (core[i] == '?') {
            out.push_back(Piece{Kind::Blank, "?", {}, word, word, false});
            ++i;
            continue;
        }
        if (std::size_t n = sign_length_at(core, i)) {
            out.push_back(Piece{Kind::Sign, std::string(core.substr(i, n)), {}, word, word, false});
            i += n;
            continue;
        }
        // Letters and anything else up to the next digit or sign.
        std::size_t j = i;
        // Steps by whole code points so an accented letter is never split, and stops at a digit, a
        // "?" or any sign found by `sign_length_at`.
        while (j < core.size() && !is_digit(core[j]) && core[j] != '?' && sign_length_at(core, j) == 0) {
            std::size_t n = 0;
            code_point_at(core, j, n);
            j += n;
        }
        out.push_back(Piece{Kind::Text, std::string(core.substr(i, j - i)), {}, word, word, false});
        i = j;
    }
    if (out.size() == start + 1) out.back().whole_word = true;
}

// ---- numbers in words -----------------------------------------------------------------------

constexpr std::array<std::string_view, 17> kSmall{"zéro", "un",      "deux",     "trois",  "quatre", "cinq",
                                                  "six",  "sept",    "huit",     "neuf",   "dix",    "onze",
                                                  "douze", "treize", "quatorze", "quinze", "seize"};
// Indexed by the tens digit; 70, 80 and 90 never use it because `below_hundred` builds them from
// 60 and 80.
constexpr std::array<std::string_view, 7> kTens{"", "dix", "vingt", "trente", "quarante", "cinquante", "soixante"};

// Expects n below 100. The seventies are built on soixante + 10..19, with 71 as "soixante et
// onze". The nineties are built on quatre-vingt + 10..19, with 97 as "quatre-vingt-dix-sept". "et"
// is used only for 21 to 61, and feminine turns each final "un" into "une".
std::string below_hundred(unsigned n, bool feminine, bool final_s) {
    if (n == 1 && feminine) return "une";
    if (n < 17) return std::string(kSmall[n]);
    if (n < 20) return "dix-" + std::string(kSmall[n - 10]);
    const unsigned t = n / 10;
    const unsigned u = n % 10;
    if (t == 7) return u == 1 ? "soixante et onze" : "soixante-" + below_hundred(10 + u, feminine, final_s);
    // 80 takes its s only when `final_s` is set, so it reads "quatre-vingts" but "quatre-vingt
    // mille". 81 reads "quatre-vingt-un", with no "et".
    if (t == 8) return u == 0 ? (final_s ? "quatre-vingts" : "quatre-vingt") : "quatre-vingt-" + below_hundred(u, feminine, final_s);
    if (t == 9) return "quatre-vingt-" + below_hundred(10 + u, feminine, final_s);
    if (u == 0) return std::string(kTens[t]);
    if (u == 1) return std::string(kTens[t]) + (feminine ? " et une" : " et un");
    return std::string(kTens[t]) + "-" + std::string(kSmall[u]);
}

// `final_s`: "deux cents", "quatre-vingts" keep their s, except before "mille".
std::string below_thousand(unsigned n, bool feminine, bool final_s) {
    // Expects n below 1000, and 0 gives an empty string. 200 reads "deux cents" with `final_s`,
    // while 201 reads "deux cent un". A single hundred is "cent", never "un cent".
    const unsigned h = n / 100;
    const unsigned r = n % 100;
    std::string out;
    if (h == 1) out = "cent";
    if (h > 1) out = std::string(kSmall[h]) + (r == 0 && final_s ? " cents" : " cent");
    if (r > 0) {
        if (!out.empty()) out += ' ';
        out += below_hundred(r, feminine, final_s);
    }
    return out;
}

void append_word(std::string& out, std::string_view w) {
    if (w.empty()) return;
    if (!out.empty()) out += ' ';
    out += w;
}

// Each character is taken as an ASCII digit; callers pass only digit runs.
std::string digits_one_by_one(std::string_view digits) {
    std::string out;
    for (char d : digits) append_word(out, kSmall[static_cast<unsigned>(d - '0')]);
    return out;
}

std::optional<std::uint64_t> digits_value(std::string_view digits) {
    // At most 15 digits, whose value stays below 10^15 and well within 64 bits; longer or empty
    // runs are read digit by digit instead.
    if (digits.empty() || digits.size() > 15) return std::nullopt;
    std::uint64_t v = 0;
    for (char d : digits) v = v * 10 + static_cast<std::uint64_t>(d - '0');
    return v;
}

// A written run of digits: its value in words, or the digits one by one when too long.
std::string digits_words(std::string_view digits, bool feminine) {
    auto v = digits_value(digits);
    return v ? number_words(*v, feminine) : digits_one_by_one(digits);
}

// "3,05" → "trois virgule zéro cinq": leading zeros of the decimals are said.
std::string decimal_words(const Number& n, bool feminine) {
    // Feminine applies to the whole part only for an integer, so "1 t" gives "une" but "1,5 t"
    // gives "un virgule cinq".
    std::string out = n.negative ? "moins" : "";
    append_word(out, digits_words(n.whole, feminine && n.fraction.empty()));
    if (!n.fraction.empty()) {
        append_word(out, "virgule");
        std::size_t zeros = 0;
        while (zeros < n.fraction.size() && n.fraction[zeros] == '0') ++zeros;
        // Each leading zero of the decimals is said, then the rest is read as one number. "3,05"
        // gives "zéro cinq", "3,50" gives "cinquante", and "3,00" gives "zéro zéro".
        for (std::size_t z = 0; z < zeros && z + 1 <= n.fraction.size(); ++z) append_word(out, "zéro");
        if (zeros < n.fraction.size()) append_word(out, digits_words(std::string_view(n.fraction).substr(zeros), feminine));
    }
    return out;
}

// Whether what follows the number is said in the plural: from two on, as French has it.
bool plural_after(const Number& n) {
    // Only the whole part counts, so "1,5 kg" is singular. A run too long to value is taken as
    // plural.
    auto v = digits_value(n.whole);
    if (!v) return true;
    return *v >= 2;
}

// 2, 3 and 4 have their own words, and "tiers" never changes. Other denominators use the ordinal,
// as in 5 with plural → "cinquièmes".
std::string denominator_words(std::uint64_t d, bool plural) {
    if (d == 2) return plural ? "demis" : "demi";
    if (d == 3) return "tiers";
    if (d == 4) return plural ? "quarts" : "quart";
    return ordinal_words(d) + (plural ? "s" : "");
}

// ---- reading pieces -------------------------------------------------------------------------

struct Said {
    // The range of displayed words this text stands for; several sayings may share a word.
    std::size_t first_word;
    std::size_t last_word;
    std::string text;
};

// Walks the pieces once, left to right. Each step reads one piece, or a number together with the
// one or two pieces that finish it, and appends to the caller's vector. That vector must outlive
// the reader.
class Reader {
public:
    Reader(std::vector<Piece> pieces, std::vector<Said>& out) : p_(std::move(pieces)), out_(out) {}

    void run() {
        for (i_ = 0; i_ < p_.size();) read_one();
    }

private:
    // Returns null past the end, so look-ahead up to three pieces and look-behind never index out
    // of range.
    const Piece* at(std::size_t k) const { return k < p_.size() ? &p_[k] : nullptr; }
    bool is_number(std::size_t k) const { return at(k) && at(k)->kind == Kind::Number; }
    bool is_kind(std::size_t k, Kind kind) const { return at(k) && at(k)->kind == kind; }

    // The saying covers from the first word of piece `from` to the last word of piece `to`.
    void say(std::size_t from, std::size_t to, std::string text) {
        out_.push_back(Said{p_[from].first_word, p_[to].last_word, std::move(text)});
    }

    const UnitEntry* unit_at(std::size_t k) const { return is_kind(k, Kind::Unit) ? unit_named(at(k)->text) : nullptr; }

    void read_one() {
        const Piece& p = p_[i_];
        switch (p.kind) {
            case Kind::Number: return read_number();
            case Kind::Unit: {
                const UnitEntry* u = unit_named(p.text);
                // Unit pieces exist only where `unit_named` matched, so `u` is never null here.
                // The unit is plural only when the piece before is a number of two or more.
                const bool plural = i_ > 0 && is_number(i_ - 1) && plural_after(p_[i_ - 1].number);
                say(i_, i_, std::string(plural ? u->plural : u->singular));
                ++i_;
                return;
            }
            case Kind::Sign: {
                const bool between = i_ > 0 && (is_number(i_ - 1) || is_kind(i_ - 1, Kind::Blank)) &&
                                     (is_number(i_ + 1) || is_kind(i_ + 1, Kind::Blank));
                if (const SignEntry* s = sign_named(p.text)) {
                    say(i_, i_, std::string(s->spoken));
                } else if (const SignEntry* b = between_numbers_sign(p.text); b && between) {
                    // A between-number sign is said only when a number or blank sits on both
                    // sides, so "12 : 4" gives "divisé par". A lone ":" after words is glued to
                    // the previous saying as a colon, and is dropped when nothing was said yet.
                    say(i_, i_, std::string(b->spoken));
                } else if (p.text == ":") {
                    // "Complète :": French spacing, a colon after the words.
                    if (!out_.empty()) out_.back().text += ':';
                } else if (p.text != "-" && p.text != "/") {
                    // Of the sign texts that reach this branch, only "x" is said; "-" and "/"
                    // outside numbers say nothing.
                    say(i_, i_, p.text);  // the letter x, a slash inside a word
                }
                ++i_;
                return;
            }
            // A blank in an exercise, such as "7 + ? = 10", is read as a question word.
            case Kind::Blank: say(i_, i_, "combien"); ++i_; return;
            case Kind::Text: say(i_, i_, p.text); ++i_; return;
        }
    }

    void read_number() {
        const Piece& p = p_[i_];
        // A fraction: "3/4" in one word.
        if (is_kind(i_ + 1, Kind::Sign) && p_[i_ + 1].text == "/" && is_number(i_ + 2) &&
            p_[i_ + 2].first_word == p.last_word && p.number.fraction.empty() && p_[i_ + 2].number.fraction.empty() &&
            !p.number.negative && !(is_kind(i_ + 3, Kind::Sign) && p_[i_ + 3].text == "/") &&
            !(i_ > 0 && is_kind(i_ - 1, Kind::Sign) && p_[i_ - 1].text == "/")) {
            // Reached only for "a/b" inside one word, with two plain non-negative integers and no
            // further slash on either side, so "1/2/3" is read piece by piece.
            auto num = digits_value(p.number.whole);
            auto den = digits_value(p_[i_ + 2].number.whole);
            // "3/4" gives "trois quarts" and "1/2" gives "un demi". A denominator of 0 or 1 falls
            // through, so "5/1" reads "cinq sur un".
            if (num && den && *den >= 2) {
                say(i_, i_ + 2, number_words(*num) + " " + denominator_words(*den, *num >= 2));
                i_ += 3;
                return;
            }
        }
        // An ordinal: "1er", "2e", "XXe" excluded (no digits).
        if (is_kind(i_ + 1, Kind::Text) && p_[i_ + 1].first_word == p.last_word && p.number.fraction.empty()) {
            // The ending must be the whole next piece of the same word. "2e" gives "deuxième",
            // "1er" gives "premier", and "1re" or "1ère" gives "première".
            const std::string& ending = p_[i_ + 1].text;
            if (std::find(kOrdinalEndings.begin(), kOrdinalEndings.end(), ending) != kOrdinalEndings.end()) {
                if (auto v = digits_value(p.number.whole)) {
                    std::string w = ordinal_words(*v);
                    if (*v == 1 && (ending == "re" || ending == "ère")) w = "première";
                    say(i_, i_ + 1, std::move(w));
                    i_ += 2;
                    return;
                }
            }
        }
        // Money with cents: "3,60 €" is said "trois euros soixante".
        if (const UnitEntry* u = unit_at(i_ + 1); u && u->unit == "€" && !p.number.fraction.empty() &&
                                                   p.number.fraction.size() <= 2 && !p.number.negative) {
            // One decimal is read as tens of cents, so "3,6 €" means 60 cents and reads "trois
            // euros soixante". With a whole part of 0, "0,50 €" reads "cinquante centimes", and no
            // cents are said when they are zero and the whole is not. The € is consumed with the
            // number.
            std::string cents = p.number.fraction.size() == 1 ? p.number.fraction + "0" : p.number.fraction;
            const auto whole = digits_value(p.number.whole);
            const auto c = digits_value(cents).value_or(0);
            if (whole) {
                std::string said;
                if (*whole > 0) said = number_words(*whole) + (*whole >= 2 ? " euros" : " euro");
                if (c > 0 || *whole == 0) append_word(said, number_words(c) + (*whole == 0 ? (c >= 2 ? " centimes" : " centime") : ""));
                say(i_, i_ + 1, std::move(said));
                i_ += 2;
                return;
            }
        }
        // Minutes after the hours are feminine ("treize heures une").
        const bool after_hours = i_ > 0 && unit_at(i_ - 1) && unit_at(i_ - 1)->unit == "h";
        const UnitEntry* next_unit = unit_at(i_ + 1);
        const bool feminine = (next_unit && next_unit->feminine) || after_hours;
        say(i_, i_, decimal_words(p.number, feminine));
        ++i_;
    }

    // The pieces, owned; the output, a reference to the caller's vector; the index of the next
    // unread piece.
    std::vector<Piece> p_;
    std::vector<Said>& out_;
    std::size_t i_ = 0;
};

// "2 379" or "1 000 000,5" across words: a number of one to three digits followed by groups of
// exactly three.
void join_digit_groups(std::vector<Piece>& pieces, const std::vector<Word>& words) {
    // The first number is a whole-word integer of one to three digits. It absorbs each following
    // whole-word number of exactly three digits in the very next word when no mark sits between
    // the two words. "2 379" becomes 2379, and "1 000 000,5" becomes 1000000 with fraction 5.
    std::vector<Piece> out;
    for (std::size_t k = 0; k < pieces.size(); ++k) {
        Piece p = std::move(pieces[k]);
        if (p.kind == Kind::Number && p.whole_word && p.number.fraction.empty() && !p.number.negative &&
            p.number.whole.size() <= 3) {
            while (k + 1 < pieces.size()) {
                const Piece& next = pieces[k + 1];
                const bool group = next.kind == Kind::Number && next.whole_word && !next.number.negative &&
                                   next.number.whole.size() == 3 && next.first_word == p.last_word + 1 &&
                                   words[p.last_word].trail.empty() && words[next.first_word].lead.empty();
                // A group carrying decimals ends the run, since nothing may follow the decimal
                // comma.
                if (!group || !p.number.fraction.empty()) break;
                p.number.whole += next.number.whole;
                p.number.fraction = next.number.fraction;
                p.last_word = next.last_word;
                ++k;
            }
        }
        out.push_back(std::move(p));
    }
    pieces = std::move(out);
}

const Abbreviation* abbreviation_of(const Word& w, std::string_view next_word, std::size_t& dot_used) {
    for (const auto& a : kAbbreviations) {
        // An entry restricted to names is skipped unless the next word's core starts uppercase.
        if (a.before_name_only && !starts_upper(next_word)) continue;
        if (a.written == w.core) {
            dot_used = 0;
            return &a;
        }
        // Matches a written form ending in a dot against a core without it whose trail starts with
        // "."; setting `dot_used` tells the caller to drop that dot from the spoken punctuation.
        if (a.written.ends_with('.') && w.trail.starts_with('.') && a.written.substr(0, a.written.size() - 1) == w.core) {
            dot_used = 1;
            return &a;
        }
    }
    return nullptr;
}

std::string spoken_punctuation(std::string_view marks) {
    std::string out;
    for (char c : marks) {
        if (kSpokenPunctuation.find(c) != std::string_view::npos) out += c;
    }
    return out;
}

}  // namespace

// ---- public functions ----------------------------------------------------------------------

bool is_page_space(char32_t c) {
    // Covers ASCII whitespace, the no-break and narrow no-break spaces used in French typography,
    // the other Unicode spaces, line and paragraph separators, and U+FEFF.
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) ||
           c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000 || c == 0xFEFF;
}

std::vector<WordSpan> page_words(std::string_view text) {
    std::vector<WordSpan> words;
    // Marks that no word is open; any real start offset is smaller.
    constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    std::size_t i = 0;
    std::size_t start = kNone;
    while (i < text.size()) {
        std::size_t n = 0;
        const char32_t c = code_point_at(text, i, n);
        if (is_page_space(c)) {
            // Spans are byte offsets [begin, end) into the text. Word indices used later, down to
            // `MarkTarget`, index this vector.
            if (start != kNone) words.push_back({start, i});
            start = kNone;
        } else if (start == kNone) {
            start = i;
        }
        i += n;
    }
    if (start != kNone) words.push_back({start, text.size()});
    return words;
}

// Reads the number in groups of three digits. Amounts of 10^12 and above are said in billions,
// recursively. Only the last group follows `feminine`.
std::string number_words(std::uint64_t n, bool feminine) {
    if (n == 0) return "zéro";
    std::string out;
    if (n >= 1'000'000'000'000ULL) {
        append_word(out, number_words(n / 1'000'000'000'000ULL) + (n / 1'000'000'000'000ULL >= 2 ? " billions" : " billion"));
        n %= 1'000'000'000'000ULL;
    }
    const auto milliards = static_cast<unsigned>(n / 1'000'000'000ULL);
    const auto millions = static_cast<unsigned>(n / 1'000'000ULL % 1000);
    const auto milliers = static_cast<unsigned>(n / 1000 % 1000);
    const auto rest = static_cast<unsigned>(n % 1000);
    if (milliards > 0) append_word(out, below_thousand(milliards, false, true) + (milliards >= 2 ? " milliards" : " milliard"));
    if (millions > 0) append_word(out, below_thousand(millions, false, true) + (millions >= 2 ? " millions" : " million"));
    // One thousand is "mille", never "un mille". Groups before "mille" lose their final s, so
    // 200000 reads "deux cent mille" and 80000 reads "quatre-vingt mille".
    if (milliers == 1) append_word(out, "mille");
    if (milliers > 1) append_word(out, below_thousand(milliers, false, false) + " mille");
    if (rest > 0) append_word(out, below_thousand(rest, feminine, true));
    return out;
}

// Built from the cardinal. 21 gives "vingt et unième", 5 gives "cinquième", 9 gives "neuvième",
// and 80 gives "quatre-vingtième". A final e is dropped, so 4 gives "quatrième" and 1000 gives
// "millième".
std::string ordinal_words(std::uint64_t n) {
    if (n == 1) return "premier";
    std::string w = number_words(n);
    if (w.ends_with(" et un")) return w + "ième";
    if (w.ends_with("cinq")) return w + "uième";
    if (w.ends_with("neuf")) return w.substr(0, w.size() - 1) + "vième";
    if (w.ends_with("vingts") || w.ends_with("cents") || w.ends_with('e')) w.pop_back();
    return w + "ième";
}

std::vector<SpokenGroup> spoken_groups(std::string_view text) {
    // `words[w]` and `after_word[w]` share the index of `spans[w]`, and every piece's word range
    // refers to it.
    const std::vector<WordSpan> spans = page_words(text);
    std::vector<Word> words;
    words.reserve(spans.size());
    for (const auto& s : spans) words.push_back(cut_word(text.substr(s.begin, s.end - s.begin)));

    // Each word becomes pieces; punctuation is kept aside, to be said after the word's last piece.
    std::vector<Piece> pieces;
    std::vector<std::string> after_word(words.size());
    for (std::size_t w = 0; w < words.size(); ++w) {
        const Word& word = words[w];
        // The next word's core feeds the uppercase test for abbreviations used only before names;
        // the last word has none.
        std::string_view next = w + 1 < words.size() ? words[w + 1].core : std::string_view();
        std::size_t dot_used = 0;
        std::string_view trail = word.trail;
        if (const Abbreviation* a = abbreviation_of(word, next, dot_used)) {
            pieces.push_back(Piece{Kind::Text, std::string(a->spoken), {}, w, w, true});
            // Drops only the abbreviation's own dot, so "etc.," still keeps its comma.
            trail.remove_prefix(dot_used);
        } else if (word.core.empty()) {
            // A lone "?" beside a sign is a blank, a lone ":" may divide; other lone marks go
            // with the word before.
            if (word.trail == "?" || word.lead == "?") {
                // A word made only of "?" or ":" becomes a piece of its own, and its mark is not
                // kept as punctuation.
                pieces.push_back(Piece{Kind::Blank, "?", {}, w, w, true});
                trail = {};
            } else if (word.trail == ":") {
                pieces.push_back(Piece{Kind::Sign, ":", {}, w, w, true});
                trail = {};
            }
        } else if (std::any_of(word.core.begin(), word.core.end(), [](char c) { return is_digit(c); })) {
            // Only cores holding an ASCII digit are cut into pieces; all other words stay single
            // pieces.
            cut_core(word.core, w, pieces);
        } else if (unit_named(word.core) && !pieces.empty() && pieces.back().kind == Kind::Number &&
                   pieces.back().last_word + 1 == w && words[w - 1].trail.empty()) {
            // A unit word counts only right after a number ending in the previous word with no
            // trailing mark, so "5 cm" gives a unit while "5, m" leaves "m" as text.
            pieces.push_back(Piece{Kind::Unit, std::string(word.core), {}, w, w, true});
        } else if (is_sign_text(word.core)) {
            pieces.push_back(Piece{Kind::Sign, std::string(word.core), {}, w, w, true});
        } else {
            pieces.push_back(Piece{Kind::Text, std::string(word.core), {}, w, w, true});
        }
        // Only , ; : . ! ? from the trail are kept, to be spoken after the word.
        after_word[w] = spoken_punctuation(trail);
    }
    // A blank question mark is one beside a sign; otherwise it ends the sentence.
    for (std::size_t k = 0; k < pieces.size(); ++k) {
        // Only a lone "?" word qualifies; blanks cut from inside a core, such as "7=?", always
        // stay blanks.
        if (pieces[k].kind != Kind::Blank || !pieces[k].whole_word) continue;
        const bool sign_before = k > 0 && pieces[k - 1].kind == Kind::Sign;
        const bool sign_after = k + 1 < pieces.size() && pieces[k + 1].kind == Kind::Sign;
        // Not beside a sign, the "?" is taken as the end of a question. It becomes the word's
        // punctuation and its piece is removed, and `--k` re-examines the piece that slid into
        // slot k.
        if (!sign_before && !sign_after) {
            after_word[pieces[k].first_word] = "?";
            pieces.erase(pieces.begin() + static_cast<std::ptrdiff_t>(k));
            --k;
        }
    }
    // Runs after blank removal and before reading, so joined numbers reach the reader as single
    // pieces.
    join_digit_groups(pieces, words);

    std::vector<Said> said;
    Reader(std::move(pieces), said).run();

    // One group per run of words; a saying that reaches back over words already said (the
    // euros of "3,60 €") merges with them.
    std::vector<SpokenGroup> groups;
    for (auto& s : said) {
        // Sayings with no text, such as a silent "-" or "/", create no group.
        if (s.text.empty()) continue;
        // Sayings that start inside the current group's words join it. The three sayings of
        // "13h01" thus form one group, "treize heures une".
        if (!groups.empty() && s.first_word <= groups.back().last_word) {
            groups.back().last_word = std::max(groups.back().last_word, s.last_word);
            append_word(groups.back().spoken, s.text);
        } else {
            groups.push_back(SpokenGroup{s.first_word, s.last_word, std::move(s.text)});
        }
    }
    // Punctuation goes after the group holding its word, or after the group before it when the
    // word itself says nothing (a lone "?" or ":").
    for (std::size_t w = 0; w < after_word.size(); ++w) {
        if (after_word[w].empty()) continue;
        SpokenGroup* target = nullptr;
        // Takes the last group starting at or before word w, so a word that said nothing hands its
        // mark to the group before. A mark before the first group is dropped.
        for (auto& g : groups) {
            if (g.first_word <= w) target = &g;
        }
        if (target) target->spoken += after_word[w];
    }
    return groups;
}

std::string spoken_text(std::string_view text) {
    // Joins the groups with single spaces.
    std::string out;
    for (const auto& g : spoken_groups(text)) append_word(out, g.spoken);
    return out;
}

namespace {

// Escapes byte by byte; UTF-8 continuation bytes never equal these ASCII characters, so accented
// text passes through unchanged.
void append_xml(std::string& out, std::string_view s) {
    for (char c : s) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&apos;"; break;
            default: out += c;
        }
    }
}

}  // namespace

SpeechScript speech_script(const std::vector<Passage>& passages) {
    SpeechScript script;
    // Passages with no spoken groups are skipped, and a 400 ms pause separates each pair of
    // passages that do produce speech.
    script.ssml = "<speak>";
    bool first = true;
    for (std::size_t p = 0; p < passages.size(); ++p) {
        auto groups = spoken_groups(passages[p].text);
        if (groups.empty()) continue;
        if (!first) script.ssml += "<break time=\"400ms\"/>";
        first = false;
        for (const auto& g : groups) {
            // The mark name is the index the target is about to take in `marks`, so a mark event
            // "k" maps to `marks[k]`.
            script.ssml += "<mark name=\"" + std::to_string(script.marks.size()) + "\"/>";
            append_xml(script.ssml, g.spoken);
            script.ssml += ' ';
            // Stores the passage's index in the input, counting skipped passages, and the group's
            // word range in `page_words` of that passage.
            script.marks.push_back(MarkTarget{p, g.first_word, g.last_word});
        }
    }
    script.ssml += "</speak>";
    return script;
}

}  // namespace brindel::speech
