// Cinquième mathematics generators.

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "engine/college_generators.hpp"
#include "engine/college_helpers.hpp"

namespace brindel::college {

namespace {

using Strings = std::vector<std::string>;

// The twelve primes up to 37. prime_numbers decides first whether the number is prime and then
// picks from this table or the next, so the answer never needs a primality test.
constexpr std::array<std::int64_t, 12> primes{2, 3, 5, 7, 11, 13, 17, 19, 23, 29, 31, 37};
// Every entry is composite, and most are odd (9, 15, 21, 25, 27, 33, 35, 49), so parity alone does
// not give the answer. Squares of primes such as 25 and 49 are also included.
constexpr std::array<std::int64_t, 12> composites{4, 6, 8, 9, 12, 15, 21, 25, 27, 33, 35, 49};
// Rows of from-unit, to-unit and how many to-units make one from-unit. convert_volumes_5e
// multiplies the drawn quantity by that factor: 3 m³ gives 3 × 1000 = 3000 L.
constexpr std::array<UnitRow, 5> volumes{
    {{"m³", "dm³", 1000}, {"dm³", "cm³", 1000}, {"dm³", "L", 1}, {"m³", "L", 1000}, {"cm³", "mL", 1}}};

double as_double(std::int64_t n) { return static_cast<double>(n); }
// Integers go through the same fr formatter as decimal answers, so whole numbers, signed numbers
// and decimals print the same way.
std::string fr_int(std::int64_t n) { return fr(as_double(n)); }

// b / a × 100 in double precision, in that order: not always whole (7 / 25 × 100 is not 28).
double percent_of(std::int64_t b, std::int64_t a) { return as_double(b) / as_double(a) * 100; }
// An exact test with no tolerance. 7 / 25 × 100 from percent_of fails it, so such draws take the
// fallback prompts in percentage_5e and frequencies instead of showing a rounded value.
bool is_whole(double x) { return std::trunc(x) == x; }

// The reduced answer p/q with its distractors.
Question fraction_question(Rng& rng, std::string prompt, std::int64_t p, std::int64_t q, std::initializer_list<Ratio> distractors) {
    // p/q is reduced before ratio_question sees it. In 2/3 + 1/4, p = 2·4 + 3·1 = 11 and q = 12,
    // so the answer is 11/12.
    return ratio_question(rng, std::move(prompt), reduced(p, q), distractors);
}

}  // namespace

// Draws one signed value and, from k, asks for one of three things: its opposite, its distance to
// zero or its sign.
Question discover_signed_numbers(Rng& rng) {
    const std::int64_t s = signed_draw(rng, 20);
    const std::int64_t k = int_in(rng, 0, 2);
    // b is the absolute value of s. It feeds the distance answer and the distractors built from
    // it.
    const std::int64_t b = s < 0 ? -s : s;
    if (k == 0) {
        // The distractors are the number itself (the sign left unchanged) and its absolute value
        // plus one.
        return choice_question(rng, fmt::format("Quel est l'opposé de {} ?", fr_int(s)), fr_int(-s), {fr_int(s), fr_int(b + 1)});
    }
    if (k == 1) {
        // The distractors are the negative of the distance and its double, so neither can equal b
        // for a nonzero s.
        return choice_question(rng, fmt::format("Quelle est la distance à zéro de {} ?", fr_int(s)), fr_int(b),
                               {fr_int(-b), fr_int(2 * b)});
    }
    const bool positive = s > 0;
    // The third choice, "ni l'un ni l'autre", is offered as a wrong answer next to the opposite
    // sign.
    return choice_question(rng, fmt::format("{} est un nombre…", fr_int(s)), positive ? "positif" : "négatif",
                           {positive ? "négatif" : "positif", "ni l'un ni l'autre"});
}

// Both values are passed as doubles to comparison_question. The figure is a fixed line from −30 to
// 30 with step 5, the same bound passed to signed_draw, and it does not mark the drawn values.
Question compare_signed(Rng& rng) {
    const std::int64_t a = signed_draw(rng, 30);
    const std::int64_t b = signed_draw(rng, 30);
    return comparison_question(
        rng, fmt::format("{} … {}", fr_int(a), fr_int(b)), as_double(a), as_double(b),
        svg_figure("NumberLine", {{"from", -30}, {"highlights", {-30, 0, 30}}, {"step", 5}, {"to", 30}},
                   "Sur cette droite, le plus grand est le plus à droite"));
}

Question add_signed(Rng& rng) {
    const std::int64_t a = signed_draw(rng, 20);
    const std::int64_t b = signed_draw(rng, 20);
    // The distractors are the sum with its sign flipped and the difference. With a = −3 and b = 5
    // the answer is 2 and the distractors are −2 and −8.
    return choice_question(rng, fmt::format("{} + {} = ?", par(a), par(b)), fr_int(a + b), {fr_int(-a - b), fr_int(a - b)});
}

Question subtract_signed(Rng& rng) {
    const std::int64_t a = signed_draw(rng, 20);
    const std::int64_t b = signed_draw(rng, 20);
    // The distractors are the sign of b ignored (a + b) and the terms swapped (b − a). With a = 4
    // and b = −6 the answer is 10 and the distractors are −2 and −10.
    return choice_question(rng, fmt::format("{} − {} = ?", par(a), par(b)), fr_int(a - b), {fr_int(a + b), fr_int(b - a)});
}

Question chain_signed(Rng& rng) {
    const std::int64_t a = signed_draw(rng, 12);
    const std::int64_t b = signed_draw(rng, 12);
    const std::int64_t c = signed_draw(rng, 12);
    // The distractors are c added instead of subtracted, and b subtracted as well.
    return choice_question(rng, fmt::format("{} + {} − {} = ?", par(a), par(b), par(c)), fr_int(a + b - c),
                           {fr_int(a + b + c), fr_int(a - b - c)});
}

Question coordinates(Rng& rng) {
    const std::int64_t a = signed_draw(rng, 6);
    const std::int64_t b = signed_draw(rng, 6);
    auto point = [](std::int64_t x, std::int64_t y) { return fmt::format("({} ; {})", fr_int(x), fr_int(y)); };
    // The distractors are the coordinates swapped and the abscissa with its sign flipped. The grid
    // is a fixed 6 × 5 and does not depend on the point.
    return choice_question(rng, fmt::format("Un point d'abscisse {} et d'ordonnée {} se note :", fr_int(a), fr_int(b)),
                           point(a, b), {point(b, a), point(-a, b)},
                           svg_figure("SquaredGrid", {{"cols", 6}, {"rows", 5}},
                                      "L'abscisse se lit en premier, l'ordonnée ensuite"));
}

// b is a multiple of a, so one denominator divides the other. The numerators keep both fractions
// below 1. Equal fractions such as 3/4 and 9/12 give the same double, because division of equal
// ratios rounds to the same value.
Question compare_fractions_5e(Rng& rng) {
    const std::int64_t a = pick(rng, {3, 4, 5, 6, 8});
    const std::int64_t b = a * pick(rng, {2, 3});
    const std::int64_t c = int_in(rng, 1, a - 1);
    const std::int64_t d = int_in(rng, 1, b - 1);
    return comparison_question(rng, fmt::format("{}/{} … {}/{}", c, a, d, b), as_double(c) / as_double(a),
                               as_double(d) / as_double(b));
}

// The numerator is cross-multiplied, a·d + b·c over b·d, and fraction_question reduces it. For 2/3
// + 1/4 the answer is 11/12, and the distractors are 3/7 (tops and bottoms added) and 5/12 (the
// difference).
Question add_fractions_5e(Rng& rng) {
    const std::int64_t a = int_in(rng, 1, 5);
    const std::int64_t b = pick(rng, {2, 3, 4, 5, 6});
    const std::int64_t c = int_in(rng, 1, 5);
    const std::int64_t d = pick(rng, {2, 3, 4, 6, 8});
    return fraction_question(rng, fmt::format("{}/{} + {}/{} = ?", a, b, c, d), a * d + b * c, b * d,
                             {as_written(a + c, b + d), reduced(a * d - b * c, b * d)});
}

Question subtract_fractions(Rng& rng) {
    const std::int64_t a = pick(rng, {3, 4, 5, 6, 8});
    const std::int64_t b = pick(rng, {2, 3, 4, 6});
    const std::int64_t c = int_in(rng, 2, 6);
    const std::int64_t d = int_in(rng, 1, 3);
    // gap is the denominator of the "subtract across" mistake, |a − b|. When a = b that would be
    // 0, so a is used. With a = 6 and b = 4, gap is 2 and the distractor is (c − d)/2.
    const std::int64_t gap = a == b ? a : (b > a ? b - a : a - b);
    // With equal denominators the numerators' difference over a is the right value itself, and
    // is left out as such.
    return fraction_question(rng, fmt::format("{}/{} − {}/{} = ?", c, a, d, b), b * c - a * d, a * b,
                             {as_written(c - d, gap), reduced(b * c + a * d, a * b)});
}

// The answer is a·c over b·d, reduced. The distractors are the cross product a·d/b·c (a division
// in place of the product) and the numerators multiplied over the denominators added.
Question multiply_fractions(Rng& rng) {
    const std::int64_t a = int_in(rng, 1, 6);
    const std::int64_t b = pick(rng, {2, 3, 4, 5, 7});
    const std::int64_t c = int_in(rng, 1, 6);
    const std::int64_t d = pick(rng, {2, 3, 5, 6, 8});
    return fraction_question(rng, fmt::format("{}/{} × {}/{} = ?", a, b, c, d), a * c, b * d,
                             {reduced(a * d, b * c), as_written(a * c, b + d)});
}

// The quantity is n·c, so b/n of it is the whole number b·c. With n = 4, b = 3 and c = 10, the
// question is 3/4 of 40 and the answer is 30.
Question fraction_of_quantity_5e(Rng& rng) {
    const std::int64_t n = pick(rng, {3, 4, 5, 6});
    const std::int64_t b = int_in(rng, 1, n - 1);
    const std::int64_t c = int_in(rng, 3, 25);
    return typed_question(fraction_of_prompt(b, n, n * c), format_int(b * c));
}

Question evaluate_expression(Rng& rng) {
    const std::int64_t a = int_in(rng, 2, 9);
    const std::int64_t b = int_in(rng, 1, 15);
    const std::int64_t x = signed_draw(rng, 8);
    // The distractors are b subtracted instead of added, and all three numbers added. With a = 3,
    // x = −2 and b = 5 the answer is −1 and the distractors are −11 and 6.
    return choice_question(rng, fmt::format("Pour x = {}, combien vaut {}x + {} ?", fr_int(x), a, b), fr_int(a * x + b),
                           {fr_int(a * x - b), fr_int(a + b + x)});
}

Question reduce_expression(Rng& rng) {
    const std::int64_t a = int_in(rng, 2, 9);
    const std::int64_t b = int_in(rng, 2, 9);
    const std::int64_t c = int_in(rng, 1, 12);
    const std::int64_t d = int_in(rng, 1, 12);
    // With c = d the answer is the bare term in x, which the last mistake would also give: the
    // x terms left unreduced then take its place.
    return choice_question(rng, fmt::format("Réduis : {}x + {} + {}x − {}", a, c, b, d), linear_text(a + b, c - d),
                           {fmt::format("{}x + {}", a + b, c + d), x_term(a + b + c - d),
                            fmt::format("{}x + {}x", a, b)});
}

Question expand_product(Rng& rng) {
    const std::int64_t a = int_in(rng, 2, 9);
    const std::int64_t b = int_in(rng, 1, 6);
    const std::int64_t c = int_in(rng, 1, 9);
    // The sign is "+" when next_unit falls below 0.6 and "−" otherwise. The same sign o is used in
    // the prompt and in every choice.
    const std::string_view o = next_unit(rng) < 0.6 ? "+" : "−";
    // A coefficient of 1 prints as a bare x, not 1x.
    const std::string t = b == 1 ? std::string("x") : fmt::format("{}x", b);
    auto expanded = [o](std::int64_t first, std::int64_t second) { return fmt::format("{}x {} {}", first, o, second); };
    // The distractors are a applied to the first term only, and a added to the coefficient instead
    // of multiplied. 3(2x − 5) gives 6x − 15, with distractors 6x − 5 and 5x − 15.
    return choice_question(rng, fmt::format("Développe : {}({} {} {})", a, t, o, c), expanded(a * b, a * c),
                           {expanded(a * b, c), expanded(a + b, a * c)});
}

Question test_equality(Rng& rng) {
    const std::int64_t a = int_in(rng, 2, 7);
    const std::int64_t b = int_in(rng, 1, 10);
    const std::int64_t c = int_in(rng, 2, 9);
    // The right-hand side is built as b + a·c, so c is the only solution. x is either c or c plus
    // 1 to 3, so "oui" is correct exactly when x == c. For 2x + 3 = 11 with x = 6, the answer is
    // "non".
    const std::int64_t x = next_unit(rng) < 0.5 ? c : c + int_in(rng, 1, 3);
    return either(rng, fmt::format("x = {} est-il solution de {}x + {} = {} ?", x, a, b, b + a * c), x == c, "oui", "non");
}

Question prime_numbers(Rng& rng) {
    const bool prime = next_unit(rng) < 0.5;
    const std::int64_t n = prime ? pick(rng, primes) : pick(rng, composites);
    return either(rng, fmt::format("{} est-il un nombre premier ?", n), prime, "oui", "non");
}

Question powers_of_ten(Rng& rng) {
    const std::int64_t k = int_in(rng, 2, 6);
    const int e = static_cast<int>(k);
    // The distractors are 10 × k (multiplying instead of raising to a power) and one power too
    // many. 10^3 gives 1000, with 30 and 10000.
    return choice_question(rng, fmt::format("10^{} = ?", k), fr_int(pow10(e)), {fr_int(10 * k), fr_int(pow10(e + 1))});
}

// Each object costs a, so b objects cost a·b and c objects cost a·c. The answer is always a whole
// number of euros.
Question cross_product(Rng& rng) {
    const std::int64_t a = int_in(rng, 2, 12);
    const std::int64_t b = int_in(rng, 2, 9);
    std::int64_t c = int_in(rng, 2, 12);
    // Asking the price already given would make the question its own answer: another quantity,
    // without drawing again so that every other series stays as it was.
    if (c == b) c = b == 12 ? 11 : b + 1;
    return typed_question(fmt::format("{} objets coûtent {} €. Combien coûtent {} objets, en euros ?", b, a * b, c),
                          format_int(a * c));
}

Question apply_percentage(Rng& rng) {
    const std::int64_t p = pick(rng, {5, 10, 20, 25, 50, 75});
    // b is a multiple of 20, so every listed p gives a whole result. 5 % of 60 is 3, and 75 % of
    // 20k is 15k.
    const std::int64_t b = 20 * int_in(rng, 2, 25);
    return typed_value(fmt::format("Combien font {} % de {} ?", p, b), as_double(b * p) / 100);
}

Question percentage_5e(Rng& rng) {
    const std::int64_t a = pick(rng, {20, 25, 40, 50, 200});
    const std::int64_t b = int_in(rng, 1, a - 1);
    const double c = percent_of(b, a);
    // The first form is used when b/a as a percentage is exact. Otherwise the question switches to
    // 10 out of a, which is 50, 40, 25, 20 or 5 % for the listed values of a.
    if (is_whole(c)) return typed_value(fmt::format("Quel pourcentage {} représente-t-il sur {} ?", b, a), c);
    return typed_value(fmt::format("Quel pourcentage 10 représente-t-il sur {} ?", a), percent_of(10, a));
}

Question percentage_change(Rng& rng) {
    const std::int64_t a = 10 * int_in(rng, 2, 20);
    const std::int64_t p = pick(rng, {10, 20, 25, 50});
    // rise picks between a hausse and a remise. With a = 120 and a hausse of 10 %, cents is 120 ·
    // 110 = 13200, so the answer is 132.
    const bool rise = next_unit(rng) < 0.5;
    // The exact price, in cents: 25 % off 50 € is 37,50 €, not 38 €.
    const std::int64_t cents = a * (rise ? 100 + p : 100 - p);
    return typed_value(fmt::format("Un article coûte {} €. Après une {} de {} %, quel est le prix, en euros ?", a,
                                   rise ? "hausse" : "remise", p),
                       as_double(cents) / 100);
}

Question scales_5e(Rng& rng) {
    const std::int64_t s = pick(rng, {100, 200, 250, 500});
    const std::int64_t b = int_in(rng, 2, 12);
    return typed_value(
        fmt::format("À l'échelle 1/{}, un mur mesure {} cm sur le plan. Quelle est sa longueur réelle, en mètres ?", s, b),
        as_double(s * b) / 100);
}

Question speed_distance_time(Rng& rng) {
    const std::int64_t v = pick(rng, {40, 50, 60, 80, 90, 120});
    const std::int64_t t = int_in(rng, 2, 5);
    // All three forms come from the same v and t, so the distance v·t is always whole and the
    // divisions are exact. 90 km/h for 3 h gives 270 km.
    switch (int_in(rng, 0, 2)) {
        case 0:
            return typed_question(fmt::format("Une voiture roule à {} km/h pendant {} h. Quelle distance, en km ?", v, t),
                                  format_int(v * t));
        case 1:
            return typed_question(fmt::format("Un train parcourt {} km en {} h. Quelle vitesse, en km/h ?", v * t, t),
                                  format_int(v));
        default:
            return typed_question(fmt::format("Combien de temps pour parcourir {} km à {} km/h, en heures ?", v * t, v),
                                  format_int(t));
    }
}

Question frequencies(Rng& rng) {
    const std::int64_t a = pick(rng, {20, 25, 40, 50});
    const std::int64_t b = int_in(rng, 1, a - 1);
    const double c = percent_of(b, a);
    // Pupils are counted only when the percentage is exact. The b == 1 branch exists only to use
    // the singular wording.
    if (is_whole(c)) {
        if (b == 1) {
            return typed_value(
                fmt::format("Sur {} élèves, 1 est demi-pensionnaire. Quelle fréquence, en pourcentage ?", a), c);
        }
        return typed_value(
            fmt::format("Sur {} élèves, {} sont demi-pensionnaires. Quelle fréquence, en pourcentage ?", a, b), c);
    }
    // Fallback: a/5 pupils out of a is 20 % for every listed a, since each is a multiple of 5. The
    // answer is therefore the fixed text "20".
    return typed_question(fmt::format("Sur {} élèves, {} font du judo. Quelle fréquence, en pourcentage ?", a, a / 5), "20");
}

Question mean_5e(Rng& rng) {
    const std::int64_t n = pick(rng, {3, 4, 5});
    const std::int64_t m = int_in(rng, 8, 16);
    // marks_with_mean is given m as its target, so the mean to type is m itself.
    return typed_question(fmt::format("Quelle est la moyenne de {} ?", marks_with_mean(rng, n, m, 5, 19)), format_int(m));
}

Question range_of_values(Rng& rng) {
    std::array<std::int64_t, 5> values{};
    Strings list;
    // The five values are listed in draw order, not sorted. Repeated values are allowed.
    for (auto& v : values) {
        v = int_in(rng, 2, 20);
        list.push_back(format_int(v));
    }
    // minmax_element gives the smallest and the largest value. The range is 0 when all five are
    // equal.
    const auto [low, high] = std::minmax_element(values.begin(), values.end());
    return typed_question(fmt::format("Quelle est l'étendue de : {} ?", joined(list)), format_int(*high - *low));
}

Question pie_chart(Rng& rng) {
    // A class of 30 cut in quarters, or of 20 or 40 in thirds, would name a fraction of a pupil:
    // such draws are drawn again. Every class size is even, so halves end the (unlikely) chase.
    constexpr int attempts = 32;
    std::int64_t a = 0;
    double s = 0;
    for (int i = 0; i < attempts; ++i) {
        a = pick(rng, {20, 24, 30, 36, 40});
        const double size = as_double(a);
        const std::array<double, 3> shares{size / 4, size / 2, size / 3};
        // draw_index picks a quarter, a half or a third of the class.
        s = shares[draw_index(rng, shares.size())];
        if (is_whole(s)) break;
        // A share that is not whole is replaced by half the class, which is whole for every listed
        // size. So even if all 32 attempts fail, s is whole.
        s = size / 2;
    }
    // s is a quarter, a half or a third of a, so the angle is 90, 180 or 120. The floor of the
    // value plus 0.5 absorbs float error such as in 12/36 × 360.
    return typed_value(
        fmt::format("Sur {} élèves, {} choisissent le foot. Quel angle sur un diagramme circulaire, en degrés ?", a,
                    format_plain(s)),
        std::floor(s / as_double(a) * 360 + 0.5));
}

Question parallelogram_area(Rng& rng) {
    const std::int64_t a = int_in(rng, 3, 20);
    const std::int64_t b = int_in(rng, 2, 15);
    return typed_question(fmt::format("Aire d'un parallélogramme de base {} cm et de hauteur {} cm, en cm² :", a, b),
                          format_int(a * b),
                          svg_figure("Polygon", {{"kind", "rhombus"}, {"label", "parallélogramme"}},
                                     "L'aire se calcule base × hauteur, comme un rectangle redressé"));
}

Question disc_area(Rng& rng) {
    const double r = as_double(int_in(rng, 2, 12));
    // around is the perimeter, 2πr, and it feeds both distractors. r = 5 gives the answer 78,5
    // with distractors 31,4 and 32,4.
    const double around = round2(6.28 * r);
    return choice_question(rng, fmt::format("Aire d'un disque de rayon {} cm (π ≈ 3,14), en cm² :", format_plain(r)),
                           fr(round2(3.14 * r * r)), {fr(around), fr(around + 1)},
                           svg_figure("Polygon", {{"kind", "circle"}}));
}

Question circle_perimeter_5e(Rng& rng) {
    const double r = as_double(int_in(rng, 2, 15));
    // The distractors are the area formula and the perimeter with the 2 left out. r = 3 gives
    // 18,84, with 28,26 and 9,42.
    return choice_question(rng, fmt::format("Périmètre d'un cercle de rayon {} cm (π ≈ 3,14), en cm :", format_plain(r)),
                           fr(round2(6.28 * r)), {fr(round2(3.14 * r * r)), fr(round2(3.14 * r))},
                           svg_figure("Polygon", {{"kind", "circle"}},
                                      "Le périmètre est le tour ; l'aire est ce qu'il y a dedans"));
}

Question prism_volume(Rng& rng) {
    const std::int64_t base = int_in(rng, 4, 30);
    const std::int64_t h = int_in(rng, 2, 15);
    // The volume is the base area times the height. The cuboid figure is generic.
    return typed_question(
        fmt::format("Volume d'un prisme droit dont la base a une aire de {} cm² et de hauteur {} cm, en cm³ :", base, h),
        format_int(base * h), svg_figure("Solid", {{"kind", "cuboid"}}));
}

Question cylinder_volume(Rng& rng) {
    const double r = as_double(int_in(rng, 2, 8));
    const double h = as_double(int_in(rng, 3, 15));
    // v is πr²h rounded to hundredths. The distractors are πrh (one r missing) and v to the tenth
    // plus 10. r = 2 and h = 5 give 62,8, with 31,4 and 72,8.
    const double v = round2(3.14 * r * r * h);
    return choice_question(
        rng,
        fmt::format("Volume d'un cylindre de rayon {} cm et de hauteur {} cm (π ≈ 3,14), en cm³ :", format_plain(r),
                    format_plain(h)),
        fr(v), {fr(round2(3.14 * r * h)), fr(10 + std::floor(10 * v + 0.5) / 10)}, svg_figure("Solid", {{"kind", "cylinder"}}));
}

Question convert_volumes_5e(Rng& rng) {
    const UnitRow& row = pick(rng, volumes);
    const std::int64_t q = int_in(rng, 2, 40);
    const double x = as_double(q) * row.factor;
    // The distractors are the answer ten times too big and ten times too small. 3 m³ = 3000 L,
    // offered with 30000 and 300.
    return choice_question(rng, fmt::format("{} {} = … {}", q, row.from, row.to), fr(x), {fr(10 * x), fr(x / 10)});
}

Question triangle_angle_sum(Rng& rng) {
    const std::int64_t a = int_in(rng, 20, 80);
    // b is at most 170 − a, so the third angle is at least 10°.
    const std::int64_t b = int_in(rng, 20, 170 - a);
    return typed_question(
        fmt::format("Deux angles d'un triangle mesurent {}° et {}°. Combien mesure le troisième, en degrés ?", a, b),
        format_int(180 - a - b),
        svg_figure("Polygon", {{"kind", "triangle"}}, "Les trois angles d'un triangle font toujours 180° ensemble"));
}

Question triangle_inequality(Rng& rng) {
    const std::int64_t a = int_in(rng, 2, 9);
    const std::int64_t b = int_in(rng, 2, 9);
    const bool exists = next_unit(rng) < 0.5;
    const std::int64_t gap = b > a ? b - a : a - b;
    // A triangle exists when c lies strictly between |a − b| and a + b. Otherwise c exceeds a + b
    // by 1 to 4, so the flat case c = a + b is never drawn. With a = 3 and b = 7, c is in 5…9 or
    // 11…14.
    const std::int64_t c = exists ? int_in(rng, gap + 1, a + b - 1) : a + b + int_in(rng, 1, 4);
    return either(rng, fmt::format("Un triangle de côtés {} cm, {} cm et {} cm existe-t-il ?", a, b, c), exists, "oui",
                  "non");
}

Question vertical_angles(Rng& rng) {
    const bool opposite = next_unit(rng) < 0.5;
    const std::int64_t b = int_in(rng, 20, 160);
    const std::string_view asked = opposite ? "l'angle qui lui est opposé par le sommet"
                                            : "chacun des deux angles qui lui sont adjacents";
    // Opposite angles are equal, and adjacent angles make 180° with the given one. b = 65 gives 65
    // or 115.
    return typed_question(
        fmt::format("Deux droites sécantes forment un angle de {}°. Combien mesure {}, en degrés ?", b, asked),
        format_int(opposite ? b : 180 - b), svg_figure("Angle", {{"degrees", b}}));
}

}  // namespace brindel::college
