/*
 * Builds French practice questions for primary-school drills and geography lessons, each from
 * values drawn off the caller's Rng. Every generator draws its values, computes the right answer
 * and a few wrong ones (each a typical mistake, such as a complement, an inverse or a swapped
 * clock hand), and passes them with an SVG figure (a primitive name, JSON props and an optional
 * caption) to choice_question or typed_question. The order and number of draws is fixed per
 * generator, and the tests replay them, so reordering calls changes every seeded question. The
 * geography generators read content lists and return nothing when a list, or its continent filter,
 * leaves no entry.
 */
#include "engine/registry_generators.hpp"

#include <algorithm>
#include <array>
#include <string>

#include <fmt/format.h>
#include <utf8proc.h>

namespace brindel {

namespace {

using nlohmann::json;

// Pairs the kind key sent to the figure primitive with the French name shown as a choice; the
// tables below are searched by name, so names must differ within a table.
struct NamedKind {
    std::string_view kind;
    std::string_view name;
};

// Numbers of equal parts a disc may be cut into; the numerator is later drawn in 1..n-1, so at
// least one part is filled and one is empty.
constexpr std::array<std::int64_t, 7> disc_parts{2, 3, 4, 5, 6, 8, 10};
// Denominators for the 0 to 1 number line; each gives a step that divides the unit, as 1/4 = 0.25.
constexpr std::array<std::int64_t, 4> line_denominators{2, 4, 5, 10};
// Table order matters: others_in_order keeps it, so the distractors always come in this order.
constexpr std::array<NamedKind, 3> quadrilaterals{{
    {"square", "un carré"},
    {"rectangle", "un rectangle"},
    {"rhombus", "un losange"},
}};
// Only two entries, so a triangle question has exactly one distractor.
constexpr std::array<NamedKind, 2> triangles{{
    {"triangle", "un triangle équilatéral"},
    {"rightTriangle", "un triangle rectangle"},
}};
// Six solids: gen_solid keeps two of the five others, so the choices number three.
constexpr std::array<NamedKind, 6> solids{{
    {"cube", "un cube"},
    {"cuboid", "un pavé droit"},
    {"cylinder", "un cylindre"},
    {"cone", "un cône"},
    {"sphere", "une boule"},
    {"pyramid", "une pyramide"},
}};
// No size equals 180, so gen_angle_kind never answers "plat"; 90 is the only right angle.
constexpr std::array<std::int64_t, 7> angle_sizes{30, 45, 60, 90, 120, 135, 150};
// Passed whole as the distractor list of gen_angle_kind, the answer included.
constexpr std::array<std::string_view, 4> angle_names{"aigu", "droit", "obtus", "plat"};
// Quarter hours only, which gen_clock's distractors rely on (m / 5 gives 0, 3, 6 or 9).
constexpr std::array<std::int64_t, 4> clock_minutes{0, 15, 30, 45};

// No reduction: 2/4 stays "2/4", so the answer matches the drawn parts exactly.
std::string fraction(std::int64_t num, std::int64_t den) { return fmt::format("{}/{}", num, den); }

// The table minus every entry with the chosen name, in table order; no draw is spent.
std::vector<std::string> others_in_order(std::span<const NamedKind> table, const NamedKind& chosen) {
    std::vector<std::string> out;
    for (const NamedKind& e : table) {
        if (e.name != chosen.name) out.emplace_back(e.name);
    }
    return out;
}

// Two different values of a pool: the first drawn from the pool, the second from what is left
// once every copy of the first is removed. A pool too small gives fewer values, without a draw
// for the value that cannot be taken.
std::vector<std::string> distinct_pair(Rng& rng, const std::vector<std::string_view>& pool) {
    // Draws spent: none for an empty pool, one when every value equals the first, two otherwise.
    std::vector<std::string> out;
    if (pool.empty()) return out;
    const std::string_view d1 = pick(rng, pool);
    out.emplace_back(d1);
    // Every copy of the first value is removed, so a value listed twice in the pool (a city on two
    // rivers, say) cannot come out twice: pool {A, B, A} with A drawn leaves {B}.
    std::vector<std::string_view> rest;
    rest.reserve(pool.size());
    for (std::string_view v : pool) {
        if (v != d1) rest.push_back(v);
    }
    if (!rest.empty()) out.emplace_back(pick(rng, rest));
    return out;
}

}  // namespace

// Minutes are zero-padded: (3, 5) gives "3 h 05", (12, 0) gives "12 h".
std::string clock_time(std::int64_t hours, std::int64_t minutes) {
    if (minutes == 0) return fmt::format("{} h", hours);
    return fmt::format("{} h {:02}", hours, minutes);
}

// Decodes one code point with utf8proc, upper-cases it, re-encodes it and appends the untouched
// bytes after it, so a first letter of any byte length works: "édouard" reads two bytes for é and
// writes two for É.
std::string upper_first(std::string_view text) {
    if (text.empty()) return {};
    utf8proc_int32_t cp = 0;
    const auto len = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(text.data()),
                                      static_cast<utf8proc_ssize_t>(text.size()), &cp);
    // Invalid UTF-8 at the start: leave the text as it is.
    if (len <= 0) return std::string(text);
    // Four bytes hold the longest UTF-8 encoding of one code point.
    std::array<utf8proc_uint8_t, 4> buf{};
    // n is the byte count actually written, used as the length of the new first character.
    const auto n = utf8proc_encode_char(utf8proc_toupper(cp), buf.data());
    std::string out(reinterpret_cast<const char*>(buf.data()), static_cast<std::size_t>(n));
    out.append(text.substr(static_cast<std::size_t>(len)));
    return out;
}

