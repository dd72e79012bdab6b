#pragma once
// The content report of `brindel-cli check`: what a content pack holds and what is wrong with it.

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/engine.hpp"
#include "pack_audit.hpp"

namespace brindel::cli {

struct DocumentSize {
    std::string name;
    std::size_t bytes = 0;
};

// A lesson served by the primary families, with what it reaches.
struct FamilyReach {
    std::string scope;
    std::string title;
    std::string family;  // the family and its parameters, or a sample prompt when unnamed
};

// What one subject of one level lacks to be a course a pupil can follow.
struct ScopeAudit {
    std::string scope;
    bool strict = false;  // its gaps are problems
    std::size_t word_floor = kSheetWordFloor;  // shorter sheets are short
    std::size_t lessons = 0;
    std::vector<std::string> without_sheet;
    std::vector<std::string> without_example;  // a sheet that solves no example
    std::vector<std::string> short_sheets;     // under the word floor, with the count
    std::vector<std::string> without_sections;  // collège and lycée sheets lacking method, example or mistakes
    std::vector<std::string> without_exercises;
    std::vector<std::string> untaught_notions;  // listed on the subject page, taught by no lesson
    std::vector<std::string> typography;        // sheets and bank questions with a breakable space

    bool complete() const {
        return without_sheet.empty() && without_example.empty() && short_sheets.empty() && without_sections.empty() &&
               without_exercises.empty() && untaught_notions.empty() && typography.empty();
    }
};

// How many stored questions of a level are typed.
struct TypedShare {
    std::string level;
    std::size_t typed = 0;
    std::size_t total = 0;
};

struct ContentReport {
    std::vector<DocumentSize> documents;
    std::size_t banks = 0;
    std::vector<std::string> levels;  // level keys in curriculum order
    std::size_t subjects = 0;
    std::size_t lessons = 0;
    std::map<std::string, std::size_t> per_source;  // source kind name → lessons
    std::vector<FamilyReach> families;
    std::map<std::string, std::size_t> testable;  // primary maths and French scopes → testable lessons
    std::map<std::string, std::size_t> capitals_per_continent;
    std::size_t rivers = 0;
    std::map<std::string, std::size_t> recitations_per_level;
    std::size_t sheets = 0;
    std::size_t figures = 0;
    std::vector<std::string> lessons_without_sheet;  // lessons without exercises and without a sheet
    std::vector<ScopeAudit> audits;                  // per level and subject, in curriculum order
    std::vector<TypedShare> typed_per_level;         // levels with a bank, in curriculum order
    std::vector<std::string> problems;
};

// One lesson the engine's built-in catalogue serves.
struct CatalogueLesson {
    std::string scope;
    std::string title;
    std::string section;
};

struct ReportInput {
    const std::vector<Document>* documents = nullptr;
    const Engine* engine = nullptr;
    // Whether a picture address written in the pack (relative to the documents) exists.
    std::function<bool(std::string_view)> picture_exists;
    // The family a title reaches, named; empty when the engine cannot name it.
    std::function<std::string(std::string_view)> family_name;
    // The catalogue's lessons, each expected at its scope and listed as coded.
    std::vector<CatalogueLesson> catalogue;
    // Level keys whose teaching gaps are problems; the others are only reported.
    std::vector<std::string> strict_levels;
};

ContentReport content_report(const ReportInput& input);
std::string format_report(const ContentReport& report);

}  // namespace brindel::cli
