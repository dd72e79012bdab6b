/*
 * Tests how lesson titles are turned into question families and how those families draw questions.
 * `match_family` reads a title and returns the first rule's `Family` variant, with its parameters,
 * or nothing. `family_source` and `session_loop` turn a title into a seeded series of questions,
 * and `draw_family` or a bare generator draws one question from an `Rng`. The checks cover several
 * layers: the catalogue of titles and the refusal of oversized or degenerate numbers, the
 * title-reading helpers, and properties every series must keep. They also cover exact questions
 * for fixed seeds, distributions over many draws from one shared `Rng`, and the lesson fallback
 * through an `Engine`.
 */
#include <algorithm>
#include <cstdint>
#include <fstream>
#include <map>
#include <optional>
#include <ostream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/engine_test_support.hpp"
#include "engine/families_internal.hpp"
#include "engine/registry.hpp"

namespace brindel::families {
// Readable failures: the alternative's position in the family variant.
void PrintTo(const Family& f, std::ostream* os) { *os << "family alternative #" << f.index(); }
}  // namespace brindel::families

namespace brindel {
namespace {

using families::Carry;
using families::Family;
using nlohmann::json;

// One catalogue entry: a real title and the family its first matching rule must yield, or nullopt
// when no rule may accept it.
struct CatalogueCase {
    const char* title;
    std::optional<Family> expected;
};

// `plain`, `list` and `blend` wrap a generator or a fixed list into the matching variant
// alternative, so the tables below stay short.
Family plain(Generator g) { return families::Plain{g}; }
// The alternative stores the list's address, not a copy, so the list passed in must outlive the
// `Family`. The lists used here are namespace-level objects.
Family list(const families::FixedList& l) { return families::ListOnly{&l}; }
// The `GeometryBehaviour` test expects about 70% of the draws from `blend(ruler_reading,
// measuring_facts, 0.7)` to come from the generator, so `p` acts as the generator's share of
// draws.
Family blend(Generator g, const families::FixedList& l, double p) { return families::Blend{g, &l, p}; }

// Real lesson titles, at least one for every rule, in the order of the rules.
const std::vector<CatalogueCase>& catalogue_cases() {
    using namespace families;
    // Built once on first call and shared by both tests that walk it. Several entries pin edge
    // cases of the grammar. "Diviser par 10, 100, 1000" is refused while "10, 100 et 1000" is
    // accepted, so a list needs "et" before its last number. "Compter de 2 en 5" is refused
    // because the two steps differ. "jusqu'à dix" falls back to the default limit of 5. "Table de
    // 9 et de 10" yields only the table of 9.
    static const std::vector<CatalogueCase> cases = {
        {"Table de 7", TimesTableOf{7}},
        {"Table de 9 et de 10", TimesTableOf{9}},
        {"Les tables de multiplication de 2, 3 et 4", TimesTablesList{{2, 3, 4}}},
        {"Les tables de multiplication de 2, 5 et 10", TimesTablesList{{2, 5, 10}}},
        {"Réviser les Tables de Multiplication de 6 à 9", TimesTablesList{{6}}},
        {"Tables de multiplication de la semaine", TimesTablesList{{2, 3}}},
        // U+212A lower-cases to a shorter text: the list is still read from the title as stored.
        {"\u212A Les tables de multiplication de 4 et 5", TimesTablesList{{4, 5}}},
        {"Les tables de multiplication jusqu'à 7", TimesTablesUpTo{7}},
        {"Les tables de multiplication jusqu'à dix", TimesTablesUpTo{5}},
        {"Les tables de multiplication", plain(times_tables_all)},
        {"Les tables de division", plain(division_tables)},
        {"Multiplication jusqu'à 5 × 5", plain(small_products)},
        {"Multiplications jusqu'à 5 × 5", plain(small_products)},
        {"Multiplier par un multiple de 10", plain(times_tens_multiple)},
        {"Diviser par 2", DivideBy{2}},
        {"Diviser par 2 et 5", DivideByList{{2, 5}}},
        {"Diviser par 10, 100 et 1000", DivideByList{{10, 100, 1000}}},
        {"Diviser par 10, 100, 1000", std::nullopt},
        {"Divisions avec un diviseur jusqu'à 5", DivisionsUpTo{5, false}},
        {"Divisions à trou avec un diviseur jusqu'à 9", DivisionsUpTo{9, true}},
        {"Comprendre la division", plain(sharing_groups)},
        {"Associer multiplication et division", plain(sharing_groups)},
        {"Ajouter 3", AddJump{3}},
        {"Ajouter 0", AddJump{0}},
        {"Soustraire 4", SubtractJump{4}},
        {"Les compléments à 10", plain(complement_to_ten)},
        {"Compléments à 10", plain(complement_to_ten)},
        {"Le double", plain(double_of)},
        {"Moitié et double", plain(double_of)},
        {"La moitié", plain(half_of)},
        {"Le double plus un", plain(double_plus_one)},
        {"Double moins un", plain(double_minus_one)},
        {"Demi, tiers et quart", plain(part_of)},
        {"Les fractions simples", plain(unit_fraction_of)},
        {"Comprendre les fractions", plain(unit_fraction_of)},
        {"Compter de 2 en 2", CountBy{2}},
        {"Compter de 5 en 5", CountBy{5}},
        {"Compter de 2 en 5", std::nullopt},
        {"Suites de nombres croissants", plain(rising_run)},
        {"Suites de nombres décroissants", plain(falling_run)},
        {"Compléter des suites de nombres", SteppedRun{{2, 5, 10, 1}, 100}},
        {"Suites de nombres jusqu'à 1 000", SteppedRun{{10, 100, 5, 2}, 1000}},
        {"Ranger dans l'ordre croissant et décroissant", plain(count_on_or_back)},
        {"Unités et dizaines", DigitOfPlace{99}},
        {"Unités, dizaines et centaines", DigitOfPlace{999}},
        {"Unités, dizaines, centaines et milliers", DigitOfPlace{9999}},
        {"Décomposer des nombres", TensAndUnits{99, false}},
        {"Recomposer des nombres jusqu'à 1 000", TensAndUnits{1000, true}},
        {"Décomposer des nombres jusqu'à 100 000", TensAndUnits{9999, false}},
        {"Décomposer des nombres de 1 à 100", std::nullopt},
        {"Compter des dizaines et des unités", TensAndUnits{99, true}},
        {"Compter des dizaines et des unités jusqu'à 999", TensAndUnits{999, true}},
        {"Tableau des nombres de 1 à 100", plain(next_or_previous)},
        {"Droites graduées", LineMidpoint{100, 10}},
        {"Droites graduées jusqu'à 1 000", LineMidpoint{1000, 100}},
        {"Comparer des nombres", CompareSign{100}},
        {"Comparer des nombres jusqu'à 1 000", CompareSign{1000}},
        {"Ordonner des nombres jusqu'à 1 000", SmallestLargest{1000}},
        {"Comparer et ranger des nombres", SmallestLargest{100}},
        {"Nombres pairs et impairs", plain(even_odd)},
        {"Compter des collections", HowMany{10}},
        {"Compter jusqu'à 100", HowMany{12}},
        {"Apprendre à compter jusqu'à 5", HowMany{5}},
        {"Estimer à la dizaine la plus proche", plain(nearest_ten)},
        {"Estimer des sommes", plain(estimate_sum)},
        {"Estimer le résultat d'une addition", plain(estimate_sum)},
        {"Estimer des différences", plain(estimate_difference)},
        {"Estimer des produits", plain(estimate_product)},
        {"Ajouter un multiple de 10", AddTens{10, false, false}},
        {"Soustraire un multiple de 100", AddTens{100, true, false}},
        {"Additionner ou soustraire des multiples de 10", AddTens{10, true, true}},
        {"Ajouter ou retrancher un multiple de 10", AddTens{10, true, true}},
        {"10 de plus ou de moins", TenMoreOrLess{10}},
        {"100 de plus ou de moins", TenMoreOrLess{100}},
        {"Additions posées à trois chiffres, sans retenue", ColumnAddition{3, Carry::without}},
        {"Additions posées de nombres à deux chiffres avec retenues", ColumnAddition{2, Carry::with}},
        {"Addition posée à quatre chiffres", ColumnAddition{4, Carry::either}},
        {"Les additions posées", ColumnAddition{2, Carry::either}},
        // Text left after the column-addition grammar: on to the later rules.
        {"Additions posées et calcul mental", SumUpTo{20}},
        {"Soustractions posées avec retenue", ColumnSubtraction{Carry::with}},
        {"Les soustractions posées sans retenue", ColumnSubtraction{Carry::without}},
        {"Soustraction posée", ColumnSubtraction{Carry::either}},
        {"Additions posées à trou", plain(column_addition_gap)},
        {"Addition à un chiffre", OneOperandSize{false, false}},
        {"Soustraction avec un nombre à trois chiffres", OneOperandSize{true, true}},
        {"Addition avec un nombre à plusieurs chiffres", OneOperandSize{true, false}},
        {"L'addition réitérée", RepeatedAddition{25}},
        {"Addition réitérée jusqu'à 30", RepeatedAddition{30}},
        {"Comprendre la multiplication", plain(groups_story)},
        {"Approche de la multiplication", plain(groups_story)},
        {"Comprendre l'addition et la soustraction", plain(add_or_take_story)},
        {"Comprendre l'addition", plain(add_story)},
        {"Comprendre la soustraction", plain(take_story)},
        {"Trouver les additions correspondant à une somme", MissingAddend{10}},
        {"Additions à trou", MissingTerm{20, false, true}},
        {"Soustractions à trou jusqu'à 50", MissingTerm{50, true, false}},
        {"Additions et soustractions À TROU", MissingTerm{20, true, true}},
        {"Additions et soustractions jusqu'à 100", AddOrSubtract{100}},
        {"Additions jusqu'à 1 000", SumUpTo{1000}},
        {"Additionner jusqu'à 20", SumUpTo{20}},
        {"Soustractions jusqu'à 100", DifferenceUpTo{100}},
        {"Soustraire : nombres jusqu'à 10", DifferenceUpTo{10}},
        {"Convertir des longueurs", plain(length_conversion)},
        {"Convertir des unités de masse", plain(mass_conversion)},
        {"Contenances", plain(capacity_conversion)},
        {"Les unités de temps", list(time_units)},
        {"Temps", list(time_units)},
        {"Durées et dates", list(time_units)},
        {"Classification des triangles", list(triangle_kinds)},
        {"Les angles", blend(angle_kind, angle_facts, 0.65)},
        // The angle rule comes first and "rectangle" contains "angle".
        {"Périmètre du rectangle", blend(angle_kind, angle_facts, 0.65)},
        {"Les droites", list(line_facts)},
        {"Droites parallèles et perpendiculaires", list(line_facts)},
        {"Le cercle", list(circle_facts)},
        {"La symétrie axiale", list(symmetry_facts)},
        {"Les solides", blend(solid_name, solid_facts, 0.65)},
        {"Empreintes de formes", blend(solid_name, solid_facts, 0.65)},
        {"Les figures planes", blend(plane_figure, plane_figure_facts, 0.65)},
        {"Côtés et sommets", blend(plane_figure, plane_figure_facts, 0.65)},
        {"Propriétés de l'addition", plain(swap_addends)},
        {"La commutativité", plain(swap_addends)},
        {"Propriétés de la multiplication", plain(swap_factors)},
        {"Trouver les soustractions correspondant à une différence", MissingSubtrahend{10}},
        {"Trouver les additions et soustractions correspondant à un résultat", MissingAddOrSub{20}},
        {"Soustraire un nombre à un chiffre d'un nombre à deux chiffres avec retenue", TwoDigitDifference{true, true}},
        {"Soustraire des nombres à deux chiffres sans retenue", TwoDigitDifference{false, false}},
        {"Additionner et soustraire jusqu'à 100", AddOrSubtract{100}},
        {"Multiplications à trou", MissingFactor{false}},
        {"Multiplications à trou jusqu'à 5 × 5", MissingFactor{true}},
        {"Faire des groupes égaux", EqualGroups{false}},
        {"Partager en groupes égaux", EqualGroups{true}},
        {"Nombres premiers et composés", plain(prime_or_composite)},
        {"La valeur d'un chiffre", plain(digit_value)},
        {"Multiplication posée d'un nombre à 2 chiffres", ColumnMultiplication{2}},
        {"Multiplication posée d'un nombre à 3 chiffres par un nombre à 1 chiffre", ColumnMultiplication{3}},
        {"Additions, soustractions, multiplications et divisions", plain(four_operations)},
        {"Additionner, soustraire, multiplier et diviser", plain(four_operations)},
        {"Sens de la division", plain(sharing_story)},
        {"Périmètre du carré", plain(perimeter)},
        {"Comparer des longueurs", plain(compare_lengths)},
        {"Comparer des masses", plain(compare_masses)},
        {"Lire un thermomètre", blend(thermometer_reading, temperature_facts, 0.65)},
        {"La température", blend(thermometer_reading, temperature_facts, 0.65)},
        {"Se repérer sur un quadrillage", blend(grid_cell, grid_facts, 0.7)},
        {"Compléter une suite de dessins", plain(shape_pattern)},
        {"Mesurer des longueurs à l'aide d'objets", list(measuring_facts)},
        {"Mesurer avec une règle", blend(ruler_reading, measuring_facts, 0.7)},
        {"Comparer des volumes", plain(compare_capacities)},
        {"Lire l'heure", std::nullopt},
        {"", std::nullopt},
    };
    return cases;
}

// Each title is checked against the whole rule list. Equality on `std::optional<Family>` requires
// both sides to be empty, or both to hold the same alternative with equal parameters. The
// `PrintTo` above makes a failure show the alternative's index.
TEST(FamilyCatalogue, FirstMatchingRuleNamesTheFamilyAndItsParameters) {
    for (const auto& c : catalogue_cases()) {
        EXPECT_EQ(families::match_family(c.title), c.expected) << c.title;
    }
}

// Numbers that do not fit 64 bits, and parameters that would leave a family nothing sound to
// draw: a limit falls back to the default, any other number or unsound parameter refuses the rule.
TEST(FamilyCatalogue, OversizedAndDegenerateNumbersInTitles) {
    using namespace families;
    // Several cases pin the overflow bound. 922337203685477580 is `INT64_MAX / 10` rounded down:
    // times ten it gives 9223372036854775800, which still fits, while one more gives
    // 9223372036854775810, which does not. "Ajouter 9223372036854775800" fits in 64 bits yet is
    // refused, so the jump rules check more than whether the number parses. A limit too large to
    // read falls back to the family default, as with `SumUpTo{20}`.
    const std::vector<CatalogueCase> cases = {
        {"Les tables de multiplication jusqu'à 99999999999999999999", TimesTablesUpTo{5}},
        {"Additions jusqu'à 99999999999999999999", SumUpTo{20}},
        {"Table de 99999999999999999999", std::nullopt},
        {"Table de 922337203685477580", TimesTableOf{922337203685477580}},
        {"Table de 922337203685477581", std::nullopt},
        {"Les tables de multiplication de 2 et 99999999999999999999", std::nullopt},
        {"Diviser par 99999999999999999999", std::nullopt},
        {"Diviser par 2 et 99999999999999999999", std::nullopt},
        {"Divisions avec un diviseur jusqu'à 99999999999999999999", std::nullopt},
        {"Ajouter 99999999999999999999", std::nullopt},
        {"Ajouter 9223372036854775800", std::nullopt},
        {"Soustraire 9223372036854775800", std::nullopt},
        {"Compter de 99999999999999999999 en 99999999999999999999", std::nullopt},
        {"Décomposer des nombres jusqu'à 99999999999999999999", std::nullopt},
        {"Multiplication posée d'un nombre à 99999999999999999999 chiffres", std::nullopt},
        // Dividing by zero has no answer.
        {"Diviser par 0", std::nullopt},
        {"Diviser par 0 et 5", std::nullopt},
        // Three different numbers need at least three to choose from.
        {"Ordonner des nombres jusqu'à 2", std::nullopt},
        {"Ordonner des nombres jusqu'à 3", SmallestLargest{3}},
        {"L'addition réitérée jusqu'à 5", std::nullopt},
        {"L'addition réitérée jusqu'à 6", RepeatedAddition{6}},
        {"Trouver les additions correspondant à une somme jusqu'à 2", std::nullopt},
        {"Trouver les soustractions correspondant à une différence jusqu'à 1", std::nullopt},
        {"Droites graduées jusqu'à 9", std::nullopt},
        {"Droites graduées jusqu'à 10", LineMidpoint{10, 10}},
        {"Compter jusqu'à 1", std::nullopt},
        {"Compter jusqu'à 2", HowMany{2}},
        {"Décomposer des nombres jusqu'à 10", std::nullopt},
        {"Les tables de multiplication jusqu'à 0", std::nullopt},
        {"Divisions avec un diviseur jusqu'à 1", std::nullopt},
        {"Soustractions jusqu'à 0", std::nullopt},
        // A refused rule does not match: the title goes on to the later rules.
        {"Additions à trou jusqu'à 1", SumUpTo{1}},
        // A sum within 0 is still a sound question.
        {"Additions jusqu'à 0", SumUpTo{0}},
    };
    // Each failure message streams its own title, so one bad case does not hide the others.
    for (const auto& c : cases) EXPECT_EQ(families::match_family(c.title), c.expected) << c.title;
}

// `lower_text` lowers ASCII and accented capitals, passes an invalid byte such as `0xff` through
// unchanged, and turns the three-byte U+212A into the one-byte "k". Lowering can therefore shorten
// a title.
TEST(FamilyCatalogue, TitleReading) {
    EXPECT_EQ(families::lower_text("ÉCOLE Été À TROU"), "école été à trou");
    EXPECT_EQ(families::lower_text("A\xff" "B"), "a\xff" "b");
    EXPECT_EQ(families::lower_text("\u212A"), "k");

    // `title_limit` reads the first number after "jusqu'à". It accepts an ordinary space, U+00A0
    // or U+202F as thousands separators and a space or tab after the apostrophe, and ignores any
    // later number. It gives nullopt for a limit in words, a missing phrase, or a value above
    // `INT64_MAX`.
    const std::vector<std::pair<const char*, std::optional<std::int64_t>>> limits = {
        {"Additions jusqu'à 1 000", 1000},
        {"Additions jusqu'à 1\u00a0000", 1000},
        {"Additions jusqu'à 10\u202f000", 10000},
        {"Additions jusqu' à\t20", 20},
        {"Additions jusqu'à 20 et plus 30", 20},
        {"Additions jusqu'à dix", std::nullopt},
        {"Additions", std::nullopt},
        {"Additions jusqu'à 9223372036854775807", INT64_MAX},
        {"Additions jusqu'à 9223372036854775808", std::nullopt},
    };
    for (const auto& [title, limit] : limits) EXPECT_EQ(families::title_limit(title), limit) << title;

    // `exact_integer` accepts leading zeros but refuses empty text, inner spaces and any sign.
    EXPECT_EQ(families::exact_integer("042"), 42);
    EXPECT_EQ(families::exact_integer(""), std::nullopt);
    EXPECT_EQ(families::exact_integer("4 2"), std::nullopt);
    EXPECT_EQ(families::exact_integer("-4"), std::nullopt);
}

// ---- Properties of every series ------------------------------------------------------------

// A whole number as a pupil reads it: grouped by thousands from four digits on.
bool is_integer_text(const std::string& s) {
    // The whole text must match: an optional minus, then "0" or a leading group of one to three
    // digits, then groups of exactly three digits, each after U+00A0. So "-12 345" with a no-break
    // space passes, while "12345", "0042" and "1 000" with an ordinary space fail. The two UTF-8
    // bytes of U+00A0 sit inside the repeated group, so the `*` repeats the separator and its
    // digits together.
    return std::regex_match(s, std::regex("-?(0|[1-9][0-9]{0,2}(\u00A0[0-9]{3})*)"));
}

// The `ASSERT` lines return only from this helper, so the calling test goes on with its next
// checks after a failed assertion here.
void expect_well_formed_figure(const json& fig, const std::string& context) {
    // Every primitive a family may emit must be listed here, or each question using it fails this
    // check.
    static const std::set<std::string> primitives = {"TokenGroups", "NumberLine",    "PatternStrip", "FractionDisc",
                                                     "ColumnOperation", "Angle",     "Solid",        "Polygon",
                                                     "MeasuredShape",   "Balance",   "Thermometer",  "SquaredGrid"};
    ASSERT_TRUE(fig.is_object()) << context;
    // Exactly the four keys `kind`, `primitive`, `props` and `caption`; any extra key fails.
    EXPECT_EQ(fig.size(), 4u) << context;
    EXPECT_EQ(fig.value("kind", ""), "svg") << context;
    ASSERT_TRUE(fig.contains("primitive") && fig["primitive"].is_string()) << context;
    EXPECT_TRUE(primitives.count(fig["primitive"].get<std::string>())) << context << " " << fig["primitive"];
    EXPECT_TRUE(fig.contains("props") && fig["props"].is_object()) << context;
    ASSERT_TRUE(fig.contains("caption")) << context;
    EXPECT_TRUE(fig["caption"].is_null() || fig["caption"].is_string()) << context;
}

// The answer of every calculation prompt, recomputed from the prompt itself.
std::optional<std::int64_t> expected_from_prompt(const std::string& prompt) {
    // Each `Shape` pairs an anchored prompt pattern with a function of up to three captured
    // numbers. The function returns nullopt when the prompt has no whole-number answer, and
    // nothing is then compared.
    struct Shape {
        std::regex pattern;
        std::optional<std::int64_t> (*answer)(std::int64_t, std::int64_t, std::int64_t);
    };
    // The patterns use the signs ×, −, ÷ and "?" exactly as the prompts print them. A prompt in
    // any other form, such as one with an ASCII hyphen, matches no shape and its answer goes
    // unchecked.
    static const std::vector<Shape> shapes = {
        {std::regex(R"(^(\d+) × (\d+) = \?$)"), [](auto a, auto b, auto) -> std::optional<std::int64_t> { return a * b; }},
        {std::regex(R"(^(\d+) \+ (\d+) = \?$)"), [](auto a, auto b, auto) -> std::optional<std::int64_t> { return a + b; }},
        {std::regex(R"(^(\d+) − (\d+) = \?$)"),
         [](auto a, auto b, auto) -> std::optional<std::int64_t> { return a >= b ? std::optional(a - b) : std::nullopt; }},
        {std::regex(R"(^(\d+) ÷ (\d+) = \?$)"),
         [](auto a, auto b, auto) -> std::optional<std::int64_t> {
             // Division answers only when the divisor is non-zero and divides exactly, as in 12 ÷
             // 4 → 3. For 13 ÷ 4 no answer is expected.
             return b != 0 && a % b == 0 ? std::optional(a / b) : std::nullopt; }},
        {std::regex(R"(^\? ÷ (\d+) = (\d+)$)"), [](auto a, auto b, auto) -> std::optional<std::int64_t> { return a * b; }},
        {std::regex(R"(^(\d+) ÷ \? = (\d+)$)"),
         [](auto a, auto b, auto) -> std::optional<std::int64_t> {
             return b != 0 && a % b == 0 ? std::optional(a / b) : std::nullopt; }},
        {std::regex(R"(^(\d+) × \? = (\d+)$)"),
         [](auto a, auto b, auto) -> std::optional<std::int64_t> {
             // For "a × ? = b" the factor is b / a, only when a is non-zero and divides b: 3 × ? =
             // 12 → 4.
             return a != 0 && b % a == 0 ? std::optional(b / a) : std::nullopt; }},
        {std::regex(R"(^(\d+) \+ \? = (\d+)$)"),
         [](auto a, auto b, auto) -> std::optional<std::int64_t> { return b >= a ? std::optional(b - a) : std::nullopt; }},
        {std::regex(R"(^(\d+) − \? = (\d+)$)"),
         [](auto a, auto b, auto) -> std::optional<std::int64_t> { return a >= b ? std::optional(a - b) : std::nullopt; }},
        {std::regex(R"(^(\d+) \+ (\d+) = (\d+) \+ \?$)"),
         [](auto a, auto b, auto c) -> std::optional<std::int64_t> { return a + b - c; }},
        {std::regex(R"(^(\d+) × (\d+) = (\d+) × \?$)"),
         [](auto a, auto b, auto c) -> std::optional<std::int64_t> {
             // For "a × b = c × ?" the product a·b must be divisible by a non-zero c: 4 × 6 = 8 ×
             // ? → 24 / 8 = 3.
             return c != 0 && (a * b) % c == 0 ? std::optional(a * b / c) : std::nullopt; }},
        {std::regex(R"(^(\d+) \+ (\d+) = \? \(pense au double de (\d+)\)$)"),
         [](auto a, auto b, auto) -> std::optional<std::int64_t> { return a + b; }},
        {std::regex(R"(^Le double de (\d+) = \?$)"), [](auto a, auto, auto) -> std::optional<std::int64_t> { return 2 * a; }},
        {std::regex(R"(^La moitié de (\d+) = \?$)"),
         [](auto a, auto, auto) -> std::optional<std::int64_t> { return a % 2 == 0 ? std::optional(a / 2) : std::nullopt; }},
        {std::regex(R"(^1/(\d+) de (\d+) = \?$)"),
         [](auto a, auto b, auto) -> std::optional<std::int64_t> { return b % a == 0 ? std::optional(b / a) : std::nullopt; }},
        {std::regex(R"(^(\d+) = (\d+) dizaines? et \? unités$)"),
         [](auto a, auto b, auto) -> std::optional<std::int64_t> { return a - 10 * b; }},
        {std::regex(R"(^(\d+) dizaines? et (\d+) unités? = \?$)"),
         [](auto a, auto b, auto) -> std::optional<std::int64_t> { return 10 * a + b; }},
        {std::regex(R"(^(\d+) centaines?, (\d+) dizaines? et (\d+) unités? = \?$)"),
         [](auto a, auto b, auto c) -> std::optional<std::int64_t> { return 100 * a + 10 * b + c; }},
        {std::regex(R"(^(\d+) m = \? cm$)"), [](auto a, auto, auto) -> std::optional<std::int64_t> { return 100 * a; }},
        {std::regex(R"(^(\d+) cm = \? mm$)"), [](auto a, auto, auto) -> std::optional<std::int64_t> { return 10 * a; }},
        {std::regex(R"(^(\d+) km = \? m$)"), [](auto a, auto, auto) -> std::optional<std::int64_t> { return 1000 * a; }},
        {std::regex(R"(^(\d+) kg = \? g$)"), [](auto a, auto, auto) -> std::optional<std::int64_t> { return 1000 * a; }},
        {std::regex(R"(^(\d+) g = \? kg$)"), [](auto a, auto, auto) -> std::optional<std::int64_t> { return a / 1000; }},
        {std::regex(R"(^(\d+) L = \? cL$)"), [](auto a, auto, auto) -> std::optional<std::int64_t> { return 100 * a; }},
        {std::regex(R"(^(\d+) L = \? dL$)"), [](auto a, auto, auto) -> std::optional<std::int64_t> { return 10 * a; }},
    };
    // The patterns expect plain runs of digits, so the prompt first goes through
    // `without_digit_groups`. A grouped number such as 7 261 would otherwise break the `\d+`
    // match.
    const std::string plain = testing::without_digit_groups(prompt);
    std::smatch m;
    for (const auto& shape : shapes) {
        if (!std::regex_match(plain, m, shape.pattern)) continue;
        // Capture groups beyond a pattern's count read as 0; `m.size()` is the group count plus
        // one. `std::stoll` throws `std::out_of_range` on a capture too large for 64 bits, which
        // fails the test with an exception.
        auto at = [&](std::size_t i) { return i < m.size() ? std::stoll(m[i].str()) : std::int64_t{0}; };
        // The first matching shape decides, even when its answer is nullopt; later shapes are not
        // tried.
        return shape.answer(at(1), at(2), at(3));
    }
    return std::nullopt;
}

// Checks one question of a family; the context names the title and the seed.
void expect_sound_question(const Question& q, const std::string& context) {
    EXPECT_FALSE(q.prompt.empty()) << context;
    // The `multiple_choice` flag must agree with the presence of choices.
    EXPECT_EQ(q.multiple_choice, q.choices.has_value()) << context;
    if (q.choices) {
        const auto& c = *q.choices;
        // A choice list must hold the answer, have no duplicates and offer at least two options.
        EXPECT_NE(std::find(c.begin(), c.end(), q.answer), c.end()) << context << ": " << q.prompt;
        EXPECT_EQ(std::set<std::string>(c.begin(), c.end()).size(), c.size()) << context << ": " << q.prompt;
        EXPECT_GE(c.size(), 2u) << context;
    } else {
        // Typed answers must be whole numbers written as a pupil reads them, so "-10" passes and
        // "1000" without its group separator fails.
        EXPECT_TRUE(is_integer_text(q.answer)) << context << ": " << q.prompt << " → " << q.answer;
    }
    if (q.figure) expect_well_formed_figure(*q.figure, context + ": " + q.prompt);
    // Only prompts in a known calculation shape are recomputed; geometry and wording prompts are
    // checked by the rules above alone.
    if (auto expected = expected_from_prompt(q.prompt)) {
        EXPECT_EQ(q.answer, format_int(*expected)) << context << ": " << q.prompt;
    }
    // For a sequence prompt, the first three strip items must be evenly spaced and the fourth
    // empty, and the answer must be the next term. With items 4, 6, 8 the step is 2 and the answer
    // is 8 + 2 = 10.
    if (q.prompt == "Continue la suite.") {
        ASSERT_TRUE(q.figure) << context;
        const auto& items = (*q.figure)["props"]["items"];
        ASSERT_EQ(items.size(), 4u) << context;
        const auto x = std::stoll(testing::without_digit_groups(items[0].get<std::string>()));
        const auto y = std::stoll(testing::without_digit_groups(items[1].get<std::string>()));
        const auto z = std::stoll(testing::without_digit_groups(items[2].get<std::string>()));
        EXPECT_EQ(y - x, z - y) << context;
        EXPECT_EQ(q.answer, format_int(z + (z - y))) << context;
        EXPECT_EQ(items[3], "") << context;
    }
}

// A title's series, over a spread of seeds: short, without repeats, every question sound.
void expect_sound_series(const std::string& title, const QuestionSource& source) {
    // The seeds run from 1 to 2147483646, so each family is tried on small and large seeds alike.
    for (std::uint32_t seed : {1u, 2u, 7u, 42u, 1000u, 123456u, 2147483646u}) {
        const std::string context = title + " / seed " + std::to_string(seed);
        // A title whose family draws no series fails here, before its questions are read.
        auto series = session_loop(source, seed);
        ASSERT_TRUE(series) << context;
        EXPECT_GE(series->size(), 1u) << context;
        EXPECT_LE(series->size(), 10u) << context;
        std::set<std::string> seen;
        for (const auto& q : *series) {
            // The key joins prompt, answer and the serialised figure. Two questions with the same
            // prompt and answer but different figures count as different, while a repeat of all
            // three fails.
            const std::string key = q.prompt + "|" + q.answer + "|" + (q.figure ? q.figure->dump() : "");
            EXPECT_TRUE(seen.insert(key).second) << context << ": repeated " << q.prompt;
            expect_sound_question(q, context);
        }
    }
}

// Only titles with an expected family are served. `family_source` must succeed for each of them,
// and the counter guards against a loop that checks nothing.
TEST(FamilySeries, EveryTitleGivesAShortSeriesOfSoundQuestions) {
    std::size_t checked_titles = 0;
    for (const auto& c : catalogue_cases()) {
        if (!c.expected) continue;
        auto source = family_source(c.title);
        ASSERT_TRUE(source) << c.title;
        ++checked_titles;
        expect_sound_series(c.title, *source);
    }
    EXPECT_GT(checked_titles, 0u);
}

// The titles the bundled pack really uses, numbers grouped by thousands included.
TEST(FamilySeries, EveryPrimaryMathsTitleOfTheBundledPackGivesSoundQuestions) {
    // `BRINDEL_SOURCE_DIR` points at the source tree, so the real bundled curriculum is read.
    // `json::parse` throws on a malformed file, which fails the test.
    std::ifstream in(std::string(BRINDEL_SOURCE_DIR) + "/content/api/contenu/curriculum.json");
    ASSERT_TRUE(in);
    const json curriculum = json::parse(in);
    std::size_t checked_titles = 0;
    for (const auto& [scope, lessons] : curriculum.at("lessons").items()) {
        // A scope such as "cm1/maths" gives the level "cm1". A key without '/' makes `find` return
        // `npos`, and `substr` then keeps the whole key.
        const std::string level = scope.substr(0, scope.find('/'));
        const bool primary = level == "cp" || level == "ce1" || level == "ce2" || level == "cm1" || level == "cm2";
        // Only the five primary levels and their maths scopes are walked.
        if (!primary || !scope.ends_with("/maths")) continue;
        for (const auto& lesson : lessons) {
            const std::string title = lesson.at("title").get<std::string>();
            // A title that no rule accepts is skipped, so only the titles the engine actually
            // serves are checked.
            if (auto source = family_source(title)) {
                ++checked_titles;
                expect_sound_series(scope + " « " + title + " »", *source);
            }
        }
    }
    EXPECT_GT(checked_titles, 0u);
}

// The same seed must give an equal series twice, and seed 100 must differ from seed 99, for each
// of these three titles.
TEST(FamilySeries, OneSeedAlwaysGivesTheSameSeries) {
    for (const char* title : {"Les tables de multiplication de 2, 5 et 10", "Les solides", "Estimer des sommes"}) {
        auto source = family_source(title);
        ASSERT_TRUE(source);
        EXPECT_EQ(session_loop(*source, 99), session_loop(*source, 99)) << title;
        EXPECT_NE(session_loop(*source, 99), session_loop(*source, 100)) << title;
    }
}

// Each fixed list needs at least ten rows, distinct prompts, and an answer present among each
// row's own choices.
TEST(FamilySeries, FixedListsHoldTheirAnswers) {
    using namespace families;
    for (const FixedList* l : {&time_units, &triangle_kinds, &angle_facts, &line_facts, &circle_facts, &symmetry_facts,
                               &solid_facts, &plane_figure_facts, &temperature_facts, &grid_facts, &measuring_facts}) {
        EXPECT_GE(l->rows.size(), 10u) << l->name;
        // The views point into the rows' own strings; the lists are namespace-level, so the views
        // stay valid for the loop.
        std::set<std::string_view> prompts;
        for (const auto& row : l->rows) {
            EXPECT_TRUE(prompts.insert(row.prompt).second) << l->name << ": " << row.prompt;
            EXPECT_NE(std::find(row.choices.begin(), row.choices.end(), row.answer), row.choices.end())
                << l->name << ": " << row.prompt;
        }
    }
}

// ---- Exact questions -----------------------------------------------------------------------

Question draw_title(const char* title, std::uint32_t seed) {
    // One question is drawn straight from the family with a fresh `Rng`, outside `session_loop`,
    // so an exact case depends only on that seed's first draws.
    auto family = families::match_family(title);
    EXPECT_TRUE(family) << title;
    Rng rng{seed};
    return families::draw_family(rng, *family);
}

// Builds a typed question: `Question`'s fields in order are prompt, answer, choices, figure and
// the `multiple_choice` flag, which is false here.
Question typed(std::string prompt, std::string answer, std::optional<json> figure = std::nullopt) {
    return Question{std::move(prompt), std::move(answer), std::nullopt, std::move(figure), false};
}

// Builds a multiple-choice question with its option list and the flag set to true.
Question fixed(std::string prompt, std::string answer, std::vector<std::string> choices,
               std::optional<json> figure = std::nullopt) {
    return Question{std::move(prompt), std::move(answer), std::move(choices), std::move(figure), true};
}

// Builds a figure with exactly the four keys `expect_well_formed_figure` requires. The caption is
// null unless given. nlohmann `json` objects compare by key, so the order of props written here
// does not matter.
json figure(const char* primitive, json props, json caption = nullptr) {
    return json{{"kind", "svg"}, {"primitive", primitive}, {"props", std::move(props)}, {"caption", std::move(caption)}};
}

// Seed 0 draws 0.26642920868471265, 0.0003297457005828619, 0.2232720274478197, …; the other
// seeds were found by drawing the stated values by hand.
TEST(FamilyExamples, ExactQuestions) {
    struct Case {
        const char* title;
        std::uint32_t seed;
        Question expected;
    };
    // Some expected answers can be checked by hand. The estimated sum 41 + 21 rounds to 60,
    // offered between 40 and 80. In 7 261 the 6 stands in the tens place, so it is worth 60. The
    // number-line figures mark the start of the jump in `highlights` and its end in `unknown`.
    const std::vector<Case> cases = {
        {"Table de 7", 7, typed("0 × 7 = ?", "0")},
        {"Table de 7", 0, typed("2 × 7 = ?", "14")},
        {"Les tables de multiplication de 2, 5 et 10", 0, typed("1 × 2 = ?", "2")},
        {"Ajouter 3", 0,
         typed("2 + 3 = ?", "5",
               figure("NumberLine", {{"from", 1},
                                     {"highlights", {2}},
                                     {"jump", {{"from", 2}, {"label", "+ 3"}, {"to", 5}}},
                                     {"step", 1},
                                     {"to", 6},
                                     {"unknown", 5}}))},
        {"Soustraire 4", 0,
         typed("6 − 4 = ?", "2",
               figure("NumberLine", {{"from", 1},
                                     {"highlights", {6}},
                                     {"jump", {{"from", 6}, {"label", "− 4"}, {"to", 2}}},
                                     {"step", 1},
                                     {"to", 7},
                                     {"unknown", 2}}))},
        {"Ajouter 0", 0, typed("2 + 0 = ?", "2")},
        // Thirteen draws of 1 to 3 before three different numbers are held.
        {"Ordonner des nombres jusqu'à 3", 0, typed("Le plus petit de : 1, 2, 3 ?", "1")},
        {"Estimer des sommes", 0,
         fixed("Environ combien : 41 + 21 ? (à la dizaine près)", "60", {"40", "60", "80"})},
        {"La valeur d'un chiffre", 5, typed("Dans 7\u00A0261, que vaut le chiffre 6 ?", "60")},
        {"Compter de 2 en 2", 0,
         typed("Continue la suite.", "10",
               figure("PatternStrip", {{"items", {"4", "6", "8", ""}}, {"unknownAt", 3}}))},
    };
    // Question equality compares every field, figure included, so any change in drawing order or
    // figure props shows up here.
    for (const auto& c : cases) EXPECT_EQ(draw_title(c.title, c.seed), c.expected) << c.title << " / " << c.seed;
}

// Generators are called directly with an `Rng`, bypassing title matching, so these cases pin the
// generators alone.
TEST(FamilyExamples, GeometryExactQuestions) {
    using namespace families;
    struct Case {
        Generator generator;
        std::uint32_t seed;
        Question expected;
    };
    // 2 kg against 2 000 g is equal, and the balance figure is then level, with `tilt` set to
    // "even". 99 cm against 98 cm gives ">".
    const std::vector<Case> cases = {
        {grid_cell, 30,
         fixed("Quelle est la case du jeton ?", "E4", {"E1", "A4", "E4"},
               figure("SquaredGrid", {{"cols", 5}, {"marks", {{{"col", 5}, {"row", 4}}}}, {"rows", 4}}))},
        {shape_pattern, 7,
         fixed("Quel motif vient ensuite ?", "●", {"★", "●"},
               figure("PatternStrip", {{"items", {"★", "★", "●", "★", "★", "●", "★", "★", ""}}, {"unknownAt", 8}}))},
        {compare_lengths, 79, fixed("99 cm … 98 cm", ">", {"<", "=", ">"})},
        {compare_masses, 16793,
         fixed("2 kg … 2\u00A0000 g", "=", {"<", "=", ">"},
               figure("Balance", {{"left", "2 kg"}, {"right", "2\u00A0000 g"}, {"tilt", "even"}}))},
        {thermometer_reading, 7,
         typed("Quelle température indique le thermomètre ? (en °C)", "-10",
               figure("Thermometer", {{"celsius", -10}, {"unknown", true}}))},
    };
    for (const auto& c : cases) {
        Rng rng{c.seed};
        EXPECT_EQ(c.generator(rng), c.expected) << c.seed;
    }
}

// ---- Behaviour over many draws -------------------------------------------------------------

template <class Check>
void for_draws(const char* title, int count, Check check) {
    auto family = families::match_family(title);
    ASSERT_TRUE(family) << title;
    Rng rng{12345};
    for (int i = 0; i < count; ++i) check(families::draw_family(rng, *family));
}

// Returns every digit run in order after the groups are removed. A minus sign is not captured, so
// "-10" reads as 10.
std::vector<std::int64_t> numbers_in(const std::string& grouped) {
    const std::string text = testing::without_digit_groups(grouped);
    std::vector<std::int64_t> out;
    static const std::regex number(R"(\d+)");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), number); it != std::sregex_iterator(); ++it) {
        out.push_back(std::stoll(it->str()));
    }
    return out;
}

