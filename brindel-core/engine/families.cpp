// The primary families catalogue: an ordered table of title rules, the first accepting rule
// naming the family and its parameters.

#include <algorithm>
#include <limits>
#include <utility>

#include <utf8proc.h>

#include "engine/families_internal.hpp"

namespace brindel {

namespace families {

namespace {

// Upper bound for the overflow checks below, used both as the product_fits divisor and as the
// ceiling in the jump families.
constexpr std::int64_t max_int = std::numeric_limits<std::int64_t>::max();

// One code point of UTF-8 text at byte i: the value (or -1 for a byte that is not UTF-8) and its length.
std::pair<utf8proc_int32_t, std::size_t> code_point_at(std::string_view text, std::size_t i) {
    // Stays -1 unless utf8proc_iterate decodes a code point, so a failed read is reported as -1.
    utf8proc_int32_t c = -1;
    const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(text.data() + i);
    // The length passed is the bytes left from i, so a sequence cut off by the end of the text
    // fails to decode instead of reading past it; callers must keep i < text.size().
    const utf8proc_ssize_t n = utf8proc_iterate(bytes, static_cast<utf8proc_ssize_t>(text.size() - i), &c);
    // A byte that does not start valid UTF-8 is reported as length 1, so the calling loops move
    // one byte on and still reach the end of the text.
    if (n <= 0) return {-1, 1};
    return {c, static_cast<std::size_t>(n)};
}

void append_code_point(std::string& out, utf8proc_int32_t c) {
    // Four bytes is the longest UTF-8 encoding, and callers pass only values that came from
    // decoding valid text.
    utf8proc_uint8_t buf[4];
    const auto n = utf8proc_encode_char(c, buf);
    out.append(reinterpret_cast<const char*>(buf), static_cast<std::size_t>(n));
}

// Plain range test rather than std::isdigit, so the result never depends on the locale or on a
// sign-extended char.
bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

// Appends one decimal digit; nothing once the value leaves the 64-bit range.
std::optional<std::int64_t> push_digit(std::int64_t value, char digit) {
    std::int64_t out = 0;
    // Both steps are overflow-checked: 922337203685477580 followed by '7' gives the 64-bit
    // maximum, but followed by '8' it overflows and gives nothing.
    if (__builtin_mul_overflow(value, 10, &out) || __builtin_add_overflow(out, digit - '0', &out)) return std::nullopt;
    return out;
}

std::size_t digit_run(std::string_view text) {
    // Count of leading ASCII digits; 0 for empty text or text that starts with anything else.
    std::size_t n = 0;
    while (n < text.size() && is_ascii_digit(text[n])) ++n;
    return n;
}

bool eat(std::string_view& text, std::string_view prefix) {
    // On a mismatch the view is left untouched, so a failed eat can be followed by another attempt
    // at the same place.
    if (!text.starts_with(prefix)) return false;
    text.remove_prefix(prefix.size());
    return true;
}

// The first of the prefixes that the text starts with is consumed.
bool eat_any(std::string_view& text, std::initializer_list<std::string_view> prefixes) {
    // any_of stops at the first success, so at most one prefix is consumed; list longer forms
    // before their own prefixes (" posées" before " posée"), or the shorter one would match and
    // leave the rest behind.
    return std::any_of(prefixes.begin(), prefixes.end(), [&](std::string_view p) { return eat(text, p); });
}

bool contains(std::string_view text, std::string_view needle) { return text.find(needle) != std::string_view::npos; }

}  // namespace

std::string lower_text(std::string_view text) {
    // Lower-cases per code point: ASCII letters directly, other valid code points through
    // utf8proc_tolower, and undecodable bytes copied as they are; the byte length can change,
    // which is why after_lower keeps its own offset map.
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto [c, n] = code_point_at(text, i);
        if (c < 0) {
            out.push_back(text[i]);
        } else if (c < 0x80) {
            out.push_back(static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c));
        } else {
            append_code_point(out, utf8proc_tolower(c));
        }
        i += n;
    }
    return out;
}

