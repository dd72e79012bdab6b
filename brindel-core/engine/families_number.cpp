// Number and calculation families: tables, jumps, runs, place value, estimates, column
// operations and the short stories.

#include <algorithm>
#include <array>
#include <cstdlib>

#include <fmt/format.h>

#include "engine/families_internal.hpp"

namespace brindel::families {

namespace {

using nlohmann::json;

// Draws a fair yes or no by testing whether the unit draw falls below one half.
bool coin(Rng& rng) { return next_unit(rng) < 0.5; }

// Picks one of three story variants. A unit draw below 1 times 3 truncates to 0, 1 or 2, and the
// story switches send any other value to their default case.
int story(Rng& rng) { return static_cast<int>(next_unit(rng) * 3.0); }

// Builds a typed-answer question whose expected answer is the integer rendered by format_int, so
// the answer text matches how numbers appear in prompts.
Question typed(std::string prompt, std::int64_t answer, std::optional<json> figure = std::nullopt) {
    return typed_question(std::move(prompt), format_int(answer), std::move(figure));
}

// Choices given by the family itself, in their fixed order.
Question fixed(std::string prompt, std::string answer, std::vector<std::string> choices,
               std::optional<json> figure = std::nullopt) {
    return Question{std::move(prompt), std::move(answer), std::move(choices), std::move(figure), true};
}

// Comparison questions always offer the same three signs in this order, and the answer must be one
// of them.
Question fixed_sign(std::string prompt, std::string_view sign) {
    return fixed(std::move(prompt), std::string(sign), {"<", "=", ">"});
}

// The boxed key is written only when asked for, so unboxed grids carry just cols and rows.
json token_grid(std::int64_t cols, std::int64_t rows, bool boxed = false) {
    json props = {{"cols", cols}, {"rows", rows}};
    if (boxed) props["boxed"] = true;
    return svg_figure("TokenGroups", std::move(props));
}

json token_groups(std::vector<std::int64_t> groups) {
    return svg_figure("TokenGroups", json{{"groups", std::move(groups)}});
}

// Shows one group of total tokens with crossed of them struck out, as used for the taking stories.
json crossed_tokens(std::int64_t total, std::int64_t crossed) {
    return svg_figure("TokenGroups", json{{"crossed", crossed}, {"groups", json::array({total})}});
}

// "1 dizaine", "0 unité", "3 dizaines": French puts the noun in the plural from 2 on.
std::string counted(std::int64_t n, std::string_view noun) { return fmt::format("{} {}{}", n, noun, n >= 2 ? "s" : ""); }

// Story k is filled with a and b; the third story words a single arriving child in the singular.
// For example, k=2, a=4, b=1 reads "1 enfant arrive".
std::string adding_story(int k, std::int64_t a, std::int64_t b) {
    switch (k) {
        case 0: return fmt::format("Tu as {} billes. On t'en donne {}. Combien de billes as-tu ?", a, b);
        case 1: return fmt::format("Il y a {} pommes dans le panier et {} sur la table. Combien de pommes en tout ?", a, b);
        default:
            if (b == 1) return fmt::format("{} enfants jouent. 1 enfant arrive. Combien d'enfants maintenant ?", a);
            return fmt::format("{} enfants jouent. {} enfants arrivent. Combien d'enfants maintenant ?", a, b);
    }
}

// Same scheme as adding_story. The bird story uses the singular verb when b is 1, and the other
// two take any b.
std::string taking_story(int k, std::int64_t a, std::int64_t b) {
    switch (k) {
        case 0: return fmt::format("Tu as {} bonbons. Tu en manges {}. Combien en reste-t-il ?", a, b);
        case 1:
            if (b == 1) return fmt::format("Il y a {} oiseaux sur le fil. 1 s'envole. Combien en reste-t-il ?", a);
            return fmt::format("Il y a {} oiseaux sur le fil. {} s'envolent. Combien en reste-t-il ?", a, b);
        default: return fmt::format("Un livre a {} pages. Tu en as lu {}. Combien de pages restent ?", a, b);
    }
}

// The a and b values are used in the order a groups of b items, so the expected answer is a * b.
std::string groups_story_text(int k, std::int64_t a, std::int64_t b) {
    switch (k) {
        case 0: return fmt::format("{} paquets de {} gâteaux. Combien de gâteaux en tout ?", a, b);
        case 1: return fmt::format("{} boîtes avec {} crayons chacune. Combien de crayons en tout ?", a, b);
        default: return fmt::format("{} vases avec {} fleurs chacun. Combien de fleurs en tout ?", a, b);
    }
}

// The total is divisor times the per-share answer, so each sharing question has an exact whole
// answer.
std::string sharing_story_text(int k, std::int64_t total, std::int64_t divisor) {
    switch (k) {
        case 0: return fmt::format("On partage {} bonbons entre {} enfants. Combien chacun ?", total, divisor);
        case 1: return fmt::format("{} œufs à ranger dans des boîtes de {}. Combien de boîtes ?", total, divisor);
        default:
            return fmt::format("{} joueurs à répartir en {} équipes égales. Combien par équipe ?", total, divisor);
    }
}

// The four prompt builders pass operands through format_int so large operands render the same way
// as the answer.
std::string product_prompt(std::int64_t a, std::int64_t b) { return fmt::format("{} × {} = ?", format_int(a), format_int(b)); }
std::string quotient_prompt(std::int64_t a, std::int64_t b) { return fmt::format("{} ÷ {} = ?", format_int(a), format_int(b)); }
std::string sum_prompt(std::int64_t a, std::int64_t b) { return fmt::format("{} + {} = ?", format_int(a), format_int(b)); }
std::string difference_prompt(std::int64_t a, std::int64_t b) { return fmt::format("{} − {} = ?", format_int(a), format_int(b)); }

// Shared by every run family; the numbers themselves appear only in the strip figure.
constexpr std::string_view run_prompt = "Continue la suite.";

// round(x / 10) for x ≥ 0, halves away from zero.
std::int64_t round_tenth(std::int64_t x) { return (x + 5) / 10; }

// A two-digit number ending in 1, 2, 8 or 9: never a half-way case when rounded to the ten.
std::int64_t near_ten(Rng& rng, std::int64_t lo, std::int64_t hi) {
    // The tens digit comes from [lo, hi]. The units digit keeps the number away from the half-way
    // point, so 38 rounds clearly to 4 tens and 32 to 3.
    const std::int64_t tens = int_in(rng, lo, hi);
    return 10 * tens + pick(rng, {1, 2, 8, 9});
}

// Gives three evenly spaced choices with the correct value in the middle, for example d=60 and
// gap=20 give 40, 60, 80.
std::vector<std::string> around(std::int64_t d, std::int64_t gap) {
    return {format_int(d - gap), format_int(d), format_int(d + gap)};
}

}  // namespace

// ---- Shared pieces -------------------------------------------------------------------------

json jump_line(std::int64_t a, std::int64_t b) {
    // d is the jump size, and m is a margin of about a third of it, at least 1. For d=5, 5/3 = 1
    // and the remainder is 2, so m = 2; for d=7, m = 2; for d=1, m = 1.
    const std::int64_t d = b >= a ? b - a : a - b;
    const std::int64_t m = std::max<std::int64_t>(1, d / 3 + (d % 3 == 2 ? 1 : 0));
    const std::string label = fmt::format("{} {}", b >= a ? "+" : "−", d);
    // Filled key by key: building nested objects from initializer lists copies every value.
    json jump = json::object();
    jump["from"] = a;
    jump["label"] = label;
    jump["to"] = b;
    json props = json::object();
    // The line is widened by m on both sides but never starts below 0. With a=4 and b=9 it runs
    // from 2 to 11, showing a "+ 5" jump from 4 to the unknown 9.
    props["from"] = std::max<std::int64_t>(0, std::min(a, b) - m);
    props["highlights"] = json::array({a});
    props["jump"] = std::move(jump);
    props["step"] = 1;
    props["to"] = std::max(a, b) + m;
    props["unknown"] = b;
    return svg_figure("NumberLine", std::move(props));
}

// The fourth, empty slot is the one marked unknown by index 3, so the pupil supplies the next
// term.
json number_strip(std::int64_t x, std::int64_t y, std::int64_t z) {
    return svg_figure("PatternStrip",
                      json{{"items", json::array({format_int(x), format_int(y), format_int(z), ""})}, {"unknownAt", 3}});
}

// Reports whether any column pair, aligned from the units, sums to 10 or more. Carries passed on
// from a lower column are not added in. For 46 + 53, 6+3 and 4+5 are both 9, so the result is
// false; for 150 + 60, 5+6 = 11 gives true.
bool has_carry(std::int64_t a, std::int64_t b) {
    // Operands are whole and non-negative here; the shorter one bounds the columns compared.
    while (a > 0 && b > 0) {
        if (a % 10 + b % 10 >= 10) return true;
        a /= 10;
        b /= 10;
    }
    return false;
}

// Draws two operands with the given digit count whose sum still has that many digits, with or
// without a carry as requested.
OperandPair column_operands(Rng& rng, int digits, bool carry) {
    std::int64_t lo = 1;
    // lo is 10^(digits-1) and hi is 10^digits - 1, so for 2 digits the range is 10 to 99.
    for (int i = 1; i < digits; ++i) lo *= 10;
    const std::int64_t hi = lo * 10 - 1;
    for (int tries = 0; tries < 60; ++tries) {
        const std::int64_t a = int_in(rng, lo, hi);
        // b is capped at hi - a so the sum stays within hi. When a is so large that hi - a drops
        // below lo, b falls back to lo and the sum check below rejects the pair. For a=73, b is
        // drawn from 10 to 26.
        const std::int64_t b = int_in(rng, lo, std::max(lo, hi - a));
        if (a + b > hi) continue;
        if (has_carry(a, b) == carry) return {a, b};
    }
    // After 60 rejected draws, a fixed two-digit pair is returned that matches the carry request:
    // 58 + 27 carries and 32 + 45 does not.
    return carry ? OperandPair{58, 27} : OperandPair{32, 45};
}

// ---- Tables and divisions ------------------------------------------------------------------

Question draw(Rng& rng, const TimesTableOf& f) {
    // The multiplier is drawn from 0 to 10, so the table's zero product can appear too.
    const std::int64_t a = int_in(rng, 0, 10);
    return typed(product_prompt(a, f.n), a * f.n);
}

Question draw(Rng& rng, const TimesTablesList& f) {
    const std::int64_t a = pick(rng, f.tables);
    const std::int64_t b = int_in(rng, 1, 10);
    // The chosen table is the second factor in the prompt, for example "7 × 4" for the table of 4.
    return typed(product_prompt(b, a), a * b);
}

Question draw(Rng& rng, const TimesTablesUpTo& f) {
    const std::int64_t a = int_in(rng, 1, f.limit);
    const std::int64_t b = int_in(rng, 1, 10);
    return typed(product_prompt(b, a), a * b);
}

Question times_tables_all(Rng& rng) {
    const std::int64_t a = int_in(rng, 2, 10);
    const std::int64_t b = int_in(rng, 1, 10);
    return typed(product_prompt(b, a), a * b);
}

Question division_tables(Rng& rng) {
    const std::int64_t a = int_in(rng, 2, 10);
    const std::int64_t b = int_in(rng, 1, 10);
    // The dividend is built as a product, so every quotient is exact: a=6 and b=4 give "24 ÷ 6 =
    // ?" with answer 4.
    return typed(quotient_prompt(a * b, a), b);
}

Question small_products(Rng& rng) {
    const std::int64_t a = int_in(rng, 1, 5);
    const std::int64_t b = int_in(rng, 1, 5);
    return typed(product_prompt(a, b), a * b);
}

Question times_tens_multiple(Rng& rng) {
    const std::int64_t a = int_in(rng, 2, 9);
    // The second factor is a whole ten from 20 to 90, so products such as 3 × 40 stay within 9 ×
    // 90.
    const std::int64_t b = 10 * int_in(rng, 2, 9);
    return typed(product_prompt(a, b), a * b);
}

Question draw(Rng& rng, const DivideBy& f) {
    const std::int64_t a = int_in(rng, 1, 10);
    // Multiplying first keeps the division exact, and the answer a ranges from 1 to 10.
    return typed(quotient_prompt(a * f.n, f.n), a);
}

Question draw(Rng& rng, const DivideByList& f) {
    const std::int64_t a = pick(rng, f.divisors);
    const std::int64_t b = int_in(rng, 1, 10);
    return typed(quotient_prompt(a * b, a), b);
}

Question draw(Rng& rng, const DivisionsUpTo& f) {
    // Divisor and quotient both start at 2, so trivial divisions by 1 are never asked.
    const std::int64_t a = int_in(rng, 2, f.n);
    const std::int64_t b = int_in(rng, 2, 10);
    // In gap mode, a coin decides whether the dividend or the divisor is hidden. For a=4 and b=7,
    // the question is either "? ÷ 4 = 7" (answer 28) or "28 ÷ ? = 7" (answer 4).
    if (!f.gap) return typed(quotient_prompt(a * b, a), b);
    if (coin(rng)) return typed(fmt::format("? ÷ {} = {}", a, b), a * b);
    return typed(fmt::format("{} ÷ ? = {}", a * b, b), a);
}

Question sharing_groups(Rng& rng) {
    const std::int64_t a = int_in(rng, 2, 5);
    const std::int64_t b = int_in(rng, 2, 8);
    // The figure is a boxed grid of a rows with b tokens each, one row per share, matching the
    // total a*b in the text.
    return typed(sharing_story_text(story(rng), a * b, a), b, token_grid(b, a, true));
}

// ---- Jumps, complements, doubles and halves ------------------------------------------------

Question draw(Rng& rng, const AddJump& f) {
    const std::int64_t a = int_in(rng, 0, 10);
    std::optional<json> figure;
    // A jump of zero has no arrow to draw, so the number line is only attached when n is nonzero.
    if (f.n != 0) figure = jump_line(a, a + f.n);
    return typed(sum_prompt(a, f.n), a + f.n, std::move(figure));
}

Question draw(Rng& rng, const SubtractJump& f) {
    // The start is at least n, so the difference is never negative.
    const std::int64_t a = int_in(rng, f.n, f.n + 10);
    std::optional<json> figure;
    if (f.n != 0) figure = jump_line(a, a - f.n);
    return typed(difference_prompt(a, f.n), a - f.n, std::move(figure));
}

Question complement_to_ten(Rng& rng) {
    const std::int64_t a = int_in(rng, 0, 10);
    std::optional<json> figure;
    // At 0 or 10 the grid would be empty or complete, so a single row of a tokens is shown only
    // for values 1 to 9.
    if (a != 0 && a != 10) figure = token_grid(a, 1);
    return typed(fmt::format("{} + ? = 10", a), 10 - a, std::move(figure));
}

Question double_of(Rng& rng) {
    const std::int64_t a = int_in(rng, 1, 20);
    std::optional<json> figure;
    // Two rows of a tokens picture the double, but only up to 10 so the grid stays small.
    if (a <= 10) figure = token_grid(a, 2);
    return typed(fmt::format("Le double de {} = ?", a), 2 * a, std::move(figure));
}

Question half_of(Rng& rng) {
    const std::int64_t a = int_in(rng, 1, 20);
    // The half is drawn first and doubled for the prompt, so the number shown is always even and
    // the answer whole.
    return typed(fmt::format("La moitié de {} = ?", 2 * a), a);
}

Question double_plus_one(Rng& rng) {
    const std::int64_t a = int_in(rng, 2, 9);
    // The hint names the double of a because a + (a+1) is that double plus one: for a=6, 6 + 7 =
    // 13.
    return typed(fmt::format("{} + {} = ? (pense au double de {})", a, a + 1, a), 2 * a + 1);
}

Question double_minus_one(Rng& rng) {
    const std::int64_t a = int_in(rng, 2, 9);
    // Here the sum is the double of a minus one: for a=6, 6 + 5 = 11.
    return typed(fmt::format("{} + {} = ? (pense au double de {})", a, a - 1, a), 2 * a - 1);
}

Question part_of(Rng& rng) {
    const std::int64_t a = pick(rng, {2, 3, 4});
    const std::int64_t b = int_in(rng, 1, 10);
    // The divisor picks the French name of the part, and the whole is a*b so the part is exact,
    // for example "Le tiers de 21" gives 7.
    const std::string_view name = a == 2 ? "La moitié" : a == 3 ? "Le tiers" : "Le quart";
    return typed(fmt::format("{} de {} = ?", name, a * b), b,
                 svg_figure("FractionDisc", json{{"filled", 1}, {"parts", a}}, fmt::format("Une part sur {}", a)));
}

Question unit_fraction_of(Rng& rng) {
    const std::int64_t a = pick(rng, {2, 3, 4});
    const std::int64_t b = int_in(rng, 1, 6);
    // Same scheme with a fraction symbol instead of a word, and a smaller range of answers (1 to
    // 6).
    return typed(fmt::format("1/{} de {} = ?", a, a * b), b, svg_figure("FractionDisc", json{{"filled", 1}, {"parts", a}}));
}

// ---- Counting and runs ---------------------------------------------------------------------

Question draw(Rng& rng, const CountBy& f) {
    const std::int64_t a = int_in(rng, 0, 10);
    // The strip shows three consecutive multiples of n and asks for the next. For n=5 and a=2 it
    // shows 10, 15, 20, and the answer is 25.
    return typed(std::string(run_prompt), (a + 3) * f.n, number_strip(a * f.n, (a + 1) * f.n, (a + 2) * f.n));
}

Question rising_run(Rng& rng) {
    const std::int64_t a = int_in(rng, 1, 40);
    // Starts are 1 to 40, so answers run from 4 to 43.
    return typed(std::string(run_prompt), a + 3, number_strip(a, a + 1, a + 2));
}

Question falling_run(Rng& rng) {
    const std::int64_t a = int_in(rng, 10, 50);
    // Starts from 10 keep the answer, a − 3, at 7 or more.
    return typed(std::string(run_prompt), a - 3, number_strip(a, a - 1, a - 2));
}

Question draw(Rng& rng, const SteppedRun& f) {
    const std::int64_t s = pick(rng, f.steps);
    // The upper bound for c satisfies s*c ≤ limit − 3s, so the answer s*(c+3) stays within limit.
    // It is held at 1 or more so the draw range is never empty. For limit 100 and step 5, c runs
    // to 17 and the answer to 100.
    const std::int64_t c = int_in(rng, 0, std::max<std::int64_t>(1, (f.limit - 3 * s) / s));
    return typed(std::string(run_prompt), s * (c + 3), number_strip(s * c, s * (c + 1), s * (c + 2)));
}

Question count_on_or_back(Rng& rng) {
    // The range 2 to 96 keeps the forward answer, a+2, at most 98. Both directions use the same
    // three numbers, one in reverse.
    const std::int64_t a = int_in(rng, 2, 96);
    if (coin(rng)) return typed(fmt::format("En comptant en avant : {}, {}, ?", a, a + 1), a + 2);
    return typed(fmt::format("En comptant à rebours : {}, {}, ?", a + 2, a + 1), a);
}

// ---- Place value ---------------------------------------------------------------------------

Question draw(Rng& rng, const DigitOfPlace& f) {
    static constexpr std::array<std::string_view, 4> places = {"unités", "dizaines", "centaines", "milliers"};
    // Numbers start at 10, so at least two places can be asked.
    const std::int64_t a = int_in(rng, 10, f.max);
    const std::int64_t length = static_cast<std::int64_t>(format_id(a).size());
    // k indexes the places array from the units upward and is bounded by the length of the string
    // that format_id returns for a.
    const std::int64_t k = int_in(rng, 0, length - 1);
    std::int64_t digit = a;
    // Dividing k times brings the asked digit to the units place. For 4372 with k=2 this leaves
    // 43, and 43 % 10 gives 3 centaines.
    for (std::int64_t i = 0; i < k; ++i) digit /= 10;
    return typed(fmt::format("Dans {}, quel est le chiffre des {} ?", format_int(a), places[static_cast<std::size_t>(k)]),
                 digit % 10);
}

Question draw(Rng& rng, const TensAndUnits& f) {
    const std::int64_t b = int_in(rng, 11, f.max);
    const std::int64_t u = b % 10;
    const std::int64_t t = (b % 100) / 10;
    const std::int64_t h = (b % 1000) / 100;
    // Decompose mode folds everything above the units into tens: 347 reads "34 dizaines et ?
    // unités", with answer 7.
    if (!f.compose) return typed(fmt::format("{} = {} et ? unités", b, counted(b / 10, "dizaine")), u);
    // When there is no hundreds digit to show, the number is composed from tens and units only,
    // and the answer is b itself.
    if (f.max <= 100 || b % 1000 < 100) {
        return typed(fmt::format("{} et {} = ?", counted(b / 10, "dizaine"), counted(u, "unité")), b);
    }
    // Otherwise hundreds, tens and units are given separately, and the answer rebuilds b % 1000.
    // For 347 that is 3 centaines, 4 dizaines and 7 unités.
    return typed(fmt::format("{}, {} et {} = ?", counted(h, "centaine"), counted(t, "dizaine"), counted(u, "unité")),
                 100 * h + 10 * t + u);
}

Question digit_value(Rng& rng) {
    std::array<std::int64_t, 4> d{};
    std::size_t held = 0;
    // Redraws until the four digits differ. Each digit then appears once in the number, so asking
    // for the value of a digit has one answer, and zero never appears.
    while (held < d.size()) {
        const std::int64_t x = int_in(rng, 1, 9);
        if (std::find(d.begin(), d.begin() + static_cast<std::ptrdiff_t>(held), x) == d.begin() + static_cast<std::ptrdiff_t>(held)) {
            d[held++] = x;
        }
    }
    const auto e = static_cast<std::size_t>(int_in(rng, 0, 3));
    static constexpr std::array<std::int64_t, 4> weight = {1000, 100, 10, 1};
    const std::int64_t number = 1000 * d[0] + 100 * d[1] + 10 * d[2] + d[3];
    // e is the digit's position from the thousands down. For digits 5, 2, 8, 1 the number is 5281,
    // and e=1 asks for the 2, worth 200.
    return typed(fmt::format("Dans {}, que vaut le chiffre {} ?", format_int(number), d[e]), d[e] * weight[e]);
}

// ---- Number line and comparisons -----------------------------------------------------------

Question next_or_previous(Rng& rng) {
    // Values 2 to 98 keep the line from a−2 to a+2 within 0 to 100.
    const std::int64_t a = int_in(rng, 2, 98);
    const bool after = next_unit(rng) < 0.5;
    const std::int64_t answer = after ? a + 1 : a - 1;
    json props = {{"from", a - 2}, {"highlights", json::array({a})}, {"step", 1}, {"to", a + 2}, {"unknown", answer}};
    const std::string prompt = after ? fmt::format("Quel nombre vient juste après {} ?", a)
                                     : fmt::format("Quel nombre vient juste avant {} ?", a);
    return typed(prompt, answer, svg_figure("NumberLine", std::move(props)));
}

Question draw(Rng& rng, const LineMidpoint& f) {
    // c is a whole number of steps, at most limit − step, so the segment c to c+step ends within
    // limit.
    const std::int64_t c = f.step * int_in(rng, 0, f.limit / f.step - 1);
    // The unknown is the midpoint, marked with ticks every tenth of a step. For step 100 and c=300
    // the line runs 300 to 400 with ticks of 10, and the answer is 350.
    const std::int64_t answer = c + f.step / 2;
    json props = json::object();
    props["from"] = c;
    props["highlights"] = json::array({c, c + f.step});
    props["step"] = f.step / 10;
    props["to"] = c + f.step;
    props["unknown"] = answer;
    return typed("Quel nombre est marqué d'un « ? » sur la droite graduée ?", answer,
                 svg_figure("NumberLine", std::move(props), fmt::format("À mi-chemin entre {} et {}", format_int(c), format_int(c + f.step))));
}

Question draw(Rng& rng, const CompareSign& f) {
    const std::int64_t b = int_in(rng, 0, f.limit);
    const double r = next_unit(rng);
    // In about 15% of draws the second number is forced equal, so "=" comes up more often than two
    // independent draws alone would give.
    const std::int64_t c = r < 0.15 ? b : int_in(rng, 0, f.limit);
    const std::string_view sign = b == c ? "=" : b < c ? "<" : ">";
    return fixed_sign(fmt::format("{} … {}", format_int(b), format_int(c)), sign);
}

Question draw(Rng& rng, const SmallestLargest& f) {
    std::array<std::int64_t, 3> held{};
    std::size_t count = 0;
    // Draws until three distinct numbers are held, so the smallest or largest is unique.
    while (count < held.size()) {
        const std::int64_t x = int_in(rng, 1, f.limit);
        if (std::find(held.begin(), held.begin() + static_cast<std::ptrdiff_t>(count), x) == held.begin() + static_cast<std::ptrdiff_t>(count)) {
            held[count++] = x;
        }
    }
    const bool smallest = next_unit(rng) < 0.5;
    const std::int64_t answer = smallest ? *std::min_element(held.begin(), held.end())
                                         : *std::max_element(held.begin(), held.end());
    return typed(fmt::format("{} de : {}, {}, {} ?", smallest ? "Le plus petit" : "Le plus grand", format_int(held[0]),
                             format_int(held[1]), format_int(held[2])),
                 answer);
}

Question even_odd(Rng& rng) {
    const std::int64_t a = int_in(rng, 1, 100);
    std::optional<json> figure;
    // For small numbers the tokens are split into ceil(a/2) and floor(a/2). For 7 this gives
    // groups of 4 and 3, showing the token left without a pair.
    if (a <= 12) figure = token_groups({(a + 1) / 2, a / 2});
    return fixed(fmt::format("{} est…", a), a % 2 == 0 ? "pair" : "impair", {"pair", "impair"}, std::move(figure));
}

Question draw(Rng& rng, const HowMany& f) {
    const std::string_view token = pick(rng, std::array<std::string_view, 5>{"🍎", "⭐", "🔵", "🐟", "🌸"});
    const std::int64_t a = int_in(rng, 2, f.count);
    // Even counts of 9 or more are laid out as two rows of a/2, so 10 shows as 2 × 5. Odd counts
    // such as 9 stay in one row.
    const bool two_rows = a >= 9 && a % 2 == 0;
    json props = {{"cols", two_rows ? a / 2 : a}, {"rows", two_rows ? 2 : 1}, {"token", token}};
    return typed("Combien y en a-t-il ?", a, svg_figure("TokenGroups", std::move(props)));
}

// ---- Estimates -----------------------------------------------------------------------------

Question nearest_ten(Rng& rng) {
    const std::int64_t a = int_in(rng, 1, 9);
    // The units digit comes from 1–4 or 6–9, never 0 or 5, so the nearest ten is never tied. For
    // 37 the answer is 40.
    const std::int64_t base = next_unit(rng) < 0.5 ? 1 : 6;
    const std::int64_t c = int_in(rng, base, base + 3);
    return typed(fmt::format("{} est proche de… (dizaine)", 10 * a + c), c < 5 ? 10 * a : 10 * a + 10);
}

Question estimate_sum(Rng& rng) {
    const std::int64_t x = near_ten(rng, 2, 9);
    const std::int64_t y = near_ten(rng, 1, 5);
    // Each term is rounded to its ten before adding. 38 + 21 gives 4 + 2 tens, so d is 60 and the
    // choices are 40, 60 and 80.
    const std::int64_t d = 10 * (round_tenth(x) + round_tenth(y));
    return fixed(fmt::format("Environ combien : {} + {} ? (à la dizaine près)", x, y), format_int(d), around(d, 20));
}

Question estimate_difference(Rng& rng) {
    const std::int64_t x = near_ten(rng, 5, 9);
    const std::int64_t y = near_ten(rng, 1, 4);
    // The first term has 5 to 9 tens and the second 1 to 4. For 78 − 32, the estimate is 80 − 30 =
    // 50.
    const std::int64_t d = 10 * (round_tenth(x) - round_tenth(y));
    return fixed(fmt::format("Environ combien : {} − {} ? (à la dizaine près)", x, y), format_int(d), around(d, 20));
}

Question estimate_product(Rng& rng) {
    const std::int64_t a = int_in(rng, 2, 9);
    const std::int64_t x = near_ten(rng, 2, 9);
    // Only the two-digit factor is rounded, and the distractors are one a-sized step away. For 4 ×
    // 29, d is 4 × 30 = 120, and the choices are 80, 120 and 160.
    const std::int64_t d = 10 * a * round_tenth(x);
    return fixed(fmt::format("Environ combien : {} × {} ? (à la dizaine près)", a, x), format_int(d), around(d, 10 * a));
}

// ---- Tens and hundreds ---------------------------------------------------------------------

Question draw(Rng& rng, const AddTens& f) {
    // In mixed mode a coin chooses the operation; otherwise the family's subtract flag does.
    const bool subtract = f.mixed ? coin(rng) : f.subtract;
    const std::int64_t b = f.base * int_in(rng, 1, 9);
    // For subtraction, the second term is at most b's own count of base units, so the difference
    // is never negative. Addition allows up to 9 units of base on each side.
    const std::int64_t k = subtract ? std::max<std::int64_t>(1, b / f.base) : 9;
    const std::int64_t e = f.base * int_in(rng, 1, k);
    if (subtract) return typed(difference_prompt(b, e), b - e);
    return typed(sum_prompt(b, e), b + e);
}

Question draw(Rng& rng, const TenMoreOrLess& f) {
    // b stays at least base, so b − base is not negative. It also stays below 9*base, keeping the
    // sum under 10*base.
    const std::int64_t b = int_in(rng, f.base, 9 * f.base - 1);
    if (next_unit(rng) < 0.5) return typed(sum_prompt(b, f.base), b + f.base);
    return typed(difference_prompt(b, f.base), b - f.base);
}

// ---- Column operations ---------------------------------------------------------------------

namespace {
// Carry::either lets a coin decide; any other value asks for a carry only when it is Carry::with.
bool wanted_carry(Rng& rng, Carry carry) { return carry == Carry::either ? coin(rng) : carry == Carry::with; }

json column_figure(std::int64_t a, std::int64_t b, std::string_view op) {
    return svg_figure("ColumnOperation", json{{"a", a}, {"b", b}, {"operator", op}});
}
}  // namespace

Question draw(Rng& rng, const ColumnAddition& f) {
    const bool carry = wanted_carry(rng, f.carry);
    // The requested carry is matched by redrawing inside column_operands.
    const auto [a, b] = column_operands(rng, f.digits, carry);
    return typed(sum_prompt(a, b), a + b, column_figure(a, b, "+"));
}

Question draw(Rng& rng, const ColumnSubtraction& f) {
    const bool carry = wanted_carry(rng, f.carry);
    // The start values are fallbacks that match the request: 52 − 27 needs a borrow in the units
    // and 58 − 23 does not. They are kept if 60 draws fail.
    std::int64_t c = carry ? 52 : 58;
    std::int64_t b = carry ? 27 : 23;
    for (int tries = 0; tries < 60; ++tries) {
        const std::int64_t tc = int_in(rng, 20, 99);
        const std::int64_t tb = int_in(rng, 10, tc - 1);
        // A borrow is needed exactly when the top units digit is smaller than the bottom one. tb
        // stays below tc, so the difference is positive.
        if ((tc % 10 < tb % 10) == carry) {
            c = tc;
            b = tb;
            break;
        }
    }
    return typed(difference_prompt(c, b), c - b, column_figure(c, b, "−"));
}

Question column_addition_gap(Rng& rng) {
    const bool carry = coin(rng);
    // Uses two-digit operands with a coin-chosen carry, and hides the second addend behind the
    // sum.
    const auto [a, b] = column_operands(rng, 2, carry);
    return typed(fmt::format("{} + ? = {}", a, a + b), b);
}

Question draw(Rng& rng, const ColumnMultiplication& f) {
    // Families with n below 3 multiply a two-digit number by one digit; others use a three-digit
    // number.
    const std::int64_t a = f.n < 3 ? int_in(rng, 10, 99) : int_in(rng, 100, 999);
    const std::int64_t b = int_in(rng, 2, 9);
    return typed(product_prompt(a, b), a * b, column_figure(a, b, "×"));
}

Question draw(Rng& rng, const OneOperandSize& f) {
    const std::int64_t a = f.large ? int_in(rng, 100, 899) : int_in(rng, 2, 9);
    const std::int64_t b = f.large ? int_in(rng, 10, 99) : int_in(rng, 1, 9);
    if (!f.subtract) return typed(sum_prompt(a, b), a + b);
    // Ordering the operands larger first keeps every difference at 0 or above.
    return typed(difference_prompt(std::max(a, b), std::min(a, b)), std::max(a, b) - std::min(a, b));
}

Question draw(Rng& rng, const TwoDigitDifference& f) {
    // Fallbacks matching the borrow flag: 42 − 17 or 42 − 7 borrow, and 58 − 23 or 58 − 3 do not.
    std::int64_t d = f.borrow ? 42 : 58;
    std::int64_t c = f.borrow ? (f.one_digit ? 7 : 17) : (f.one_digit ? 3 : 23);
    for (int tries = 0; tries < 40; ++tries) {
        const std::int64_t td = int_in(rng, 20, 99);
        const std::int64_t tc = f.one_digit ? int_in(rng, 1, 9) : int_in(rng, 10, td - 1);
        // The one-digit draw does not bound tc by td, so tc < td is checked here along with the
        // borrow condition on the units digits.
        if (tc < td && (td % 10 < tc % 10) == f.borrow) {
            d = td;
            c = tc;
            break;
        }
    }
    return typed(difference_prompt(d, c), d - c);
}

// ---- Sums and differences within a limit ---------------------------------------------------

Question draw(Rng& rng, const RepeatedAddition& f) {
    // a is at most limit/3 so at least three terms fit. The number of terms b is capped by limit/a
    // and 5. For limit 20, a=6 allows only three terms, giving 18.
    const std::int64_t a = int_in(rng, 2, std::min<std::int64_t>(f.limit / 3, 9));
    const std::int64_t b = int_in(rng, 3, std::min<std::int64_t>(f.limit / a, 5));
    std::string sum = format_int(a);
    for (std::int64_t i = 1; i < b; ++i) sum += fmt::format(" + {}", a);
    // The figure shows b boxed rows of a tokens, one row per repeated term.
    return typed(fmt::format("{} = ?", sum), a * b, svg_figure("TokenGroups", json{{"boxed", true}, {"cols", a}, {"rows", b}}));
}

Question draw(Rng& rng, const MissingAddend& f) {
    const std::int64_t a = int_in(rng, 3, f.limit);
    // The known addend is below the total, so the answer is at least 1.
    const std::int64_t b = int_in(rng, 1, a - 1);
    return typed(fmt::format("{} + ? = {}", b, a), a - b);
}

Question draw(Rng& rng, const MissingTerm& f) {
    // Subtraction is asked always when only sub is set, by coin when both are set, and never
    // otherwise.
    const bool subtraction = f.sub && (!f.add || coin(rng));
    if (subtraction) {
        const std::int64_t b = int_in(rng, 2, f.limit);
        const std::int64_t a = int_in(rng, 1, b);
        // The hidden term a lies between 1 and b, so the result b − a can be 0.
        return typed(fmt::format("{} − ? = {}", b, b - a), a);
    }
    const std::int64_t a = int_in(rng, 2, f.limit);
    const std::int64_t b = int_in(rng, 0, a);
    return typed(fmt::format("{} + ? = {}", b, a), a - b);
}

Question draw(Rng& rng, const AddOrSubtract& f) {
    // Sums keep a + c within limit by capping c at limit − a; differences never go below 0.
    if (coin(rng)) {
        const std::int64_t a = int_in(rng, 0, f.limit);
        const std::int64_t c = int_in(rng, 0, std::max<std::int64_t>(0, f.limit - a));
        return typed(sum_prompt(a, c), a + c);
    }
    const std::int64_t a = int_in(rng, 1, f.limit);
    const std::int64_t c = int_in(rng, 0, a);
    return typed(difference_prompt(a, c), a - c);
}

Question draw(Rng& rng, const SumUpTo& f) {
    const std::int64_t a = int_in(rng, 0, f.limit);
    // c is capped so the sum never exceeds limit.
    const std::int64_t c = int_in(rng, 0, std::max<std::int64_t>(0, f.limit - a));
    return typed(sum_prompt(a, c), a + c);
}

Question draw(Rng& rng, const DifferenceUpTo& f) {
    const std::int64_t a = int_in(rng, 1, f.limit);
    const std::int64_t c = int_in(rng, 0, a);
    return typed(difference_prompt(a, c), a - c);
}

Question draw(Rng& rng, const MissingSubtrahend& f) {
    const std::int64_t a = int_in(rng, 2, f.limit);
    // The hidden subtrahend runs up to a itself, so the shown result can be 0.
    const std::int64_t b = int_in(rng, 1, a);
    return typed(fmt::format("{} − ? = {}", a, a - b), b);
}

Question draw(Rng& rng, const MissingAddOrSub& f) {
    // The coin picks a missing addend or a missing subtrahend, drawn with the same bounds as
    // MissingTerm and MissingSubtrahend.
    if (coin(rng)) {
        const std::int64_t a = int_in(rng, 2, f.limit);
        const std::int64_t b = int_in(rng, 0, a);
        return typed(fmt::format("{} + ? = {}", b, a), a - b);
    }
    const std::int64_t a = int_in(rng, 2, f.limit);
    const std::int64_t b = int_in(rng, 1, a);
    return typed(fmt::format("{} − ? = {}", a, a - b), b);
}

Question swap_addends(Rng& rng) {
    const std::int64_t a = int_in(rng, 2, 9);
    const std::int64_t b = int_in(rng, 2, 9);
    // The right side lists the addends in swapped order, so the hidden term is always a.
    return typed(fmt::format("{} + {} = {} + ?", a, b, b), a);
}

Question swap_factors(Rng& rng) {
    const std::int64_t a = int_in(rng, 2, 9);
    const std::int64_t b = int_in(rng, 2, 9);
    // Same swap for multiplication; the answer is the first factor.
    return typed(fmt::format("{} × {} = {} × ?", a, b, b), a);
}

Question draw(Rng& rng, const MissingFactor& f) {
    // Both the known factor and the answer range from 2 up to 5 or 9, so the product is at most 25
    // or 81.
    const std::int64_t m = f.up_to_5 ? 5 : 9;
    const std::int64_t b = int_in(rng, 2, m);
    const std::int64_t c = int_in(rng, 2, m);
    return typed(fmt::format("{} × ? = {}", b, b * c), c);
}

Question four_operations(Rng& rng) {
    const std::string_view op = pick(rng, std::array<std::string_view, 4>{"+", "−", "×", "÷"});
    if (op == "+") {
        const std::int64_t a = int_in(rng, 10, 89);
        // The second term is capped at 99 − a so sums stay within two digits.
        const std::int64_t b = int_in(rng, 2, 99 - a);
        return typed(sum_prompt(a, b), a + b);
    }
    if (op == "−") {
        const std::int64_t a = int_in(rng, 20, 99);
        // The subtrahend stays below a, so differences are at least 1.
        const std::int64_t b = int_in(rng, 2, a - 1);
        return typed(difference_prompt(a, b), a - b);
    }
    if (op == "×") {
        const std::int64_t a = int_in(rng, 2, 9);
        const std::int64_t b = int_in(rng, 2, 9);
        return typed(product_prompt(a, b), a * b);
    }
    const std::int64_t d = int_in(rng, 2, 9);
    const std::int64_t q = int_in(rng, 2, 9);
    // The dividend is built from divisor and quotient, so the division is exact.
    return typed(quotient_prompt(d * q, d), q);
}

Question prime_or_composite(Rng& rng) {
    static constexpr std::array<std::int64_t, 10> primes = {2, 3, 5, 7, 11, 13, 17, 19, 23, 29};
    static constexpr std::array<std::int64_t, 15> composites = {4, 6, 8, 9, 10, 12, 14, 15, 16, 18, 20, 21, 22, 24, 25};
    // The coin picks the class before the number, so primes come up half the time even though the
    // composite list is longer.
    const bool prime = coin(rng);
    const std::int64_t n = prime ? pick(rng, primes) : pick(rng, composites);
    return fixed(fmt::format("{} est un nombre…", n), prime ? "premier" : "composé", {"premier", "composé"});
}

// ---- Stories -------------------------------------------------------------------------------

Question groups_story(Rng& rng) {
    const std::int64_t a = int_in(rng, 2, 5);
    const std::int64_t b = int_in(rng, 2, 6);
    // The grid is a boxed rows of b tokens, matching a groups of b.
    return typed(groups_story_text(story(rng), a, b), a * b, token_grid(b, a, true));
}

Question add_or_take_story(Rng& rng) {
    const std::int64_t a = int_in(rng, 3, 15);
    // b is capped at a, so the taking story never goes below zero, and at 9 so the added part
    // stays a single digit.
    const std::int64_t b = int_in(rng, 1, std::min<std::int64_t>(a, 9));
    const bool adding = next_unit(rng) < 0.5;
    // One story index is drawn and used by whichever story is told.
    const int k = story(rng);
    if (adding) return typed(adding_story(k, a, b), a + b, token_groups({a, b}));
    return typed(taking_story(k, a, b), a - b, crossed_tokens(a, b));
}

Question add_story(Rng& rng) {
    const std::int64_t a = int_in(rng, 2, 9);
    const std::int64_t b = int_in(rng, 1, 9);
    return typed(adding_story(story(rng), a, b), a + b, token_groups({a, b}));
}

Question take_story(Rng& rng) {
    const std::int64_t a = int_in(rng, 5, 15);
    const std::int64_t b = int_in(rng, 1, a - 1);
    return typed(taking_story(story(rng), a, b), a - b, crossed_tokens(a, b));
}

Question draw(Rng& rng, const EqualGroups& f) {
    const std::int64_t a = int_in(rng, 2, 5);
    const std::int64_t b = int_in(rng, 2, 8);
    const int k = story(rng);
    // The same a, b and story index serve both modes: sharing divides a*b among a, and grouping
    // multiplies a by b.
    if (f.sharing) return typed(sharing_story_text(k, a * b, a), b, token_grid(b, a, true));
    return typed(groups_story_text(k, a, b), a * b, token_grid(b, a, true));
}

Question sharing_story(Rng& rng) {
    const std::int64_t a = int_in(rng, 2, 6);
    const std::int64_t b = int_in(rng, 2, 8);
    // Sharing as in sharing_groups, with a bound of 6 on a and no figure.
    return typed(sharing_story_text(story(rng), a * b, a), b);
}

}  // namespace brindel::families
