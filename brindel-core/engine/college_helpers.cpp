/*
 * Implements the shared helpers: random draws built on int_in and next_unit, French number text
 * through fr and format_int, and question builders. Each builder computes the right answer and its
 * wrong choices before passing both to choice_question or typed_question. Exact integer forms,
 * ScaledDecimal and the Ratio fractions, sit beside double ones so that comparisons and duplicate
 * checks do not depend on rounding. A builder taking an Rng spends its own draws before the one
 * choice_question takes, so the order of those draws fixes the questions a seed gives.
 */
#include "engine/college_helpers.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>

#include <fmt/format.h>

namespace brindel::college {

// Two draws, the whole part then the decimals. The decimals are at least 1, so with places ≥ 1 the
// value is never whole: places 2 with draws 3 and 47 gives 3.47.
double decimal_draw(Rng& rng, int places) {
    const std::int64_t scale = pow10(places);
    const std::int64_t units = int_in(rng, 1, 99);
    const std::int64_t decimals = int_in(rng, 1, scale - 1);
    return static_cast<double>(units) + static_cast<double>(decimals) / static_cast<double>(scale);
}

// Divides back into a double, so the result carries the usual binary rounding.
double ScaledDecimal::value() const { return static_cast<double>(scaled) / static_cast<double>(pow10(places)); }

// The same two draws kept as an integer: 3 and 47 with places 2 give scaled 347.
ScaledDecimal scaled_decimal_draw(Rng& rng, int places) {
    const std::int64_t scale = pow10(places);
    const std::int64_t units = int_in(rng, 1, 99);
    const std::int64_t decimals = int_in(rng, 1, scale - 1);
    return {units * scale + decimals, places};
}

// One draw scaled by n: n 20 and a draw of 0.37 give index 7.
std::size_t draw_index(Rng& rng, std::size_t n) {
    return static_cast<std::size_t>(static_cast<double>(n) * next_unit(rng));
}

// Two draws, size then sign: n 5 may give 3, then a draw below 0.5 makes it −3.
std::int64_t signed_draw(Rng& rng, std::int64_t n) {
    const std::int64_t b = int_in(rng, 1, n);
    return next_unit(rng) < 0.5 ? -b : b;
}

std::string fr(double x) { return format_decimal_fr(x); }

// Halves round toward positive infinity: 1.236 becomes floor(124.1) / 100, that is 1.24.
double round2(double x) { return std::floor(x * 100 + 0.5) / 100; }

// An n of zero or below leaves the product at 1.
std::int64_t pow10(int n) {
    std::int64_t p = 1;
    for (int i = 0; i < n; ++i) p *= 10;
    return p;
}

// Exact double comparison, so "=" comes only for equal doubles.
std::string_view sym(double x, double y) {
    if (x < y) return "<";
    if (x > y) return ">";
    return "=";
}

Question comparison_question(Rng& rng, std::string prompt, double x, double y, std::optional<nlohmann::json> figure) {
    const std::string_view answer = sym(x, y);
    std::vector<std::string> others;
    // Keeps the two symbols other than the answer, so the three choices are always "<", ">" and
    // "=" in some order.
    for (std::string_view s : {"<", ">", "="}) {
        if (s != answer) others.emplace_back(s);
    }
    return choice_question(rng, std::move(prompt), std::string(answer), others, std::move(figure));
}

Question typed_value(std::string prompt, double value, std::optional<nlohmann::json> figure) {
    // Typed back by a French pupil: a decimal comma, as every number shown.
    return typed_question(std::move(prompt), fr(value), std::move(figure));
}

// Exactly two choices whichever side is right, plus the draw choice_question makes.
Question either(Rng& rng, std::string prompt, bool first_is_right, std::string_view first, std::string_view second) {
    std::string answer(first_is_right ? first : second);
    std::string other(first_is_right ? second : first);
    return choice_question(rng, std::move(prompt), std::move(answer), {std::move(other)});
}

// Three draws: the row, the quantity, and the one choice_question takes. Both branches offer the
// answer beside the values ten times too large and ten times too small.
Question unit_conversion(Rng& rng, std::span<const UnitRow> table, Quantity quantity) {
    const UnitRow& row = pick(rng, table);
    if (quantity == Quantity::Decimal) {
        // q in tenths, from 1.1 to 9.9.
        const double q = static_cast<double>(int_in(rng, 11, 99)) / 10;
        // Rounding to thousandths absorbs binary error in factor × q. For 3.5 km to m with factor
        // 1000 this gives 3500, shown beside 35 000 and 350.
        const double x = std::floor(row.factor * q * 1000 + 0.5) / 1000;
        return choice_question(rng, fmt::format("{} {} = … {}", fr(q), row.from, row.to), fr(x), {fr(10 * x), fr(x / 10)});
    }
    const std::int64_t q = int_in(rng, 2, 40);
    const double x = static_cast<double>(q) * row.factor;
    // This branch lists x / 10 before 10x: 12 m² to cm² gives 120 000, then 12 000 and 1 200 000.
    return choice_question(rng, fmt::format("{} {} = … {}", q, row.from, row.to), fr(x), {fr(x / 10), fr(10 * x)});
}

std::string joined(std::span<const std::string> items) {
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) out += " · ";
        out += items[i];
    }
    return out;
}