TEST(FamilyDraws, TablesAndDivisorsComeFromTheTitle) {
    std::set<std::int64_t> tables;
    for_draws("Les tables de multiplication de 2, 5 et 10", 300, [&](const Question& q) {
        // In "1 × 2 = ?" the numbers read are {1, 2}, so index 1 is the table. All three listed
        // tables must appear over 300 draws, and no other.
        tables.insert(numbers_in(q.prompt)[1]);
    });
    EXPECT_EQ(tables, (std::set<std::int64_t>{2, 5, 10}));

    std::set<std::int64_t> divisors;
    // In "a ÷ d = ?" index 1 is the divisor; only the divisors named in the title may appear.
    for_draws("Diviser par 2 et 5", 300, [&](const Question& q) { divisors.insert(numbers_in(q.prompt)[1]); });
    EXPECT_EQ(divisors, (std::set<std::int64_t>{2, 5}));

    std::set<std::int64_t> multipliers;
    for_draws("Table de 7", 500, [&](const Question& q) { multipliers.insert(numbers_in(q.prompt)[0]); });
    // The multiplier of "Table de 7" takes eleven distinct values starting at 0.
    EXPECT_EQ(multipliers.size(), 11u);
    EXPECT_EQ(*multipliers.begin(), 0);
}

TEST(FamilyDraws, ColumnOperandsMatchTheWantedCarry) {
    for_draws("Additions posées à trois chiffres, sans retenue", 400, [](const Question& q) {
        const auto& props = (*q.figure)["props"];
        const auto a = props["a"].get<std::int64_t>(), b = props["b"].get<std::int64_t>();
        // The operands come from the figure's props. Three-digit operands without carry must keep
        // their sum within three digits.
        EXPECT_TRUE(a >= 100 && a <= 999 && b >= 100 && b <= 999 && a + b <= 999) << q.prompt;
        EXPECT_FALSE(families::has_carry(a, b)) << q.prompt;
        EXPECT_EQ(props["operator"], "+");
    });
    for_draws("Additions posées de nombres à deux chiffres avec retenues", 400, [](const Question& q) {
        const auto& props = (*q.figure)["props"];
        const auto a = props["a"].get<std::int64_t>(), b = props["b"].get<std::int64_t>();
        // Two-digit operands with a carry must still sum to at most 99.
        EXPECT_TRUE(a >= 10 && b >= 10 && a + b <= 99) << q.prompt;
        EXPECT_TRUE(families::has_carry(a, b)) << q.prompt;
    });
    int with = 0;
    for_draws("Les additions posées", 400, [&](const Question& q) {
        const auto& props = (*q.figure)["props"];
        // `has_carry` returns `bool`, which adds as 0 or 1.
        with += families::has_carry(props["a"].get<std::int64_t>(), props["b"].get<std::int64_t>());
    });
    // With carry left open, between 100 and 300 of the 400 sums must carry, so neither kind
    // dominates.
    EXPECT_GT(with, 100);
    EXPECT_LT(with, 300);

    for_draws("Soustractions posées avec retenue", 400, [](const Question& q) {
        const auto& props = (*q.figure)["props"];
        const auto c = props["a"].get<std::int64_t>(), b = props["b"].get<std::int64_t>();
        // A borrow is wanted, so the units of the first operand must be smaller than those of the
        // second, as in 52 − 27.
        EXPECT_LT(c % 10, b % 10) << q.prompt;
        EXPECT_EQ(props["operator"], "−");
    });
    for_draws("Soustraire des nombres à deux chiffres sans retenue", 400, [](const Question& q) {
        const auto n = numbers_in(q.prompt);
        // Without a borrow, the second number has two digits, is below the first, and its units do
        // not exceed the first's, as in 58 − 23.
        EXPECT_TRUE(n[1] >= 10 && n[1] < n[0]) << q.prompt;
        EXPECT_GE(n[0] % 10, n[1] % 10) << q.prompt;
    });
    for_draws("Soustraire un nombre à un chiffre d'un nombre à deux chiffres avec retenue", 400, [](const Question& q) {
        const auto n = numbers_in(q.prompt);
        EXPECT_TRUE(n[1] >= 1 && n[1] <= 9) << q.prompt;
        // A one-digit number taken from a larger number's units forces a borrow, as in 43 − 7.
        EXPECT_LT(n[0] % 10, n[1] % 10) << q.prompt;
    });
}

