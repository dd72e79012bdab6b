/*
 * Maps sixteen CM1 and CM2 maths lesson titles to question generators, and builds a question
 * source for a matched title. The source mixes generated questions with questions from the level's
 * companion bank. drill_source scans the table for an exact match on scope and title, and
 * append_drill_entries lists the same table, in the same order, as catalogue entries tagged
 * "drill". A single title can reuse a generator, as several area and symmetry lessons do.
 */
#include <array>

#include "engine/college_generators.hpp"
#include "engine/mixed_source.hpp"
#include "engine/registry.hpp"
#include "engine/registry_generators.hpp"

namespace brindel {

namespace {

struct DrillEntry {
    std::string_view scope;
    std::string_view title;
    Generator generator;
    double share;  // chance of a generated question when the companion bank exists
};

// share is the probability of a generated question. With a share of 0.6, a coin of 0.6 or more,
// about 40% of questions, goes to the bank; the lower shares 0.35 and 0.4 favour the bank.
constexpr std::array<DrillEntry, 16> drills{{
    {"cm1/maths", "Lire et écrire une fraction", &gen_fraction_disc, 0.6},
    {"cm1/maths", "Placer une fraction sur une droite graduée", &gen_fraction_on_line, 0.6},
    {"cm1/maths", "L'aire du rectangle", &gen_area, 0.6},
    {"cm1/maths", "Qu'est-ce qu'une aire", &gen_area, 0.4},
    {"cm1/maths", "Le périmètre", &gen_perimeter, 0.6},
    {"cm1/maths", "Les quadrilatères", &gen_quadrilateral, 0.6},
    {"cm1/maths", "Les triangles particuliers", &gen_triangle_kind, 0.6},
    {"cm1/maths", "La symétrie axiale", &gen_symmetry_axes, 0.4},
    {"cm1/maths", "La multiplication posée à deux chiffres", &gen_column_multiplication, 0.6},
    {"cm2/maths", "L'aire du rectangle et du carré", &gen_area, 0.6},
    {"cm2/maths", "L'aire du triangle", &gen_triangle_area, 0.6},
    // Its own notion: a volume to compute, not a solid to name.
    {"cm2/maths", "Le volume du pavé droit", &college::cuboid_volume, 0.35},
    {"cm2/maths", "Les solides et leurs patrons", &gen_solid, 0.6},
    {"cm2/maths", "La symétrie au CM2", &gen_symmetry_axes, 0.4},
    {"cm2/maths", "Les angles et le rapporteur", &gen_angle_kind, 0.6},
    {"cm2/maths", "Périmètre du cercle", &gen_circle_perimeter, 0.5},
}};

}  // namespace

std::optional<QuestionSource> drill_source(const Engine& engine, std::string_view scope, std::string_view title) {
    for (const DrillEntry& entry : drills) {
        // The comparison is exact, so a title differing only in case or by a trailing space does
        // not match.
        if (entry.scope != scope || entry.title != title) continue;
        // Every entry is cm1 or cm2 maths, so any scope other than "cm1/maths" uses the CM2 bank
        // file and section.
        const bool cm1 = entry.scope == "cm1/maths";
        const CompanionBank bank = companion_bank(engine, cm1 ? "cm1MathsExercises.json" : "cm2Exercises.json",
                                                  cm1 ? "MATHS_CM1_BANKS" : "MATHS_CM2_BANKS", entry.title);
        const Generator generator = entry.generator;
        const double share = entry.share;
        // The engine is captured by reference and must outlive the returned source; the bank,
        // generator and share are captured by value.
        return QuestionSource([&engine, bank, generator, share](Rng& rng) -> std::optional<Question> {
            // The coin is drawn only when the bank is present, so without a bank the generator
            // sees exactly the random states it would see alone. When a bank question is chosen,
            // the coin is the first draw it uses.
            if (bank.present && next_unit(rng) >= share) return bank_question(engine, bank, rng);
            return generator(rng);
        });
    }
    // No table entry matched; callers can then try other sources.
    return std::nullopt;
}

void append_drill_entries(std::vector<CatalogueEntry>& out) {
    for (const auto& entry : drills) out.push_back({entry.scope, entry.title, "drill"});
}

}  // namespace brindel
