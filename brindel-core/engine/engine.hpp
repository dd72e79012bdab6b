#pragma once
// The read-only engine built once from the content documents, and its lookups.

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "engine/content.hpp"

namespace brindel {

struct Engine {
    Geo geo;
    Programme programme;
    StringMap<Bank> banks;  // document name → bank
    LessonIndex bank_index;
    CodedRegistry coded;
    ConjugationTable conjugations;
    StringMap<std::string> fiches_engine;
    FicheTable fiches;
};

struct Document {
    std::string name;
    std::string text;
};

// The engine, or the error text: the document's name, ": " and the reader's message.
using BuildResult = std::variant<std::shared_ptr<const Engine>, std::string>;
BuildResult build_engine(const std::vector<Document>& documents);

const std::vector<Lesson>* lessons_of(const Engine& e, std::string_view scope);
const BankRef* bank_ref(const Engine& e, std::string_view scope, std::string_view title);
const std::vector<Fact>* bank_facts(const Engine& e, std::string_view file, std::string_view section,
                                    std::string_view list);
const std::vector<std::string>* coded_titles(const Engine& e, std::string_view scope);
const Conjugation* conjugation(const Engine& e, std::string_view tense, std::string_view verb);
const FicheDoc* fiche(const Engine& e, std::string_view scope, std::string_view code);

}  // namespace brindel
