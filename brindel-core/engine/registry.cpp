/*
 * Chooses where a lesson's questions come from and draws a series of up to ten. The precedence is
 * fixed: a bank list found through bank_ref, then the coded catalogue when the title is listed as
 * coded, then the families catalogue; source_kind and lesson_questions follow the same order.
 * Generated sources go through session_loop, which rejects repeats by prompt, answer and figure,
 * while bank lists go through bank_loop, which rejects repeats by prompt alone. Both seed a fresh
 * Rng from the seed, so one seed gives one series.
 */
#include "engine/registry.hpp"

#include <algorithm>

namespace brindel {

namespace {
// Caps the attempts so that a source with fewer than ten distinct questions still ends, giving a
// shorter series.
constexpr int max_draws = 60;
constexpr std::size_t series_length = 10;

bool has_prompt(const std::vector<Question>& kept, const std::string& prompt) {
    return std::any_of(kept.begin(), kept.end(), [&](const Question& q) { return q.prompt == prompt; });
}

// A fixed prompt ("Combien y en a-t-il ?") asks a new question with each figure or answer: only
// a question equal in all three is a repeat. The order of the choices does not count.
bool has_question(const std::vector<Question>& kept, const Question& q) {
    return std::any_of(kept.begin(), kept.end(), [&](const Question& k) {
        return k.prompt == q.prompt && k.answer == q.answer && k.figure == q.figure;
    });
}
}  // namespace

std::optional<std::vector<Question>> session_loop(const QuestionSource& source, std::uint32_t seed) {
    Rng rng{seed};
    std::vector<Question> kept;
    kept.reserve(series_length);
    for (int draws = 0; draws < max_draws && kept.size() < series_length; ++draws) {
        std::optional<Question> q = source(rng);
        // A source with nothing to give voids the whole series, even when questions are already
        // kept.
        if (!q) return std::nullopt;
        // A repeat still uses up one of the 60 draws.
        if (!has_question(kept, *q)) kept.push_back(std::move(*q));
    }
    return kept;
}

Question stored_question(const Fact& fact) {
    if (fact.choices.empty()) return typed_question(fact.prompt, fact.answer);
    // Stored choices keep their stored order, with no rotation and no draw, and a stored question
    // carries no figure.
    return Question{fact.prompt, fact.answer, fact.choices, std::nullopt, true};
}

std::vector<Question> bank_loop(const std::vector<Fact>& facts, std::uint32_t seed) {
    std::vector<Question> kept;
    // No fact to draw from: an empty series rather than a read past the end.
    if (facts.empty()) return kept;
    Rng rng{seed};
    kept.reserve(series_length);
    for (int draws = 0; draws < max_draws && kept.size() < series_length; ++draws) {
        const Fact& fact = facts[index_below(rng, facts.size())];
        // A repeated prompt costs a draw, so a list of fewer than ten distinct prompts ends after
        // 60 draws.
        if (has_prompt(kept, fact.prompt)) continue;
        kept.push_back(stored_question(fact));
    }
    return kept;
}

std::optional<QuestionSource> coded_source(const Engine& engine, std::string_view scope, std::string_view title) {
    using Section = std::optional<QuestionSource> (*)(const Engine&, std::string_view, std::string_view);
    // The first section that serves the pair wins, searched in the same order as
    // catalogue_entries.
    for (Section section : {&conjugation_source, &generator_source, &drill_source, &special_source}) {
        if (auto source = section(engine, scope, title)) return source;
    }
    return std::nullopt;
}

namespace {
bool is_coded(const Engine& engine, std::string_view scope, std::string_view title) {
    const auto* titles = coded_titles(engine, scope);
    return titles && std::find(titles->begin(), titles->end(), title) != titles->end();
}

const std::vector<Fact>* bank_list(const Engine& engine, std::string_view scope, std::string_view title) {
    const BankRef* ref = bank_ref(engine, scope, title);
    // A list that exists but is empty still counts as a bank, and bank_loop then gives an empty
    // series.
    return ref ? bank_facts(engine, ref->file, ref->export_, ref->lesson) : nullptr;
}
}  // namespace

SourceKind source_kind(const Engine& engine, std::string_view scope, std::string_view title) {
    if (bank_list(engine, scope, title)) return SourceKind::bank;
    // A coded title with no catalogue entry never falls back to the families catalogue.
    if (is_coded(engine, scope, title)) return coded_source(engine, scope, title) ? SourceKind::coded : SourceKind::coded_orphan;
    return family_source(title) ? SourceKind::families : SourceKind::none;
}

std::string_view source_kind_name(SourceKind kind) {
    switch (kind) {
        case SourceKind::bank: return "bank";
        case SourceKind::coded: return "coded";
        case SourceKind::coded_orphan: return "coded without a catalogue entry";
        case SourceKind::families: return "families";
        case SourceKind::none: return "none";
    }
    // Reached only for a value outside the enumerators.
    return "none";
}

std::optional<std::vector<Question>> lesson_questions(const Engine& engine, std::string_view scope,
                                                      std::string_view title, std::uint32_t seed) {
    if (const auto* facts = bank_list(engine, scope, title)) return bank_loop(*facts, seed);
    if (is_coded(engine, scope, title)) {
        auto source = coded_source(engine, scope, title);
        // A title listed as coded but not served gives nothing, without trying family_source.
        if (!source) return std::nullopt;
        return session_loop(*source, seed);
    }
    if (auto source = family_source(title)) return session_loop(*source, seed);
    return std::nullopt;
}

std::vector<CatalogueEntry> catalogue_entries() {
    std::vector<CatalogueEntry> out;
    append_conjugation_entries(out);
    append_generator_entries(out);
    append_drill_entries(out);
    append_special_entries(out);
    return out;
}

}  // namespace brindel