// Answer k/n with the complement (n-k)/n and the inverse n/k as distractors: n = 8, k = 3 gives
// 3/8, 5/8 and 8/3. When 2k = n, as 1/2 or 2/4, the complement equals the answer. The label is
// hidden so the figure does not show the answer.
Question gen_fraction_disc(Rng& rng) {
    const std::int64_t n = pick(rng, disc_parts);
    const std::int64_t k = int_in(rng, 1, n - 1);
    return choice_question(rng, "Quelle fraction du disque est coloriée ?", fraction(k, n),
                           {fraction(n - k, n), fraction(n, k)},
                           svg_figure("FractionDisc", {{"filled", k}, {"parts", n}, {"showLabel", false}}));
}

// The line runs from 0 to 1 with a tick every 1/n and the "?" at k/n; the distractors are the
// complement and k over n+1. With n = 5, k = 2: step 0.2, unknown 0.4, choices 2/5, 3/5 and 2/6.
Question gen_fraction_on_line(Rng& rng) {
    const std::int64_t n = pick(rng, line_denominators);
    const std::int64_t k = int_in(rng, 1, n - 1);
    // Dividing as double keeps step and unknown as floats in the JSON, even when the quotient is
    // whole.
    const double den = static_cast<double>(n);
    json props{{"from", 0},
               {"highlights", json::array({0, 1})},
               {"step", 1.0 / den},
               {"to", 1},
               {"unknown", static_cast<double>(k) / den}};
    return choice_question(rng, "Quelle fraction est marquée d'un « ? » ?", fraction(k, n),
                           {fraction(n - k, n), fraction(k, n + 1)},
                           svg_figure("NumberLine", std::move(props),
                                      fmt::format("Entre 0 et 1, la droite est partagée en {}", n)));
}

// A square uses width twice and sends only width to the figure: width 5 gives "25", whatever
// height was passed.
Question area_question(std::int64_t width, std::int64_t height, bool square) {
    if (square) {
        return typed_question("Quelle est l'aire de ce carré, en cm² ?", format_int(width * width),
                              svg_figure("MeasuredShape", {{"width", width}}));
    }
    return typed_question("Quelle est l'aire de ce rectangle, en cm² ?", format_int(width * height),
                          svg_figure("MeasuredShape", {{"height", height}, {"width", width}}));
}

