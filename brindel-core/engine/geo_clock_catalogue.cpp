/*
 * Builds question sources for eight lessons that need engine data or special handling: a clock
 * lesson, capital lessons filtered by continent, and two river lessons. `special_source` finds the
 * row that matches scope and title exactly, and `make_source` turns its kind into a closure. The
 * capital and river closures keep a reference to the engine, so the engine must outlive any source
 * returned here.
 */
#include <array>

#include "engine/mixed_source.hpp"
#include "engine/registry.hpp"
#include "engine/registry_generators.hpp"

namespace brindel {

namespace {

// Selects which closure `make_source` builds for a row.
enum class Special { Clock, Capitals, Rivers, MixedRivers };

struct SpecialEntry {
    std::string_view scope;
    std::string_view title;
    Special kind;
    std::string_view continent;  // capitals only; empty means every country
};

// Only the capitals rows use the continent column; every other row leaves it empty.
constexpr std::array<SpecialEntry, 8> specials{{
    {"cm1/maths", "Lire l'heure et calculer une durée", Special::Clock, ""},
    {"6e/geographie", "Les capitales d'Europe", Special::Capitals, "Europe"},
    {"6e/geographie", "Les capitales du monde", Special::Capitals, ""},
    {"5e/geographie", "Les capitales d'Afrique", Special::Capitals, "Afrique"},
    {"5e/geographie", "Les capitales d'Asie", Special::Capitals, "Asie"},
    {"5e/geographie", "Les capitales des Amériques", Special::Capitals, "Amériques"},
    {"cm2/geographie", "Les grands fleuves de France au CM2", Special::Rivers, ""},
    {"cm1/geographie", "Les fleuves et les climats de France", Special::MixedRivers, ""},
}};

// These three names locate the companion bank that the mixed-rivers lesson draws from.
constexpr std::string_view rivers_bank_file = "cm1MondeExercises.json";
constexpr std::string_view rivers_bank_section = "GEOGRAPHIE_CM1_BANKS";
constexpr std::string_view rivers_bank_list = "Les fleuves et les climats de France";

QuestionSource make_source(const Engine& engine, const SpecialEntry& entry) {
    switch (entry.kind) {
        case Special::Clock:
            return [](Rng& rng) -> std::optional<Question> { return gen_clock(rng); };
        case Special::Capitals: {
            std::optional<std::string_view> continent;
            // An empty continent becomes nullopt, so `gen_capital` receives no filter instead of
            // an empty name.
            if (!entry.continent.empty()) continent = entry.continent;
            return [&engine, continent](Rng& rng) { return gen_capital(rng, engine.geo.capitals, continent); };
        }
        case Special::Rivers:
            return [&engine](Rng& rng) { return gen_river(rng, engine.geo.rivers); };
        case Special::MixedRivers: {
            // The bank is looked up once, when the source is built, and copied into the closure;
            // later draws reuse that copy.
            const CompanionBank bank = companion_bank(engine, rivers_bank_file, rivers_bank_section, rivers_bank_list);
            // Here the coin's low side goes to the bank.
            return [&engine, bank](Rng& rng) -> std::optional<Question> {
                // When the bank is absent, every draw comes from `gen_river`.
                if (bank.present && next_unit(rng) < 0.5) return bank_question(engine, bank, rng);
                return gen_river(rng, engine.geo.rivers);
            };
        }
    }
    // Reached only for a kind outside the enum; the source it returns yields nullopt on every
    // draw.
    return [](Rng&) -> std::optional<Question> { return std::nullopt; };
}

}  // namespace

// Returns nullopt when no row matches; otherwise the first matching row's source.
std::optional<QuestionSource> special_source(const Engine& engine, std::string_view scope, std::string_view title) {
    for (const SpecialEntry& entry : specials) {
        if (entry.scope == scope && entry.title == title) return make_source(engine, entry);
    }
    return std::nullopt;
}

// Appends every row in table order, tagged "special", without clearing `out`.
void append_special_entries(std::vector<CatalogueEntry>& out) {
    for (const auto& entry : specials) out.push_back({entry.scope, entry.title, "special"});
}

}  // namespace brindel
