/*
 * Turns a lesson title into a short report label naming the family it reaches. `family_label`
 * calls `match_family`, then visits the resulting `Family` variant. `Plain` records are named by a
 * reverse lookup of their generator in `plain_generators`, and `ListOnly` and `Blend` records name
 * their list. Every other alternative takes its name from `family_names` at the variant's index,
 * followed by whatever fields `parameters` finds on the record. `family_names` must therefore stay
 * in the variant's own order.
 */
#include <array>
#include <utility>

#include <fmt/format.h>

#include "engine/family_label.hpp"

#include "engine/families_internal.hpp"
#include "engine/registry.hpp"

namespace brindel {

namespace {

using namespace families;

// Names of the variant's alternatives, in the order the variant lists them.
constexpr std::array<std::string_view, std::variant_size_v<Family>> family_names{
    "Plain",           "ListOnly",         "Blend",          "TimesTableOf",       "TimesTablesList",
    "TimesTablesUpTo", "DivideBy",         "DivideByList",   "DivisionsUpTo",      "AddJump",
    "SubtractJump",    "CountBy",          "SteppedRun",     "DigitOfPlace",       "TensAndUnits",
    "LineMidpoint",    "CompareSign",      "SmallestLargest", "HowMany",           "AddTens",
    "TenMoreOrLess",   "ColumnAddition",   "ColumnSubtraction", "OneOperandSize",  "RepeatedAddition",
    "MissingAddend",   "MissingTerm",      "AddOrSubtract",  "SumUpTo",            "DifferenceUpTo",
    "MissingSubtrahend", "MissingAddOrSub", "TwoDigitDifference", "MissingFactor", "EqualGroups",
    "ColumnMultiplication"};

// Pairs a generator with its display name so a `Plain` record's generator can be turned back into
// text.
struct NamedGenerator {
    Generator generator;
    std::string_view name;
};

// The size 46 equals the number of rows listed; a generator missing from this table is reported as
// "?".
constexpr std::array<NamedGenerator, 46> plain_generators{{
    {times_tables_all, "TimesTablesAll"},
    {division_tables, "DivisionTables"},
    {small_products, "SmallProducts"},
    {times_tens_multiple, "TimesTensMultiple"},
    {sharing_groups, "SharingGroups"},
    {complement_to_ten, "ComplementToTen"},
    {double_of, "Double"},
    {half_of, "Half"},
    {double_plus_one, "DoublePlusOne"},
    {double_minus_one, "DoubleMinusOne"},
    {part_of, "PartOf"},
    {unit_fraction_of, "UnitFractionOf"},
    {rising_run, "RisingRun"},
    {falling_run, "FallingRun"},
    {count_on_or_back, "CountOnOrBack"},
    {next_or_previous, "NextOrPrevious"},
    {even_odd, "EvenOdd"},
    {nearest_ten, "NearestTen"},
    {estimate_sum, "EstimateSum"},
    {estimate_difference, "EstimateDifference"},
    {estimate_product, "EstimateProduct"},
    {column_addition_gap, "ColumnAdditionGap"},
    {groups_story, "GroupsStory"},
    {add_or_take_story, "AddOrTakeStory"},
    {add_story, "AddStory"},
    {take_story, "TakeStory"},
    {swap_addends, "SwapAddends"},
    {swap_factors, "SwapFactors"},
    {prime_or_composite, "PrimeOrComposite"},
    {digit_value, "DigitValue"},
    {four_operations, "FourOperations"},
    {sharing_story, "SharingStory"},
    {length_conversion, "LengthConversion"},
    {mass_conversion, "MassConversion"},
    {capacity_conversion, "CapacityConversion"},
    {angle_kind, "AngleKind"},
    {solid_name, "SolidName"},
    {plane_figure, "PlaneFigure"},
    {perimeter, "Perimeter"},
    {compare_lengths, "CompareLengths"},
    {compare_masses, "CompareMasses"},
    {compare_capacities, "CompareCapacities"},
    {thermometer_reading, "ThermometerReading"},
    {grid_cell, "GridCell"},
    {shape_pattern, "ShapePattern"},
    {ruler_reading, "RulerReading"},
}};

// Linear scan comparing each stored generator by equality, returning the first row's name; "?"
// when no row holds `g`.
std::string generator_name(Generator g) {
    for (const auto& [generator, name] : plain_generators) {
        if (generator == g) return std::string(name);
    }
    return "?";
}

// Returns French wording for the carry setting, placed in the parameter list as a bare word rather
// than as "key=value".
std::string_view carry_name(Carry c) {
    switch (c) {
        case Carry::without: return "sans retenue";
        case Carry::with: return "avec retenue";
        case Carry::either: return "retenue au hasard";
    }
    // Reached only for a value outside the three enumerators, which the switch does not cover.
    return "?";
}

// Formats any range `fmt::join` accepts as a bracketed list, e.g. {2, 5} gives "[2, 5]".
template <class Range>
std::string joined(const Range& values) {
    return fmt::format("[{}]", fmt::join(values, ", "));
}

// The parameters a family record carries, whatever its type.
template <class F>
std::string parameters(const F& f) {
    // Each check below compiles only for record types that have that member, so one template
    // serves every family; the order of the checks fixes the order in the label.
    std::vector<std::string> p;
    if constexpr (requires { f.n; }) p.push_back(fmt::format("N={}", f.n));
    if constexpr (requires { f.tables; }) p.push_back(fmt::format("tables={}", joined(f.tables)));
    if constexpr (requires { f.divisors; }) p.push_back(fmt::format("diviseurs={}", joined(f.divisors)));
    if constexpr (requires { f.steps; }) p.push_back(fmt::format("pas={}", joined(f.steps)));
    if constexpr (requires { f.limit; }) p.push_back(fmt::format("L={}", f.limit));
    if constexpr (requires { f.max; }) p.push_back(fmt::format("M={}", f.max));
    if constexpr (requires { f.count; }) p.push_back(fmt::format("C={}", f.count));
    if constexpr (requires { f.base; }) p.push_back(fmt::format("base={}", f.base));
    // Both `steps` and `step` print under "pas", one as a list and one as a single value.
    if constexpr (requires { f.step; }) p.push_back(fmt::format("pas={}", f.step));
    if constexpr (requires { f.digits; }) p.push_back(fmt::format("chiffres={}", f.digits));
    if constexpr (requires { f.carry; }) p.push_back(std::string(carry_name(f.carry)));
    // Boolean members add their label only when true, so a false flag leaves no trace rather than
    // printing "false".
    auto flag = [&](bool on, std::string_view name) {
        if (on) p.emplace_back(name);
    };
    if constexpr (requires { f.gap; }) flag(f.gap, "à trou");
    if constexpr (requires { f.compose; }) flag(f.compose, "recomposer");
    if constexpr (requires { f.subtract; }) flag(f.subtract, "soustraction");
    if constexpr (requires { f.mixed; }) flag(f.mixed, "mélangé");
    if constexpr (requires { f.large; }) flag(f.large, "grands nombres");
    if constexpr (requires { f.sub; }) flag(f.sub, "soustraction");
    if constexpr (requires { f.add; }) flag(f.add, "addition");
    if constexpr (requires { f.one_digit; }) flag(f.one_digit, "un chiffre");
    if constexpr (requires { f.borrow; }) flag(f.borrow, "avec retenue");
    if constexpr (requires { f.up_to_5; }) flag(f.up_to_5, "jusqu'à 5 × 5");
    if constexpr (requires { f.sharing; }) flag(f.sharing, "partage");
    // For example, a record with `n` = 7 gives "(N=7)", and one with `tables` {2, 3} and `mixed`
    // set gives "(tables=[2, 3], mélangé)"; a record with no known members gives an empty string,
    // so no "()" follows the name.
    return p.empty() ? std::string() : fmt::format("({})", fmt::join(p, ", "));
}

}  // namespace

// Returns nullopt only when `match_family` finds nothing; every matched family yields some text.
std::optional<std::string> family_label(std::string_view title) {
    const auto family = match_family(title);
    if (!family) return std::nullopt;
    return std::visit(
        [&](const auto& f) -> std::string {
            using F = std::decay_t<decltype(f)>;
            if constexpr (std::is_same_v<F, Plain>) {
                // Only the generator's name is shown, with no parameter list.
                return generator_name(f.generator);
            } else if constexpr (std::is_same_v<F, ListOnly>) {
                return fmt::format("liste {}", f.list->name);
            } else if constexpr (std::is_same_v<F, Blend>) {
                // Joins the generator's name, the list's name and `f.p` in parentheses, all
                // formatted with fmt defaults.
                return fmt::format("{} / liste {} ({})", generator_name(f.generator), f.list->name, f.p);
            } else {
                // `family->index()` picks the name, so a reordered variant with an unchanged
                // `family_names` would mislabel every family.
                return fmt::format("{}{}", family_names[family->index()], parameters(f));
            }
        },
        *family);
}

}  // namespace brindel
