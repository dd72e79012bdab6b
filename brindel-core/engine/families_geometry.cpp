// Measure, shape, position and pattern families, their fixed lists, and the blends of a
// generator with a list.

#include <array>

#include <fmt/format.h>

#include "engine/families_internal.hpp"

namespace brindel::families {

namespace {

using nlohmann::json;

// clang-format off
constexpr FixedRow time_units_rows[] = {
    {"1 heure = ? minutes", {"30", "60", "100"}, "60"},
    {"1 minute = ? secondes", {"60", "100", "30"}, "60"},
    {"1 jour = ? heures", {"12", "24", "60"}, "24"},
    {"1 semaine = ? jours", {"5", "7", "10"}, "7"},
    {"1 année = ? mois", {"10", "12", "24"}, "12"},
    {"Une demi-heure = ? minutes", {"15", "30", "45"}, "30"},
    {"Un quart d'heure = ? minutes", {"15", "25", "30"}, "15"},
    {"2 heures = ? minutes", {"60", "120", "200"}, "120"},
    {"60 secondes = ? minute(s)", {"1", "6", "60"}, "1"},
    {"1 h 30 = ? minutes", {"60", "90", "130"}, "90"},
};

// Each row holds a prompt, up to three choices and the answer text. draw_row shows the choices in
// the order written here, so each row decides where its right answer sits among them.
constexpr FixedRow triangle_kinds_rows[] = {
    {"Un triangle avec trois côtés égaux est…", {"équilatéral", "isocèle", "rectangle"}, "équilatéral"},
    {"Un triangle avec deux côtés égaux est…", {"isocèle", "équilatéral", "plat"}, "isocèle"},
    {"Un triangle avec un angle droit est un triangle…", {"rectangle", "isocèle", "équilatéral"}, "rectangle"},
    {"Combien d'angles a un triangle ?", {"2", "3", "4"}, "3"},
    {"Combien de côtés a un triangle ?", {"3", "4", "5"}, "3"},
    {"Combien de sommets a un triangle ?", {"2", "3", "4"}, "3"},
    {"Un triangle équilatéral a tous ses côtés…", {"égaux", "différents", "courbes"}, "égaux"},
    {"Un triangle isocèle a au moins deux côtés…", {"égaux", "différents", "courbes"}, "égaux"},
    {"Un triangle rectangle a un angle…", {"droit", "plat", "nul"}, "droit"},
    {"Combien d'angles droits peut avoir un triangle rectangle ?", {"1", "2", "3"}, "1"},
};

constexpr FixedRow angle_facts_rows[] = {
    {"Un angle plus petit qu'un angle droit est…", {"aigu", "obtus", "plat"}, "aigu"},
    {"Un angle plus grand qu'un angle droit est…", {"aigu", "obtus", "droit"}, "obtus"},
    {"L'angle des coins d'une feuille de papier est…", {"droit", "aigu", "obtus"}, "droit"},
    {"Un angle plat vaut combien d'angles droits ?", {"1", "2", "3"}, "2"},
    {"Pour vérifier un angle droit, on utilise…", {"l'équerre", "la gomme", "le compas"}, "l'équerre"},
    {"Les aiguilles à 3 h 00 forment un angle…", {"droit", "plat", "aigu"}, "droit"},
    {"Les aiguilles à 6 h 00 forment un angle…", {"plat", "droit", "aigu"}, "plat"},
    {"L'angle droit est marqué par un petit…", {"carré", "rond", "triangle"}, "carré"},
    {"Un quart de tour, c'est un angle…", {"droit", "plat", "aigu"}, "droit"},
    {"L'angle très pointu du sommet d'un toit est…", {"aigu", "obtus", "droit"}, "aigu"},
};

constexpr FixedRow line_facts_rows[] = {
    {"Deux droites qui ne se croisent jamais sont…", {"parallèles", "perpendiculaires", "sécantes"}, "parallèles"},
    {"Deux droites qui se croisent en angle droit sont…", {"perpendiculaires", "parallèles", "courbes"}, "perpendiculaires"},
    {"Deux droites qui se croisent sont…", {"sécantes", "parallèles", "égales"}, "sécantes"},
    {"Les rails d'un train tout droit sont…", {"parallèles", "sécants", "perpendiculaires"}, "parallèles"},
    {"Pour tracer une droite bien nette, on utilise…", {"la règle", "le compas", "la gomme"}, "la règle"},
    {"Un segment, c'est un morceau…", {"de droite", "de cercle", "de courbe"}, "de droite"},
    {"Deux droites perpendiculaires forment combien d'angles droits ?", {"1", "2", "4"}, "4"},
    {"Une droite a-t-elle un début et une fin ?", {"non, elle est infinie", "oui, très courte", "non, elle est ronde"}, "non, elle est infinie"},
    {"Un carrefour où deux rues se coupent est un exemple de droites…", {"sécantes", "parallèles", "courbes"}, "sécantes"},
    {"Le symbole // entre deux droites signifie qu'elles sont…", {"parallèles", "perpendiculaires", "sécantes"}, "parallèles"},
};

constexpr FixedRow circle_facts_rows[] = {
    {"Le point au milieu du cercle s'appelle le…", {"centre", "sommet", "côté"}, "centre"},
    {"Pour tracer un cercle, on utilise…", {"le compas", "l'équerre", "la gomme"}, "le compas"},
    {"La distance du centre au bord s'appelle le…", {"rayon", "côté", "sommet"}, "rayon"},
    {"Le diamètre vaut combien de rayons ?", {"1", "2", "3"}, "2"},
    {"Un diamètre passe par…", {"le centre", "un côté", "un sommet"}, "le centre"},
    {"L'aiguille du compas se plante sur…", {"le centre", "le bord", "un rayon"}, "le centre"},
    {"Combien de côtés droits a un cercle ?", {"0", "1", "4"}, "0"},
    {"Combien de centres a un cercle ?", {"1", "2", "3"}, "1"},
    {"Le tour d'un cercle s'appelle…", {"la circonférence", "le rayon", "le diamètre"}, "la circonférence"},
    {"Tous les points d'un cercle sont à… du centre.", {"la même distance", "des distances différentes", "n'importe quelle distance"}, "la même distance"},
};

// Rows with only two choices leave the third element value-initialised, an empty view. draw_row
// drops it, so these questions offer two options instead of three.
constexpr FixedRow symmetry_facts_rows[] = {
    {"La lettre A a-t-elle un axe de symétrie ?", {"oui", "non"}, "oui"},
    {"La lettre F a-t-elle un axe de symétrie ?", {"oui", "non"}, "non"},
    {"Combien d'axes de symétrie a un carré ?", {"2", "4", "6"}, "4"},
    {"Un papillon aux ailes identiques a un axe de symétrie…", {"vertical", "horizontal", "aucun"}, "vertical"},
    {"Pour vérifier une symétrie, on peut… la feuille.", {"plier", "déchirer", "colorier"}, "plier"},
    {"Combien d'axes de symétrie a un cercle ?", {"1", "4", "une infinité"}, "une infinité"},
    {"La lettre H a-t-elle un axe de symétrie ?", {"oui", "non"}, "oui"},
    {"La lettre R a-t-elle un axe de symétrie ?", {"oui", "non"}, "non"},
    {"Combien d'axes de symétrie a un rectangle non carré ?", {"1", "2", "4"}, "2"},
    {"Un triangle équilatéral a combien d'axes de symétrie ?", {"1", "3", "6"}, "3"},
};

constexpr FixedRow solid_facts_rows[] = {
    {"Combien de faces a un cube ?", {"4", "6", "8"}, "6"},
    {"Combien de sommets a un cube ?", {"6", "8", "12"}, "8"},
    {"Combien d'arêtes a un cube ?", {"8", "10", "12"}, "12"},
    {"Les faces d'un cube sont des…", {"carrés", "rectangles", "triangles"}, "carrés"},
    {"Un ballon a la forme d'une…", {"boule", "pyramide", "cube"}, "boule"},
    {"Une boîte de céréales a la forme d'un…", {"pavé droit", "cylindre", "cône"}, "pavé droit"},
    {"Une boîte de conserve a la forme d'un…", {"cylindre", "cube", "pavé droit"}, "cylindre"},
    {"Un cornet de glace a la forme d'un…", {"cône", "cylindre", "cube"}, "cône"},
    {"Un dé à jouer a la forme d'un…", {"cube", "cône", "cylindre"}, "cube"},
    {"L'empreinte d'un cylindre posé sur sa base est un…", {"cercle", "carré", "triangle"}, "cercle"},
    {"L'empreinte d'un cube posé sur une face est un…", {"carré", "cercle", "triangle"}, "carré"},
    {"La pyramide a une pointe qu'on appelle un…", {"sommet", "cercle", "côté"}, "sommet"},
};

constexpr FixedRow plane_figure_facts_rows[] = {
    {"Combien de côtés a un triangle ?", {"3", "4", "5"}, "3"},
    {"Combien de côtés a un carré ?", {"3", "4", "6"}, "4"},
    {"Combien de sommets a un carré ?", {"2", "4", "8"}, "4"},
    {"Combien de côtés a un rectangle ?", {"2", "4", "6"}, "4"},
    {"Combien de sommets a un triangle ?", {"3", "4", "6"}, "3"},
    {"Quelle figure n'a aucun sommet ?", {"le carré", "le cercle", "le triangle"}, "le cercle"},
    {"Un carré a quatre côtés…", {"tous égaux", "tous différents", "deux à deux"}, "tous égaux"},
    {"Combien de côtés a un pentagone ?", {"4", "5", "6"}, "5"},
    {"Combien de côtés a un hexagone ?", {"5", "6", "8"}, "6"},
    {"Un rectangle a ses côtés opposés…", {"égaux", "différents", "courbes"}, "égaux"},
};

constexpr FixedRow temperature_facts_rows[] = {
    {"À 0 °C, l'eau…", {"gèle", "bout", "s'évapore"}, "gèle"},
    {"À 100 °C, l'eau…", {"bout", "gèle", "refroidit"}, "bout"},
    {"La température du corps est d'environ…", {"37 °C", "20 °C", "50 °C"}, "37 °C"},
    {"Dans la maison, il fait environ…", {"20 °C", "5 °C", "45 °C"}, "20 °C"},
    {"Plus froid : 3 °C ou −2 °C ?", {"−2 °C", "3 °C"}, "−2 °C"},
    {"Quand il gèle dehors, le thermomètre montre…", {"moins de 0 °C", "plus de 20 °C", "exactement 37 °C"}, "moins de 0 °C"},
    {"Le liquide du thermomètre monte quand il fait…", {"plus chaud", "plus froid", "nuit"}, "plus chaud"},
    {"L'appareil qui mesure la température s'appelle…", {"le thermomètre", "la balance", "le mètre"}, "le thermomètre"},
    {"L'unité de la température, c'est le…", {"degré Celsius", "mètre", "gramme"}, "degré Celsius"},
    {"En hiver dehors, il peut faire…", {"−5 °C", "40 °C", "70 °C"}, "−5 °C"},
};

constexpr FixedRow grid_facts_rows[] = {
    {"Sur un quadrillage, la case B3 est colonne B et…", {"ligne 3", "ligne B", "colonne 3"}, "ligne 3"},
    {"Les colonnes d'un quadrillage sont souvent repérées par…", {"des lettres", "des couleurs", "des dessins"}, "des lettres"},
    {"Les lignes d'un quadrillage sont souvent repérées par…", {"des nombres", "des lettres", "des formes"}, "des nombres"},
    {"Le jeu qui se joue avec des cases comme A5, B2…", {"la bataille navale", "le football", "les dominos"}, "la bataille navale"},
    {"Le contraire de « au-dessus », c'est…", {"en dessous", "à gauche", "devant"}, "en dessous"},
    {"Le contraire de « devant », c'est…", {"derrière", "sous", "entre"}, "derrière"},
    {"Le livre est posé … la table.", {"sur", "sous", "dans"}, "sur"},
    {"Pour donner l'adresse d'une case, il faut… informations.", {"deux", "une", "cinq"}, "deux"},
    {"Sur un quadrillage, à droite de A2, on trouve…", {"B2", "A3", "A1"}, "B2"},
    {"Un nœud d'un quadrillage, c'est…", {"un croisement", "une case", "un chiffre"}, "un croisement"},
};

constexpr FixedRow measuring_facts_rows[] = {
    {"Pour mesurer avec la règle, on place l'objet face au…", {"0", "1", "10"}, "0"},
    {"1 cm = ? mm", {"5", "10", "100"}, "10"},
    {"Ta règle d'école mesure environ…", {"20 cm", "20 m", "20 mm"}, "20 cm"},
    {"Une porte mesure environ…", {"2 m", "2 cm", "20 m"}, "2 m"},
    {"Une fourmi mesure environ…", {"5 mm", "5 cm", "5 m"}, "5 mm"},
    {"Pour mesurer la classe, la meilleure unité est…", {"le mètre", "le millimètre", "le kilomètre"}, "le mètre"},
    {"Avec des crayons identiques, la longueur d'une table se compte en…", {"crayons", "couleurs", "gommes"}, "crayons"},
    {"Deux mesures ne se comparent que si elles ont…", {"la même unité", "la même couleur", "le même jour"}, "la même unité"},
    {"1 m = ? cm", {"10", "100", "1\u00A0000"}, "100"},
    {"L'unité principale de longueur, c'est…", {"le mètre", "le litre", "le gramme"}, "le mètre"},
};

// clang-format on

bool coin(Rng& rng) { return next_unit(rng) < 0.5; }

// Wraps typed_question for integer answers. The answer becomes text through format_int, the same
// function mass_conversion uses to write gram counts in its prompts.
Question typed(std::string prompt, std::int64_t answer, std::optional<json> figure = std::nullopt) {
    return typed_question(std::move(prompt), format_int(answer), std::move(figure));
}

// Builds a fixed-choice Question by aggregate initialisation in field order: prompt, answer,
// choices, optional figure, then a trailing flag that every question built here sets to true.
Question fixed(std::string prompt, std::string answer, std::vector<std::string> choices,
               std::optional<json> figure = std::nullopt) {
    return Question{std::move(prompt), std::move(answer), std::move(choices), std::move(figure), true};
}

// Comparison question whose choices are always "<", "=", ">" in that order, so sign must be one of
// those three texts.
Question fixed_sign(std::string prompt, std::string_view sign, std::optional<json> figure = std::nullopt) {
    return fixed(std::move(prompt), std::string(sign), {"<", "=", ">"}, std::move(figure));
}

// The choices answer, d1, d2 turned so that the one at e comes first.
Question rotated_three(Rng& rng, std::string prompt, std::array<std::string, 3> triple, json figure) {
    // e is 0, 1 or 2, and the choices are triple rotated left by e. With e = 2 and triple {A, B,
    // C} the list is {C, A, B}. The answer is always triple[0], wherever it lands.
    const auto e = static_cast<std::size_t>(int_in(rng, 0, 2));
    std::vector<std::string> choices{triple[e], triple[(e + 1) % 3], triple[(e + 2) % 3]};
    // triple[0] is moved only after the choices have copied it. Building the choices after this
    // move would put a moved-from string among them whenever it is picked.
    std::string answer = std::move(triple[0]);
    return fixed(std::move(prompt), std::move(answer), std::move(choices), std::move(figure));
}

// Two neighbouring names among the others of the list, starting at a drawn one. Names that are
// also true of entry k (given as a bit mask of indices) are not offered.
template <std::size_t N, class Entry>
std::array<std::string, 3> name_triple(Rng& rng, const std::array<Entry, N>& entries, std::size_t k,
                                       unsigned also_true = 0) {
    // others collects the names that may serve as wrong choices. It is sized N − 1 because entry k
    // is always left out, and also_true can only shrink it further. Bits of also_true index
    // entries, so N must stay within the bit width of unsigned.
    std::array<std::string_view, N - 1> others{};
    std::size_t n = 0;
    for (std::size_t i = 0; i < N; ++i) {
        if (i != k && (also_true & (1u << i)) == 0) others[n++] = entries[i].name;
    }
    // c picks where the pair of neighbours starts, and (c + 1) % n wraps to the first remaining
    // name. For the solids with k = 2, c = 4 gives une pyramide and un cube. The two distractors
    // differ only when n ≥ 2; the square leaves n = 4, and every other entry leaves at least 5.
    const auto c = static_cast<std::size_t>(int_in(rng, 0, static_cast<std::int64_t>(n) - 1));
    return {std::string(entries[k].name), std::string(others[c % n]), std::string(others[(c + 1) % n])};
}

// kind is the key sent to the Solid figure; name is the French text shown as a choice.
struct SolidEntry {
    std::string_view kind;
    std::string_view name;
};

// No constant names a position in this array, unlike plane_figures, so its order only decides
// which names are neighbours for name_triple.
constexpr std::array<SolidEntry, 6> solids = {{{"cube", "un cube"},
                                              {"cuboid", "un pavé droit"},
                                              {"cylinder", "un cylindre"},
                                              {"cone", "un cône"},
                                              {"sphere", "une boule"},
                                              {"pyramid", "une pyramide"}}};

// sides is the answer to the side-count question. The circle's 0 is never asked, because
// plane_figure always asks the circle by name.
struct PlaneEntry {
    std::string_view kind;
    std::string_view name;
    std::int64_t sides;
};

// circle_index, square_index and the bits of square_is_also are positions in plane_figures, so
// reordering that array means updating all three.
constexpr std::size_t circle_index = 3;
constexpr std::size_t square_index = 0;
// A square is also a rectangle (index 1) and a rhombus (index 6).
constexpr unsigned square_is_also = (1u << 1) | (1u << 6);
constexpr std::array<PlaneEntry, 7> plane_figures = {{{"square", "un carré", 4},
                                                     {"rectangle", "un rectangle", 4},
                                                     {"triangle", "un triangle", 3},
                                                     {"circle", "un cercle", 0},
                                                     {"pentagon", "un pentagone", 5},
                                                     {"hexagon", "un hexagone", 6},
                                                     {"rhombus", "un losange", 4}}};

}  // namespace

// Each public list wraps its row array in a span, so rows.size() is the array length: ten rows for
// every list except solid_facts, which has twelve.
const FixedList time_units{"TimeUnits", time_units_rows};
const FixedList triangle_kinds{"TriangleKinds", triangle_kinds_rows};
const FixedList angle_facts{"AngleFacts", angle_facts_rows};
const FixedList line_facts{"LineFacts", line_facts_rows};
const FixedList circle_facts{"CircleFacts", circle_facts_rows};
const FixedList symmetry_facts{"SymmetryFacts", symmetry_facts_rows};
const FixedList solid_facts{"SolidFacts", solid_facts_rows};
const FixedList plane_figure_facts{"PlaneFigureFacts", plane_figure_facts_rows};
const FixedList temperature_facts{"TemperatureFacts", temperature_facts_rows};
const FixedList grid_facts{"GridFacts", grid_facts_rows};
const FixedList measuring_facts{"MeasuringFacts", measuring_facts_rows};

// The row is chosen by index_below over the row count. Choices keep the row's order with empty
// texts removed, and the prompt and answer are copied from the static views into owned strings.
Question draw_row(Rng& rng, const FixedList& list) {
    const FixedRow& row = list.rows[index_below(rng, list.rows.size())];
    std::vector<std::string> choices;
    for (std::string_view c : row.choices) {
        // An empty view stands for a missing choice, so a two-choice row yields a two-element list
        // rather than one with a blank option.
        if (!c.empty()) choices.emplace_back(c);
    }
    return fixed(std::string(row.prompt), std::string(row.answer), std::move(choices));
}

// f.list is dereferenced without a check, so a ListOnly must point at a FixedList that outlives
// every draw, such as the lists above.
Question draw(Rng& rng, const ListOnly& f) { return draw_row(rng, *f.list); }

// One random number decides the branch before the chosen path draws its own. With p = 0.3, a draw
// of 0.25 goes to the generator, and a draw of 0.3 or more goes to the list.
Question draw(Rng& rng, const Blend& f) {
    if (next_unit(rng) < f.p) return f.generator(rng);
    return draw_row(rng, *f.list);
}

// ---- Conversions ---------------------------------------------------------------------------

Question length_conversion(Rng& rng) {
    // k picks the unit pair and a the count from 1 to 9. For example, k = 0 with a = 4 asks "4 m =
    // ? cm" with answer 400; k = 2 with a = 4 asks for 4000 m.
    const auto k = index_below(rng, 3);
    const std::int64_t a = int_in(rng, 1, 9);
    switch (k) {
        case 0: return typed(fmt::format("{} m = ? cm", a), 100 * a);
        case 1: return typed(fmt::format("{} cm = ? mm", a), 10 * a);
        default: return typed(fmt::format("{} km = ? m", a), 1000 * a);
    }
}

// Both directions use the same a, so the g → kg question always converts a whole number of
// kilograms. With a = 3 it shows 1000 × 3 g, written by format_int, and the answer is 3.
Question mass_conversion(Rng& rng) {
    const std::int64_t a = int_in(rng, 1, 9);
    if (coin(rng)) return typed(fmt::format("{} kg = ? g", a), 1000 * a);
    return typed(fmt::format("{} g = ? kg", format_int(1000 * a)), a);
}

Question capacity_conversion(Rng& rng) {
    const std::int64_t a = int_in(rng, 1, 9);
    // The same even split as coin, taken from next_unit directly. The two outcomes ask for
    // centilitres (× 100) or decilitres (× 10).
    if (next_unit(rng) < 0.5) return typed(fmt::format("{} L = ? cL", a), 100 * a);
    return typed(fmt::format("{} L = ? dL", a), 10 * a);
}

// ---- Shapes --------------------------------------------------------------------------------

Question angle_kind(Rng& rng) {
    // The right angle is listed twice: it comes up twice as often.
    const std::int64_t a = pick(rng, {25, 40, 55, 70, 90, 90, 110, 130, 150});
    // Values below 90 are acute, exactly 90 is right and anything above is obtuse. The list holds
    // four acute, two right and three obtuse values.
    const char* kind = a < 90 ? "aigu" : a == 90 ? "droit" : "obtus";
    // The three kinds are always offered in the same order; the figure receives the angle in
    // degrees.
    return fixed("Cet angle est…", kind, {"aigu", "droit", "obtus"},
                 svg_figure("Angle", json{{"degrees", a}, {"label", ""}}));
}

// The drawn solid is the answer. name_triple adds two other solid names, rotated_three varies
// their order by rotation, and the picture comes from the solid's kind key.
Question solid_name(Rng& rng) {
    const std::size_t k = index_below(rng, solids.size());
    auto triple = name_triple(rng, solids, k);
    return rotated_three(rng, "Quel solide est-ce ?", std::move(triple),
                         svg_figure("Solid", json{{"kind", solids[k].kind}}));
}

Question plane_figure(Rng& rng) {
    const std::size_t k = index_below(rng, plane_figures.size());
    const PlaneEntry& entry = plane_figures[k];
    // The figure is built once and moved into whichever of the two questions is returned.
    json figure = svg_figure("Polygon", json{{"kind", entry.kind}});
    // The circle has no sides to count: it is always asked by name.
    if (k != circle_index && next_unit(rng) >= 0.6) {
        // Reached with probability 0.4 for every figure except the one at circle_index.
        return typed("Combien de côtés a cette figure ?", entry.sides, std::move(figure));
    }
    // For the square, the rectangle and the rhombus are kept out of the wrong choices, since both
    // names also fit a square. Any other figure excludes only itself.
    auto triple = name_triple(rng, plane_figures, k, k == square_index ? square_is_also : 0u);
    return rotated_three(rng, "Quelle est cette figure ?", std::move(triple), std::move(figure));
}

// The square branch draws a side from 2 to 9, and its perimeter is 4 × side, so side 7 gives 28.
// Only the width is sent to the figure.
Question perimeter(Rng& rng) {
    if (next_unit(rng) < 0.5) {
        const std::int64_t a = int_in(rng, 2, 9);
        return typed("Quel est le périmètre de ce carré ? (en cm)", 4 * a,
                     svg_figure("MeasuredShape", json{{"width", a}}));
    }
    const std::int64_t a = int_in(rng, 3, 9);
    // b stays below a, so the rectangle is never a square and is always wider than tall. For
    // example, a = 5 and b = 3 give 2 × 5 + 2 × 3 = 16.
    const std::int64_t b = int_in(rng, 2, a - 1);
    return typed("Quel est le périmètre de ce rectangle ? (en cm)", 2 * a + 2 * b,
                 svg_figure("MeasuredShape", json{{"height", b}, {"width", a}}));
}

// ---- Comparing measures --------------------------------------------------------------------

Question compare_lengths(Rng& rng) {
    if (coin(rng)) {
        const std::int64_t b = int_in(rng, 10, 99);
        // a is b plus 1 to 20, so the sign is "<" and a can reach 118. The one exception is b =
        // 99: a is then set to 98 and the sign becomes ">".
        const std::int64_t a = b != 99 ? b + int_in(rng, 1, 20) : 98;
        return fixed_sign(fmt::format("{} cm … {} cm", b, a), b < a ? "<" : ">");
    }
    // Metres against centimetres, decided by 100 × b. With b = 2, a = 200 gives "=", a = 150 gives
    // ">" and a = 310 gives "<".
    const std::int64_t b = int_in(rng, 1, 3);
    const std::int64_t a = int_in(rng, 10, 350);
    return fixed_sign(fmt::format("{} m … {} cm", b, a), 100 * b == a ? "=" : 100 * b < a ? "<" : ">");
}

Question compare_masses(Rng& rng) {
    // a kilograms against b grams, decided by comparing 1000 × a with b. So a = 2 and b = 1500
    // give ">", because 2000 > 1500.
    const std::int64_t a = int_in(rng, 1, 5);
    const std::int64_t b = int_in(rng, 200, 6000);
    const std::string_view sign = 1000 * a == b ? "=" : 1000 * a < b ? "<" : ">";
    // The heavier pan is drawn lower, as a real balance would show it; level only when equal.
    const std::string_view tilt = sign == "=" ? "even" : sign == ">" ? "left" : "right";
    // The kilograms sit on the left pan. So ">" maps to tilt "left", "<" to "right", and "=" to
    // "even".
    json balance = {{"left", fmt::format("{} kg", a)}, {"right", fmt::format("{} g", format_int(b))}, {"tilt", tilt}};
    return fixed_sign(fmt::format("{} kg … {} g", a, format_int(b)), sign, svg_figure("Balance", std::move(balance)));
}

Question compare_capacities(Rng& rng) {
    const std::int64_t a = int_in(rng, 1, 9);
    const std::int64_t b = int_in(rng, 1, 9);
    // Equal litre counts are rewritten with the right side in centilitres (100 × a), as in "4 L …
    // 400 cL". So "=" is only asked in mixed units, while unequal counts stay in litres.
    if (a == b) return fixed_sign(fmt::format("{} L … {} cL", a, 100 * a), "=");
    return fixed_sign(fmt::format("{} L … {} L", a, b), a > b ? ">" : "<");
}

// ---- Readings and positions ----------------------------------------------------------------

Question thermometer_reading(Rng& rng) {
    // Multiples of five from −10 to 35 °C. The figure gets the same value with its unknown flag
    // set, and the typed answer is t.
    const std::int64_t t = 5 * int_in(rng, -2, 7);
    return typed("Quelle température indique le thermomètre ? (en °C)", t,
                 svg_figure("Thermometer", json{{"celsius", t}, {"unknown", true}}));
}

Question grid_cell(Rng& rng) {
    // The letters name columns 1 to 5 in order.
    static constexpr std::string_view letters = "ABCDE";
    const std::int64_t a = int_in(rng, 1, 5);
    const std::int64_t b = int_in(rng, 1, 4);
    // a − 1 maps column 1 to 'A'. a % 5 gives the next column and wraps 5 back to index 0, so E is
    // followed by A.
    const char letter = letters[static_cast<std::size_t>(a - 1)];
    const char next_letter = letters[static_cast<std::size_t>(a % 5)];
    // The answer comes first, then the same column with the next row number (row 4 wraps to 1),
    // then the next column on the same row. For example, a = 5 and b = 4 give E4, E1 and A4, three
    // distinct cells.
    std::array<std::string, 3> triple = {fmt::format("{}{}", letter, b), fmt::format("{}{}", letter, b % 4 + 1),
                                         fmt::format("{}{}", next_letter, b)};
    // The grid is 5 columns by 4 rows, matching the ranges of a and b, with one mark at column a,
    // row b.
    json grid = {{"cols", 5}, {"marks", json::array({json{{"col", a}, {"row", b}}})}, {"rows", 4}};
    return rotated_three(rng, "Quelle est la case du jeton ?", std::move(triple), svg_figure("SquaredGrid", std::move(grid)));
}

Question shape_pattern(Rng& rng) {
    static constexpr std::array<std::array<std::string_view, 2>, 4> pairs = {
        {{"★", "●"}, {"▲", "■"}, {"♥", "♣"}, {"◯", "✕"}}};
    // c and d are the two symbols of one drawn pair, and they are also the only two choices
    // offered.
    const auto& [c, d] = pairs[index_below(rng, pairs.size())];
    std::vector<std::string_view> unit;
    std::size_t n = 5;
    // Two separate draws pick the unit. c c d shown over 8 cells comes up with probability 0.35;
    // the rest splits evenly between d c and c d over 5 cells, so each comes up with probability
    // 0.325.
    if (next_unit(rng) < 0.35) {
        unit = {c, c, d};
        n = 8;
    } else if (next_unit(rng) < 0.5) {
        unit = {d, c};
    } else {
        unit = {c, d};
    }
    json items = json::array();
    // The strip repeats the unit over n cells. An empty item then marks the blank cell at position
    // n, the same index passed as unknownAt.
    for (std::size_t i = 0; i < n; ++i) items.push_back(unit[i % unit.size()]);
    items.push_back("");
    // The answer is the unit element at position n. For c c d with n = 8, 8 % 3 = 2 gives d; for c
    // d with n = 5, 5 % 2 = 1 gives d; for d c it gives c.
    return fixed("Quel motif vient ensuite ?", std::string(unit[n % unit.size()]), {std::string(c), std::string(d)},
                 svg_figure("PatternStrip", json{{"items", std::move(items)}, {"unknownAt", n}}));
}

Question ruler_reading(Rng& rng) {
    // The object measures 2 to 10 cm on a ruler from 0 to 12, so the bar always ends on a
    // graduation. The even marks are highlighted.
    const std::int64_t a = int_in(rng, 2, 10);
    json bar = json::object();
    bar["from"] = 0;
    bar["to"] = a;
    json props = json::object();
    props["bar"] = std::move(bar);
    props["from"] = 0;
    props["highlights"] = json::array({0, 2, 4, 6, 8, 10, 12});
    props["step"] = 1;
    props["to"] = 12;
    return typed("Combien mesure cet objet ? (en cm)", a,
                 svg_figure("NumberLine", std::move(props), std::string("Règle graduée en centimètres")));
}

}  // namespace brindel::families
