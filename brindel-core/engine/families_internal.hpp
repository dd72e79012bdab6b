#pragma once
// The primary families: title reading, the family records chosen by the title rules, and the
// generators and fixed lists they draw from. Private to the engine and its tests.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/question.hpp"
#include "engine/random.hpp"
#include "engine/registry.hpp"

namespace brindel::families {

// ---- Title reading -------------------------------------------------------------------------

// Unicode lower-casing, one code point at a time; bytes that are not UTF-8 are kept as they are.
std::string lower_text(std::string_view text);
// The Unicode White_Space property.
bool is_white_space(char32_t c);
// The number written right after "jusqu'à" once all white space is removed; nothing when there is
// no such number or when it does not fit a 64-bit integer.
std::optional<std::int64_t> title_limit(std::string_view title);
// A run of ASCII digits and nothing else, as a 64-bit integer; nothing when empty, mixed or too large.
std::optional<std::int64_t> exact_integer(std::string_view text);

// ---- Fixed lists ---------------------------------------------------------------------------

struct FixedRow {
    std::string_view prompt;
    // Two or three choices; an empty text marks an absent third one.
    std::array<std::string_view, 3> choices;
    std::string_view answer;
};

struct FixedList {
    std::string_view name;
    std::span<const FixedRow> rows;
};

extern const FixedList time_units;
extern const FixedList triangle_kinds;
extern const FixedList angle_facts;
extern const FixedList line_facts;
extern const FixedList circle_facts;
extern const FixedList symmetry_facts;
extern const FixedList solid_facts;
extern const FixedList plane_figure_facts;
extern const FixedList temperature_facts;
extern const FixedList grid_facts;
extern const FixedList measuring_facts;

// ---- Family records ------------------------------------------------------------------------

enum class Carry { without, with, either };

struct TimesTableOf { std::int64_t n; bool operator==(const TimesTableOf&) const = default; };
struct TimesTablesList { std::vector<std::int64_t> tables; bool operator==(const TimesTablesList&) const = default; };
struct TimesTablesUpTo { std::int64_t limit; bool operator==(const TimesTablesUpTo&) const = default; };
struct DivideBy { std::int64_t n; bool operator==(const DivideBy&) const = default; };
struct DivideByList { std::vector<std::int64_t> divisors; bool operator==(const DivideByList&) const = default; };
struct DivisionsUpTo {
    std::int64_t n;
    bool gap;
    bool operator==(const DivisionsUpTo&) const = default;
};
struct AddJump { std::int64_t n; bool operator==(const AddJump&) const = default; };
struct SubtractJump { std::int64_t n; bool operator==(const SubtractJump&) const = default; };
struct CountBy { std::int64_t n; bool operator==(const CountBy&) const = default; };
struct SteppedRun {
    std::array<std::int64_t, 4> steps;
    std::int64_t limit;
    bool operator==(const SteppedRun&) const = default;
};
struct DigitOfPlace { std::int64_t max; bool operator==(const DigitOfPlace&) const = default; };
struct TensAndUnits {
    std::int64_t max;
    bool compose;
    bool operator==(const TensAndUnits&) const = default;
};
struct LineMidpoint {
    std::int64_t limit;
    std::int64_t step;
    bool operator==(const LineMidpoint&) const = default;
};
struct CompareSign { std::int64_t limit; bool operator==(const CompareSign&) const = default; };
struct SmallestLargest { std::int64_t limit; bool operator==(const SmallestLargest&) const = default; };
struct HowMany { std::int64_t count; bool operator==(const HowMany&) const = default; };
struct AddTens {
    std::int64_t base;
    bool subtract;
    bool mixed;
    bool operator==(const AddTens&) const = default;
};
struct TenMoreOrLess { std::int64_t base; bool operator==(const TenMoreOrLess&) const = default; };
struct ColumnAddition {
    int digits;
    Carry carry;
    bool operator==(const ColumnAddition&) const = default;
};
struct ColumnSubtraction { Carry carry; bool operator==(const ColumnSubtraction&) const = default; };
struct OneOperandSize {
    bool large;
    bool subtract;
    bool operator==(const OneOperandSize&) const = default;
};
struct RepeatedAddition { std::int64_t limit; bool operator==(const RepeatedAddition&) const = default; };
struct MissingAddend { std::int64_t limit; bool operator==(const MissingAddend&) const = default; };
struct MissingTerm {
    std::int64_t limit;
    bool sub;
    bool add;
    bool operator==(const MissingTerm&) const = default;
};
struct AddOrSubtract { std::int64_t limit; bool operator==(const AddOrSubtract&) const = default; };
struct SumUpTo { std::int64_t limit; bool operator==(const SumUpTo&) const = default; };
struct DifferenceUpTo { std::int64_t limit; bool operator==(const DifferenceUpTo&) const = default; };
struct MissingSubtrahend { std::int64_t limit; bool operator==(const MissingSubtrahend&) const = default; };
struct MissingAddOrSub { std::int64_t limit; bool operator==(const MissingAddOrSub&) const = default; };
struct TwoDigitDifference {
    bool one_digit;
    bool borrow;
    bool operator==(const TwoDigitDifference&) const = default;
};
struct MissingFactor { bool up_to_5; bool operator==(const MissingFactor&) const = default; };
struct EqualGroups { bool sharing; bool operator==(const EqualGroups&) const = default; };
struct ColumnMultiplication { std::int64_t n; bool operator==(const ColumnMultiplication&) const = default; };

// A family without parameters.
struct Plain {
    Generator generator;
    bool operator==(const Plain&) const = default;
};
// One row of a fixed list per draw.
struct ListOnly {
    const FixedList* list;
    bool operator==(const ListOnly&) const = default;
};
// The generator with probability p, otherwise a row of the list.
struct Blend {
    Generator generator;
    const FixedList* list;
    double p;
    bool operator==(const Blend&) const = default;
};

using Family = std::variant<Plain, ListOnly, Blend, TimesTableOf, TimesTablesList, TimesTablesUpTo, DivideBy,
                            DivideByList, DivisionsUpTo, AddJump, SubtractJump, CountBy, SteppedRun, DigitOfPlace,
                            TensAndUnits, LineMidpoint, CompareSign, SmallestLargest, HowMany, AddTens,
                            TenMoreOrLess, ColumnAddition, ColumnSubtraction, OneOperandSize, RepeatedAddition,
                            MissingAddend, MissingTerm, AddOrSubtract, SumUpTo, DifferenceUpTo, MissingSubtrahend,
                            MissingAddOrSub, TwoDigitDifference, MissingFactor, EqualGroups, ColumnMultiplication>;

// The family of the first rule that accepts the title, with its parameters.
std::optional<Family> match_family(std::string_view title);
// One question of the family; every family always gives one.
Question draw_family(Rng& rng, const Family& family);

// ---- Parameterised generators --------------------------------------------------------------

Question draw(Rng& rng, const TimesTableOf& f);
Question draw(Rng& rng, const TimesTablesList& f);
Question draw(Rng& rng, const TimesTablesUpTo& f);
Question draw(Rng& rng, const DivideBy& f);
Question draw(Rng& rng, const DivideByList& f);
Question draw(Rng& rng, const DivisionsUpTo& f);
Question draw(Rng& rng, const AddJump& f);
Question draw(Rng& rng, const SubtractJump& f);
Question draw(Rng& rng, const CountBy& f);
Question draw(Rng& rng, const SteppedRun& f);
Question draw(Rng& rng, const DigitOfPlace& f);
Question draw(Rng& rng, const TensAndUnits& f);
Question draw(Rng& rng, const LineMidpoint& f);
Question draw(Rng& rng, const CompareSign& f);
Question draw(Rng& rng, const SmallestLargest& f);
Question draw(Rng& rng, const HowMany& f);
Question draw(Rng& rng, const AddTens& f);
Question draw(Rng& rng, const TenMoreOrLess& f);
Question draw(Rng& rng, const ColumnAddition& f);
Question draw(Rng& rng, const ColumnSubtraction& f);
Question draw(Rng& rng, const OneOperandSize& f);
Question draw(Rng& rng, const RepeatedAddition& f);
Question draw(Rng& rng, const MissingAddend& f);
Question draw(Rng& rng, const MissingTerm& f);
Question draw(Rng& rng, const AddOrSubtract& f);
Question draw(Rng& rng, const SumUpTo& f);
Question draw(Rng& rng, const DifferenceUpTo& f);
Question draw(Rng& rng, const MissingSubtrahend& f);
Question draw(Rng& rng, const MissingAddOrSub& f);
Question draw(Rng& rng, const TwoDigitDifference& f);
Question draw(Rng& rng, const MissingFactor& f);
Question draw(Rng& rng, const EqualGroups& f);
Question draw(Rng& rng, const ColumnMultiplication& f);
Question draw(Rng& rng, const ListOnly& f);
Question draw(Rng& rng, const Blend& f);

// A row of the list at floor(r × rows), as a fixed-choice question.
Question draw_row(Rng& rng, const FixedList& list);

// ---- Generators without parameters ---------------------------------------------------------

Question times_tables_all(Rng& rng);
Question division_tables(Rng& rng);
Question small_products(Rng& rng);
Question times_tens_multiple(Rng& rng);
Question sharing_groups(Rng& rng);
Question complement_to_ten(Rng& rng);
Question double_of(Rng& rng);
Question half_of(Rng& rng);
Question double_plus_one(Rng& rng);
Question double_minus_one(Rng& rng);
Question part_of(Rng& rng);
Question unit_fraction_of(Rng& rng);
Question rising_run(Rng& rng);
Question falling_run(Rng& rng);
Question count_on_or_back(Rng& rng);
Question next_or_previous(Rng& rng);
Question even_odd(Rng& rng);
Question nearest_ten(Rng& rng);
Question estimate_sum(Rng& rng);
Question estimate_difference(Rng& rng);
Question estimate_product(Rng& rng);
Question column_addition_gap(Rng& rng);
Question groups_story(Rng& rng);
Question add_or_take_story(Rng& rng);
Question add_story(Rng& rng);
Question take_story(Rng& rng);
Question swap_addends(Rng& rng);
Question swap_factors(Rng& rng);
Question prime_or_composite(Rng& rng);
Question digit_value(Rng& rng);
Question four_operations(Rng& rng);
Question sharing_story(Rng& rng);

Question length_conversion(Rng& rng);
Question mass_conversion(Rng& rng);
Question capacity_conversion(Rng& rng);
Question angle_kind(Rng& rng);
Question solid_name(Rng& rng);
Question plane_figure(Rng& rng);
Question perimeter(Rng& rng);
Question compare_lengths(Rng& rng);
Question compare_masses(Rng& rng);
Question compare_capacities(Rng& rng);
Question thermometer_reading(Rng& rng);
Question grid_cell(Rng& rng);
Question shape_pattern(Rng& rng);
Question ruler_reading(Rng& rng);

// ---- Shared pieces -------------------------------------------------------------------------

// Two column-addition operands of n digits whose carry matches the wish.
struct OperandPair {
    std::int64_t a;
    std::int64_t b;
    bool operator==(const OperandPair&) const = default;
};
OperandPair column_operands(Rng& rng, int digits, bool carry);
// Whether adding the two numbers, column by column from the units, gives a column of 10 or more.
bool has_carry(std::int64_t a, std::int64_t b);

// The number line with a jump arrow from a to b.
nlohmann::json jump_line(std::int64_t a, std::int64_t b);
// Three numbers followed by the cell to find.
nlohmann::json number_strip(std::int64_t x, std::int64_t y, std::int64_t z);

}  // namespace brindel::families