bool is_white_space(char32_t c) {
    // The ASCII controls 9 to 13, space and NEL are decided here; other ASCII and values past the
    // Unicode range are never white space, and everything else goes by Unicode category, so the
    // no-break space (Zs) counts as white space.
    if ((c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85) return true;
    if (c < 0x80 || c > 0x10FFFF) return false;
    const auto category = utf8proc_category(static_cast<utf8proc_int32_t>(c));
    return category == UTF8PROC_CATEGORY_ZS || category == UTF8PROC_CATEGORY_ZL || category == UTF8PROC_CATEGORY_ZP;
}

std::optional<std::int64_t> exact_integer(std::string_view text) {
    // The whole text must be ASCII digits, so empty text, a sign or a trailing word gives nothing;
    // leading zeros are accepted ("007" reads as 7).
    if (text.empty() || digit_run(text) != text.size()) return std::nullopt;
    std::int64_t value = 0;
    for (char d : text) {
        auto next = push_digit(value, d);
        if (!next) return std::nullopt;
        value = *next;
    }
    return value;
}

std::optional<std::int64_t> title_limit(std::string_view title) {
    std::string compact;
    compact.reserve(title.size());
    for (std::size_t i = 0; i < title.size();) {
        const auto [c, n] = code_point_at(title, i);
        // White space is dropped before searching, so digit groups split by spaces join up:
        // "Compter jusqu'à 1 000" compacts to "Compterjusqu'à1000" and gives 1000.
        if (c < 0 || !is_white_space(static_cast<char32_t>(c))) compact.append(title.substr(i, n));
        i += n;
    }
    // Only the straight apostrophe matches, and only the first occurrence is used.
    constexpr std::string_view marker = "jusqu'à";
    const auto at = compact.find(marker);
    if (at == std::string::npos) return std::nullopt;
    const std::string_view rest = std::string_view(compact).substr(at + marker.size());
    // Only the digits straight after the marker are read; when none follow, exact_integer gets
    // empty text and the title has no limit.
    return exact_integer(rest.substr(0, digit_run(rest)));
}

namespace {

// The title as the rules test it: as stored, lower-cased, and its limit.
struct Title {
    // A view into the caller's string, so a Title must not outlive the title it was built from.
    std::string_view text;
    std::string lower;
    std::optional<std::int64_t> limit;

    // Lower-casing and the limit are computed once here and shared by every rule that match_family
    // tries.
    explicit Title(std::string_view t) : text(t), lower(lower_text(t)), limit(title_limit(t)) {}

    std::int64_t limit_or(std::int64_t fallback) const { return limit.value_or(fallback); }
    // starts and has test the stored text, so they are case-sensitive; lower_has is the case-blind
    // form and needs lower-case needles.
    bool starts(std::string_view p) const { return text.starts_with(p); }
    bool has(std::string_view p) const { return contains(text, p); }
    bool lower_has(std::string_view p) const { return contains(lower, p); }
};

using Made = std::optional<Family>;

// custom rules skip the needle test altogether and do all their matching in make, which returns
// nothing to decline.
enum class Test { is, starts_with, contains, lower_contains, lower_is, custom };

struct Rule {
    // Chooses how each needle is compared with the title in passes.
    Test test;
    // The test passes when any of the non-empty needles passes; custom rules test in make.
    std::array<std::string_view, 5> needles;
    // The family and its parameters; nothing when the title is refused after all.
    Made (*make)(const Title&);
};

// A custom rule always passes; any other passes when at least one non-empty needle matches, so the
// unused trailing slots of needles, left empty, never match.
bool passes(const Rule& rule, const Title& title) {
    auto one = [&](std::string_view needle) {
        if (needle.empty()) return false;
        switch (rule.test) {
            case Test::is: return title.text == needle;
            case Test::starts_with: return title.starts(needle);
            case Test::contains: return title.has(needle);
            case Test::lower_contains: return title.lower_has(needle);
            case Test::lower_is: return title.lower == needle;
            case Test::custom: return false;
        }
        return false;
    };
    if (rule.test == Test::custom) return true;
    return std::any_of(rule.needles.begin(), rule.needles.end(), one);
}

Made plain(Generator g) { return Family{Plain{g}}; }
// Both list forms store the list's address, not a copy, so the list must outlive every Family made
// from it.
Made list_only(const FixedList& list) { return Family{ListOnly{&list}}; }
Made blend(Generator g, const FixedList& list, double p) { return Family{Blend{g, &list, p}}; }

// A family is refused when its parameters would leave a draw without a value to take: a range
// that is empty, a search for distinct values that cannot end, or a result past the 64-bit range.
template <class F>
Made unless(bool refused, F family) {
    // A refusal gives nothing rather than an error, so match_family goes on to the rules after
    // this one.
    if (refused) return std::nullopt;
    return Family{std::move(family)};
}

// Whether n × k stays in the 64-bit range (n ≥ 0, k > 0).
bool product_fits(std::int64_t n, std::int64_t k) { return n <= max_int / k; }

// "avec retenue" is checked first and matches as a substring, so "avec retenues" also gives with,
// and a title naming both gives with.
Carry carry_of(const Title& t) {
    if (t.has("avec retenue")) return Carry::with;
    if (t.has("sans retenue")) return Carry::without;
    return Carry::either;
}

// The text of the title after the lower-cased needle, as stored; nothing when absent.
std::optional<std::string_view> after_lower(std::string_view title, std::string_view needle) {
    // Lower-cases the title one code point at a time so that each lower-cased byte can be traced
    // back to its place in the stored text.
    std::string lower;
    std::vector<std::size_t> source_end;  // for each lower-cased byte, where its code point ends in the title
    lower.reserve(title.size());
    source_end.reserve(title.size());
    for (std::size_t i = 0; i < title.size();) {
        const std::size_t n = code_point_at(title, i).second;
        const std::string piece = lower_text(title.substr(i, n));
        lower += piece;
        // Every byte of the lower-cased piece maps to the end of the same source code point, even
        // when the piece is longer or shorter than its source.
        source_end.insert(source_end.end(), piece.size(), i + n);
        i += n;
    }
    const auto at = lower.find(needle);
    // The empty check also guards the index below, since find of an empty needle gives 0 and at +
    // 0 - 1 would wrap.
    if (at == std::string::npos || needle.empty()) return std::nullopt;
    // The last matched byte maps to where its code point ends in the title, so the result starts
    // just after the match in the stored text, with its original case.
    return title.substr(source_end[at + needle.size() - 1]);
}

// Numbers separated by commas, white space and at most one "et"; reading stops at anything else.
// Nothing when a number does not fit 64 bits.
std::optional<std::vector<std::int64_t>> read_number_list(std::string_view text) {
    std::vector<std::int64_t> out;
    std::optional<std::int64_t> current;
    bool met_et = false;
    for (std::size_t i = 0; i < text.size();) {
        // Digits are taken one byte at a time without decoding; any other byte is decoded so that
        // multi-byte white space can separate numbers.
        const char ch = text[i];
        if (is_ascii_digit(ch)) {
            current = push_digit(current.value_or(0), ch);
            if (!current) return std::nullopt;
            ++i;
            continue;
        }
        const auto [c, n] = code_point_at(text, i);
        // A comma or white space closes the current number; several separators in a row push
        // nothing extra, because current is empty between them.
        if (c == ',' || (c >= 0 && is_white_space(static_cast<char32_t>(c)))) {
            if (current) out.push_back(*current);
            current.reset();
            i += n;
        } else if (!met_et && text.substr(i).starts_with("et ")) {
            met_et = true;
            i += 3;
        } else {
            break;
        }
    }
    // Keeps a number that runs to the end of the text; empty text gives an empty list, not
    // nothing.
    if (current) out.push_back(*current);
    return out;
}

// The runs of ASCII digits, in order; nothing when one does not fit 64 bits.
std::optional<std::vector<std::int64_t>> digit_runs(std::string_view text) {
    // Skips any non-digit byte and keeps each digit run: "2, 5 et 10" gives {2, 5, 10}.
    std::vector<std::int64_t> out;
    while (!text.empty()) {
        const std::size_t n = digit_run(text);
        if (n == 0) {
            text.remove_prefix(1);
            continue;
        }
        auto value = exact_integer(text.substr(0, n));
        if (!value) return std::nullopt;
        out.push_back(*value);
        text.remove_prefix(n);
    }
    return out;
}

Made times_table_of(const Title& t) {
    std::string_view rest = t.text;
    // "Table de 7 (révision)" gives 7, because only the digits straight after the prefix are read;
    // a title with no digit there declines.
    if (!eat(rest, "Table de ")) return std::nullopt;
    auto n = exact_integer(rest.substr(0, digit_run(rest)));
    if (!n) return std::nullopt;
    // The table's products up to n × 10 must fit in 64 bits.
    return unless(!product_fits(*n, 10), TimesTableOf{*n});
}

Made times_tables_list(const Title& t) {
    constexpr std::string_view needle = "tables de multiplication de ";
    // Cheap check on the cached lower-case text before after_lower rebuilds its offset map.
    if (!t.lower_has(needle)) return std::nullopt;
    auto rest = after_lower(t.text, needle);
    if (!rest) return std::nullopt;
    auto tables = read_number_list(*rest);
    if (!tables) return std::nullopt;
    // A title naming no numbers after the needle falls back to the tables of 2 and 3.
    if (tables->empty()) *tables = {2, 3};
    const bool too_large = std::any_of(tables->begin(), tables->end(), [](auto n) { return !product_fits(n, 10); });
    return unless(too_large, TimesTablesList{std::move(*tables)});
}

Made divide_by(const Title& t) {
    std::string_view rest = t.text;
    if (!eat(rest, "Diviser par ")) return std::nullopt;
    // The rest must be one plain number, so "Diviser par 2 et 5" declines here and reaches the
    // next rule, divide_by_list.
    auto n = exact_integer(rest);
    if (!n) return std::nullopt;
    // Dividing by zero has no answer.
    return unless(*n == 0 || !product_fits(*n, 10), DivideBy{*n});
}

Made divide_by_list(const Title& t) {
    std::string_view rest = t.text;
    if (!eat(rest, "Diviser par ")) return std::nullopt;
    // Needs an "et " and a final digit, then the loop below allows only digits, commas, the
    // letters e and t, and white space: "Diviser par 2, 5 et 10" gives {2, 5, 10}.
    if (!contains(rest, "et ") || rest.empty() || !is_ascii_digit(rest.back())) return std::nullopt;
    for (std::size_t i = 0; i < rest.size();) {
        const auto [c, n] = code_point_at(rest, i);
        const bool allowed = (c >= '0' && c <= '9') || c == ',' || c == 'e' || c == 't' ||
                             (c >= 0 && is_white_space(static_cast<char32_t>(c)));
        if (!allowed) return std::nullopt;
        i += n;
    }
    auto divisors = digit_runs(rest);
    if (!divisors) return std::nullopt;
    if (divisors->empty()) *divisors = {2};
    const bool refused = std::any_of(divisors->begin(), divisors->end(),
                                     [](auto n) { return n == 0 || !product_fits(n, 10); });
    return unless(refused, DivideByList{std::move(*divisors)});
}

Made divisions_up_to(const Title& t) {
    std::string_view rest = t.text;
    bool gap = false;
    // The longer "à trou" prefix is tried first, and gap records which of the two matched.
    if (eat(rest, "Divisions à trou avec un diviseur jusqu'à ")) {
        gap = true;
    } else if (!eat(rest, "Divisions avec un diviseur jusqu'à ")) {
        return std::nullopt;
    }
    auto n = exact_integer(rest);
    if (!n) return std::nullopt;
    // "Divisions avec un diviseur jusqu'à 9" gives {9, false}; a limit below 2 is refused.
    return unless(*n < 2 || !product_fits(*n, 10), DivisionsUpTo{*n, gap});
}

// round(d / 3) for d ≥ 0, at least 1: the margin around a jump.
std::int64_t jump_margin(std::int64_t d) { return std::max<std::int64_t>(1, d / 3 + (d % 3 == 2 ? 1 : 0)); }

// Whether every value of a jump line reaching up to `top` with a jump of d stays in range.
bool jump_fits(std::int64_t top, std::int64_t d) {
    std::int64_t end = 0;
    // Only the sum is checked; top must already be in range when it is passed in.
    return !__builtin_add_overflow(top, jump_margin(d), &end);
}

Made add_jump(const Title& t) {
    std::string_view rest = t.text;
    if (!eat(rest, "Ajouter ")) return std::nullopt;
    auto n = exact_integer(rest);
    if (!n) return std::nullopt;
    // n + 10 is computed only after n ≤ max_int - 10 has been checked, thanks to ||; "Ajouter 9"
    // checks 19 plus a margin of 3.
    return unless(*n > max_int - 10 || !jump_fits(*n + 10, *n), AddJump{*n});
}

Made subtract_jump(const Title& t) {
    std::string_view rest = t.text;
    if (!eat(rest, "Soustraire ")) return std::nullopt;
    auto n = exact_integer(rest);
    if (!n) return std::nullopt;
    // Same bounds as add_jump, with the line reaching up to n + 10.
    return unless(*n > max_int - 10 || !jump_fits(*n + 10, *n), SubtractJump{*n});
}

Made count_by(const Title& t) {
    std::string_view rest = t.text;
    if (!eat(rest, "Compter de ")) return std::nullopt;
    const std::size_t first = digit_run(rest);
    auto n = exact_integer(rest.substr(0, first));
    if (!n) return std::nullopt;
    rest.remove_prefix(first);
    if (!eat(rest, " en ")) return std::nullopt;
    // The second number must be the whole rest and equal to the first: "Compter de 5 en 5" gives
    // 5, while "Compter de 2 en 5" declines and later rules are tried.
    auto again = exact_integer(rest);
    if (!again || *again != *n) return std::nullopt;
    // The values up to 13 × n must fit in 64 bits.
    return unless(!product_fits(*n, 13), CountBy{*n});
}

Made stepped_run(const Title& t) {
    // With no limit in the title, 100 is used; a limit of 100 or less picks the small steps {2, 5,
    // 10, 1}, and "jusqu'à 1000" picks {10, 100, 5, 2}.
    const std::int64_t limit = t.limit_or(100);
    const std::array<std::int64_t, 4> steps =
        limit <= 100 ? std::array<std::int64_t, 4>{2, 5, 10, 1} : std::array<std::int64_t, 4>{10, 100, 5, 2};
    return Family{SteppedRun{steps, limit}};
}

Made digit_of_place(const Title& t) {
    // Exact titles only, each giving the largest number of that many places.
    if (t.text == "Unités et dizaines") return Family{DigitOfPlace{99}};
    if (t.text == "Unités, dizaines et centaines") return Family{DigitOfPlace{999}};
    if (t.text == "Unités, dizaines, centaines et milliers") return Family{DigitOfPlace{9999}};
    return std::nullopt;
}

Made decompose_numbers(const Title& t) {
    std::string_view rest = t.text;
    bool compose = false;
    if (eat(rest, "Recomposer des nombres")) {
        compose = true;
    } else if (!eat(rest, "Décomposer des nombres")) {
        return std::nullopt;
    }
    // The bare title decomposes up to 99.
    if (rest.empty()) return Family{TensAndUnits{99, compose}};
    // After " jusqu'à " the text must start and end with a digit.
    if (!eat(rest, " jusqu'à ") || rest.empty() || !is_ascii_digit(rest.front()) || !is_ascii_digit(rest.back())) {
        return std::nullopt;
    }
    std::int64_t value = 0;
    // Digits may be split by white space: "1 000" (with a no-break space) reads as 1000; any other
    // character refuses.
    for (std::size_t i = 0; i < rest.size();) {
        if (is_ascii_digit(rest[i])) {
            auto next = push_digit(value, rest[i]);
            if (!next) return std::nullopt;
            value = *next;
            ++i;
            continue;
        }
        const auto [c, n] = code_point_at(rest, i);
        if (c < 0 || !is_white_space(static_cast<char32_t>(c))) return std::nullopt;
        i += n;
    }
    // Capped at 9999; a value below 11, such as "jusqu'à 10", is refused.
    const std::int64_t max = std::min<std::int64_t>(value, 9999);
    return unless(max < 11, TensAndUnits{max, compose});
}

Made how_many(const Title& t) {
    // The two collection prefixes accept any ending; "Compter jusqu'à" needs a digit next, so
    // "Compter de 5 en 5", which rule 20 declines when the numbers differ, does not land here.
    bool accepted = t.starts("Compter des collections") || t.starts("Apprendre à compter");
    if (!accepted) {
        std::string_view rest = t.text;
        accepted = eat(rest, "Compter jusqu'à ") && !rest.empty() && is_ascii_digit(rest.front());
    }
    if (!accepted) return std::nullopt;
    // Default 10, capped at 12: "Compter jusqu'à 100" gives 12, and "jusqu'à 1" is refused.
    const std::int64_t count = std::min<std::int64_t>(t.limit_or(10), 12);
    return unless(count < 2, HowMany{count});
}

Made add_tens(const Title& t) {
    // Any "100" in the title selects hundreds; otherwise the family works in tens.
    const std::int64_t base = t.has("100") ? 100 : 10;
    const bool subtract = t.lower_has("soustra") || t.lower_has("retrancher");
    // The mixed form is set by either wording or by the two exact prefixes, whatever the subtract
    // flag says.
    const bool mixed = t.lower_has("ou soustraire") || t.lower_has("ou retrancher") ||
                       t.starts("Additionner ou soustraire") || t.starts("Ajouter ou retrancher");
    return Family{AddTens{base, subtract, mixed}};
}

Made column_addition(const Title& t) {
    std::string_view rest = t.text;
    // Apart from the one fixed title, the title must follow the grammar below exactly, with
    // nothing left over.
    bool accepted = rest == "Les additions posées";
    if (!accepted) {
        // "Additions" is tried first so that its "s" is not left in front of " posées".
        if (!eat(rest, "Additions") && !eat(rest, "Addition")) return std::nullopt;
        if (!eat_any(rest, {" posées", " posée", " posés", " posé"})) return std::nullopt;
        eat(rest, " de nombres");
        eat_any(rest, {" à deux chiffres", " à trois chiffres", " à quatre chiffres"});
        eat_any(rest, {", avec retenues", ", avec retenue", ", sans retenues", ", sans retenue", " avec retenues",
                       " avec retenue", " sans retenues", " sans retenue"});
        accepted = rest.empty();
    }
    if (!accepted) return std::nullopt;
    // The digit count is read from the whole title, defaulting to 2: "Additions posées à trois
    // chiffres avec retenue" gives 3 digits with carry.
    const int digits = t.has("trois chiffres") ? 3 : t.has("quatre chiffres") ? 4 : 2;
    return Family{ColumnAddition{digits, carry_of(t)}};
}

Made one_operand_size(const Title& t) {
    std::string_view rest = t.text;
    bool subtract = false;
    if (eat(rest, "Soustraction ")) {
        subtract = true;
    } else if (!eat(rest, "Addition ")) {
        return std::nullopt;
    }
    // The filler is optional, so "Addition à un chiffre" and "Addition avec un nombre à un
    // chiffre" both give {false, false}.
    eat(rest, "avec un nombre ");
    if (rest == "à un chiffre") return Family{OneOperandSize{false, subtract}};
    if (rest == "à trois chiffres" || rest == "à plusieurs chiffres") return Family{OneOperandSize{true, subtract}};
    return std::nullopt;
}

Made missing_term(const Title& t) {
    // Both conditions are tested on lower-cased text; "Divisions à trou ..." has already been
    // taken by rule 9, and "Additions posées à trou" by rule 42.
    if (!t.lower_has("à trou") || !(t.lower_has("addition") || t.lower_has("soustraction"))) return std::nullopt;
    const std::int64_t limit = t.limit_or(20);
    // The last two flags record which operations the title names, and both may be set.
    return unless(limit < 2, MissingTerm{limit, t.lower_has("soustraction"), t.lower_has("addition")});
}

Made difference_up_to(const Title& t) {
    // "Soustra" covers both Soustraction and Soustraire; the title must also carry a limit phrase
    // or ": nombres".
    if (!t.starts("Soustra") || !(t.has("jusqu'à") || t.has(": nombres"))) return std::nullopt;
    const std::int64_t limit = t.limit_or(18);
    return unless(limit < 1, DifferenceUpTo{limit});
}

Made time_units_list(const Title& t) {
    // The third case needs the whole lower-cased title to be "temps".
    if (t.lower_has("unités de temps") || t.lower_has("durées et dates") || t.lower == "temps") {
        return list_only(time_units);
    }
    return std::nullopt;
}

Made line_facts_list(const Title& t) {
    if (t.lower == "les droites" || t.lower_has("parallèles")) return list_only(line_facts);
    return std::nullopt;
}

Made column_multiplication(const Title& t) {
    std::string_view rest = t.text;
    // "Multiplication posée d'un nombre à 3 chiffres" gives 3; the number of digits is not checked
    // against any range.
    if (!eat(rest, "Multiplication posée d'un nombre à ")) return std::nullopt;
    const std::size_t digits = digit_run(rest);
    auto n = exact_integer(rest.substr(0, digits));
    if (!n || !rest.substr(digits).starts_with(" chiffres")) return std::nullopt;
    return Family{ColumnMultiplication{*n}};
}

// clang-format off
const Rule rules[] = {
    /* 1 */ {Test::custom, {}, times_table_of},
    /* 2 */ {Test::custom, {}, times_tables_list},
    /* 3 */ {Test::starts_with, {"Les tables de multiplication jusqu'à "}, [](const Title& t) -> Made {
                // The needle already ends in "jusqu'à ", so the default of 5 applies only when no
                // digits follow it.
                const auto limit = t.limit_or(5);
                return unless(limit < 1 || !product_fits(limit, 10), TimesTablesUpTo{limit}); }},
    /* 4 */ {Test::is, {"Les tables de multiplication"}, [](const Title&) { return plain(times_tables_all); }},
    /* 5 */ {Test::is, {"Les tables de division"}, [](const Title&) { return plain(division_tables); }},
    /* 6 */ {Test::is, {"Multiplication jusqu'à 5 × 5", "Multiplications jusqu'à 5 × 5"},
                [](const Title&) { return plain(small_products); }},
    /* 7 */ {Test::is, {"Multiplier par un multiple de 10"}, [](const Title&) { return plain(times_tens_multiple); }},
    /* 8a */ {Test::custom, {}, divide_by},
    /* 8b */ {Test::custom, {}, divide_by_list},
    /* 9 */ {Test::custom, {}, divisions_up_to},
    /* 10 */ {Test::starts_with, {"Comprendre la division", "Approche de la division",
                                  "Associer multiplication et division"},
                [](const Title&) { return plain(sharing_groups); }},
    /* 11 */ {Test::custom, {}, add_jump},
    /* 12 */ {Test::custom, {}, subtract_jump},
    /* 13 */ {Test::lower_contains, {"compléments à 10"}, [](const Title&) { return plain(complement_to_ten); }},
    /* 14 */ {Test::is, {"Le double", "Moitié et double"}, [](const Title&) { return plain(double_of); }},
    /* 15 */ {Test::is, {"La moitié"}, [](const Title&) { return plain(half_of); }},
    /* 16 */ {Test::lower_contains, {"double plus un"}, [](const Title&) { return plain(double_plus_one); }},
    /* 17 */ {Test::lower_contains, {"double moins un"}, [](const Title&) { return plain(double_minus_one); }},
    /* 18 */ {Test::is, {"Demi, tiers et quart"}, [](const Title&) { return plain(part_of); }},
    /* 19 */ {Test::lower_contains, {"fractions simples", "comprendre les fractions"},
                [](const Title&) { return plain(unit_fraction_of); }},
    /* 20 */ {Test::custom, {}, count_by},
    /* 21 */ {Test::is, {"Suites de nombres croissants"}, [](const Title&) { return plain(rising_run); }},
    /* 22 */ {Test::is, {"Suites de nombres décroissants"}, [](const Title&) { return plain(falling_run); }},
    /* 23 */ {Test::starts_with, {"Compléter des suites de nombres", "Suites de nombres"}, stepped_run},
    /* 24 */ {Test::lower_contains, {"ordre croissant et décroissant"},
                [](const Title&) { return plain(count_on_or_back); }},
    /* 25 */ {Test::custom, {}, digit_of_place},
    /* 26 */ {Test::custom, {}, decompose_numbers},
    /* 27 */ {Test::starts_with, {"Compter des dizaines et des unités"}, [](const Title& t) -> Made {
                // Default 99; below 11 is refused, as in decompose_numbers.
                const auto max = t.limit_or(99);
                return unless(max < 11, TensAndUnits{max, true}); }},
    /* 28 */ {Test::is, {"Tableau des nombres de 1 à 100"}, [](const Title&) { return plain(next_or_previous); }},
    /* 29 */ {Test::starts_with, {"Droites graduées"}, [](const Title& t) -> Made {
                const auto limit = t.limit_or(100);
                // The step is 10 up to a limit of 100 and 100 above that; a limit smaller than its
                // step, such as 5, leaves no step to show and is refused.
                const std::int64_t step = limit <= 100 ? 10 : 100;
                return unless(limit / step < 1, LineMidpoint{limit, step}); }},
    /* 30 */ {Test::starts_with, {"Comparer des nombres"},
                [](const Title& t) -> Made { return Family{CompareSign{t.limit_or(100)}}; }},
    /* 31 */ {Test::starts_with, {"Ordonner des nombres", "Comparer et ranger des nombres",
                                  "Comparer et ordonner des nombres"}, [](const Title& t) -> Made {
                const auto limit = t.limit_or(100);
                // Three different numbers cannot be drawn from fewer than three.
                return unless(limit < 3, SmallestLargest{limit}); }},
    /* 32 */ {Test::lower_contains, {"pairs et impairs"}, [](const Title&) { return plain(even_odd); }},
    /* 33 */ {Test::custom, {}, how_many},
    /* 34 */ {Test::is, {"Estimer à la dizaine la plus proche"}, [](const Title&) { return plain(nearest_ten); }},
    /* 35 */ {Test::is, {"Estimer le résultat d'une addition", "Estimer des sommes"},
                [](const Title&) { return plain(estimate_sum); }},
    /* 36 */ {Test::is, {"Estimer le résultat d'une soustraction", "Estimer des différences"},
                [](const Title&) { return plain(estimate_difference); }},
    /* 37 */ {Test::is, {"Estimer des produits"}, [](const Title&) { return plain(estimate_product); }},
    /* 38 */ {Test::lower_contains, {"multiple de 10", "multiples de 10"}, add_tens},
    /* 39 */ {Test::is, {"10 de plus ou de moins", "100 de plus ou de moins"}, [](const Title& t) -> Made {
                // Both needles are exact titles, so only the one starting "100" works in hundreds.
                return Family{TenMoreOrLess{t.starts("100") ? 100 : 10}}; }},
    /* 40 */ {Test::custom, {}, column_addition},
    /* 41 */ {Test::starts_with, {"Soustraction posée", "Soustractions posées", "Soustraction posées",
                                  "Soustractions posée", "Les soustractions posées"},
                [](const Title& t) -> Made { return Family{ColumnSubtraction{carry_of(t)}}; }},
    /* 42 */ {Test::is, {"Additions posées à trou"}, [](const Title&) { return plain(column_addition_gap); }},
    /* 43 */ {Test::custom, {}, one_operand_size},
    /* 44 */ {Test::starts_with, {"L'addition réitérée", "Addition réitérée"}, [](const Title& t) -> Made {
                // Default 25; limits below 6 are refused.
                const auto limit = t.limit_or(25);
                return unless(limit < 6, RepeatedAddition{limit}); }},
    /* 45 */ {Test::is, {"Comprendre la multiplication", "Approche de la multiplication"},
                [](const Title&) { return plain(groups_story); }},
    /* 46 */ {Test::is, {"Comprendre l'addition et la soustraction"},
                [](const Title&) { return plain(add_or_take_story); }},
    /* 47 */ {Test::is, {"Comprendre l'addition"}, [](const Title&) { return plain(add_story); }},
    /* 48 */ {Test::is, {"Comprendre la soustraction"}, [](const Title&) { return plain(take_story); }},
    /* 49 */ {Test::starts_with, {"Trouver les additions correspondant à une somme"}, [](const Title& t) -> Made {
                // Default 10; limits below 3 are refused.
                const auto limit = t.limit_or(10);
                return unless(limit < 3, MissingAddend{limit}); }},
    /* 50 */ {Test::custom, {}, missing_term},
    /* 51 */ {Test::starts_with, {"Addition et soustraction", "Additions et soustractions",
                                  "Addition et soustractions", "Additions et soustraction"},
                [](const Title& t) -> Made {
                // Default 20; only a limit of 0 is refused, since limits are never negative.
                const auto limit = t.limit_or(20);
                return unless(limit < 1, AddOrSubtract{limit}); }},
    /* 52 */ {Test::starts_with, {"Additions ", "Addition ", "Additionner jusqu'à", "Addition jusqu'à"},
                [](const Title& t) -> Made { return Family{SumUpTo{t.limit_or(20)}}; }},
    /* 53 */ {Test::custom, {}, difference_up_to},
    /* 54 */ {Test::is, {"Convertir des longueurs", "Convertir des longueur", "Convertir des unités de longueurs",
                         "Convertir des unités de longueur"}, [](const Title&) { return plain(length_conversion); }},
    /* 55 */ {Test::is, {"Convertir des masses", "Convertir des masse", "Convertir des unités de masses",
                         "Convertir des unités de masse"}, [](const Title&) { return plain(mass_conversion); }},
    /* 56 */ {Test::is, {"Convertir des volumes", "Convertir des volume", "Convertir des unités de volumes",
                         "Convertir des unités de volume", "Contenances"},
                [](const Title&) { return plain(capacity_conversion); }},
    /* 57 */ {Test::custom, {}, time_units_list},
    /* 58 */ {Test::lower_contains, {"classification des triangles"},
                [](const Title&) { return list_only(triangle_kinds); }},
    /* 59 */ {Test::lower_contains, {"angle"}, [](const Title&) { return blend(angle_kind, angle_facts, 0.65); }},
    /* 60 */ {Test::custom, {}, line_facts_list},
    /* 61 */ {Test::is, {"Le cercle"}, [](const Title&) { return list_only(circle_facts); }},
    /* 62 */ {Test::lower_contains, {"symétrie"}, [](const Title&) { return list_only(symmetry_facts); }},
    /* 63 */ {Test::lower_contains, {"solide", "empreinte"},
                [](const Title&) { return blend(solid_name, solid_facts, 0.65); }},
    /* 64 */ {Test::lower_contains, {"figures planes", "côtés et sommets"},
                [](const Title&) { return blend(plane_figure, plane_figure_facts, 0.65); }},
    /* 65 */ {Test::lower_contains, {"propriété de l'addition", "propriétés de l'addition", "commutativité"},
                [](const Title&) { return plain(swap_addends); }},
    /* 66 */ {Test::lower_contains, {"propriété de la multiplication", "propriétés de la multiplication"},
                [](const Title&) { return plain(swap_factors); }},
    /* 67 */ {Test::starts_with, {"Trouver les soustractions correspondant à une différence"},
                [](const Title& t) -> Made {
                // Default 10; limits below 2 are refused.
                const auto limit = t.limit_or(10);
                return unless(limit < 2, MissingSubtrahend{limit}); }},
    /* 68 */ {Test::starts_with, {"Trouver les additions et soustractions correspondant à un résultat"},
                [](const Title& t) -> Made {
                // Default 20; limits below 2 are refused.
                const auto limit = t.limit_or(20);
                return unless(limit < 2, MissingAddOrSub{limit}); }},
    /* 69 */ {Test::starts_with, {"Soustraire un nombre à un chiffre d'un nombre à deux chiffres",
                                  "Soustraire des nombres à deux chiffres"}, [](const Title& t) -> Made {
                // Both flags are substring tests on the stored title, so they are case-sensitive.
                return Family{TwoDigitDifference{t.has("un chiffre"), t.has("avec retenue")}}; }},
    /* 70 */ {Test::starts_with, {"Additionner et soustraire"}, [](const Title& t) -> Made {
                // Same family and bounds as rule 51, for the verb wording.
                const auto limit = t.limit_or(20);
                return unless(limit < 1, AddOrSubtract{limit}); }},
    /* 71 */ {Test::starts_with, {"Multiplications à trou"},
                [](const Title& t) -> Made { return Family{MissingFactor{t.has("5 × 5")}}; }},
    /* 72 */ {Test::lower_contains, {"groupes égaux", "partager en groupes"},
                [](const Title& t) -> Made { return Family{EqualGroups{t.has("Partager")}}; }},
    /* 73 */ {Test::lower_contains, {"nombres premiers et composés"},
                [](const Title&) { return plain(prime_or_composite); }},
    /* 74 */ {Test::lower_contains, {"valeur d'un chiffre"}, [](const Title&) { return plain(digit_value); }},
    /* 75 */ {Test::custom, {}, column_multiplication},
    /* 76 */ {Test::starts_with, {"Additions, soustractions, multiplications et divisions",
                                  "Additionner, soustraire, multiplier et diviser"},
                [](const Title&) { return plain(four_operations); }},
    /* 77 */ {Test::starts_with, {"Sens de la division"}, [](const Title&) { return plain(sharing_story); }},
    /* 78 */ {Test::starts_with, {"Périmètre"}, [](const Title&) { return plain(perimeter); }},
    /* 79 */ {Test::is, {"Comparer des longueurs"}, [](const Title&) { return plain(compare_lengths); }},
    /* 80 */ {Test::is, {"Comparer des masses"}, [](const Title&) { return plain(compare_masses); }},
    /* 81 */ {Test::lower_contains, {"thermomètre", "température"},
                [](const Title&) { return blend(thermometer_reading, temperature_facts, 0.65); }},
    /* 82 */ {Test::lower_contains, {"quadrillage", "coordonnées", "repère du plan", "localiser un objet",
                                     "situer un objet"},
                [](const Title&) { return blend(grid_cell, grid_facts, 0.7); }},
    /* 83 */ {Test::lower_contains, {"suite de dessins"}, [](const Title&) { return plain(shape_pattern); }},
    /* 84 */ {Test::is, {"Mesurer des longueurs à l'aide d'objets"},
                [](const Title&) { return list_only(measuring_facts); }},
    /* 85 */ {Test::is, {"Mesurer avec une règle"},
                [](const Title&) { return blend(ruler_reading, measuring_facts, 0.7); }},
    /* 86 */ {Test::is, {"Comparer des volumes"}, [](const Title&) { return plain(compare_capacities); }},
};
// clang-format on

template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};
// Deduction guide, so that Overloaded{lambda, lambda} can be written without naming the lambda
// types.
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

}  // namespace

