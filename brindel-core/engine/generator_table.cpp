/*
 * Maps exact (scope, title) pairs of lessons to question generator functions from the `college`
 * namespace. `generator_source` scans the fixed table in order and wraps the generator of the
 * first matching row in a `QuestionSource` closure that calls it with the caller's `Rng`.
 * `append_generator_entries` lists every row for the catalogue, tagged "generator". One generator
 * can serve several rows: `triangle_area` is listed under both "6e/maths" and "5e/maths", and
 * `speeds_6e` under "6e/maths" and "6e/sciences". Titles repeated across scopes, such as "Calculer
 * une moyenne", stay separate rows with their own generators.
 */
#include <array>

#include "engine/college_generators.hpp"
#include "engine/registry.hpp"

namespace brindel {

namespace {

// One catalogue row: the scope and title a lesson is looked up by, and the function that produces
// its questions.
struct GeneratorEntry {
    // A level and subject path such as "5e/maths"; it must equal the caller's scope byte for byte.
    std::string_view scope;
    // Compared byte for byte, so accents, apostrophes and capitals must match the lesson title
    // exactly.
    std::string_view title;
    // Called directly by the closure built in `generator_source`.
    Generator generator;
};

using namespace college;

// Searched in order by exact (scope, title); a title shared by two scopes is two generators.
constexpr std::array<GeneratorEntry, 92> generator_table{{
    {"6e/maths", "Lire et écrire les grands nombres", big_number_digit},
    {"6e/maths", "Les nombres décimaux", decimal_digit},
    {"6e/maths", "Comparer des décimaux", compare_decimals},
    {"6e/maths", "Ranger des décimaux", order_decimals},
    {"6e/maths", "Encadrer un décimal", bracket_decimal},
    {"6e/maths", "Arrondir un décimal", round_decimal},
    {"6e/maths", "La demi-droite graduée", graduated_line},
    {"6e/maths", "Additionner des décimaux", add_decimals},
    {"6e/maths", "Soustraire des décimaux", subtract_decimals},
    {"6e/maths", "Multiplier des décimaux", multiply_decimals},
    {"6e/maths", "Multiplier par 10, 100, 1000", multiply_by_power_of_ten},
    {"6e/maths", "Diviser par 10, 100, 1000", divide_by_power_of_ten},
    {"6e/maths", "La division euclidienne", euclidean_division},
    {"6e/maths", "La division décimale", decimal_division},
    {"6e/maths", "Les priorités opératoires", operation_priority},
    {"6e/maths", "Les ordres de grandeur", order_of_magnitude},
    {"6e/maths", "Lire et écrire une fraction", read_fraction},
    {"6e/maths", "Fraction et partage", fraction_as_decimal},
    {"6e/maths", "Les fractions égales", equal_fractions},
    {"6e/maths", "Simplifier une fraction", simplify_fraction},
    {"6e/maths", "Comparer des fractions", compare_fractions_6e},
    {"6e/maths", "Prendre une fraction d'une quantité", fraction_of_quantity_6e},
    {"6e/maths", "Additionner des fractions", add_fractions_6e},
    {"6e/maths", "Multiples et diviseurs", multiples_and_divisors},
    {"6e/maths", "Les critères de divisibilité", divisibility_rules},
    {"6e/maths", "Nombres pairs et impairs", even_and_odd},
    {"6e/maths", "Le coefficient de proportionnalité", proportionality_coefficient},
    {"6e/maths", "Le passage à l'unité", unit_price},
    {"6e/maths", "Calculer un pourcentage", percentage_6e},
    {"6e/maths", "Les échelles", scales_6e},
    {"6e/maths", "Les vitesses", speeds_6e},
    {"6e/maths", "Calculer une moyenne", mean_6e},
    {"6e/maths", "Convertir des longueurs", convert_lengths},
    {"6e/maths", "Convertir des masses", convert_masses},
    {"6e/maths", "Convertir des contenances", convert_capacities},
    {"6e/maths", "Le périmètre d'un polygone", polygon_perimeter},
    {"6e/maths", "Le périmètre du cercle", circle_perimeter_6e},
    {"6e/maths", "L'aire du rectangle", rectangle_area},
    {"6e/maths", "L'aire du triangle", triangle_area},
    {"6e/maths", "Convertir des aires", convert_areas},
    {"6e/maths", "Le volume du pavé droit", cuboid_volume},
    {"6e/maths", "Convertir des volumes", convert_volumes_6e},
    {"6e/maths", "Convertir des durées", convert_durations},
    {"6e/maths", "Calculer une durée", compute_duration},
    {"6e/maths", "Reconnaître un angle", recognise_angle},

    {"5e/maths", "Découvrir les nombres relatifs", discover_signed_numbers},
    {"5e/maths", "Comparer des relatifs", compare_signed},
    {"5e/maths", "Additionner des relatifs", add_signed},
    {"5e/maths", "Soustraire des relatifs", subtract_signed},
    {"5e/maths", "Enchaîner des additions et soustractions", chain_signed},
    {"5e/maths", "Le repère et les coordonnées", coordinates},
    {"5e/maths", "Comparer des fractions", compare_fractions_5e},
    {"5e/maths", "Additionner des fractions", add_fractions_5e},
    {"5e/maths", "Soustraire des fractions", subtract_fractions},
    {"5e/maths", "Multiplier des fractions", multiply_fractions},
    {"5e/maths", "Fraction d'une quantité", fraction_of_quantity_5e},
    {"5e/maths", "Calculer la valeur d'une expression", evaluate_expression},
    {"5e/maths", "Réduire une expression", reduce_expression},
    {"5e/maths", "Développer avec la distributivité", expand_product},
    {"5e/maths", "Tester une égalité", test_equality},
    {"5e/maths", "Les nombres premiers", prime_numbers},
    {"5e/maths", "Les puissances de 10", powers_of_ten},
    {"5e/maths", "Le produit en croix", cross_product},
    {"5e/maths", "Appliquer un pourcentage", apply_percentage},
    {"5e/maths", "Calculer un pourcentage", percentage_5e},
    {"5e/maths", "Augmenter ou diminuer d'un pourcentage", percentage_change},
    {"5e/maths", "Les échelles", scales_5e},
    {"5e/maths", "Vitesse, distance, durée", speed_distance_time},
    {"5e/maths", "Effectifs et fréquences", frequencies},
    {"5e/maths", "Calculer une moyenne", mean_5e},
    {"5e/maths", "L'étendue", range_of_values},
    {"5e/maths", "Le diagramme circulaire", pie_chart},
    {"5e/maths", "L'aire du parallélogramme", parallelogram_area},
    {"5e/maths", "L'aire du triangle", triangle_area},
    {"5e/maths", "L'aire du disque", disc_area},
    {"5e/maths", "Le périmètre du cercle", circle_perimeter_5e},
    {"5e/maths", "Le volume du prisme droit", prism_volume},
    {"5e/maths", "Le volume du cylindre", cylinder_volume},
    {"5e/maths", "Convertir des volumes", convert_volumes_5e},
    {"5e/maths", "La somme des angles d'un triangle", triangle_angle_sum},
    {"5e/maths", "L'inégalité triangulaire", triangle_inequality},
    {"5e/maths", "Les angles opposés par le sommet", vertical_angles},

    {"6e/anglais", "Les verbes irréguliers au prétérit", irregular_preterite},
    {"6e/anglais", "Le présent simple", present_simple},

    {"6e/sciences", "Calculer une vitesse", speeds_6e},

    {"2de/maths", "Les identités remarquables", remarkable_identities},
    {"2de/maths", "La fonction affine", affine_function},
    {"2de/physique", "La concentration", concentration},
    {"1re/scientifique", "Le rayonnement solaire", solar_radiation},
    {"1re/scientifique", "Le rendement des installations", efficiency},
    {"tle/scientifique", "L'empreinte carbone", carbon_footprint},
    {"tle/scientifique", "Les ordres de grandeur de l'énergie", energy_orders},
}};

}  // namespace

// The `Engine` argument is ignored; it is accepted so this lookup takes the same arguments as
// `special_source`. Both scope and title must match; a title found only under another scope gives
// no source.
std::optional<QuestionSource> generator_source(const Engine&, std::string_view scope, std::string_view title) {
    // Rows are checked in table order and the first match wins. Adding a row with an existing
    // (scope, title) pair would have no effect.
    for (const GeneratorEntry& entry : generator_table) {
        if (entry.scope == scope && entry.title == title) {
            // The generator is copied into the closure, so the returned source holds no reference
            // into the table. Its result is returned as `std::optional<Question>`, matching the
            // signature of the other sources.
            return QuestionSource([generator = entry.generator](Rng& rng) -> std::optional<Question> { return generator(rng); });
        }
    }
    // No row holds this exact pair.
    return std::nullopt;
}

// Appends one entry per row in table order, each tagged "generator"; existing contents of `out`
// are kept, not cleared.
void append_generator_entries(std::vector<CatalogueEntry>& out) {
    for (const auto& entry : generator_table) out.push_back({entry.scope, entry.title, "generator"});
}

}  // namespace brindel
