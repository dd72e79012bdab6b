#include "answer.hpp"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace brindel {

namespace {

// Decodes one UTF-8 sequence; the length is 0 on a malformed sequence.
char32_t decode_at(std::string_view s, std::size_t i, std::size_t& len) {
    auto b = static_cast<unsigned char>(s[i]);
    auto cont = [&](std::size_t k) { return i + k < s.size() && (static_cast<unsigned char>(s[i + k]) & 0xC0) == 0x80; };
    auto at = [&](std::size_t k) { return static_cast<char32_t>(static_cast<unsigned char>(s[i + k]) & 0x3F); };
    if (b < 0x80) return len = 1, b;
    if ((b & 0xE0) == 0xC0 && cont(1)) return len = 2, (static_cast<char32_t>(b & 0x1F) << 6) | at(1);
    if ((b & 0xF0) == 0xE0 && cont(1) && cont(2)) return len = 3, (static_cast<char32_t>(b & 0x0F) << 12) | (at(1) << 6) | at(2);
    if ((b & 0xF8) == 0xF0 && cont(1) && cont(2) && cont(3))
        return len = 4, (static_cast<char32_t>(b & 0x07) << 18) | (at(1) << 12) | (at(2) << 6) | at(3);
    len = 0;
    return 0;
}

// The Unicode White_Space property.
bool is_white(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

bool is_group_space(char32_t c) { return c == 0x20 || c == 0xA0 || c == 0x202F; }

// The number a text writes, as sign, digits and decimals without any separator ("-1234,5"), or
// nothing when the text is not a plain decimal number. Group spaces must split the whole part
// in groups of three.
std::optional<std::string> canonical_number(std::string_view s) {
    std::string out;
    std::size_t i = 0, len = 0;
    if (i < s.size()) {
        char32_t c = decode_at(s, i, len);
        if (c == '-' || c == 0x2212) {
            out += '-';
            i += len;
        }
    }
    std::size_t group = 0, groups = 0;
    bool decimals = false;
    std::size_t decimal_digits = 0;
    while (i < s.size()) {
        char32_t c = decode_at(s, i, len);
        if (len == 0) return std::nullopt;
        if (c >= '0' && c <= '9') {
            out += static_cast<char>(c);
            if (decimals) ++decimal_digits;
            else ++group;
        } else if (!decimals && is_group_space(c)) {
            if (group == 0 || (groups == 0 ? group > 3 : group != 3)) return std::nullopt;
            ++groups;
            group = 0;
        } else if (!decimals && (c == ',' || c == '.')) {
            if (group == 0 || (groups > 0 && group != 3)) return std::nullopt;
            out += ',';
            decimals = true;
        } else {
            return std::nullopt;
        }
        i += len;
    }
    if (decimals ? decimal_digits == 0 : (group == 0 || (groups > 0 && group != 3))) return std::nullopt;
    return out;
}

}  // namespace

std::string_view trim_unicode(std::string_view text) {
    std::size_t begin = 0, len = 0;
    while (begin < text.size() && is_white(decode_at(text, begin, len)) && len) begin += len;
    std::size_t end = text.size();
    while (end > begin) {
        std::size_t start = end - 1;
        while (start > begin && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
        char32_t c = decode_at(text, start, len);
        if (len != end - start || !is_white(c)) break;
        end = start;
    }
    return text.substr(begin, end - begin);
}

namespace {

// A unit a question may ask for, with the words that ask for it in a prompt.
struct Unit {
    std::string_view sign;
    std::vector<std::string_view> asked_by;
};

const std::vector<Unit>& units() {
    static const std::vector<Unit> table{
        {"%", {"%", "pourcentage", "pour cent"}},
        {"€", {"€", "euro"}},
        {"km", {"km", "kilomètre"}},
        {"cm", {"cm", "centimètre"}},
        {"mm", {"mm", "millimètre"}},
        {"m", {"m", "mètre"}},
        {"kg", {"kg", "kilogramme"}},
        {"g", {"g", "gramme"}},
        {"cL", {"cL", "cl", "centilitre"}},
        {"mL", {"mL", "ml", "millilitre"}},
        {"L", {"L", "litre"}},
        {"min", {"min", "minute"}},
        {"h", {"h", "heure"}},
        {"°", {"°", "degré"}},
    };
    return table;
}

bool is_letter_byte(char c) {
    const auto b = static_cast<unsigned char>(c);
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || b >= 0x80;
}

// Whether the prompt holds the word on its own (not inside a longer word: "m" is not in "mètre",
// "mètre" is not in "centimètre"); a plural "s" may follow.
bool mentions(std::string_view prompt, std::string_view word) {
    const bool word_is_letters = is_letter_byte(word.front()) && is_letter_byte(word.back());
    for (std::size_t at = prompt.find(word); at != std::string_view::npos; at = prompt.find(word, at + 1)) {
        if (!word_is_letters) return true;
        const bool clear_before = at == 0 || !is_letter_byte(prompt[at - 1]);
        std::size_t end = at + word.size();
        if (end < prompt.size() && prompt[end] == 's') ++end;
        const bool clear_after = end >= prompt.size() || !is_letter_byte(prompt[end]);
        if (clear_before && clear_after) return true;
    }
    return false;
}

bool asks_for(std::string_view prompt, const Unit& unit) {
    for (auto w : unit.asked_by)
        if (mentions(prompt, w)) return true;
    return false;
}

// Splits "40 €" into the number text and the unit it ends with; the unit is empty when the text
// ends with none of the table's signs.
std::pair<std::string_view, const Unit*> split_unit(std::string_view text) {
    for (const auto& u : units()) {
        if (text.size() > u.sign.size() && text.ends_with(u.sign)) {
            std::string_view number = trim_unicode(text.substr(0, text.size() - u.sign.size()));
            // "12 cm" but not "12cm2": the character before the sign must end the number.
            if (!number.empty() && !is_letter_byte(number.back())) return {number, &u};
        }
    }
    return {text, nullptr};
}

// The decimals a prompt asks for when it asks for a rounding; nothing when it asks no form.
std::optional<std::size_t> decimals_asked(std::string_view prompt) {
    if (prompt.find("au dixième") != std::string_view::npos) return 1;
    if (prompt.find("au centième") != std::string_view::npos) return 2;
    if (prompt.find("au millième") != std::string_view::npos) return 3;
    if (prompt.find("à l'unité") != std::string_view::npos || prompt.find("à l’unité") != std::string_view::npos) return 0;
    return std::nullopt;
}

std::size_t decimals_of(const std::string& canonical) {
    const auto comma = canonical.find(',');
    return comma == std::string::npos ? 0 : canonical.size() - comma - 1;
}

// The canonical number with its trailing decimal zeros dropped ("5,0" and "5" are one value).
// Leading zeros stay: "012" is not how 12 is written.
std::string value_of(std::string canonical) {
    if (canonical.find(',') == std::string::npos) return canonical;
    while (canonical.back() == '0') canonical.pop_back();
    if (canonical.back() == ',') canonical.pop_back();
    if (canonical == "-0") canonical = "0";
    return canonical;
}

}  // namespace

bool answer_is_right(std::string_view answer, std::string_view expected, std::string_view prompt) {
    std::string_view candidate = trim_unicode(answer);
    if (candidate == expected) return true;
    // The expected text may carry its unit ("40 €"): the typed answer must then carry the same.
    auto [want_text, want_unit] = split_unit(expected);
    auto want = canonical_number(want_text);
    if (!want) return false;
    auto [got_text, got_unit] = split_unit(candidate);
    if (want_unit) {
        if (got_unit != want_unit) return false;
    } else if (got_unit) {
        // A unit after the number: right only when it is the unit the question asks for.
        if (prompt.empty() || !asks_for(prompt, *got_unit)) return false;
    }
    auto got = canonical_number(got_text);
    if (!got) return false;
    if (auto asked = decimals_asked(prompt); asked && decimals_of(*got) > *asked) return false;
    return value_of(*got) == value_of(*want);
}

}  // namespace brindel