TEST(FamilyDraws, CarryDetection) {
    // `has_carry` reports a carry in any column, not only the units. 150 + 160 carries in the tens
    // (5 + 6 = 11), 105 + 205 carries in the units (5 + 5 = 10), and 104 + 205 carries nowhere.
    const std::vector<std::tuple<std::int64_t, std::int64_t, bool>> cases = {
        {58, 27, true}, {32, 45, false}, {15, 15, true}, {104, 205, false}, {105, 205, true}, {150, 160, true}, {999, 1, true}, {0, 99, false},
    };
    for (const auto& [a, b, carry] : cases) EXPECT_EQ(families::has_carry(a, b), carry) << a << " + " << b;
}

TEST(FamilyDraws, ComparisonsAndEstimates) {
    int equal = 0;
    const int count = 4000;
    // Both numbers stay within 1 000 and the answer is the sign between them. The choices always
    // come in the order <, =, >.
    for_draws("Comparer des nombres jusqu'à 1 000", count, [&](const Question& q) {
        const auto n = numbers_in(q.prompt);
        ASSERT_EQ(n.size(), 2u);
        EXPECT_TRUE(n[0] <= 1000 && n[1] <= 1000) << q.prompt;
        EXPECT_EQ(q.answer, n[0] == n[1] ? "=" : n[0] < n[1] ? "<" : ">") << q.prompt;
        EXPECT_EQ(q.choices, (std::vector<std::string>{"<", "=", ">"}));
        equal += q.answer == "=";
    });
    // Equal pairs must make up between 480 and 720 of the 4 000 draws, that is 12% to 18%.
    EXPECT_GT(equal, count * 12 / 100);
    EXPECT_LT(equal, count * 18 / 100);

    for (const char* title : {"Estimer des sommes", "Estimer des différences", "Estimer des produits"}) {
        for_draws(title, 300, [&](const Question& q) {
            ASSERT_TRUE(q.choices && q.choices->size() == 3) << title;
            // In each estimate, the right answer sits in the middle of the three choices.
            EXPECT_EQ((*q.choices)[1], q.answer) << q.prompt;
        });
    }

    // The three numbers shown must all differ, and the answer is their minimum or maximum, chosen
    // by how the prompt begins.
    for_draws("Ordonner des nombres jusqu'à 4", 300, [](const Question& q) {
        auto n = numbers_in(q.prompt);
        ASSERT_EQ(n.size(), 3u);
        EXPECT_EQ(std::set<std::int64_t>(n.begin(), n.end()).size(), 3u) << q.prompt;
        const bool smallest = q.prompt.starts_with("Le plus petit");
        EXPECT_EQ(q.answer, format_int(smallest ? *std::min_element(n.begin(), n.end()) : *std::max_element(n.begin(), n.end())));
    });
}

