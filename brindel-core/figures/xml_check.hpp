#pragma once
// Test support: checks that a drawing is one well-formed element tree written the way every
// drawing is written: no prolog, comments, CDATA or self-closed tags; attribute values
// double-quoted and in ascending byte order of their names; '<' and '>' always escaped.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace brindel::testing {

namespace detail {

inline bool name_start(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':';
}
inline bool name_char(char c) {
    return name_start(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// Length of the reference starting at text[i] ('&'), or 0 when it is not a valid one.
inline std::size_t reference_length(std::string_view text, std::size_t i) {
    const std::size_t end = text.find(';', i);
    if (end == std::string_view::npos) return 0;
    const std::string_view body = text.substr(i + 1, end - i - 1);
    for (std::string_view known : {"amp", "lt", "gt", "quot", "apos"}) {
        if (body == known) return end - i + 1;
    }
    if (body.size() >= 2 && body[0] == '#') {
        const bool hex = body[1] == 'x';
        const std::string_view digits = body.substr(hex ? 2 : 1);
        if (digits.empty()) return 0;
        for (char c : digits) {
            const bool ok = (c >= '0' && c <= '9') || (hex && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')));
            if (!ok) return 0;
        }
        return end - i + 1;
    }
    return 0;
}

// Character data: no '<' or '>', and every '&' opens a reference.
inline std::string check_chars(std::string_view text, bool in_attribute) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '<') return "'<' in character data";
        if (text[i] == '>') return "raw '>' in character data";
        if (in_attribute && text[i] == '"') return "'\"' inside an attribute value";
        if (text[i] == '&') {
            const std::size_t n = reference_length(text, i);
            if (n == 0) return "bare '&'";
            i += n - 1;
        }
    }
    return {};
}

}  // namespace detail

// Empty when the text is one well-formed element whose every start tag lists its attributes once
// each, in ascending byte order of their names; otherwise what is wrong and where.
inline std::string xml_problem(std::string_view xml) {
    using namespace detail;
    std::vector<std::string_view> open;
    bool root_seen = false;
    std::size_t i = 0;
    auto fail = [&](std::string what) { return what + " at byte " + std::to_string(i); };
    auto read_name = [&]() -> std::string_view {
        const std::size_t start = i;
        if (i >= xml.size() || !name_start(xml[i])) return {};
        while (i < xml.size() && name_char(xml[i])) ++i;
        return xml.substr(start, i - start);
    };
    while (i < xml.size()) {
        if (xml[i] != '<') {
            const std::size_t next = xml.find('<', i);
            const std::string_view text = xml.substr(i, next == std::string_view::npos ? xml.size() - i : next - i);
            if (open.empty()) return fail("text outside the root element");
            if (auto problem = check_chars(text, false); !problem.empty()) return fail(problem);
            i += text.size();
            continue;
        }
        ++i;
        if (i < xml.size() && xml[i] == '/') {
            ++i;
            const std::string_view name = read_name();
            if (name.empty() || i >= xml.size() || xml[i] != '>') return fail("malformed end tag");
            if (open.empty() || open.back() != name) return fail("end tag </" + std::string(name) + "> does not match");
            open.pop_back();
            ++i;
            continue;
        }
        if (open.empty() && root_seen) return fail("second root element");
        const std::string_view name = read_name();
        if (name.empty()) return fail("malformed start tag");
        std::string_view previous;
        while (true) {
            if (i >= xml.size()) return fail("unterminated start tag");
            if (xml[i] == '>') break;
            if (xml[i] == '/') return fail("self-closed element");
            if (xml[i] != ' ') return fail("expected a space before an attribute");
            ++i;
            const std::string_view attribute = read_name();
            if (attribute.empty()) return fail("malformed attribute name");
            if (!previous.empty() && !(previous < attribute)) {
                return fail("attribute " + std::string(attribute) + " out of order or repeated");
            }
            previous = attribute;
            if (xml.substr(i, 2) != "=\"") return fail("expected =\" after " + std::string(attribute));
            i += 2;
            const std::size_t close = xml.find('"', i);
            if (close == std::string_view::npos) return fail("unterminated attribute value");
            if (auto problem = check_chars(xml.substr(i, close - i), true); !problem.empty()) return fail(problem);
            i = close + 1;
        }
        ++i;
        open.push_back(name);
        root_seen = true;
    }
    if (!open.empty()) return "unclosed element <" + std::string(open.back()) + ">";
    if (!root_seen) return "no element";
    return {};
}

// The same, and the root element is an svg element.
inline std::string svg_problem(std::string_view xml) {
    if (!xml.starts_with("<svg ") && !xml.starts_with("<svg>")) return "the root is not an svg element";
    return xml_problem(xml);
}

}  // namespace brindel::testing
