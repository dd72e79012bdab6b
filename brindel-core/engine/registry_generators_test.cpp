/*
 * Tests the generators by seeding Rng. A parameterised suite checks that each generator spends its
 * stated number of draws and builds a well-formed figure. Other tests replay the same draws with
 * next_unit to predict values, scan seeds with first_where for a worked case, or sample 400 seeds
 * with many and check each answer against its figure props. The geography tests use small fixtures
 * holding the edge cases: a duplicate country, continents of one and two countries, a city on two
 * rivers and rivers without cities.
 */
#include "engine/registry_generators.hpp"
#include "engine/registry.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <cstdio>
#include <map>
#include <set>

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace brindel {
namespace {

using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;
using ::testing::UnorderedElementsAreArray;

// The fixed amount the state advances per draw, as draws_since relies on.
constexpr std::uint32_t step = 0x6D2B79F5u;

// Draws made since the seed: every draw adds the same constant to the state.
std::uint32_t draws_since(std::uint32_t seed, const Rng& rng) {
    std::uint32_t n = 0;
    // Adds the step from the seed until the current state is reached; the count is the number of
    // draws.
    for (std::uint32_t s = seed; s != rng.state; s += step) ++n;
    return n;
}

// at throws when the figure lacks props, which fails the test instead of reading a null.
const nlohmann::json& props(const Question& q) { return q.figure->at("props"); }

// The first seed whose question satisfies the condition.
template <class Gen, class Cond>
Question first_where(Gen gen, Cond cond) {
    for (std::uint32_t seed = 0; seed < 20000; ++seed) {
        Rng rng{seed};
        Question q = gen(rng);
        if (cond(q)) return q;
    }
    ADD_FAILURE() << "no seed gives the wanted question";
    return {};
}

template <class Gen>
std::vector<Question> many(Gen gen, std::uint32_t count = 400) {
    std::vector<Question> out;
    for (std::uint32_t seed = 0; seed < count; ++seed) {
        Rng rng{seed * 7919u + 3u};
        out.push_back(gen(rng));
    }
    return out;
}

// A question is well built when choices are present exactly for multiple choice, the answer is
// among them, and the figure is an svg with a caption key, even for figures built without caption
// text.
bool well_built(const Question& q) {
    if (q.multiple_choice != q.choices.has_value()) return false;
    if (q.choices && std::find(q.choices->begin(), q.choices->end(), q.answer) == q.choices->end()) return false;
    return q.figure && q.figure->at("kind") == "svg" && q.figure->contains("caption");
}

struct DrawCase {
    const char* name;
    Generator gen;
    std::set<std::uint32_t> draws;  // possible numbers of draws per question
    const char* primitive;
};

class GeneratorDraws : public ::testing::TestWithParam<DrawCase> {};

// Counts the draws each seed spends against the allowed set and checks the figure primitive.
TEST_P(GeneratorDraws, SpendsTheStatedDrawsAndBuildsAFigure) {
    const DrawCase& c = GetParam();
    for (std::uint32_t seed = 0; seed < 300; ++seed) {
        Rng rng{seed};
        const Question q = c.gen(rng);
        EXPECT_TRUE(c.draws.count(draws_since(seed, rng))) << c.name << " seed " << seed;
        EXPECT_TRUE(well_built(q)) << c.name << " seed " << seed;
        EXPECT_EQ(q.figure->at("primitive"), c.primitive) << c.name;
    }
}

// Counts add up per generator: fraction_disc spends pick, int_in and the choice draw; perimeter
// two int_in and none for a typed answer; symmetry_axes 3 for a square and 4 for a rectangle.
INSTANTIATE_TEST_SUITE_P(
    All, GeneratorDraws,
    ::testing::Values(DrawCase{"fraction_disc", &gen_fraction_disc, {3}, "FractionDisc"},
                      DrawCase{"fraction_on_line", &gen_fraction_on_line, {3}, "NumberLine"},
                      DrawCase{"area", &gen_area, {3}, "MeasuredShape"},
                      DrawCase{"perimeter", &gen_perimeter, {2}, "MeasuredShape"},
                      DrawCase{"quadrilateral", &gen_quadrilateral, {2}, "Polygon"},
                      DrawCase{"triangle_kind", &gen_triangle_kind, {2}, "Polygon"},
                      DrawCase{"symmetry_axes", &gen_symmetry_axes, {3, 4}, "MeasuredShape"},
                      DrawCase{"column_multiplication", &gen_column_multiplication, {2}, "ColumnOperation"},
                      DrawCase{"triangle_area", &gen_triangle_area, {2}, "Polygon"},
                      DrawCase{"solid", &gen_solid, {3}, "Solid"},
                      DrawCase{"angle_kind", &gen_angle_kind, {2}, "Angle"},
                      DrawCase{"circle_perimeter", &gen_circle_perimeter, {2}, "Polygon"},
                      DrawCase{"clock", &gen_clock, {3}, "Clock"}),
    [](const auto& p) { return std::string(p.param.name); });

// For 1/2 and 2/4 the complement equals the answer and is dropped, leaving two choices.
TEST(FractionDisc, HalfAndQuarterLoseTheirDuplicateDistractor) {
    const Question half = first_where(&gen_fraction_disc, [](const Question& q) { return props(q)["parts"] == 2; });
    EXPECT_EQ(half.answer, "1/2");
    EXPECT_THAT(*half.choices, UnorderedElementsAre("1/2", "2/1"));

    const Question two_quarters = first_where(&gen_fraction_disc, [](const Question& q) {
        return props(q)["parts"] == 4 && props(q)["filled"] == 2;
    });
    EXPECT_EQ(two_quarters.answer, "2/4");
    EXPECT_THAT(*two_quarters.choices, UnorderedElementsAre("2/4", "4/2"));
    EXPECT_EQ(props(two_quarters), (nlohmann::json{{"filled", 2}, {"parts", 4}, {"showLabel", false}}));
}

// Checks the choices form a rotation of answer, complement and inverse, found from where the first
// choice sits in that cycle.
TEST(FractionDisc, ChoicesRotateAroundTheAnswerInStatedOrder) {
    // Three distinct texts keep the cyclic order answer, complement, inverse.
    for (const Question& q : many(&gen_fraction_disc)) {
        const auto n = props(q)["parts"].get<int>();
        const auto k = props(q)["filled"].get<int>();
        ASSERT_GE(k, 1);
        ASSERT_LE(k, n - 1);
        // Halves have only two distinct texts, so the cycle test does not apply.
        if (2 * k == n) continue;
        std::vector<std::string> cycle{q.answer, std::to_string(n - k) + "/" + std::to_string(n),
                                       std::to_string(n) + "/" + std::to_string(k)};
        const auto& ch = *q.choices;
        ASSERT_EQ(ch.size(), 3u);
        const auto at = std::find(cycle.begin(), cycle.end(), ch[0]) - cycle.begin();
        for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(ch[i], cycle[(static_cast<std::size_t>(at) + i) % 3]);
    }
}

TEST(FractionOnLine, MarksTheFractionOnAUnitLine) {
    for (const Question& q : many(&gen_fraction_on_line)) {
        const auto& p = props(q);
        const double step_value = p["step"].get<double>();
        // The denominator is recovered by rounding 1/step: 0.2 gives 5.
        const auto n = static_cast<int>(std::lround(1 / step_value));
        EXPECT_THAT(n, ::testing::AnyOf(2, 4, 5, 10));
        const auto slash = q.answer.find('/');
        const int k = std::stoi(q.answer.substr(0, slash));
        EXPECT_EQ(q.answer.substr(slash + 1), std::to_string(n));
        EXPECT_DOUBLE_EQ(p["unknown"].get<double>(), static_cast<double>(k) / n);
        EXPECT_TRUE(p["unknown"].is_number_float());
        EXPECT_EQ(p["highlights"], nlohmann::json::array({0, 1}));
        EXPECT_EQ(q.figure->at("caption"), fmt::format("Entre 0 et 1, la droite est partagée en {}", n));
        EXPECT_EQ(q.prompt, "Quelle fraction est marquée d'un « ? » ?");
        // The k over n+1 distractor must be among the choices.
        const std::string over_next = std::to_string(k) + "/" + std::to_string(n + 1);
        EXPECT_NE(std::find(q.choices->begin(), q.choices->end(), over_next), q.choices->end());
    }
}

// Replays the three draws: int_in(3, 12) as 3 plus floor of a unit draw times 10, likewise for the
// height, then the square test.
TEST(Area, ThirdDrawDecidesSquareOrRectangle) {
    for (std::uint32_t seed = 0; seed < 400; ++seed) {
        Rng replay{seed};
        const auto w = 3 + static_cast<int>(std::floor(next_unit(replay) * 10));
        const auto h = 2 + static_cast<int>(std::floor(next_unit(replay) * 8));
        const bool square = next_unit(replay) < 0.3;
        Rng rng{seed};
        const Question q = gen_area(rng);
        EXPECT_FALSE(q.multiple_choice);
        if (square) {
            EXPECT_EQ(q.prompt, "Quelle est l'aire de ce carré, en cm² ?");
            EXPECT_EQ(q.answer, std::to_string(w * w)) << "a square ignores the drawn height";
            EXPECT_EQ(props(q), (nlohmann::json{{"width", w}}));
        } else {
            EXPECT_EQ(q.prompt, "Quelle est l'aire de ce rectangle, en cm² ?");
            EXPECT_EQ(q.answer, std::to_string(w * h));
            EXPECT_EQ(props(q), (nlohmann::json{{"height", h}, {"width", w}}));
        }
    }
}

TEST(Perimeter, IsTwiceWidthPlusHeight) {
    for (const Question& q : many(&gen_perimeter)) {
        const int w = props(q)["width"];
        const int h = props(q)["height"];
        EXPECT_EQ(q.answer, std::to_string(2 * (w + h)));
        EXPECT_GE(w, 3);
        EXPECT_LE(w, 12);
        EXPECT_GE(h, 2);
        EXPECT_LE(h, 9);
    }
}

// One table-driven case of a shape-naming generator: the prompt, the expected name per kind, and
// the names allowed as choices.
struct NamingCase {
    const char* name;
    Generator gen;
    const char* prompt;
    std::map<std::string, std::string> kind_to_name;
    std::vector<std::string> offered;  // every name that may appear among the choices
    // Three unless the table is smaller, as with the triangles.
    std::size_t choices = 3;
    // Shapes asked with another sentence, because a less precise name is also true of them.
    std::map<std::string, std::string> prompt_of_kind = {};
};

class ShapeNaming : public ::testing::TestWithParam<NamingCase> {};

// Over 400 samples each kind must appear at least once, and each answer must match its drawn kind.
TEST_P(ShapeNaming, AnswerMatchesTheDrawnShape) {
    const NamingCase& c = GetParam();
    std::set<std::string> asked;
    for (const Question& q : many(c.gen)) {
        const std::string kind = props(q)["kind"];
        EXPECT_EQ(q.prompt, c.prompt_of_kind.contains(kind) ? c.prompt_of_kind.at(kind) : c.prompt);
        ASSERT_TRUE(c.kind_to_name.count(kind)) << kind;
        EXPECT_EQ(q.answer, c.kind_to_name.at(kind));
        EXPECT_EQ(q.choices->size(), c.choices);
        for (const auto& choice : *q.choices) {
            EXPECT_NE(std::find(c.offered.begin(), c.offered.end(), choice), c.offered.end()) << choice;
        }
        asked.insert(kind);
    }
    EXPECT_EQ(asked.size(), c.kind_to_name.size()) << "every shape of the table is asked";
}

// The solid case keeps the default of three choices and has no prompt override.
INSTANTIATE_TEST_SUITE_P(
    All, ShapeNaming,
    ::testing::Values(
        NamingCase{"quadrilateral",
                   &gen_quadrilateral,
                   "Quel quadrilatère est-ce ?",
                   {{"square", "un carré"}, {"rectangle", "un rectangle"}, {"rhombus", "un losange"}},
                   {"un carré", "un rectangle", "un losange"},
                   3,
                   {{"square", "Quel est le nom le plus précis de ce quadrilatère ?"}}},
        // Both drawn triangles are isosceles: that name is never offered as wrong.
        NamingCase{"triangle",
                   &gen_triangle_kind,
                   "Quel triangle est-ce ?",
                   {{"triangle", "un triangle équilatéral"}, {"rightTriangle", "un triangle rectangle"}},
                   {"un triangle équilatéral", "un triangle rectangle"},
                   2},
        NamingCase{"solid",
                   &gen_solid,
                   "Quel solide est représenté ?",
                   {{"cube", "un cube"},
                    {"cuboid", "un pavé droit"},
                    {"cylinder", "un cylindre"},
                    {"cone", "un cône"},
                    {"sphere", "une boule"},
                    {"pyramid", "une pyramide"}},
                   {"un cube", "un pavé droit", "un cylindre", "un cône", "une boule", "une pyramide"}}),
    [](const auto& p) { return std::string(p.param.name); });

// Rebuilds the other five names in the solids table order to check that the two distractors are
// cyclic neighbours.
TEST(Solid, DistractorsAreTwoNeighboursAmongTheOthers) {
    const std::vector<std::string> names{"un cube", "un cône", "un cylindre", "un pavé droit", "une boule",
                                         "une pyramide"};
    for (const Question& q : many(&gen_solid)) {
        std::vector<std::string> others;
        for (const char* n : {"un cube", "un pavé droit", "un cylindre", "un cône", "une boule", "une pyramide"}) {
            if (q.answer != n) others.emplace_back(n);
        }
        std::vector<std::string> distractors;
        for (const auto& c : *q.choices) {
            if (c != q.answer) distractors.push_back(c);
        }
        ASSERT_EQ(distractors.size(), 2u);
        // The two distractors are consecutive in the cyclic list of the other five solids.
        bool neighbours = false;
        // Five windows cover every neighbour pair, the wrap from the last to the first included.
        for (std::size_t i = 0; i < 5; ++i) {
            neighbours |= std::set<std::string>{others[i], others[(i + 1) % 5]} ==
                          std::set<std::string>(distractors.begin(), distractors.end());
        }
        EXPECT_TRUE(neighbours) << q.answer;
    }
}

// A height prop marks a rectangle (2 axes); its absence, a square (4 axes).
TEST(SymmetryAxes, SquareHasFourAxesRectangleTwo) {
    for (const Question& q : many(&gen_symmetry_axes)) {
        EXPECT_EQ(q.prompt, "Combien d'axes de symétrie a cette figure ?");
        const int w = props(q)["width"];
        EXPECT_GE(w, 4);
        EXPECT_LE(w, 10);
        if (props(q).contains("height")) {
            const int h = props(q)["height"];
            EXPECT_GE(h, 2);
            EXPECT_LT(h, w) << "a rectangle is never drawn square";
            EXPECT_EQ(q.answer, "2");
        } else {
            EXPECT_EQ(q.answer, "4");
        }
        EXPECT_THAT(*q.choices, UnorderedElementsAre("4", "2", "1"));
    }
}

TEST(ColumnMultiplication, PromptCarriesTheFactors) {
    for (const Question& q : many(&gen_column_multiplication)) {
        const int a = props(q)["a"];
        const int b = props(q)["b"];
        EXPECT_EQ(q.prompt, std::to_string(a) + " × " + std::to_string(b) + " = ?");
        EXPECT_EQ(q.answer, format_int(a * b));
        EXPECT_EQ(props(q)["operator"], "×");
        EXPECT_TRUE(a >= 12 && a <= 99 && b >= 11 && b <= 49);
    }
}

// Parses base and height back from the prompt; the base must be even and the area half the
// product.
TEST(TriangleArea, BaseIsEvenSoTheAreaIsWhole) {
    for (const Question& q : many(&gen_triangle_area)) {
        int base = 0, height = 0;
        ASSERT_EQ(std::sscanf(q.prompt.c_str(), "Aire d'un triangle de base %d cm et de hauteur %d cm", &base, &height),
                  2)
            << q.prompt;
        EXPECT_EQ(base % 2, 0);
        EXPECT_EQ(q.answer, std::to_string(base * height / 2));
        EXPECT_EQ(q.figure->at("caption"), "La moitié du rectangle qui l'enferme");
    }
}

// The choices come out as exactly the three names even though all four are passed.
TEST(AngleKind, NamesTheAngleAndNeverOffersFlat) {
    for (const Question& q : many(&gen_angle_kind)) {
        const int d = props(q)["degrees"];
        EXPECT_EQ(q.answer, d == 90 ? "droit" : d < 90 ? "aigu" : "obtus") << d;
        EXPECT_THAT(*q.choices, UnorderedElementsAre("aigu", "droit", "obtus"));
        EXPECT_EQ(props(q)["label"], "");
    }
}

// Finds the seeds for radius 5 and radius 2; the second loses its area distractor to the
// duplicate.
TEST(CirclePerimeter, RadiusFiveAndRadiusTwo) {
    const Question five = first_where(&gen_circle_perimeter, [](const Question& q) {
        return q.prompt == "Périmètre d'un cercle de rayon 5 cm (π ≈ 3,14), en cm :";
    });
    EXPECT_EQ(five.answer, "31,4");
    EXPECT_THAT(*five.choices, UnorderedElementsAre("31,4", "15,7", "78,5"));

    // For r = 2 the area 12,56 equals the perimeter and is dropped.
    const Question two = first_where(&gen_circle_perimeter, [](const Question& q) {
        return q.prompt == "Périmètre d'un cercle de rayon 2 cm (π ≈ 3,14), en cm :";
    });
    EXPECT_EQ(two.answer, "12,56");
    EXPECT_THAT(*two.choices, UnorderedElementsAre("12,56", "6,28"));
}

// At noon the swapped reading is 12 h again and is dropped; at 11:45 and 1:15 all three times
// differ.
TEST(Clock, WorkedTimes) {
    auto at = [](int h, int m) {
        return [h, m](const Question& q) { return props(q)["hours"] == h && props(q)["minutes"] == m; };
    };
    const Question noon = first_where(&gen_clock, at(12, 0));
    EXPECT_EQ(noon.answer, "12 h");
    EXPECT_THAT(*noon.choices, UnorderedElementsAre("12 h", "12 h 15"));

    const Question late = first_where(&gen_clock, at(11, 45));
    EXPECT_EQ(late.answer, "11 h 45");
    EXPECT_THAT(*late.choices, UnorderedElementsAre("11 h 45", "9 h 55", "11 h"));

    const Question early = first_where(&gen_clock, at(1, 15));
    EXPECT_EQ(early.answer, "1 h 15");
    EXPECT_THAT(*early.choices, UnorderedElementsAre("1 h 15", "3 h 05", "1 h 30"));
    EXPECT_EQ(early.prompt, "Quelle heure indique cette horloge ?");
}

// The hour is the first draw (1..12), the minute the second (a quarter from 0 to 3).
TEST(Clock, HourThenMinutes) {
    for (std::uint32_t seed = 0; seed < 200; ++seed) {
        Rng replay{seed};
        const int h = 1 + static_cast<int>(std::floor(next_unit(replay) * 12));
        const int m = 15 * static_cast<int>(std::floor(next_unit(replay) * 4));
        Rng rng{seed};
        EXPECT_EQ(props(gen_clock(rng)), (nlohmann::json{{"hours", h}, {"minutes", m}}));
    }
}

// Covers a two-byte first letter (é, ç), text already upper-cased and empty text.
TEST(UpperFirst, UpperCasesOneCharacterWhateverItsLength) {
    EXPECT_EQ(upper_first("la Seine"), "La Seine");
    EXPECT_EQ(upper_first("édouard"), "Édouard");
    EXPECT_EQ(upper_first("Loire"), "Loire");
    EXPECT_EQ(upper_first(""), "");
    EXPECT_EQ(upper_first("ça va"), "Ça va");
}

// ---- geography ----

std::vector<CapitalEntry> capitals_fixture() {
    // Europe has four countries plus a repeated France, Afrique three, Asie two and Amériques one.
    return {
        {"France", "de la France", "Paris", "Europe", 120, 60},
        {"Allemagne", "de l'Allemagne", "Berlin", "Europe", 128, 55},
        {"Italie", "de l'Italie", "Rome", "Europe", 128, 68},
        {"Espagne", "de l'Espagne", "Madrid", "Europe", 112, 68},
        // The same country twice: never its own distractor.
        {"France", "de la France", "Paris (bis)", "Europe", 120, 60},
        {"Maroc", "du Maroc", "Rabat", "Afrique", 112, 90},
        {"Sénégal", "du Sénégal", "Dakar", "Afrique", 104, 110},
        {"Égypte", "de l'Égypte", "Le Caire", "Afrique", 140, 92},
        {"Japon", "du Japon", "Tokyo", "Asie", 240, 62},
        {"Chine", "de la Chine", "Pékin", "Asie", 215, 65},
        {"Brésil", "du Brésil", "Brasilia", "Amériques", 70, 140},
    };
}

// Fresh Rng per call so each seed gives the same question.
std::optional<Question> capital(std::uint32_t seed, const std::vector<CapitalEntry>& list,
                                std::optional<std::string_view> continent) {
    Rng rng{seed};
    return gen_capital(rng, list, continent);
}

// Finds the first entry whose capital or "of country" form equals the text, so one helper reads
// both kinds of choice.
const CapitalEntry* entry_for(const std::vector<CapitalEntry>& list, const std::string& text) {
    for (const auto& e : list) {
        if (e.capital == text || e.country_of == text) return &e;
    }
    return nullptr;
}

TEST(Capital, RestrictedToEuropeOffersOnlyEuropeanEntries) {
    const auto list = capitals_fixture();
    bool asked_capital = false, asked_country = false;
    for (std::uint32_t seed = 0; seed < 300; ++seed) {
        const auto q = capital(seed, list, "Europe");
        ASSERT_TRUE(q);
        ASSERT_TRUE(well_built(*q));
        std::set<std::string> countries;
        for (const auto& choice : *q->choices) {
            const CapitalEntry* e = entry_for(list, choice);
            ASSERT_NE(e, nullptr) << choice;
            EXPECT_EQ(e->continent, "Europe") << choice;
            countries.insert(e->country);
        }
        // Distinct countries per choice show that the repeated France is never offered beside
        // itself.
        EXPECT_EQ(countries.size(), q->choices->size()) << "one choice per country";
        EXPECT_EQ(q->choices->size(), 3u);
        const CapitalEntry* f = entry_for(list, q->answer);
        if (q->prompt.starts_with("Quelle est la capitale ")) {
            asked_capital = true;
            EXPECT_EQ(q->prompt, "Quelle est la capitale " + f->country_of + " ?");
            EXPECT_EQ(q->answer, f->capital);
        } else {
            asked_country = true;
            // The answer names the country whose capital starts the prompt.
            const auto cap = q->prompt.substr(0, q->prompt.size() - std::string(" est la capitale…").size());
            const CapitalEntry* by_capital = entry_for(list, cap);
            ASSERT_NE(by_capital, nullptr) << q->prompt;
            EXPECT_EQ(q->answer, by_capital->country_of);
            f = by_capital;
        }
        EXPECT_EQ(q->figure->at("props"), (nlohmann::json{{"marker", {{"x", f->x}, {"y", f->y}}}, {"width", 300}}));
        EXPECT_EQ(q->figure->at("caption"), "Le pays de la question est marqué d'un point sur la carte");
    }
    EXPECT_TRUE(asked_capital && asked_country);
}

// Without a filter, all four continents must come up and each choice stays on the answer's
// continent.
TEST(Capital, OverAllCountriesDistractorsShareTheAnswersContinent) {
    const auto list = capitals_fixture();
    std::set<std::string> continents;
    for (std::uint32_t seed = 0; seed < 400; ++seed) {
        const auto q = capital(seed, list, std::nullopt);
        ASSERT_TRUE(q);
        const std::string continent = entry_for(list, q->answer)->continent;
        continents.insert(continent);
        for (const auto& choice : *q->choices) EXPECT_EQ(entry_for(list, choice)->continent, continent) << choice;
    }
    EXPECT_EQ(continents.size(), 4u);
}

// Two countries give one distractor, one country the answer alone, and an unknown continent or an
// empty list no question.
TEST(Capital, SmallOrMissingContinents) {
    const auto list = capitals_fixture();
    for (std::uint32_t seed = 0; seed < 50; ++seed) {
        EXPECT_EQ(capital(seed, list, "Asie")->choices->size(), 2u) << "two countries: one distractor";
        EXPECT_EQ(capital(seed, list, "Amériques")->choices->size(), 1u) << "one country: the answer alone";
        EXPECT_FALSE(capital(seed, list, "Océanie")) << "no country: no question";
        EXPECT_FALSE(capital(seed, {}, std::nullopt));
    }
}

// The Loire and the Garonne share a mouth, and Tours is listed on the Loire and the Rhin.
std::vector<RiverEntry> rivers_fixture() {
    return {
        {"loire", "la Loire", "de la Loire", "l'océan Atlantique", {"Orléans", "Tours", "Nantes"}},
        {"seine", "la Seine", "de la Seine", "la Manche", {"Paris", "Rouen"}},
        {"rhone", "le Rhône", "du Rhône", "la mer Méditerranée", {"Lyon", "Avignon"}},
        {"garonne", "la Garonne", "de la Garonne", "l'océan Atlantique", {"Toulouse", "Bordeaux"}},
        {"rhin", "le Rhin", "du Rhin", "la mer du Nord", {"Strasbourg", "Tours"}},
    };
}

// Identifies the river by its highlighted key, then checks the answer for each prompt form; all
// four kinds must come up.
TEST(River, FourKindsOfQuestionWithRightAnswers) {
    const auto list = rivers_fixture();
    std::set<std::string> kinds;
    for (std::uint32_t seed = 0; seed < 400; ++seed) {
        Rng rng{seed};
        const auto q = gen_river(rng, list);
        ASSERT_TRUE(q);
        ASSERT_TRUE(well_built(*q));
        const std::string key = q->figure->at("props")["highlightRiver"];
        const auto r = std::find_if(list.begin(), list.end(), [&](const RiverEntry& e) { return e.key == key; });
        ASSERT_NE(r, list.end());
        EXPECT_EQ(q->figure->at("props")["width"], 300);
        EXPECT_EQ(q->figure->at("caption"), "Le fleuve de la question est surligné sur la carte");
        std::set<std::string> distinct(q->choices->begin(), q->choices->end());
        EXPECT_EQ(distinct.size(), q->choices->size());
        if (q->prompt == "Quel est ce fleuve ?") {
            kinds.insert("name");
            EXPECT_EQ(q->answer, r->name);
            // Four other river names always allow two distractors.
            EXPECT_EQ(q->choices->size(), 3u);
        } else if (q->prompt.ends_with(" se jette dans…")) {
            kinds.insert("mouth");
            EXPECT_EQ(q->prompt, upper_first(r->name) + " se jette dans…");
            EXPECT_EQ(q->answer, r->mouth);
            EXPECT_EQ(q->choices->size(), 3u);
        } else if (q->prompt.starts_with("Quelle ville est au bord ")) {
            kinds.insert("city");
            EXPECT_EQ(q->prompt, "Quelle ville est au bord " + r->name_of + " ?");
            EXPECT_NE(std::find(r->cities.begin(), r->cities.end(), q->answer), r->cities.end());
            // Tours is on two rivers: drawn as a distractor it is dropped, leaving two choices.
            EXPECT_GE(q->choices->size(), 2u);
        } else {
            kinds.insert("river of city");
            const std::string city = q->prompt.substr(0, q->prompt.size() - std::string(" est au bord…").size());
            EXPECT_EQ(q->prompt, city + " est au bord…");
            EXPECT_NE(std::find(r->cities.begin(), r->cities.end(), city), r->cities.end());
            EXPECT_EQ(q->answer, r->name_of);
        }
    }
    EXPECT_EQ(kinds.size(), 4u);
}

// Rivers without cities fall back to the name or mouth kinds; a single river has no other value,
// so only the answer is offered.
TEST(River, TooLittleDataNeverFailsNorLoops) {
    std::vector<RiverEntry> no_cities{{"seine", "la Seine", "de la Seine", "la Manche", {}},
                                      {"loire", "la Loire", "de la Loire", "l'océan Atlantique", {}}};
    std::vector<RiverEntry> alone{{"seine", "la Seine", "de la Seine", "la Manche", {"Paris"}}};
    for (std::uint32_t seed = 0; seed < 200; ++seed) {
        Rng a{seed};
        const auto q = gen_river(a, no_cities);
        ASSERT_TRUE(q);
        EXPECT_FALSE(q->prompt.starts_with("Quelle ville")) << "no city to ask about";
        EXPECT_FALSE(q->prompt.ends_with("est au bord…"));
        EXPECT_TRUE(well_built(*q));

        Rng b{seed};
        const auto single = gen_river(b, alone);
        ASSERT_TRUE(single);
        EXPECT_TRUE(well_built(*single));
        EXPECT_EQ(single->choices->size(), 1u);

        Rng c{seed};
        EXPECT_FALSE(gen_river(c, {}));
    }
}

}  // namespace
}  // namespace brindel
