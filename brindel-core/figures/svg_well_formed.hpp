#pragma once
// Test support: checks that a drawing is one well-formed XML element tree, written the way every
// drawing is written (no prolog, comments, self-closed tags or white space inside tags; attribute
// values double-quoted, in ascending byte order of their names).

#include <string>
#include <string_view>
#include <vector>

namespace brindel::test_support {

inline bool xml_name_char(char c, bool first) {
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':';
    return letter || (!first && ((c >= '0' && c <= '9') || c == '-' || c == '.'));
}

// Character data or an attribute value: no '<', no '"' in a value, and '&' only opening one of the
// references the writer produces.
inline std::string xml_text_problem(std::string_view text, bool attribute) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '<') return "'<' in text";
        if (attribute && text[i] == '"') return "'\"' in an attribute value";
        if (text[i] != '&') continue;
        bool known = false;
        for (std::string_view ref : {"&amp;", "&lt;", "&gt;", "&quot;", "&#x27;"}) {
            if (text.substr(i, ref.size()) == ref) known = true;
        }
        if (!known) return "bare '&'";
    }
    return {};
}

// Empty when well-formed, else what is wrong and at which byte.
inline std::string svg_problem(std::string_view xml) {
    std::vector<std::string_view> open;
    bool seen_root = false;
    std::size_t i = 0;
    const auto at = [&](std::string what) { return what + " at byte " + std::to_string(i); };
    const auto name = [&]() {
        const std::size_t start = i;
        while (i < xml.size() && xml_name_char(xml[i], i == start)) ++i;
        return xml.substr(start, i - start);
    };
    if (!xml.starts_with("<svg ")) return "does not start with the svg element";
    while (i < xml.size()) {
        if (xml[i] != '<') {
            const std::size_t end = std::min(xml.find('<', i), xml.size());
            if (open.empty()) return at("text outside the root");
            if (auto p = xml_text_problem(xml.substr(i, end - i), false); !p.empty()) return at(p);
            i = end;
            continue;
        }
        ++i;
        if (i < xml.size() && xml[i] == '/') {
            ++i;
            const std::string_view tag = name();
            if (i >= xml.size() || xml[i] != '>') return at("malformed end tag");
            if (open.empty() || open.back() != tag) return at("end tag </" + std::string(tag) + "> does not match");
            open.pop_back();
            ++i;
            continue;
        }
        if (open.empty() && seen_root) return at("second root element");
        const std::string_view tag = name();
        if (tag.empty()) return at("malformed start tag");
        std::string_view previous;
        while (i < xml.size() && xml[i] != '>') {
            if (xml[i] != ' ') return at("unexpected character in a start tag");
            ++i;
            const std::string_view attribute = name();
            if (attribute.empty()) return at("malformed attribute name");
            if (!previous.empty() && !(previous < attribute)) return at("attribute " + std::string(attribute) + " out of order");
            previous = attribute;
            if (xml.substr(i, 2) != "=\"") return at("attribute without a quoted value");
            i += 2;
            const std::size_t close = xml.find('"', i);
            if (close == std::string_view::npos) return at("unterminated attribute value");
            if (auto p = xml_text_problem(xml.substr(i, close - i), true); !p.empty()) return at(p);
            i = close + 1;
        }
        if (i >= xml.size()) return at("unterminated start tag");
        ++i;
        open.push_back(tag);
        seen_root = true;
    }
    if (!open.empty()) return "unclosed <" + std::string(open.back()) + ">";
    return {};
}

}  // namespace brindel::test_support