// Both sides are drawn before the square test, so the draw count stays the same whichever shape
// comes out; about 30% of draws give a square.
Question gen_area(Rng& rng) {
    const std::int64_t w = int_in(rng, 3, 12);
    const std::int64_t h = int_in(rng, 2, 9);
    return area_question(w, h, next_unit(rng) < 0.3);
}

// 2w + 2h: w = 7, h = 4 gives "22". Typed answer, so no choice draw is spent.
Question gen_perimeter(Rng& rng) {
    const std::int64_t w = int_in(rng, 3, 12);
    const std::int64_t h = int_in(rng, 2, 9);
    return typed_question("Quel est le périmètre de ce rectangle, en cm ?", format_int(2 * w + 2 * h),
                          svg_figure("MeasuredShape", {{"height", h}, {"width", w}}));
}

// The two other names are the distractors, so all three names are always offered.
Question gen_quadrilateral(Rng& rng) {
    const NamedKind& e = pick(rng, quadrilaterals);
    // A square is also a rectangle and a rhombus: for it, the question asks for the most precise name.
    const bool square = e.kind == "square";
    return choice_question(rng, square ? "Quel est le nom le plus précis de ce quadrilatère ?" : "Quel quadrilatère est-ce ?",
                           std::string(e.name), others_in_order(quadrilaterals, e),
                           svg_figure("Polygon", {{"kind", e.kind}}));
}

Question gen_triangle_kind(Rng& rng) {
    const NamedKind& e = pick(rng, triangles);
    // "Isocèle" is not offered: the equilateral triangle is isosceles, and so is the right
    // triangle as drawn (two equal sides round the right angle).
    return choice_question(rng, "Quel triangle est-ce ?", std::string(e.name), others_in_order(triangles, e),
                           svg_figure("Polygon", {{"kind", e.kind}}));
}

// Below 0.45 the figure is a square of side w (4 axes); otherwise a rectangle with h in 2..w-1,
// which is never square and has 2 axes. w starts at 4 so that range is never empty (w = 4 allows 2
// or 3). The rectangle spends one extra draw.
Question gen_symmetry_axes(Rng& rng) {
    const double x = next_unit(rng);
    const std::int64_t w = int_in(rng, 4, 10);
    static constexpr std::string_view prompt = "Combien d'axes de symétrie a cette figure ?";
    if (x < 0.45) {
        return choice_question(rng, std::string(prompt), "4", {"2", "1"}, svg_figure("MeasuredShape", {{"width", w}}));
    }
    const std::int64_t h = int_in(rng, 2, w - 1);
    return choice_question(rng, std::string(prompt), "2", {"4", "1"},
                           svg_figure("MeasuredShape", {{"height", h}, {"width", w}}));
}

// Both factors have two digits; the largest product is 99 × 49 = 4851.
Question gen_column_multiplication(Rng& rng) {
    const std::int64_t a = int_in(rng, 12, 99);
    const std::int64_t b = int_in(rng, 11, 49);
    return typed_question(fmt::format("{} × {} = ?", a, b), format_int(a * b),
                          svg_figure("ColumnOperation", {{"a", a}, {"b", b}, {"operator", "×"}}));
}

// The base is drawn as 2k so the half of base × height is whole: k = 3, h = 5 gives base 6 and
// area 15.
Question gen_triangle_area(Rng& rng) {
    const std::int64_t k = int_in(rng, 2, 12);
    const std::int64_t h = int_in(rng, 2, 12);
    return typed_question(fmt::format("Aire d'un triangle de base {} cm et de hauteur {} cm, en cm² :", 2 * k, h),
                          format_int(k * h),
                          svg_figure("Polygon", {{"kind", "triangle"}}, "La moitié du rectangle qui l'enferme"));
}

// The distractors are two neighbours in the cyclic list of the five other solids.
Question gen_solid(Rng& rng) {
    const NamedKind& e = pick(rng, solids);
    const std::vector<std::string> others = others_in_order(solids, e);
    // i runs over 0..4; i = 4 wraps to others[4] and others[0].
    const auto i = static_cast<std::size_t>(int_in(rng, 0, 4));
    return choice_question(rng, "Quel solide est représenté ?", std::string(e.name),
                           {others[i], others[(i + 1) % others.size()]}, svg_figure("Solid", {{"kind", e.kind}}));
}

