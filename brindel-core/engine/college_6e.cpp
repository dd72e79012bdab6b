// Sixième mathematics generators.

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "engine/college_generators.hpp"
#include "engine/college_helpers.hpp"
#include "engine/registry_generators.hpp"

namespace brindel::college {

namespace {

using Strings = std::vector<std::string>;
using Named = std::pair<std::string_view, int>;

// Each place name is paired with its power of ten. There is no entry for hundreds of thousands:
// "millions" jumps to 6.
constexpr std::array<Named, 5> whole_places{{{"unités", 0}, {"dizaines", 1}, {"centaines", 2}, {"milliers", 3}, {"millions", 6}}};
// Each place name is paired with its number of decimal places, which decimal_digit turns into a
// divisor of the thousandths.
constexpr std::array<Named, 3> decimal_places{{{"dixièmes", 1}, {"centièmes", 2}, {"millièmes", 3}}};

// The words indexed by their value, 0 to 10. part_name's default case and fraction_reading index
// this table, so those arguments must stay within 0..10.
constexpr std::array<std::string_view, 11> number_words{"zéro", "un",  "deux", "trois", "quatre", "cinq",
                                                      "six",  "sept", "huit", "neuf",  "dix"};

// The name of one part out of n, as read after a numerator of 1: "demi", "tiers", "quart",
// then the ordinal ("cinquième", "onzième").
std::string part_name(std::int64_t n) {
    // These cases are the denominators where the word plus "ième" is wrong ("cinq" needs a "u",
    // "neuf" becomes "neuv") or where the word is missing from number_words (11). The case 11 is
    // reached through read_fraction's n + 1 distractor when n is 10.
    switch (n) {
        case 2: return "demi";
        case 3: return "tiers";
        case 4: return "quart";
        case 5: return "cinquième";
        case 9: return "neuvième";
        case 11: return "onzième";
        // This gives "sixième", "septième", "huitième" and "dixième" for the values read_fraction
        // can produce.
        default: return fmt::format("{}ième", number_words[static_cast<std::size_t>(n)]);
    }
}

// k/n read aloud: "un sixième", "trois quarts", "deux tiers" (k and n at most 10, n ≥ 2).
std::string fraction_reading(std::int64_t k, std::int64_t n) {
    std::string name = part_name(n);
    // The plural adds "s" from two parts onwards, except for a name already ending in "s": "trois
    // quarts", "cinq sixièmes", "deux tiers".
    if (k >= 2 && !name.ends_with('s')) name += 's';
    return fmt::format("{} {}", number_words[static_cast<std::size_t>(k)], name);
}

// Each fraction text is paired with its decimal text. fraction_as_decimal uses the five other
// decimals as distractors.
constexpr std::array<std::pair<std::string_view, std::string_view>, 6> fraction_decimals{
    {{"1/2", "0,5"}, {"1/4", "0,25"}, {"3/4", "0,75"}, {"1/10", "0,1"}, {"1/5", "0,2"}, {"1/100", "0,01"}}};

// Each row gives how many to-units make one from-unit: 10, 100 or 1000 for lengths, masses and
// capacities, 100 per step for areas, 1000 for volumes. unit_conversion receives the table with a
// Quantity value.
constexpr std::array<UnitRow, 4> lengths{{{"km", "m", 1000}, {"m", "cm", 100}, {"cm", "mm", 10}, {"m", "mm", 1000}}};
constexpr std::array<UnitRow, 3> masses{{{"kg", "g", 1000}, {"t", "kg", 1000}, {"g", "mg", 1000}}};
constexpr std::array<UnitRow, 3> capacities{{{"L", "cL", 100}, {"L", "mL", 1000}, {"cL", "mL", 10}}};
constexpr std::array<UnitRow, 4> areas{{{"m²", "dm²", 100}, {"m²", "cm²", 10000}, {"dm²", "cm²", 100}, {"ha", "m²", 10000}}};
constexpr std::array<UnitRow, 4> volumes{{{"m³", "dm³", 1000}, {"dm³", "cm³", 1000}, {"dm³", "L", 1}, {"m³", "L", 1000}}};

// A number of tenths written with exactly one decimal: 630 gives "63,0".
std::string tenths_text(std::int64_t tenths) { return fmt::format("{},{}", tenths / 10, tenths % 10); }

// Builds NumberLine props graduated every 0.1 between from and to, with the given points
// highlighted.
nlohmann::json number_line(std::int64_t from, std::int64_t to, std::vector<std::int64_t> highlights) {
    return {{"from", from}, {"highlights", std::move(highlights)}, {"step", 0.1}, {"to", to}};
}

}  // namespace

// a has 7 to 9 digits, so every listed place up to millions exists in it.
Question big_number_digit(Rng& rng) {
    const std::int64_t a = int_in(rng, 1000000, 999999999);
    const auto& [name, p] = pick(rng, whole_places);
    // The digit is found by dropping p digits and keeping the last one. In 345 678 912, "milliers"
    // has p = 3, which gives 345678 % 10 = 8.
    const std::int64_t d = a / pow10(p) % 10;
    // Shifting by 1 and by 4 modulo 10 gives two distractors that are distinct from d and from
    // each other.
    return choice_question(rng, fmt::format("Dans {}, quel est le chiffre des {} ?", format_int(a), name), format_int(d),
                           {format_int((d + 1) % 10), format_int((d + 4) % 10)});
}

Question decimal_digit(Rng& rng) {
    const auto& [name, p] = pick(rng, decimal_places);
    const ScaledDecimal b = scaled_decimal_draw(rng, 3);
    // Read from the exact thousandths: a binary product such as 1.009 × 1000 falls short of 1009.
    const std::int64_t d = b.scaled / pow10(3 - p) % 10;
    return choice_question(rng, fmt::format("Dans {}, quel est le chiffre des {} ?", fr(b.value()), name), format_int(d),
                           {format_int((d + 1) % 10), format_int((d + 5) % 10)});
}

Question compare_decimals(Rng& rng) {
    const double a = decimal_draw(rng, 2);
    const double u = next_unit(rng);
    // With a quarter chance the two numbers are equal, so the "=" case appears. Otherwise b is a
    // fresh draw.
    const double b = u < 0.25 ? a : decimal_draw(rng, 2);
    return comparison_question(rng, fmt::format("{} … {}", fr(a), fr(b)), a, b);
}

Question order_decimals(Rng& rng) {
    const double x1 = decimal_draw(rng, 2);
    const double x2 = decimal_draw(rng, 1);
    const double x3 = decimal_draw(rng, 2);
    const bool largest = next_unit(rng) < 0.5;
    std::array<double, 3> sorted{x1, x2, x3};
    std::sort(sorted.begin(), sorted.end());
    // The list keeps the draw order. The sorted copy supplies the answer and the two other values
    // as distractors.
    const Strings list{fr(x1), fr(x2), fr(x3)};
    std::string prompt = fmt::format("Quel est le {} : {} ?", largest ? "plus grand" : "plus petit", joined(list));
    if (largest) return choice_question(rng, std::move(prompt), fr(sorted[2]), {fr(sorted[0]), fr(sorted[1])});
    return choice_question(rng, std::move(prompt), fr(sorted[0]), {fr(sorted[2]), fr(sorted[1])});
}

Question bracket_decimal(Rng& rng) {
    // The exact hundredths, so that the figure's "?" reads back as the number shown.
    const double a = scaled_decimal_draw(rng, 2).value();
    // c is the whole part. frame(c) is the right bracket, and the distractors are shifted one unit
    // down and one unit up.
    const std::int64_t c = saturating_floor(a);
    const std::string shown = fr(a);
    auto frame = [&](std::int64_t low) { return fmt::format("{} < {} < {}", low, shown, low + 1); };
    // The line runs from c − 1 to c + 2, so the number sits in its middle interval. For 4,37 the
    // line is 3…6 and the answer is "4 < 4,37 < 5".
    nlohmann::json props = number_line(c - 1, c + 2, {c - 1, c, c + 1, c + 2});
    // The "?" sits at the number itself, between two tenths.
    props["unknown"] = json_number(a);
    return choice_question(rng, fmt::format("Encadre {} à l'unité :", shown), frame(c), {frame(c - 1), frame(c + 1)},
                           svg_figure("NumberLine", std::move(props)));
}

Question round_decimal(Rng& rng) {
    const ScaledDecimal drawn = scaled_decimal_draw(rng, 2);
    const double d = drawn.value();
    const bool to_unit = next_unit(rng) < 0.5;
    std::string prompt = fmt::format("Arrondis {} {} :", fr(d), to_unit ? "à l'unité" : "au dixième");
    if (to_unit) {
        const std::int64_t low = saturating_floor(d);
        // floor(d + 0.5) rounds halves up. The distractors are the floor and the ceiling plus one:
        // 7,68 gives 8, with 7 and 9.
        return choice_question(rng, std::move(prompt), fr(std::floor(d + 0.5)), {fr(std::floor(d)), fr(std::ceil(d) + 1)},
                               svg_figure("NumberLine", number_line(low, low + 1, {low, low + 1}),
                                          "Le plus proche des deux bornes gagne"));
    }
    // In whole hundredths, so that 2,45 rounds up; a value rounded to the tenth keeps its tenth
    // even when it is 0 (63,0).
    const std::int64_t tenths = (drawn.scaled + 5) / 10;
    // The distractors are the hundredths simply truncated and one tenth above the answer: 7,68
    // gives 7,7, with 7,6 and 7,8.
    return choice_question(rng, std::move(prompt), tenths_text(tenths), {tenths_text(drawn.scaled / 10), tenths_text(tenths + 1)});
}

Question graduated_line(Rng& rng) {
    const std::int64_t a = int_in(rng, 1, 8);
    const std::int64_t b = int_in(rng, 1, 9);
    // The point lies b tenths past a. The distractors read the tenths as units (a + b) and as
    // hundredths (a + b/100).
    const double x = static_cast<double>(a) + static_cast<double>(b) / 10;
    nlohmann::json props = number_line(a, a + 1, {a, a + 1});
    props["unknown"] = json_number(x);
    return choice_question(rng, "Quelle abscisse est marquée d'un « ? » ?", fr(x),
                           {fr(static_cast<double>(a + b)), fr(static_cast<double>(a) + static_cast<double>(b) / 100)},
                           svg_figure("NumberLine", std::move(props), "Droite graduée en dixièmes"));
}

Question add_decimals(Rng& rng) {
    const double a = decimal_draw(rng, 2);
    const double b = decimal_draw(rng, 1);
    // round2 removes binary error from the sum. The distractors are one tenth too many and b
    // shifted one place (10b + a): 3,25 + 1,4 = 4,65, with 4,75 and 17,25.
    const double s = round2(a + b);
    return choice_question(rng, fmt::format("{} + {} = ?", fr(a), fr(b)), fr(s), {fr(s + 0.1), fr(round2(10 * b + a))});
}

Question subtract_decimals(Rng& rng) {
    const ScaledDecimal a = scaled_decimal_draw(rng, 2);
    const ScaledDecimal b = scaled_decimal_draw(rng, 1);
    // In hundredths. Negative numbers come later: when the second term is the larger, the two
    // are asked the other way round.
    std::int64_t first = a.scaled + 2000;
    std::int64_t second = b.scaled * 10;
    if (second > first) std::swap(first, second);
    const std::int64_t s = first - second;
    auto text = [](std::int64_t hundredths) { return fr(static_cast<double>(hundredths) / 100); };
    // One tenth off, upwards when a tenth less would go below zero.
    const std::int64_t off = s >= 10 ? s - 10 : s + 10;
    return choice_question(rng, fmt::format("{} − {} = ?", text(first), text(second)), text(s),
                           {text(off), text(first + second)});
}

Question multiply_decimals(Rng& rng) {
    // One-decimal factors give a product with at most two decimals, and rounding to hundredths
    // drops float error. The distractors put the decimal point one place off each way: 3,4 × 2,6 =
    // 8,84, with 88,4 and 0,88.
    const double a = static_cast<double>(int_in(rng, 11, 99)) / 10;
    const double b = static_cast<double>(int_in(rng, 11, 49)) / 10;
    const double p = std::floor(a * b * 100 + 0.5) / 100;
    return choice_question(rng, fmt::format("{} × {} = ?", fr(a), fr(b)), fr(p),
                           {fr(10 * p), fr(std::floor(10 * p + 0.5) / 100)});
}

Question multiply_by_power_of_ten(Rng& rng) {
    const std::int64_t a = int_in(rng, 105, 9995);
    const std::int64_t k = pick(rng, {10, 100, 1000});
    // a / 100 is a two-decimal number from 1,05 to 99,95. 43,75 × 100 gives 4375, with 43750 and
    // 437,5.
    const double p = std::floor(static_cast<double>(k * a) / 100 * 100 + 0.5) / 100;
    return choice_question(rng, fmt::format("{} × {} = ?", fr(static_cast<double>(a) / 100), format_int(k)), fr(p),
                           {fr(10 * p), fr(p / 10)});
}

Question divide_by_power_of_ten(Rng& rng) {
    const std::int64_t a = int_in(rng, 105, 9995);
    const std::int64_t k = pick(rng, {10, 100, 1000});
    // Rounding to thousandths keeps every digit even when dividing by 1000: 4375 ÷ 1000 = 4,375,
    // with 43,75 and 0,4375.
    const double x = std::floor(static_cast<double>(a) / static_cast<double>(k) * 1000 + 0.5) / 1000;
    return choice_question(rng, fmt::format("{} ÷ {} = ?", format_int(a), format_int(k)), fr(x), {fr(10 * x), fr(x / 10)});
}

Question euclidean_division(Rng& rng) {
    const std::int64_t d = int_in(rng, 3, 9);
    const std::int64_t q = int_in(rng, 4, 30);
    const std::int64_t m = int_in(rng, 0, d - 1);
    const bool remainder = next_unit(rng) < 0.5;
    // The dividend is built as m + d·q with m < d, so q and m are exactly the quotient and the
    // remainder. d = 7, q = 12 and m = 5 ask about 89.
    return typed_question(fmt::format("{} ÷ {} : quel est le {} ?", m + d * q, d, remainder ? "reste" : "quotient"),
                          format_int(remainder ? m : q));
}

Question decimal_division(Rng& rng) {
    const std::int64_t k = pick(rng, {2, 4, 5, 8});
    const double x = static_cast<double>(int_in(rng, 15, 90)) / 10;
    // The dividend is k·x rounded, so the quotient is exactly the one-decimal x. 14,8 ÷ 4 = 3,7,
    // with 37 and 0,37.
    return choice_question(rng, fmt::format("{} ÷ {} = ?", fr(round2(static_cast<double>(k) * x)), k), fr(x),
                           {fr(10 * x), fr(std::floor(10 * x + 0.5) / 100)});
}

Question operation_priority(Rng& rng) {
    const std::int64_t a = int_in(rng, 2, 9);
    const std::int64_t b = int_in(rng, 2, 9);
    const std::int64_t c = int_in(rng, 2, 9);
    // For a = 3, b = 4 and c = 5 the four forms give 23, 35, 60 − 20 = 40 and 12 ÷ 4 + 5 = 8. The
    // dividends a·b·c and a·b make the results whole and positive.
    switch (int_in(rng, 0, 3)) {
        case 0: return typed_question(fmt::format("{} + {} × {} = ?", a, b, c), format_int(a + b * c));
        case 1: return typed_question(fmt::format("({} + {}) × {} = ?", a, b, c), format_int((a + b) * c));
        case 2: return typed_question(fmt::format("{} − {} × {} = ?", a * b * c, b, c), format_int(a * b * c - b * c));
        default: return typed_question(fmt::format("{} ÷ {} + {} = ?", a * b, b, c), format_int(a + c));
    }
}

Question order_of_magnitude(Rng& rng) {
    const std::int64_t a = int_in(rng, 18, 62);
    const std::int64_t b = int_in(rng, 3, 9);
    const std::int64_t c = int_in(rng, 1, 9);
    // g is a rounded to the nearest ten. The shown factor a + c/10 rounds the same way: 37,4 × 6
    // gives g = 40 and the answer 240, with 2400 and 24.
    const std::int64_t g = 10 * saturating_floor(static_cast<double>(a) / 10 + 0.5);
    return choice_question(rng,
                           fmt::format("Quel est l'ordre de grandeur de {} × {} ?",
                                       fr(static_cast<double>(a) + static_cast<double>(c) / 10), b),
                           format_int(b * g), {format_int(10 * b * g), format_int(b * g / 10)});
}

Question read_fraction(Rng& rng) {
    const std::int64_t n = pick(rng, {2, 3, 4, 5, 6, 8, 10});
    const std::int64_t k = int_in(rng, 1, n - 1);
    // Wrong readings a pupil makes: the denominator read as the numerator too (n/n), and one part
    // too many counted (k/(n + 1)).
    return choice_question(rng, fmt::format("Comment lit-on {}/{} ?", k, n), fraction_reading(k, n),
                           {fraction_reading(n, n), fraction_reading(k, n + 1)},
                           svg_figure("FractionDisc", {{"filled", k}, {"parts", n}}));
}

Question fraction_as_decimal(Rng& rng) {
    const std::size_t i = draw_index(rng, fraction_decimals.size());
    Strings others;
    for (std::size_t j = 0; j < fraction_decimals.size(); ++j) {
        if (j != i) others.emplace_back(fraction_decimals[j].second);
    }
    // All five other decimals are offered as distractors.
    return choice_question(rng, fmt::format("{} vaut, en écriture décimale :", fraction_decimals[i].first),
                           std::string(fraction_decimals[i].second), others);
}

Question equal_fractions(Rng& rng) {
    const std::int64_t a = int_in(rng, 1, 6);
    const std::int64_t b = int_in(rng, 1, 6);
    const std::int64_t c = int_in(rng, 2, 5);
    // The distractors are c added instead of multiplied, and the answer plus one: 2/5 = …/15 gives
    // 6, with 5 and 7.
    return choice_question(rng, fmt::format("{}/{} = … /{}", a, a + b, (a + b) * c), format_int(a * c),
                           {format_int(a + c), format_int(a * c + 1)});
}

Question simplify_fraction(Rng& rng) {
    const std::int64_t a = int_in(rng, 1, 8);
    const std::int64_t b = int_in(rng, 1, 8);
    const std::int64_t c = int_in(rng, 2, 6);
    // The answer is the irreducible fraction (16/48 gives 1/3, not 4/12); the distractors keep
    // one of the two terms unsimplified, so none of them is worth the answer.
    return choice_question(rng, fmt::format("Simplifie {}/{} :", a * c, (a + b) * c), frac(a, a + b),
                           {fmt::format("{}/{}", a * c, a + b), fmt::format("{}/{}", a, (a + b) * c)});
}

Question compare_fractions_6e(Rng& rng) {
    const std::int64_t n = pick(rng, {4, 5, 6, 8, 10});
    const std::int64_t b = int_in(rng, 1, n - 1);
    const std::int64_t c = int_in(rng, 1, n - 1);
    // In 60 % of draws the denominators are the same, so the numerators alone settle the
    // comparison. Otherwise the same numerator over n and 2n always makes the left fraction
    // larger. Only the first case shows a disc.
    if (next_unit(rng) < 0.6) {
        return comparison_question(rng, fmt::format("{}/{} … {}/{}", b, n, c, n), static_cast<double>(b),
                                   static_cast<double>(c),
                                   svg_figure("FractionDisc", {{"filled", b}, {"parts", n}}, fmt::format("À gauche, {}/{}", b, n)));
    }
    return comparison_question(rng, fmt::format("{}/{} … {}/{}", b, n, b, 2 * n),
                               static_cast<double>(b) / static_cast<double>(n),
                               static_cast<double>(b) / static_cast<double>(2 * n));
}

Question fraction_of_quantity_6e(Rng& rng) {
    const std::int64_t n = pick(rng, {2, 3, 4, 5});
    const std::int64_t b = int_in(rng, 1, n - 1);
    const std::int64_t c = int_in(rng, 3, 20);
    // The whole is n·c, so b/n of it is b·c: 2/5 of 35 is 14.
    return typed_question(fraction_of_prompt(b, n, n * c), format_int(b * c));
}

Question add_fractions_6e(Rng& rng) {
    const std::int64_t n = pick(rng, {4, 5, 6, 7, 8, 9, 10});
    // b ≤ n − 2 and c ≤ n − b keep the sum at most n/n. The distractors add the denominators or
    // multiply the numerators: 2/7 + 3/7 = 5/7, with 5/14 and 6/7.
    const std::int64_t b = int_in(rng, 1, n - 2);
    const std::int64_t c = int_in(rng, 1, n - b);
    // The sum is left unreduced, but n/n is the whole number 1.
    return ratio_question(rng, fmt::format("{}/{} + {}/{} = ?", b, n, c, n), as_written(b + c, n),
                          {as_written(b + c, 2 * n), as_written(b * c, n)});
}

Question multiples_and_divisors(Rng& rng) {
    const std::int64_t a = int_in(rng, 3, 9);
    const std::int64_t b = int_in(rng, 2, 9);
    // This branch only states true facts, so "vrai" is always its answer.
    if (next_unit(rng) < 0.5) {
        return either(rng, fmt::format("{} est un multiple de {}. Vrai ou faux ?", a * b, a), true, "vrai", "faux");
    }
    // a + 1 would be a second right answer whenever it divides b (b = a + 1, or a = 3 and b = 8).
    const std::int64_t near = b % (a + 1) == 0 ? a + 2 : a + 1;
    return choice_question(rng, fmt::format("Lequel est un diviseur de {} ?", a * b), format_int(a),
                           {format_int(near), format_int(a * b + 1)});
}

Question divisibility_rules(Rng& rng) {
    const std::int64_t a = int_in(rng, 100, 999);
    const std::int64_t d = pick(rng, {2, 3, 5, 9});
    // The answer comes from the remainder itself, not from the rule being practised.
    return either(rng, fmt::format("{} est-il divisible par {} ?", a, d), a % d == 0, "oui", "non");
}

Question even_and_odd(Rng& rng) {
    const std::int64_t a = int_in(rng, 11, 99);
    const std::int64_t b = int_in(rng, 11, 99);
    // a + b is even exactly when a and b have the same parity.
    return either(rng, fmt::format("{} + {} : le résultat est…", a, b), (a + b) % 2 == 0, "pair", "impair");
}

Question proportionality_coefficient(Rng& rng) {
    const std::int64_t a = int_in(rng, 2, 12);
    const std::int64_t b = int_in(rng, 3, 9);
    // The total a·b makes the price of one object the whole number a.
    return typed_question(
        fmt::format("{} objets identiques coûtent {} €. Quel est le prix d'un objet, en euros ?", b, a * b),
        format_int(a));
}

Question unit_price(Rng& rng) {
    const std::int64_t a = int_in(rng, 2, 9);
    const std::int64_t b = int_in(rng, 3, 8);
    const std::int64_t c = int_in(rng, 2, 12);
    // The price per kg is a, so c kg cost a·c, always whole.
    return typed_question(fmt::format("{} kg coûtent {} €. Combien coûtent {} kg, en euros ?", b, a * b, c),
                          format_int(a * c));
}

Question percentage_6e(Rng& rng) {
    const std::int64_t p = pick(rng, {10, 20, 25, 50, 75});
    // b is a multiple of 20, so every listed p gives a whole result: 75 % of 60 is 45.
    const std::int64_t b = 20 * int_in(rng, 2, 20);
    return typed_value(fmt::format("Combien font {} % de {} ?", p, b), static_cast<double>(b * p) / 100);
}

Question scales_6e(Rng& rng) {
    const std::int64_t s = pick(rng, {100, 200, 500});
    const std::int64_t b = int_in(rng, 2, 9);
    // 1/500 and 7 cm give 3500 cm, which is 35 m.
    return typed_value(
        fmt::format("Sur un plan à l'échelle 1/{}, un mur mesure {} cm. Quelle est sa longueur réelle, en mètres ?", s, b),
        static_cast<double>(s * b) / 100);
}

Question speeds_6e(Rng& rng) {
    const std::int64_t v = pick(rng, {40, 50, 60, 80, 90, 100});
    const std::int64_t t = int_in(rng, 2, 5);
    // Distance and time share v and t, so the speed v·t / t is exact.
    if (next_unit(rng) < 0.5) {
        return typed_question(
            fmt::format("Une voiture roule à {} km/h pendant {} h. Quelle distance parcourt-elle, en km ?", v, t),
            format_int(v * t));
    }
    return typed_question(fmt::format("Une voiture parcourt {} km en {} h. Quelle est sa vitesse, en km/h ?", v * t, t),
                          format_int(v));
}

Question mean_6e(Rng& rng) {
    const std::int64_t n = pick(rng, {2, 4, 5});
    const std::int64_t m = int_in(rng, 8, 16);
    return typed_question(fmt::format("Quelle est la moyenne de {} ?", marks_with_mean(rng, n, m, 4, 20)), format_int(m));
}

// Lengths, masses and capacities pass Quantity::Decimal; areas and volumes pass Quantity::Whole.
Question convert_lengths(Rng& rng) { return unit_conversion(rng, lengths, Quantity::Decimal); }
Question convert_masses(Rng& rng) { return unit_conversion(rng, masses, Quantity::Decimal); }
Question convert_capacities(Rng& rng) { return unit_conversion(rng, capacities, Quantity::Decimal); }
Question convert_areas(Rng& rng) { return unit_conversion(rng, areas, Quantity::Whole); }
Question convert_volumes_6e(Rng& rng) { return unit_conversion(rng, volumes, Quantity::Whole); }

Question polygon_perimeter(Rng& rng) {
    const std::int64_t a = int_in(rng, 3, 20);
    const std::int64_t b = int_in(rng, 2, 19);
    // In 40 % of draws the question is a square of side a, and b is drawn but unused.
    if (next_unit(rng) < 0.4) {
        return typed_question("Quel est le périmètre de ce carré, en cm ?", format_int(4 * a),
                              svg_figure("MeasuredShape", {{"width", a}}));
    }
    return typed_question("Quel est le périmètre de ce rectangle, en cm ?", format_int(2 * a + 2 * b),
                          svg_figure("MeasuredShape", {{"height", b}, {"width", a}}));
}

Question circle_perimeter_6e(Rng& rng) {
    const std::int64_t r = int_in(rng, 2, 20);
    // The distractors are πr (the 2 forgotten) and twice the answer: r = 5 gives 31,4, with 15,7
    // and 62,8.
    const double c = round2(6.28 * static_cast<double>(r));
    return choice_question(rng, fmt::format("Périmètre d'un cercle de rayon {} cm (π ≈ 3,14), en cm :", r), fr(c),
                           {fr(round2(3.14 * static_cast<double>(r))), fr(2 * c)});
}

Question rectangle_area(Rng& rng) {
    const std::int64_t a = int_in(rng, 3, 20);
    const std::int64_t b = int_in(rng, 2, 19);
    // next_unit below 0.35 sets area_question's last flag.
    return area_question(a, b, next_unit(rng) < 0.35);
}

Question triangle_area(Rng& rng) {
    const std::int64_t a = int_in(rng, 2, 12);
    const std::int64_t b = int_in(rng, 2, 15);
    // The base is shown as 2a, so base × height / 2 is the whole number a·b.
    return typed_question(fmt::format("Aire d'un triangle de base {} cm et de hauteur {} cm, en cm² :", 2 * a, b),
                          format_int(a * b),
                          svg_figure("Polygon", {{"kind", "triangle"}}, "La moitié du rectangle qui l'enferme"));
}

Question cuboid_volume(Rng& rng) {
    const std::int64_t a = int_in(rng, 2, 12);
    const std::int64_t b = int_in(rng, 2, 10);
    const std::int64_t c = int_in(rng, 2, 8);
    if (next_unit(rng) < 0.3) {
        // The cube uses only c. a and b are drawn but unused in this branch.
        return typed_question(fmt::format("Quel est le volume d'un cube d'arête {} cm, en cm³ ?", c), format_int(c * c * c),
                              svg_figure("Solid", {{"kind", "cube"}}));
    }
    return typed_question(fmt::format("Volume d'un pavé droit {} cm × {} cm × {} cm, en cm³ :", a, b, c),
                          format_int(a * b * c), svg_figure("Solid", {{"kind", "cuboid"}}));
}

Question convert_durations(Rng& rng) {
    const std::int64_t h = int_in(rng, 1, 5);
    const std::int64_t m = pick(rng, {5, 10, 15, 20, 30, 40, 45});
    if (next_unit(rng) < 0.5) {
        return typed_question(fmt::format("{} h {} min = … minutes", h, m), format_int(60 * h + m));
    }
    // The second form asks only about the minutes.
    return typed_question(fmt::format("{} min = … secondes", m), format_int(60 * m));
}

Question compute_duration(Rng& rng) {
    const std::int64_t h = int_in(rng, 6, 15);
    const std::int64_t m = pick(rng, {5, 10, 20, 25, 40, 45, 50});
    const std::int64_t d = int_in(rng, 40, 240);
    // e is the end time in minutes since midnight. With h ≤ 15, m ≤ 50 and d ≤ 240 it stays below
    // 1440. Starting at 8 h 45 and adding 95 min gives 10 h 20.
    const std::int64_t e = 60 * h + m + d;
    auto span = [](std::int64_t hours, std::int64_t minutes) { return fmt::format("{} h {:02} min", hours, minutes); };
    // The distractors are ten minutes too many (wrapping within the hour) and one hour too many: 1
    // h 35 min, with 1 h 45 min and 2 h 35 min.
    return choice_question(rng, fmt::format("De {} h {:02} à {} h {:02}, il s'écoule…", h, m, e / 60, e % 60),
                           span(d / 60, d % 60), {span(d / 60, (d % 60 + 10) % 60), span(d / 60 + 1, d % 60)});
}

Question recognise_angle(Rng& rng) {
    const bool drawn = next_unit(rng) < 0.5;
    // Drawn angles come from a fixed list that includes 90, so a right angle can be shown. Written
    // angles are any whole degree from 1 to 179.
    const std::int64_t a = drawn ? pick(rng, {25, 40, 55, 70, 90, 110, 130, 150}) : int_in(rng, 1, 179);
    const std::string_view kind = a == 90 ? "droit" : a < 90 ? "aigu" : "obtus";
    Strings others;
    for (std::string_view k : {"aigu", "droit", "obtus"}) {
        // others keeps the two kinds that are not the answer.
        if (k != kind) others.emplace_back(k);
    }
    if (drawn) {
        return choice_question(rng, "Cet angle est un angle…", std::string(kind), others,
                               svg_figure("Angle", {{"degrees", a}, {"label", ""}}));
    }
    return choice_question(rng, fmt::format("Un angle de {}° est un angle…", a), std::string(kind), others);
}

}  // namespace brindel::college