// The fallback still spends the n − 1 draws, so the draw count does not depend on which branch
// runs.
std::string marks_with_mean(Rng& rng, std::int64_t n, std::int64_t m, std::int64_t low, std::int64_t high) {
    std::vector<std::string> list;
    list.reserve(static_cast<std::size_t>(n));
    std::int64_t sum = 0;
    for (std::int64_t i = 0; i + 1 < n; ++i) {
        const std::int64_t v = int_in(rng, low, high);
        sum += v;
        list.push_back(format_int(v));
    }
    // last = n·m − sum brings the total to n·m. With n 3, m 12 and draws 10 and 15, last is 11 and
    // the text is "10 · 15 · 11". The upper bound is 20 whatever high is.
    const std::int64_t last = n * m - sum;
    if (last > 20 || last < 0) {
        list.assign(static_cast<std::size_t>(n), format_int(m));
    } else {
        list.push_back(format_int(last));
    }
    return joined(list);
}

nlohmann::json json_number(double x) {
    // Whole values below 10^15 in size become JSON integers, so a figure bound of 2.0 dumps as 2
    // rather than 2.0.
    if (std::trunc(x) == x && std::fabs(x) < 1e15) return static_cast<std::int64_t>(x);
    return x;
}

std::string fraction_of_prompt(std::int64_t parts, std::int64_t of, std::int64_t quantity) {
    if (parts == 1) return fmt::format("Combien fait 1/{} de {} ?", of, quantity);
    return fmt::format("Combien font les {}/{} de {} ?", parts, of, quantity);
}

Ratio reduced(std::int64_t p, std::int64_t q) { return {p, q, frac(p, q)}; }

// 6/3 gives "2", while 2/4 stays "2/4".
Ratio as_written(std::int64_t p, std::int64_t q) {
    return {p, q, p % q == 0 ? format_int(p / q) : fmt::format("{}/{}", p, q)};
}

// Each distractor is compared by cross-multiplication with the answer and with every distractor
// kept so far, and equal values are dropped. The question can therefore end with fewer choices, or
// with the answer alone. With answer 1/2 and distractors 2/4 and 3/4, 2·2 = 1·4 drops 2/4 and 3/4
// is kept.
Question ratio_question(Rng& rng, std::string prompt, const Ratio& answer, std::initializer_list<Ratio> distractors) {
    std::vector<const Ratio*> kept{&answer};
    std::vector<std::string> texts;
    for (const Ratio& d : distractors) {
        const bool same = std::any_of(kept.begin(), kept.end(), [&](const Ratio* k) { return d.p * k->q == k->p * d.q; });
        if (same) continue;
        kept.push_back(&d);
        texts.push_back(d.text);
    }
    return choice_question(rng, std::move(prompt), answer.text, texts);
}

// Writes the minus sign U+2212, unlike x_term, which writes "-x" with an ASCII hyphen.
std::string par(std::int64_t s) {
    if (s >= 0) return fmt::format("(+{})", s);
    return fmt::format("(−{})", -s);
}

std::string frac(std::int64_t p, std::int64_t q) {
    // The gcd of |p| and q keeps the sign on the numerator: 6/8 has g 2 and gives "3/4", and −6/4
    // gives "-3/2".
    const std::int64_t g = std::gcd(p < 0 ? -p : p, q);
    // A whole number is written as one: 4/4 is 1 and 0/3 is 0.
    if (q / g == 1) return format_int(p / g);
    return fmt::format("{}/{}", p / g, q / g);
}

// Zero counts as positive and gets "+".
std::string_view sign_text(std::int64_t x) { return x >= 0 ? "+" : "−"; }

std::string x_term(std::int64_t k) {
    if (k == 0) return "0";
    if (k == 1) return "x";
    if (k == -1) return "-x";
    return fmt::format("{}x", k);
}

// Only the constant's size follows the sign: k 5 and c −4 give "5x − 4".
std::string linear_text(std::int64_t k, std::int64_t c) {
    if (c == 0) return x_term(k);
    return fmt::format("{} {} {}", x_term(k), sign_text(c), c < 0 ? -c : c);
}

}  // namespace brindel::college