// Acute below 90, right at 90, obtuse above; 135 gives "obtus".
Question gen_angle_kind(Rng& rng) {
    const std::int64_t d = pick(rng, angle_sizes);
    const std::string_view answer = d == 90 ? "droit" : d < 90 ? "aigu" : "obtus";
    // The answer is always one of the first three names, so "plat" never makes the cut.
    std::vector<std::string> distractors(angle_names.begin(), angle_names.end());
    return choice_question(rng, "Cet angle est un angle…", std::string(answer), distractors,
                           svg_figure("Angle", {{"degrees", d}, {"label", ""}}));
}

// 6.28 r is 2πr with π taken as 3.14; the distractors are πr (half the perimeter) and πr² (the
// area). r = 5 gives 31,4, 15,7 and 78,5; at r = 2 the area 12,56 equals the answer.
Question gen_circle_perimeter(Rng& rng) {
    const std::int64_t whole = int_in(rng, 2, 12);
    const double r = static_cast<double>(whole);
    return choice_question(rng, fmt::format("Périmètre d'un cercle de rayon {} cm (π ≈ 3,14), en cm :", whole),
                           format_hundredths_fr(6.28 * r),
                           {format_hundredths_fr(3.14 * r), format_hundredths_fr(3.14 * r * r)},
                           svg_figure("Polygon", {{"kind", "circle"}}));
}

// Each distractor is a typical misreading of the dial: the two hands swapped, or a quarter hour
// later.
Question gen_clock(Rng& rng) {
    const std::int64_t h = int_in(rng, 1, 12);
    const std::int64_t m = pick(rng, clock_minutes);
    // The minute hand read as an hour: 15 gives 3, 45 gives 9, and 0 (the hand on 12) gives 12.
    const std::int64_t swapped_hour = m == 0 ? 12 : m / 5;
    // The hour hand read as minutes, 5 per hour mark; only h = 12 reaches 60, which becomes 0. At
    // 11:45 this gives "9 h 55".
    const std::int64_t swapped_minutes = 5 * h >= 56 ? 0 : 5 * h;
    // 45 wraps to 0 while the hour is kept, so 11:45 gives "11 h" rather than 12 h.
    const std::int64_t later_minutes = m == 45 ? 0 : m + 15;
    return choice_question(rng, "Quelle heure indique cette horloge ?", clock_time(h, m),
                           {clock_time(swapped_hour, swapped_minutes), clock_time(h, later_minutes)},
                           svg_figure("Clock", {{"hours", h}, {"minutes", m}}));
}

// Distractors come from the answer's continent even when no continent is given, and never share
// its country. Draws: one for the country, up to two for distractors, one for the direction, then
// the choice draw.
std::optional<Question> gen_capital(Rng& rng, const std::vector<CapitalEntry>& capitals,
                                    std::optional<std::string_view> continent) {
    std::vector<const CapitalEntry*> candidates;
    candidates.reserve(capitals.size());
    for (const CapitalEntry& e : capitals) {
        // With no filter, every entry is a candidate.
        if (!continent || e.continent == *continent) candidates.push_back(&e);
    }
    if (candidates.empty()) return std::nullopt;

    const CapitalEntry& f = *pick(rng, candidates);
    std::vector<const CapitalEntry*> pool1;
    for (const CapitalEntry* e : candidates) {
        // Comparing countries, not entries, keeps a country listed twice from being its own
        // distractor.
        if (e->continent == f.continent && e->country != f.country) pool1.push_back(e);
    }
    std::vector<const CapitalEntry*> chosen;
    if (!pool1.empty()) {
        const CapitalEntry* d1 = pick(rng, pool1);
        chosen.push_back(d1);
        std::vector<const CapitalEntry*> pool2;
        for (const CapitalEntry* e : pool1) {
            // The second distractor also skips every entry of the first one's country.
            if (e->country != d1->country) pool2.push_back(e);
        }
        if (!pool2.empty()) chosen.push_back(pick(rng, pool2));
    }

    const double x = next_unit(rng);
    // Half of the questions give the country and ask for the capital; the others give the capital
    // and ask for the country.
    const bool ask_capital = x < 0.5;
    std::vector<std::string> distractors;
    // A distractor's text must be the same field as the answer, the capital or the "of country"
    // form.
    for (const CapitalEntry* d : chosen) distractors.push_back(ask_capital ? d->capital : d->country_of);
    std::string prompt = ask_capital ? fmt::format("Quelle est la capitale {} ?", f.country_of)
                                     : fmt::format("{} est la capitale…", f.capital);
    std::string answer = ask_capital ? f.capital : f.country_of;
    // The marker uses the answer's map coordinates in both directions of the question.
    json props{{"marker", {{"x", f.x}, {"y", f.y}}}, {"width", 300}};
    return choice_question(rng, std::move(prompt), std::move(answer), distractors,
                           svg_figure("WorldMap", std::move(props),
                                      "Le pays de la question est marqué d'un point sur la carte"));
}

