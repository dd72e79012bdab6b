#pragma once
// Drawing and text helpers shared by the secondary-school generators.

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/question.hpp"
#include "engine/random.hpp"

namespace brindel::college {

// A decimal with `places` decimal places: a whole part in [1, 99], then the decimals (two draws).
double decimal_draw(Rng& rng, int places);
// The same draw kept exact: the value times 10^places, as an integer.
struct ScaledDecimal {
    std::int64_t scaled;
    int places;
    double value() const;
};
ScaledDecimal scaled_decimal_draw(Rng& rng, int places);
// floor(n × next_unit): an index in [0, n) drawn the way `pick` draws one.
std::size_t draw_index(Rng& rng, std::size_t n);
// A non-zero whole number in [−n, −1] ∪ [1, n]: the size first, then the sign.
std::int64_t signed_draw(Rng& rng, std::int64_t n);

// Short name for format_decimal_fr: rounded to six decimals, decimal comma.
std::string fr(double x);
double round2(double x);
std::int64_t pow10(int n);

// "<", ">" or "=".
std::string_view sym(double x, double y);
// Three choices "<", ">", "=" around the answer sym(x, y).
Question comparison_question(Rng& rng, std::string prompt, double x, double y,
                             std::optional<nlohmann::json> figure = std::nullopt);
// A typed answer written with a decimal comma (whole values without decimals).
Question typed_value(std::string prompt, double value, std::optional<nlohmann::json> figure = std::nullopt);
// Two choices: `first` is the answer when `first_is_right`, otherwise `second` is.
Question either(Rng& rng, std::string prompt, bool first_is_right, std::string_view first, std::string_view second);

struct UnitRow {
    std::string_view from;
    std::string_view to;
    double factor;
};
enum class Quantity { Decimal, Whole };
// "{q} {from} = … {to}" over one row of the table.
Question unit_conversion(Rng& rng, std::span<const UnitRow> table, Quantity quantity);

// Texts separated by " · ".
std::string joined(std::span<const std::string> items);
// The joined list of n − 1 marks drawn in [low, high] and the mark that brings their mean to m;
// n copies of m instead when that last mark would fall outside [0, 20].
std::string marks_with_mean(Rng& rng, std::int64_t n, std::int64_t m, std::int64_t low, std::int64_t high);
// Whole values as JSON integers, others as doubles.
nlohmann::json json_number(double x);

// A fraction p/q (q > 0) and the text a choice shows for it.
struct Ratio {
    std::int64_t p;
    std::int64_t q;
    std::string text;
};
// p/q reduced, a whole number as a whole number.
Ratio reduced(std::int64_t p, std::int64_t q);
// p/q as the pupil would write it, unreduced, but a whole number as a whole number.
Ratio as_written(std::int64_t p, std::int64_t q);
// A multiple-choice question whose distractors are each worth something else than the answer and
// than one another: "2/4" next to "1/2" would be a right choice marked wrong, or the same wrong one twice.
Question ratio_question(Rng& rng, std::string prompt, const Ratio& answer, std::initializer_list<Ratio> distractors);
// "Combien font les 2/3 de 18 ?", and "Combien fait 1/3 de 18 ?" for a single part.
std::string fraction_of_prompt(std::int64_t parts, std::int64_t of, std::int64_t quantity);
// "(+3)" or "(−3)".
std::string par(std::int64_t s);
// p/q reduced by gcd(|p|, q), a whole number when the denominator reduces to 1; q must be positive.
std::string frac(std::int64_t p, std::int64_t q);
// "+" for x ≥ 0, "−" otherwise.
std::string_view sign_text(std::int64_t x);
// k·x as a teacher writes it: "3x", "x", "-x", "-4x", and "0" for no x at all.
std::string x_term(std::int64_t k);
// The term in x followed by the constant c: "13x + 5", "13x − 5", or "13x" when c = 0.
std::string linear_text(std::int64_t k, std::int64_t c);

}  // namespace brindel::college