std::optional<Family> match_family(std::string_view title) {
    // The Title is built once, so lower-casing and limit parsing are done once per lookup, however
    // many rules are tried.
    const Title t(title);
    for (const Rule& rule : rules) {
        if (!passes(rule, t)) continue;
        // The first rule whose test passes and whose make accepts wins; a make that refuses does
        // not end the search, so "Diviser par 2 et 5" is declined by 8a and matched by 8b. A title
        // that no rule accepts gives nothing.
        if (Made made = rule.make(t)) return made;
    }
    return std::nullopt;
}

Question draw_family(Rng& rng, const Family& family) {
    // Plain holds a generator that is called directly; every other alternative goes to an overload
    // of draw. For Plain the non-template lambda beats the generic one, since both match exactly.
    return std::visit(Overloaded{[&](const Plain& f) { return f.generator(rng); },
                                 [&](const auto& f) { return draw(rng, f); }},
                      family);
}

}  // namespace families

std::optional<QuestionSource> family_source(std::string_view title) {
    // No matching rule means no source, so the caller can tell an unrecognised title apart from an
    // empty one.
    auto family = families::match_family(title);
    if (!family) return std::nullopt;
    // The family is moved into the lambda, so the source owns it; each call draws one question,
    // and this lambda never returns an empty optional.
    return QuestionSource([family = std::move(*family)](Rng& rng) -> std::optional<Question> {
        return families::draw_family(rng, family);
    });
}

}  // namespace brindel
