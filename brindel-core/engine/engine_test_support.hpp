#pragma once
// Small content sets for the engine's tests.

#include <cctype>
#include <string>
#include <vector>

#include "engine/engine.hpp"

namespace brindel::testing {

// The seven required documents, each as small as it may be.
inline std::vector<Document> minimal_documents() {
    return {
        {"lessons.json", "{}"},
        {"coded-registry.json", "{}"},
        {"conjugations.json", "{}"},
        {"geo.json", R"({"capitals": [], "rivers": []})"},
        {"curriculum.json", R"({"levels": [], "lessons": {}})"},
        {"fiches-engine.json", "{}"},
        {"fiches.json", "{}"},
    };
}

// The minimal set with one document replaced (or added when absent).
inline std::vector<Document> with_document(std::string name, std::string text) {
    auto docs = minimal_documents();
    for (auto& d : docs) {
        if (d.name == name) {
            d.text = std::move(text);
            return docs;
        }
    }
    docs.push_back({std::move(name), std::move(text)});
    return docs;
}

// The text with the no-break spaces that group digits taken out, for reading numbers back.
inline std::string without_digit_groups(std::string text) {
    static const std::string nbsp = "\u00A0";
    for (std::size_t at = text.find(nbsp); at != std::string::npos; at = text.find(nbsp, at)) {
        const bool between_digits = at > 0 && at + nbsp.size() < text.size() && std::isdigit(static_cast<unsigned char>(text[at - 1])) &&
                                    std::isdigit(static_cast<unsigned char>(text[at + nbsp.size()]));
        if (between_digits) text.erase(at, nbsp.size());
        else at += nbsp.size();
    }
    return text;
}

inline std::string build_error(const std::vector<Document>& docs) {
    auto result = build_engine(docs);
    if (auto* e = std::get_if<std::string>(&result)) return *e;
    return "";
}

// True when `choices` is `list` turned by some number of places (the order multiple-choice
// questions give their choices in).
inline bool is_rotation_of(const std::vector<std::string>& choices, const std::vector<std::string>& list) {
    if (choices.size() != list.size()) return false;
    for (std::size_t r = 0; r < list.size(); ++r) {
        bool same = true;
        for (std::size_t i = 0; i < list.size(); ++i) same = same && choices[i] == list[(r + i) % list.size()];
        if (same) return true;
    }
    return false;
}

inline std::shared_ptr<const Engine> build_ok(const std::vector<Document>& docs) {
    auto result = build_engine(docs);
    if (auto* e = std::get_if<std::shared_ptr<const Engine>>(&result)) return *e;
    return nullptr;
}

}  // namespace brindel::testing
