#include "answer.hpp"

#include <optional>
#include <string>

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

bool answer_is_right(std::string_view answer, std::string_view expected) {
    std::string_view candidate = trim_unicode(answer);
    if (candidate == expected) return true;
    auto want = canonical_number(expected);
    if (!want) return false;
    auto got = canonical_number(candidate);
    return got && *got == *want;
}

}  // namespace brindel