// The place is counted from the right. In "Dans 472, quel est le chiffre des dizaines ?" place 1
// picks `number[3 - 1 - 1]`, the '7'. The `ASSERT_LT` ensures the asked place exists in the
// number.
TEST(FamilyDraws, PlacesAskedExistInTheNumber) {
    static const std::map<std::string, std::size_t> places = {{"unités", 0}, {"dizaines", 1}, {"centaines", 2}, {"milliers", 3}};
    static const std::regex shape(R"(^Dans (\d+), quel est le chiffre des (\S+) \?$)");
    std::set<std::string> seen;
    for_draws("Unités, dizaines et centaines", 600, [&](const Question& q) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(q.prompt, m, shape)) << q.prompt;
        const std::string number = m[1].str();
        const std::size_t place = places.at(m[2].str());
        seen.insert(m[2].str());
        ASSERT_LT(place, number.size()) << q.prompt;
        EXPECT_EQ(q.answer, std::string(1, number[number.size() - 1 - place])) << q.prompt;
    });
    // All three places up to hundreds must be asked over the 600 draws.
    EXPECT_EQ(seen.size(), 3u);
}

TEST(FamilyDraws, GeometryBehaviour) {
    using namespace families;
    // A single `Rng` runs through all four loops, so each loop's draws depend on how many the
    // earlier loops used.
    Rng rng{2024};
    std::map<std::int64_t, int> degrees;
    for (int i = 0; i < 9000; ++i) {
        const Question q = angle_kind(rng);
        const auto& props = (*q.figure)["props"];
        EXPECT_EQ(props["label"], "");
        const auto a = props["degrees"].get<std::int64_t>();
        ++degrees[a];
        EXPECT_EQ(q.answer, a < 90 ? "aigu" : a == 90 ? "droit" : "obtus");
    }
    // Eight distinct angles appear. 90° comes about twice as often as each of the other seven: 2
    // 000 + 7 × 1 000 = 9 000 draws.
    ASSERT_EQ(degrees.size(), 8u);
    for (const auto& [a, n] : degrees) {
        if (a == 90) EXPECT_NEAR(n, 2000, 250);
        else EXPECT_NEAR(n, 1000, 200) << a;
    }

    bool asked_sides = false;
    for (int i = 0; i < 3000; ++i) {
        const Question q = plane_figure(rng);
        const std::string kind = (*q.figure)["props"]["kind"];
        // A question on the number of sides is never asked of a circle and is typed. Any other
        // prompt names the figure from three choices.
        if (q.prompt == "Combien de côtés a cette figure ?") {
            asked_sides = true;
            EXPECT_NE(kind, "circle");
            EXPECT_FALSE(q.multiple_choice);
        } else {
            EXPECT_EQ(q.prompt, "Quelle est cette figure ?");
            EXPECT_EQ(q.choices->size(), 3u);
        }
    }
    EXPECT_TRUE(asked_sides);

    for (int i = 0; i < 2000; ++i) {
        const Question q = compare_lengths(rng);
        const auto n = numbers_in(q.prompt);
        if (q.prompt.find(" m … ") != std::string::npos) {
            // A prompt in metres against centimetres is compared after multiplying the metres by
            // 100: 2 m … 150 cm gives ">". Other prompts answer ">" only when the first number is
            // 99, as in the exact case 99 cm … 98 cm.
            EXPECT_EQ(q.answer, 100 * n[0] == n[1] ? "=" : 100 * n[0] < n[1] ? "<" : ">") << q.prompt;
        } else {
            EXPECT_EQ(q.answer, n[0] == 99 ? ">" : "<") << q.prompt;
        }
    }

    int ruler = 0;
    const int count = 5000;
    for_draws("Mesurer avec une règle", count, [&](const Question& q) {
        if (q.prompt == "Combien mesure cet objet ? (en cm)") {
            ++ruler;
            EXPECT_EQ((*q.figure)["caption"], "Règle graduée en centimètres");
            EXPECT_EQ((*q.figure)["props"]["bar"]["to"].get<std::int64_t>(), std::stoll(q.answer));
        }
    });
    // Ruler questions must be 70% of the draws within count/25 = 200, so between 3 300 and 3 700
    // of 5 000. Each bar must end at the measured answer.
    EXPECT_NEAR(ruler, count * 7 / 10, count / 25);
}

}  // namespace
}  // namespace brindel

namespace brindel {
namespace {

// A lesson without a bank or a coded entry is served by its title alone, whatever its scope.
TEST(FamilyLessons, LessonsWithoutContentAreServedByTitle) {
    // A default `Engine` is used, and the fallback is expected to give exactly the series that
    // `family_source` and `session_loop` give for seed 77, whatever the scope.
    const Engine engine{};
    auto source = family_source("Les tables de multiplication de 2, 5 et 10");
    ASSERT_TRUE(source);
    const auto expected = session_loop(*source, 77);
    EXPECT_EQ(lesson_questions(engine, "cm1/maths", "Les tables de multiplication de 2, 5 et 10", 77), expected);
    EXPECT_EQ(lesson_questions(engine, "ce2/maths", "Les tables de multiplication de 2, 5 et 10", 77), expected);
    // A title no rule accepts has no fallback, so the lesson yields nothing.
    EXPECT_EQ(lesson_questions(engine, "cm1/maths", "Lire l'heure", 77), std::nullopt);
}

}  // namespace
}  // namespace brindel