// Four kinds by t: the river's name, its mouth, a city on it, or the river of a given city.
std::optional<Question> gen_river(Rng& rng, const std::vector<RiverEntry>& rivers) {
    if (rivers.empty()) return std::nullopt;
    const RiverEntry& r = pick(rng, rivers);
    std::int64_t t = int_in(rng, 0, 3);
    // A river without cities cannot be asked about a city: ask for its name instead.
    if ((t == 2 || t == 3) && r.cities.empty()) t = 0;

    std::vector<std::string_view> pool;
    // Calls field on every river with another key; r is skipped by key, not by position.
    auto others = [&](auto field) {
        for (const RiverEntry& o : rivers) {
            if (o.key != r.key) field(o);
        }
    };

    std::string prompt;
    std::string answer;
    std::vector<std::string> distractors;
    switch (t) {
        case 0:
            prompt = "Quel est ce fleuve ?";
            answer = r.name;
            others([&](const RiverEntry& o) { pool.push_back(o.name); });
            distractors = distinct_pair(rng, pool);
            break;
        case 1:
            // The river name starts the sentence, so "la Seine" becomes "La Seine".
            prompt = upper_first(r.name) + " se jette dans…";
            answer = r.mouth;
            // Each mouth enters once, then r's own mouth is removed, so a river sharing r's mouth
            // cannot offer it: for the Loire the Atlantic goes, leaving the Manche, the
            // Méditerranée and the mer du Nord.
            for (const RiverEntry& o : rivers) {
                if (std::find(pool.begin(), pool.end(), o.mouth) == pool.end()) pool.push_back(o.mouth);
            }
            std::erase(pool, std::string_view(r.mouth));
            distractors = distinct_pair(rng, pool);
            break;
        case 2:
            prompt = fmt::format("Quelle ville est au bord {} ?", r.name_of);
            // The answer city is drawn, and the pool gathers the cities of every other river.
            answer = pick(rng, r.cities);
            others([&](const RiverEntry& o) { pool.insert(pool.end(), o.cities.begin(), o.cities.end()); });
            distractors = distinct_pair(rng, pool);
            break;
        default: {
            const std::string& city = pick(rng, r.cities);
            prompt = fmt::format("{} est au bord…", city);
            // The "of" form ("de la Seine") completes the prompt "Paris est au bord…".
            answer = r.name_of;
            others([&](const RiverEntry& o) { pool.push_back(o.name_of); });
            distractors = distinct_pair(rng, pool);
            break;
        }
    }
    // The river is shown by its key on the map of France, whatever the kind of question.
    return choice_question(rng, std::move(prompt), std::move(answer), distractors,
                           svg_figure("FrenchMap", {{"highlightRiver", r.key}, {"width", 300}},
                                      "Le fleuve de la question est surligné sur la carte"));
}

}  // namespace brindel
