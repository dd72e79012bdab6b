#pragma once
// Records of the content documents, as the engine reads them.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "sheets/fiche_figure.hpp"

namespace brindel {

// Hash that lets string maps be searched with a string_view without building a string.
struct StringHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};

template <class V>
using StringMap = std::unordered_map<std::string, V, StringHash, std::equal_to<>>;

struct Lesson {
    std::string code;
    std::string title;
    bool operator==(const Lesson&) const = default;
};

struct Subject {
    std::string key;
    std::string title;
    std::vector<std::string> objectifs;
    bool operator==(const Subject&) const = default;
};

struct Level {
    std::string key;
    std::string label;
    std::vector<Subject> subjects;
    bool operator==(const Level&) const = default;
};

struct Programme {
    std::vector<Level> levels;
    StringMap<std::vector<Lesson>> lessons;
};

struct BankRef {
    std::string file;
    std::string export_;  // "export" in the document
    std::string lesson;
    bool operator==(const BankRef&) const = default;
};

// The stored figure form: a fraction disc, validated when read and never drawn.
struct FigureSpec {
    std::int64_t parts = 0;
    std::int64_t filled = 0;
    std::optional<std::string> caption;
    bool operator==(const FigureSpec&) const = default;
};

struct Fact {
    std::string prompt;
    std::vector<std::string> choices;
    std::string answer;
    std::optional<FigureSpec> figure;
    bool operator==(const Fact&) const = default;
};

struct Conjugation {
    std::string infinitive;
    // je, tu, il, nous, vous, ils
    std::array<std::string, 6> forms;
    bool operator==(const Conjugation&) const = default;
};

struct CapitalEntry {
    std::string country;
    std::string country_of;  // "countryOf"
    std::string capital;
    std::string continent;
    std::int64_t x = 0;
    std::int64_t y = 0;
    bool operator==(const CapitalEntry&) const = default;
};

struct RiverEntry {
    std::string key;
    std::string name;
    std::string name_of;  // "nameOf"
    std::string mouth;
    std::vector<std::string> cities;
    bool operator==(const RiverEntry&) const = default;
};

struct Geo {
    std::vector<CapitalEntry> capitals;
    std::vector<RiverEntry> rivers;
};

struct FicheDoc {
    std::string markdown;
    std::vector<FicheFigure> figures;
};

using LessonIndex = StringMap<StringMap<BankRef>>;             // scope → title → bank list
using CodedRegistry = StringMap<std::vector<std::string>>;     // scope → titles
using ConjugationTable = StringMap<StringMap<Conjugation>>;    // tense → verb → forms
using Bank = StringMap<StringMap<std::vector<Fact>>>;          // section → list key → facts
using FicheTable = StringMap<StringMap<FicheDoc>>;             // scope → lesson code → sheet

}  // namespace brindel
