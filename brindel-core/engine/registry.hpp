#pragma once
// Choosing a lesson's question source and drawing a series from it.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/engine.hpp"
#include "engine/question.hpp"

namespace brindel {

// One draw of a question source: a question, or nothing when the source has none to give
// (which ends the whole series with nothing).
using QuestionSource = std::function<std::optional<Question>(Rng&)>;
// A plain generator: always gives a question.
using Generator = Question (*)(Rng&);

// At most ten different questions, or nothing when the lesson has no source.
std::optional<std::vector<Question>> lesson_questions(const Engine& engine, std::string_view scope,
                                                      std::string_view title, std::uint32_t seed);

// Up to 60 draws, keeping questions that differ from every kept one in prompt, answer or figure,
// until ten are kept.
std::optional<std::vector<Question>> session_loop(const QuestionSource& source, std::uint32_t seed);
// A stored question as the pupil meets it: with its choices, or to be typed when it has none
// (a number or a word is better typed than guessed among three).
Question stored_question(const Fact& fact);
// Up to 60 draws of stored questions, each prompt at most once. An empty list gives an empty series.
std::vector<Question> bank_loop(const std::vector<Fact>& facts, std::uint32_t seed);

// The sections of the coded-lessons catalogue, searched in this order by exact (scope, title).
// A source may keep references into the engine: it lives no longer than the call that made it.
std::optional<QuestionSource> conjugation_source(const Engine& engine, std::string_view scope, std::string_view title);
std::optional<QuestionSource> generator_source(const Engine& engine, std::string_view scope, std::string_view title);
std::optional<QuestionSource> drill_source(const Engine& engine, std::string_view scope, std::string_view title);
std::optional<QuestionSource> special_source(const Engine& engine, std::string_view scope, std::string_view title);
// The coded-lessons catalogue as a whole (the four sections in order).
std::optional<QuestionSource> coded_source(const Engine& engine, std::string_view scope, std::string_view title);

// Which kind of source serves a lesson, following the same precedence as lesson_questions.
enum class SourceKind {
    bank,          // stored questions of an exercise bank
    coded,         // a catalogue entry of the coded lessons
    coded_orphan,  // listed as coded, but no catalogue entry serves it: no questions
    families,      // a rule of the primary families catalogue
    none,          // no source at all
};
SourceKind source_kind(const Engine& engine, std::string_view scope, std::string_view title);
std::string_view source_kind_name(SourceKind kind);

// The primary families catalogue: the first rule whose test accepts the title.
std::optional<QuestionSource> family_source(std::string_view title);

// One (scope, title) pair of the coded-lessons catalogue and the section that lists it.
struct CatalogueEntry {
    std::string_view scope;
    std::string_view title;
    std::string_view section;
};
// Every entry of the four sections, in search order: the lessons a content pack must hold.
std::vector<CatalogueEntry> catalogue_entries();
// Each section adds its own entries; catalogue_entries calls them in search order.
void append_conjugation_entries(std::vector<CatalogueEntry>& out);
void append_generator_entries(std::vector<CatalogueEntry>& out);
void append_drill_entries(std::vector<CatalogueEntry>& out);
void append_special_entries(std::vector<CatalogueEntry>& out);

}  // namespace brindel
