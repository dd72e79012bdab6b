/*
 * Checks and repairs UTF-8 by decoding each sequence by hand. The lead byte gives the length and
 * its payload bits, each continuation byte adds six bits, and the decoded value is then
 * range-checked. utf8_lossy runs is_valid_utf8 on one sequence at a time to decide whether to copy
 * it or put out the replacement character.
 */
#include "utf8.hpp"

namespace brindel {

bool is_valid_utf8(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        auto c = static_cast<unsigned char>(s[i]);
        std::size_t len;
        char32_t cp;
        // Example: E2 82 AC gives len 3 and cp 0x2. The byte 0x82 makes cp 0x82, and 0xAC makes it
        // 0x20AC, which passes every check.
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            len = 2;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            len = 3;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            len = 4;
            cp = c & 0x07;
        } else {
            // Continuation bytes and F8 to FF cannot start a sequence.
            return false;
        }
        // A sequence cut off by the end of the input is invalid.
        if (i + len > s.size()) return false;
        for (std::size_t k = 1; k < len; ++k) {
            auto cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Overlong forms, surrogates and values past the last code point are not Unicode.
        if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) ||
            (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF)
            return false;
        i += len;
    }
    return true;
}

std::string utf8_lossy(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        auto c = static_cast<unsigned char>(bytes[i]);
        // A len of 0 marks a byte that cannot start a sequence.
        std::size_t len = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
        if (len > 0 && i + len <= bytes.size() && is_valid_utf8(bytes.substr(i, len))) {
            out.append(bytes.substr(i, len));
            i += len;
        } else {
            out += "\xEF\xBF\xBD";
            // Only one byte is skipped, so each byte of a broken sequence is replaced on its own.
            // For example, E2 82 41 becomes two U+FFFD followed by A.
            ++i;
        }
    }
    return out;
}

}  // namespace brindel
