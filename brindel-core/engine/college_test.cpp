// Secondary-school generators, reached through the lesson lookup and called directly.

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/college_generators.hpp"
#include "engine/college_helpers.hpp"
#include "engine/registry.hpp"

#include "engine/engine_test_support.hpp"

namespace brindel {
namespace {

using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;

// A lesson as looked up: the scope, such as "6e/maths", and the title, both matched as exact text.
struct LessonKey {
    std::string scope;
    std::string title;
};

// Every lesson served by a built-in generator, in catalogue order.
const std::vector<LessonKey> generator_lessons{
    {"6e/maths", "Lire et écrire les grands nombres"},
    {"6e/maths", "Les nombres décimaux"},
    {"6e/maths", "Comparer des décimaux"},
    {"6e/maths", "Ranger des décimaux"},
    {"6e/maths", "Encadrer un décimal"},
    {"6e/maths", "Arrondir un décimal"},
    {"6e/maths", "La demi-droite graduée"},
    {"6e/maths", "Additionner des décimaux"},
    {"6e/maths", "Soustraire des décimaux"},
    {"6e/maths", "Multiplier des décimaux"},
    {"6e/maths", "Multiplier par 10, 100, 1000"},
    {"6e/maths", "Diviser par 10, 100, 1000"},
    {"6e/maths", "La division euclidienne"},
    {"6e/maths", "La division décimale"},
    {"6e/maths", "Les priorités opératoires"},
    {"6e/maths", "Les ordres de grandeur"},
    {"6e/maths", "Lire et écrire une fraction"},
    {"6e/maths", "Fraction et partage"},
    {"6e/maths", "Les fractions égales"},
    {"6e/maths", "Simplifier une fraction"},
    {"6e/maths", "Comparer des fractions"},
    {"6e/maths", "Prendre une fraction d'une quantité"},
    {"6e/maths", "Additionner des fractions"},
    {"6e/maths", "Multiples et diviseurs"},
    {"6e/maths", "Les critères de divisibilité"},
    {"6e/maths", "Nombres pairs et impairs"},
    {"6e/maths", "Le coefficient de proportionnalité"},
    {"6e/maths", "Le passage à l'unité"},
    {"6e/maths", "Calculer un pourcentage"},
    {"6e/maths", "Les échelles"},
    {"6e/maths", "Les vitesses"},
    {"6e/maths", "Calculer une moyenne"},
    {"6e/maths", "Convertir des longueurs"},
    {"6e/maths", "Convertir des masses"},
    {"6e/maths", "Convertir des contenances"},
    {"6e/maths", "Le périmètre d'un polygone"},
    {"6e/maths", "Le périmètre du cercle"},
    {"6e/maths", "L'aire du rectangle"},
    {"6e/maths", "L'aire du triangle"},
    {"6e/maths", "Convertir des aires"},
    {"6e/maths", "Le volume du pavé droit"},
    {"6e/maths", "Convertir des volumes"},
    {"6e/maths", "Convertir des durées"},
    {"6e/maths", "Calculer une durée"},
    {"6e/maths", "Reconnaître un angle"},
    {"5e/maths", "Découvrir les nombres relatifs"},
    {"5e/maths", "Comparer des relatifs"},
    {"5e/maths", "Additionner des relatifs"},
    {"5e/maths", "Soustraire des relatifs"},
    {"5e/maths", "Enchaîner des additions et soustractions"},
    {"5e/maths", "Le repère et les coordonnées"},
    {"5e/maths", "Comparer des fractions"},
    {"5e/maths", "Additionner des fractions"},
    {"5e/maths", "Soustraire des fractions"},
    {"5e/maths", "Multiplier des fractions"},
    {"5e/maths", "Fraction d'une quantité"},
    {"5e/maths", "Calculer la valeur d'une expression"},
    {"5e/maths", "Réduire une expression"},
    {"5e/maths", "Développer avec la distributivité"},
    {"5e/maths", "Tester une égalité"},
    {"5e/maths", "Les nombres premiers"},
    {"5e/maths", "Les puissances de 10"},
    {"5e/maths", "Le produit en croix"},
    {"5e/maths", "Appliquer un pourcentage"},
    {"5e/maths", "Calculer un pourcentage"},
    {"5e/maths", "Augmenter ou diminuer d'un pourcentage"},
    {"5e/maths", "Les échelles"},
    {"5e/maths", "Vitesse, distance, durée"},
    {"5e/maths", "Effectifs et fréquences"},
    {"5e/maths", "Calculer une moyenne"},
    {"5e/maths", "L'étendue"},
    {"5e/maths", "Le diagramme circulaire"},
    {"5e/maths", "L'aire du parallélogramme"},
    {"5e/maths", "L'aire du triangle"},
    {"5e/maths", "L'aire du disque"},
    {"5e/maths", "Le périmètre du cercle"},
    {"5e/maths", "Le volume du prisme droit"},
    {"5e/maths", "Le volume du cylindre"},
    {"5e/maths", "Convertir des volumes"},
    {"5e/maths", "La somme des angles d'un triangle"},
    {"5e/maths", "L'inégalité triangulaire"},
    {"5e/maths", "Les angles opposés par le sommet"},
    {"6e/anglais", "Les verbes irréguliers au prétérit"},
    {"6e/anglais", "Le présent simple"},
    {"6e/sciences", "Calculer une vitesse"},
    {"2de/maths", "Les identités remarquables"},
    {"2de/maths", "La fonction affine"},
    {"2de/physique", "La concentration"},
    {"1re/scientifique", "Le rayonnement solaire"},
    {"1re/scientifique", "Le rendement des installations"},
    {"tle/scientifique", "L'empreinte carbone"},
    {"tle/scientifique", "Les ordres de grandeur de l'énergie"},
};

// Registers each title under its scope in coded. A lesson is served only when it is registered
// there and also bound to a generator, as LookupNeedsTheExactScopeAndTitle checks.
Engine engine_with_lessons(const std::vector<LessonKey>& lessons) {
    Engine e;
    for (const auto& [scope, title] : lessons) e.coded[scope].push_back(title);
    return e;
}

using testing::is_rotation_of;

// Draws questions from one generator until one has the prompt wanted.
std::optional<Question> find_prompt(Generator gen, const std::string& prompt, int tries = 3000000) {
    // One fixed seed and one state serve all tries, so each call continues the sequence and the
    // search is repeatable. After three million misses the result is empty.
    Rng rng{7};
    for (int i = 0; i < tries; ++i) {
        Question q = gen(rng);
        if (q.prompt == prompt) return q;
    }
    return std::nullopt;
}

// For every generator lesson and 25 seeds 7919 apart, the series must exist, be non-empty and hold
// no repeated question. Each answer must be non-empty, and a multiple-choice answer must appear
// among at most three distinct choices.
TEST(CollegeLessons, EveryGeneratorLessonGivesWellFormedSeries) {
    const Engine engine = engine_with_lessons(generator_lessons);
    for (const auto& [scope, title] : generator_lessons) {
        SCOPED_TRACE(scope + " / " + title);
        for (std::uint32_t seed = 1; seed <= 25; ++seed) {
            const auto series = lesson_questions(engine, scope, title, seed * 7919u);
            ASSERT_TRUE(series.has_value());
            ASSERT_FALSE(series->empty());
            std::set<std::string> seen;
            for (const Question& q : *series) {
                // The figure text is part of the key, so two questions with the same prompt and
                // answer but different drawings count as different.
                const std::string key = q.prompt + "|" + q.answer + "|" + (q.figure ? q.figure->dump() : "");
                EXPECT_TRUE(seen.insert(key).second) << q.prompt;
                EXPECT_FALSE(q.answer.empty()) << q.prompt;
                // The flag and the choice list must agree: a typed question carries no choices.
                EXPECT_EQ(q.multiple_choice, q.choices.has_value()) << q.prompt;
                if (q.choices) {
                    const auto& c = *q.choices;
                    // The answer text must appear verbatim among the choices.
                    EXPECT_NE(std::find(c.begin(), c.end(), q.answer), c.end()) << q.prompt << " -> " << q.answer;
                    EXPECT_EQ(std::set<std::string>(c.begin(), c.end()).size(), c.size()) << q.prompt;
                    // Fewer than three is allowed, since ratio_question can drop distractors.
                    EXPECT_LE(c.size(), 3u);
                }
                if (q.figure) {
                    // A figure object holds exactly four keys; the Figures test shows them as
                    // caption, kind, primitive and props.
                    EXPECT_EQ((*q.figure)["kind"], "svg");
                    EXPECT_TRUE((*q.figure)["props"].is_object());
                    EXPECT_EQ(q.figure->size(), 4u);
                }
            }
        }
    }
}

// Every other lesson must fill a series of exactly ten questions for each of three seeds, one of
// them large.
TEST(CollegeLessons, GeneratorsWithNumbersInThePromptFillASeries) {
    const Engine engine = engine_with_lessons(generator_lessons);
    // Lessons with fewer than ten possible prompts.
    const std::set<std::string> few_prompts{"La demi-droite graduée", "Fraction et partage", "Reconnaître un angle",
                                            "Le périmètre d'un polygone", "L'aire du rectangle", "Le présent simple",
                                            "Les puissances de 10"};
    for (const auto& [scope, title] : generator_lessons) {
        if (few_prompts.contains(title)) continue;
        SCOPED_TRACE(scope + " / " + title);
        for (std::uint32_t seed : {1u, 2u, 123456u}) {
            EXPECT_EQ(lesson_questions(engine, scope, title, seed)->size(), 10u);
        }
    }
}

// Matching is by exact text. A lowercase initial or a trailing space is enough to miss, as is a
// right title under another level or subject.
TEST(CollegeLessons, LookupNeedsTheExactScopeAndTitle) {
    // Listed in the registry but bound to nothing under these scopes or spellings.
    const std::vector<LessonKey> strays{{"6e/maths", "Calculer une vitesse"},
                                        {"6e/sciences", "Les vitesses"},
                                        {"5e/maths", "Lire et écrire les grands nombres"},
                                        {"6e/maths", "les échelles"},
                                        {"6e/maths", "Les échelles "}};
    const Engine engine = engine_with_lessons(strays);
    for (const auto& [scope, title] : strays) {
        EXPECT_FALSE(lesson_questions(engine, scope, title, 1).has_value()) << scope << " / " << title;
    }
    // A generator lesson missing from the registry is not served by the generator table.
    EXPECT_FALSE(lesson_questions(Engine{}, "6e/maths", "Les échelles", 1).has_value());
}

// With the same seed, the sciences and maths speed lessons give equal series and both
// triangle-area lessons give equal series. Scales and means must differ between 6e and 5e.
TEST(CollegeLessons, SharedAndSeparateGenerators) {
    const Engine engine = engine_with_lessons(generator_lessons);
    for (std::uint32_t seed : {1u, 99u, 2024u}) {
        EXPECT_EQ(lesson_questions(engine, "6e/sciences", "Calculer une vitesse", seed),
                  lesson_questions(engine, "6e/maths", "Les vitesses", seed));
        EXPECT_EQ(lesson_questions(engine, "5e/maths", "L'aire du triangle", seed),
                  lesson_questions(engine, "6e/maths", "L'aire du triangle", seed));
        EXPECT_NE(lesson_questions(engine, "5e/maths", "Les échelles", seed),
                  lesson_questions(engine, "6e/maths", "Les échelles", seed));
        EXPECT_NE(lesson_questions(engine, "5e/maths", "Calculer une moyenne", seed),
                  lesson_questions(engine, "6e/maths", "Calculer une moyenne", seed));
    }
}

// One generator call pinned by its prompt, with the answer and choices it must then carry.
struct WorkedExample {
    const char* name;
    Generator generator;
    std::string prompt;
    std::string answer;
    // Expected choices as listed (answer first, then distractors); empty for a typed answer.
    std::vector<std::string> listed;
};

TEST(CollegeGenerators, WorkedExamples) {
    using namespace college;
    // Some cases trace a rule. "2/4 − 3/2" is 2/4 − 6/4 = −4/4, shown as "-1". "1/2 × 2/2" lists
    // only the answer, since every distractor had its value. "2x + 5 + 3x − 5" cancels the
    // constants and leaves "5x". "(x − 3)²" asks for 2 × 3 = 6.
    const std::vector<WorkedExample> cases{
        {"duration", compute_duration, "De 9 h 05 à 11 h 20, il s'écoule…", "2 h 15 min",
         {"2 h 15 min", "2 h 25 min", "3 h 15 min"}},
        {"divide by 1000", divide_by_power_of_ten, "105 ÷ 1\u00A0000 = ?", "0,105", {"0,105", "1,05", "0,0105"}},
        {"round to unit, down", round_decimal, "Arrondis 3,42 à l'unité :", "3", {"3", "5"}},
        {"round to tenth, up", round_decimal, "Arrondis 3,48 au dixième :", "3,5", {"3,5", "3,4", "3,6"}},
        {"euclidean remainder", euclidean_division, "47 ÷ 5 : quel est le reste ?", "2", {}},
        {"euclidean quotient", euclidean_division, "47 ÷ 5 : quel est le quotient ?", "9", {}},
        {"add signed", add_signed, "(−3) + (+5) = ?", "2", {"2", "-2", "-8"}},
        {"subtract signed", subtract_signed, "(+4) − (−6) = ?", "10", {"10", "-2", "-10"}},
        {"discount", percentage_change,
         "Un article coûte 150 €. Après une remise de 25 %, quel est le prix, en euros ?", "112,5", {}},
        {"rise", percentage_change,
         "Un article coûte 20 €. Après une hausse de 10 %, quel est le prix, en euros ?", "22", {}},
        {"powers of ten", powers_of_ten, "10^6 = ?", "1\u00A0000\u00A0000", {"1\u00A0000\u00A0000", "60", "10\u00A0000\u00A0000"}},
        {"scale 1/250", scales_5e,
         "À l'échelle 1/250, un mur mesure 3 cm sur le plan. Quelle est sa longueur réelle, en mètres ?", "7,5", {}},
        {"percentage of 40", percentage_5e, "Quel pourcentage 10 représente-t-il sur 40 ?", "25", {}},
        {"percentage of 25", percentage_5e, "Quel pourcentage 10 représente-t-il sur 25 ?", "40", {}},
        {"judo", frequencies, "Sur 40 élèves, 8 font du judo. Quelle fréquence, en pourcentage ?", "20", {}},
        {"study", present_simple, "She … (study) English every day.", "studies", {"studies", "study", "studying"}},
        {"have", present_simple, "He … (have) breakfast every morning.", "has", {"has", "have", "having"}},
        {"reduce to zero", reduce_expression, "Réduis : 2x + 5 + 3x − 5", "5x", {"5x", "5x + 10", "2x + 3x"}},
        {"reduce negative", reduce_expression, "Réduis : 2x + 3 + 3x − 7", "5x − 4", {"5x − 4", "5x + 10", "x"}},
        {"expand b = 1", expand_product, "Développe : 3(x + 4)", "3x + 12", {"3x + 12", "3x + 4", "4x + 12"}},
        {"expand", expand_product, "Développe : 2(3x − 5)", "6x − 10", {"6x − 10", "6x − 5", "5x − 10"}},
        {"add fractions", add_fractions_5e, "1/2 + 1/4 = ?", "3/4", {"3/4", "2/6", "1/4"}},
        {"subtract fractions", subtract_fractions, "2/4 − 3/2 = ?", "-1", {"-1", "-1/2", "2"}},
        {"subtract, same denominator", subtract_fractions, "3/4 − 1/4 = ?", "1/2", {"1/2", "1"}},
        {"multiply, halves", multiply_fractions, "1/2 × 2/2 = ?", "1/2", {"1/2"}},
        {"multiply fractions", multiply_fractions, "2/3 × 3/8 = ?", "1/4", {"1/4", "16/9", "6/11"}},
        {"car", carbon_footprint,
         "Un trajet de 100 km en train émet environ 5 g de CO₂ par kilomètre. Combien de kilogrammes de CO₂ au total ?",
         "0,5", {}},
        {"energy", energy_orders, "Un appareil de 500 W fonctionne 3 heures. Quelle énergie consomme-t-il, en kWh ?",
         "1,5", {}},
        {"identity", remarkable_identities, "(x − 3)² = x² − … x + 9", "6", {}},
        {"affine", affine_function, "f(x) = -3x − 4 — f(-2) = ?", "2", {}},
        {"affine, slope 1", affine_function, "f(x) = x − 9 — f(3) = ?", "-6", {}},
        {"affine, slope -1, no constant", affine_function, "f(x) = -x — f(4) = ?", "-4", {}},
        {"efficiency", efficiency,
         "Une installation reçoit 200 J et en restitue 30 J sous forme utile. Quel est son rendement, en pourcentage ?", "15",
         {}},
        {"lengths", convert_lengths, "3,5 km = … m", "3\u00A0500", {"3\u00A0500", "35\u00A0000", "350"}},
        {"areas", convert_areas, "12 m² = … cm²", "120\u00A0000", {"120\u00A0000", "12\u00A0000", "1\u00A0200\u00A0000"}},
        {"volumes 6e", convert_volumes_6e, "7 dm³ = … L", "7", {"7", "0,7", "70"}},
        {"volumes 5e", convert_volumes_5e, "7 cm³ = … mL", "7", {"7", "70", "0,7"}},
        {"fraction names", read_fraction, "Comment lit-on 3/4 ?", "trois quarts",
         {"trois quarts", "quatre quarts", "trois cinquièmes"}},
        {"fraction table", fraction_as_decimal, "3/4 vaut, en écriture décimale :", "0,75", {"0,75", "0,5", "0,25"}},
        {"divisor", multiples_and_divisors, "Lequel est un diviseur de 14 ?", "7", {"7", "8", "15"}},
        {"opposite", discover_signed_numbers, "Quel est l'opposé de -7 ?", "7", {"7", "-7", "8"}},
        {"sign", discover_signed_numbers, "-7 est un nombre…", "négatif", {"négatif", "positif", "ni l'un ni l'autre"}},
        {"point", coordinates, "Un point d'abscisse -2 et d'ordonnée 5 se note :", "(-2 ; 5)",
         {"(-2 ; 5)", "(5 ; -2)", "(2 ; 5)"}},
        {"disc r = 2", disc_area, "Aire d'un disque de rayon 2 cm (π ≈ 3,14), en cm² :", "12,56", {"12,56", "13,56"}},
        {"cylinder", cylinder_volume, "Volume d'un cylindre de rayon 2 cm et de hauteur 3 cm (π ≈ 3,14), en cm³ :",
         "37,68", {"37,68", "18,84", "47,7"}},
        {"magnitude", order_of_magnitude, "Quel est l'ordre de grandeur de 46,3 × 7 ?", "350", {"350", "3\u00A0500", "35"}},
    };
    for (const WorkedExample& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<Question> q = find_prompt(c.generator, c.prompt);
        ASSERT_TRUE(q.has_value()) << "never drawn: " << c.prompt;
        EXPECT_EQ(q->answer, c.answer);
        // An empty listed means a typed answer, so the question must have no choices at all.
        if (c.listed.empty()) {
            EXPECT_FALSE(q->choices.has_value());
        } else {
            ASSERT_TRUE(q->choices.has_value());
            // The actual choices are checked with is_rotation_of against the listed order, answer
            // first.
            EXPECT_TRUE(is_rotation_of(*q->choices, c.listed)) << ::testing::PrintToString(*q->choices);
        }
    }
}

// "read" is its own preterite, so the regular-rule mistake "readed" sits beside the right "read".
// "say" shows the 'y' rule producing "saied".
TEST(CollegeGenerators, IrregularPreteriteOffersTheRegularMistake) {
    const auto q = find_prompt(college::irregular_preterite, "Prétérit de « read » (lire) :");
    ASSERT_TRUE(q.has_value());
    EXPECT_EQ(q->answer, "read");
    EXPECT_THAT(*q->choices, ::testing::Contains("readed"));
    const auto say = find_prompt(college::irregular_preterite, "Prétérit de « say » (dire) :");
    ASSERT_TRUE(say.has_value());
    EXPECT_THAT(*say->choices, ::testing::Contains("saied"));
}

// Parses "12,34" or "-7" into hundredths, exactly.
std::int64_t hundredths(std::string text) {
    // A decimal comma becomes a point before parsing.
    std::replace(text.begin(), text.end(), ',', '.');
    // Rounding after ×100 absorbs binary error, so "3,47" gives 347 even though 3.47 × 100 is not
    // exactly 347 as a double. The result is exact only for inputs with at most two decimals.
    return std::llround(std::stod(text) * 100);
}

std::vector<std::string> split(const std::string& text, const std::string& sep) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    // Cuts at each separator. Text without one gives a single part, and a separator at either end
    // leaves an empty part there.
    for (std::size_t at; (at = text.find(sep, start)) != std::string::npos; start = at + sep.size()) {
        parts.push_back(text.substr(start, at - start));
    }
    parts.push_back(text.substr(start));
    return parts;
}

std::string between(const std::string& text, const std::string& open, const std::string& close) {
    // An empty open matches at position 0, so the text is taken from the start; close is searched
    // only after open.
    const auto a = text.find(open) + open.size();
    return text.substr(a, text.find(close, a) - a);
}

// Each comparison is rechecked exactly, so no double rounding enters the expected symbol.
// Fractions are compared by cross-multiplication, and decimals and signed numbers in integer
// hundredths.
TEST(CollegeGenerators, ComparisonsAgreeWithExactArithmetic) {
    struct Case {
        const char* name;
        Generator generator;
        bool fractions;
    };
    for (const Case& c : {Case{"decimals", college::compare_decimals, false}, Case{"signed", college::compare_signed, false},
                          Case{"fractions 6e", college::compare_fractions_6e, true},
                          Case{"fractions 5e", college::compare_fractions_5e, true}}) {
        SCOPED_TRACE(c.name);
        Rng rng{3};
        std::set<std::string> answers;
        for (int i = 0; i < 3000; ++i) {
            const Question q = c.generator(rng);
            // The prompt reads "left … right" and is split on the ellipsis with its spaces.
            const auto sides = split(q.prompt, " … ");
            ASSERT_EQ(sides.size(), 2u) << q.prompt;
            std::int64_t left = 0;
            std::int64_t right = 0;
            if (c.fractions) {
                const auto l = split(sides[0], "/");
                const auto r = split(sides[1], "/");
                // a/b … c/d is decided by a·d against c·b, which holds for positive denominators:
                // 2/3 … 3/4 gives 8 against 9, so "<".
                left = std::stoll(l[0]) * std::stoll(r[1]);
                right = std::stoll(r[0]) * std::stoll(l[1]);
            } else {
                left = hundredths(sides[0]);
                right = hundredths(sides[1]);
            }
            const std::string expected = left < right ? "<" : left > right ? ">" : "=";
            ASSERT_EQ(q.answer, expected) << q.prompt;
            ASSERT_THAT(*q.choices, UnorderedElementsAre("<", ">", "="));
            answers.insert(q.answer);
        }
        // Over 3000 draws at least two different symbols must appear, so a generator stuck on one
        // answer fails.
        EXPECT_GE(answers.size(), 2u);
    }
}

// A question never hands its own answer over: the quantity asked is not the one priced.
TEST(CollegeGenerators, CrossProductAsksAnotherQuantityThanTheOneGiven) {
    Rng rng{23};
    for (int i = 0; i < 2000; ++i) {
        const Question q = college::cross_product(rng);
        // The prompt is read in three pieces: the count priced, the price, and the count asked.
        const std::string given = between(q.prompt, "", " objets coûtent");
        const std::string price = between(q.prompt, "coûtent ", " €.");
        const std::string asked = between(q.prompt, "Combien coûtent ", " objets");
        ASSERT_NE(given, asked) << q.prompt;
        // The answer must be the price scaled exactly: answer × given = price × asked.
        ASSERT_EQ(std::stoll(q.answer) * std::stoll(given), std::stoll(price) * std::stoll(asked)) << q.prompt;
    }
}

TEST(CollegeGenerators, BigNumberDigitReadsThePlaceNamed) {
    // Each place name maps to the digit's position from the right: milliers is 3 and millions is
    // 6.
    const std::vector<std::pair<std::string, int>> places{{"unités", 0}, {"dizaines", 1}, {"centaines", 2},
                                                          {"milliers", 3}, {"millions", 6}};
    Rng rng{11};
    for (int i = 0; i < 2000; ++i) {
        const Question q = college::big_number_digit(rng);
        std::string shown = between(q.prompt, "Dans ", ", quel");
        // Grouped by threes from the right with no-break spaces.
        const auto groups = split(shown, "\u00A0");
        // After the first group every group has exactly three digits; the first has at most three.
        for (std::size_t g = 1; g < groups.size(); ++g) ASSERT_EQ(groups[g].size(), 3u) << shown;
        ASSERT_LE(groups[0].size(), 3u);
        // U+00A0 takes two bytes in UTF-8, so each separator is erased as two characters before
        // digits are counted.
        for (auto at = shown.find("\u00A0"); at != std::string::npos; at = shown.find("\u00A0")) shown.erase(at, 2);
        const std::string place = between(q.prompt, "chiffre des ", " ?");
        const auto it = std::find_if(places.begin(), places.end(), [&](const auto& p) { return p.first == place; });
        ASSERT_NE(it, places.end()) << place;
        const std::size_t from_right = static_cast<std::size_t>(it->second);
        // The digit wanted sits from_right places before the last one. In 12345, dizaines gives
        // index 3, the digit 4.
        const int digit = shown[shown.size() - 1 - from_right] - '0';
        ASSERT_EQ(q.answer, std::to_string(digit)) << q.prompt;
    }
}

// Prompts not starting with "Lequel" are true-or-false ones whose answer must be "vrai". The
// "Lequel" ones must offer exactly one choice that divides n, and that choice must be the answer.
TEST(CollegeGenerators, DivisorQuestionsHaveExactlyOneRightChoice) {
    Rng rng{5};
    int asked = 0;
    for (int i = 0; i < 20000; ++i) {
        const Question q = college::multiples_and_divisors(rng);
        // rfind from position 0 only tests for a match at the start.
        if (q.prompt.rfind("Lequel", 0) != 0) {
            EXPECT_EQ(q.answer, "vrai");
            continue;
        }
        ++asked;
        const std::int64_t n = std::stoll(between(q.prompt, "diviseur de ", " ?"));
        int right = 0;
        for (const auto& c : *q.choices) right += n % std::stoll(c) == 0 ? 1 : 0;
        ASSERT_EQ(right, 1) << q.prompt << " " << ::testing::PrintToString(*q.choices);
        ASSERT_EQ(n % std::stoll(q.answer), 0);
    }
    // At least one "Lequel" prompt must turn up in 20000 draws.
    EXPECT_GT(asked, 0);
}

// Both mean generators must list marks in [0, 20] and take the exact quotient of their sum by
// their count as the answer. Exactly three list lengths must appear.
TEST(CollegeGenerators, MeansAreThoseOfTheListedMarks) {
    for (Generator gen : {college::mean_6e, college::mean_5e}) {
        Rng rng{17};
        std::set<std::size_t> lengths;
        for (int i = 0; i < 3000; ++i) {
            const Question q = gen(rng);
            const auto marks = split(between(q.prompt, "moyenne de ", " ?"), " · ");
            std::int64_t sum = 0;
            for (const auto& m : marks) {
                const std::int64_t v = std::stoll(m);
                ASSERT_GE(v, 0) << q.prompt;
                ASSERT_LE(v, 20) << q.prompt;
                sum += v;
            }
            lengths.insert(marks.size());
            // The sum must divide evenly, so the mean is whole, as marks_with_mean arranges by
            // bringing the total to n × m.
            ASSERT_EQ(sum % static_cast<std::int64_t>(marks.size()), 0) << q.prompt;
            ASSERT_EQ(q.answer, std::to_string(sum / static_cast<std::int64_t>(marks.size()))) << q.prompt;
        }
        EXPECT_EQ(lengths.size(), 3u);
    }
}

// These answers must be digits only: no decimal comma and no minus sign.
TEST(CollegeGenerators, AnswersMeantToBeWholeAreWhole) {
    for (Generator gen : {college::percentage_5e, college::frequencies, college::pie_chart,
                          college::percentage_6e, college::apply_percentage, college::scales_6e}) {
        Rng rng{23};
        for (int i = 0; i < 3000; ++i) {
            const Question q = gen(rng);
            ASSERT_EQ(q.answer.find_first_not_of("0123456789"), std::string::npos) << q.prompt << " -> " << q.answer;
        }
    }
}

// The part must be a whole count with part × 360 divisible by the total, so the angle is whole: 10
// pupils of 40 give 90. Over 3000 draws only 90, 120 and 180 turn up.
TEST(CollegeGenerators, PieChartNamesWholePupils) {
    Rng rng{29};
    std::set<std::string> angles;
    for (int i = 0; i < 3000; ++i) {
        const Question q = college::pie_chart(rng);
        const std::int64_t total = std::stoll(between(q.prompt, "Sur ", " élèves"));
        const std::string part = between(q.prompt, "élèves, ", " choisissent");
        ASSERT_EQ(part.find('.'), std::string::npos) << q.prompt;
        ASSERT_EQ(std::stoll(part) * 360 % total, 0) << q.prompt;
        ASSERT_EQ(q.answer, std::to_string(std::stoll(part) * 360 / total)) << q.prompt;
        angles.insert(q.answer);
    }
    EXPECT_THAT(angles, UnorderedElementsAre("90", "120", "180"));
}

// A prompt and the exact figure JSON expected with it.
struct FigureCase {
    const char* name;
    Generator generator;
    std::string prompt;
    std::string figure;  // the figure object as JSON text, or "" for none
};

// Figures are compared as dumped text, which writes object keys in sorted order. Whole values
// appear as integers such as "from":2, while step stays 0.1. Bracketing 3,47 or 3,97 at the unit
// both draw the line from 2 to 5.
TEST(CollegeGenerators, Figures) {
    using namespace college;
    const std::vector<FigureCase> cases{
        {"bracket", bracket_decimal, "Encadre 3,47 à l'unité :",
         R"({"caption":null,"kind":"svg","primitive":"NumberLine","props":{"from":2,"highlights":[2,3,4,5],"step":0.1,"to":5,"unknown":3.47}})"},
        {"bracket, near the upper bound", bracket_decimal, "Encadre 3,97 à l'unité :",
         R"({"caption":null,"kind":"svg","primitive":"NumberLine","props":{"from":2,"highlights":[2,3,4,5],"step":0.1,"to":5,"unknown":3.97}})"},
        {"round to unit", round_decimal, "Arrondis 3,42 à l'unité :",
         R"({"caption":"Le plus proche des deux bornes gagne","kind":"svg","primitive":"NumberLine","props":{"from":3,"highlights":[3,4],"step":0.1,"to":4}})"},
        {"signed line", compare_signed, "-4 … 7",
         R"({"caption":"Sur cette droite, le plus grand est le plus à droite","kind":"svg","primitive":"NumberLine","props":{"from":-30,"highlights":[-30,0,30],"step":5,"to":30}})"},
        {"round to tenth", round_decimal, "Arrondis 3,42 au dixième :", ""},
        {"named angle", recognise_angle, "Un angle de 90° est un angle…", ""},
        {"parallelogram", parallelogram_area,
         "Aire d'un parallélogramme de base 5 cm et de hauteur 4 cm, en cm² :",
         R"({"caption":"L'aire se calcule base × hauteur, comme un rectangle redressé","kind":"svg","primitive":"Polygon","props":{"kind":"rhombus","label":"parallélogramme"}})"},
        {"vertical angles", vertical_angles,
         "Deux droites sécantes forment un angle de 120°. Combien mesure l'angle qui lui est opposé par le sommet, en degrés ?",
         R"({"caption":null,"kind":"svg","primitive":"Angle","props":{"degrees":120}})"},
        {"cube", cuboid_volume, "Quel est le volume d'un cube d'arête 4 cm, en cm³ ?",
         R"({"caption":null,"kind":"svg","primitive":"Solid","props":{"kind":"cube"}})"},
    };
    for (const FigureCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto q = find_prompt(c.generator, c.prompt);
        ASSERT_TRUE(q.has_value()) << c.prompt;
        if (c.figure.empty()) {
            EXPECT_FALSE(q->figure.has_value());
        } else {
            ASSERT_TRUE(q->figure.has_value());
            // Exact text comparison, so any change of key, value type or caption fails.
            EXPECT_EQ(q->figure->dump(), c.figure);
        }
    }
}

TEST(CollegeGenerators, FiguresThatDependOnTheDraw) {
    // The fraction disc shows the left fraction only when both share a denominator.
    Rng rng{31};
    for (int i = 0; i < 500; ++i) {
        const Question q = college::compare_fractions_6e(rng);
        const auto sides = split(q.prompt, " … ");
        const auto left = split(sides[0], "/");
        const auto right = split(sides[1], "/");
        // With equal denominators the disc shows the left fraction's filled parts and part count,
        // so 3/5 gives {"filled":3,"parts":5}, and the caption names the left side.
        if (left[1] == right[1]) {
            ASSERT_TRUE(q.figure.has_value());
            EXPECT_EQ((*q.figure)["props"].dump(), "{\"filled\":" + left[0] + ",\"parts\":" + left[1] + "}");
            EXPECT_EQ((*q.figure)["caption"], "À gauche, " + sides[0]);
        } else {
            EXPECT_FALSE(q.figure.has_value());
            // Unlike denominators are only expected with the left fraction larger.
            EXPECT_EQ(q.answer, ">");
        }
    }
    // A drawn angle carries its measure and an empty label; a named one has no drawing.
    for (int i = 0; i < 500; ++i) {
        const Question q = college::recognise_angle(rng);
        // Only the prompt "Cet angle est un angle…" carries a figure.
        EXPECT_EQ(q.figure.has_value(), q.prompt == "Cet angle est un angle…");
        if (q.figure) {
            EXPECT_EQ((*q.figure)["props"]["label"], "");
        }
    }
    const auto line = find_prompt(college::graduated_line, "Quelle abscisse est marquée d'un « ? » ?");
    ASSERT_TRUE(line && line->figure);
    const auto& props = (*line->figure)["props"];
    // The marked abscissa, scaled by 100 and rounded, must equal the typed answer in hundredths.
    EXPECT_EQ(std::llround(props["unknown"].get<double>() * 100), hundredths(line->answer));
    EXPECT_EQ((*line->figure)["caption"], "Droite graduée en dixièmes");
}

// No wrong choice may equal the answer in value. Each is cross-multiplied with the answer, a whole
// number taking denominator 1, so "2/4" next to "1/2" would fail.
TEST(CollegeGenerators, FractionChoicesHoldOneRightValue) {
    for (Generator gen : {college::add_fractions_5e, college::subtract_fractions, college::multiply_fractions}) {
        Rng rng{37};
        for (int i = 0; i < 5000; ++i) {
            const Question q = gen(rng);
            auto answer = split(q.answer, "/");
            // A whole number stands alone.
            if (answer.size() == 1) answer.push_back("1");
            for (const auto& c : *q.choices) {
                if (c == q.answer) continue;
                auto other = split(c, "/");
                if (other.size() == 1) other.push_back("1");
                ASSERT_NE(std::stoll(other[0]) * std::stoll(answer[1]), std::stoll(answer[0]) * std::stoll(other[1]))
                    << q.prompt << " offers " << c << " next to " << q.answer;
            }
        }
    }
}

// Both prompt kinds must be asked. The expected order is the extreme asked for, then the opposite
// extreme, then the middle value.
TEST(CollegeGenerators, OrderingAsksForTheExtremeValue) {
    Rng rng{41};
    std::set<std::string> asked;
    for (int i = 0; i < 2000; ++i) {
        const Question q = college::order_decimals(rng);
        const bool largest = q.prompt.rfind("Quel est le plus grand : ", 0) == 0;
        asked.insert(largest ? "grand" : "petit");
        const auto shown = split(between(q.prompt, " : ", " ?"), " · ");
        ASSERT_EQ(shown.size(), 3u);
        std::vector<std::pair<std::int64_t, std::string>> values;
        for (const auto& v : shown) values.emplace_back(hundredths(v), v);
        std::sort(values.begin(), values.end());
        const std::string& min = values[0].second;
        const std::string& mid = values[1].second;
        const std::string& max = values[2].second;
        // Asked for the largest, listed is max, min, mid; asked for the smallest, it is min, max,
        // mid.
        std::vector<std::string> listed = largest ? std::vector<std::string>{max, min, mid}
                                                  : std::vector<std::string>{min, max, mid};
        // Equal values collapse into one choice.
        listed.erase(std::unique(listed.begin(), listed.end()), listed.end());
        // unique only merges neighbours, so a middle value equal to the first entry is removed
        // here. Values 3,4 then 5,6 twice, asked for the largest, give 5,6 · 3,4 · 5,6 and end as
        // two choices.
        if (listed.size() == 3 && listed[2] == listed[0]) listed.pop_back();
        ASSERT_EQ(q.answer, listed[0]) << q.prompt;
        ASSERT_TRUE(is_rotation_of(*q.choices, listed)) << q.prompt << " " << ::testing::PrintToString(*q.choices);
    }
    EXPECT_EQ(asked.size(), 2u);
}

TEST(CollegeGenerators, AffineCoefficientIsNeverZero) {
    Rng rng{43};
    for (int i = 0; i < 3000; ++i) {
        const Question q = college::affine_function(rng);
        ASSERT_EQ(q.prompt.rfind("f(x) = 0x", 0), std::string::npos) << q.prompt;
    }
}

// Number of random draws one call makes: every draw moves the state by the same step.
int draws_of(Generator gen, std::uint32_t seed) {
    // Runs the generator, then steps a second state from the same seed one next_unit at a time
    // until the two match. The result is -1 when 64 steps are not enough.
    Rng rng{seed};
    gen(rng);
    Rng probe{seed};
    for (int n = 0; n <= 64; ++n) {
        if (probe.state == rng.state) return n;
        next_unit(probe);
    }
    return -1;
}

// A multiple-choice question's count includes its rotation draw, and a typed one's has none, so
// carbon_footprint, typed, makes 2. The preterite's 3 are the verb, the offset and the rotation.
TEST(CollegeGenerators, DrawsPerQuestion) {
    using namespace college;
    struct Case {
        const char* name;
        Generator generator;
        int draws;
    };
    // Values, then one draw for the rotation of a multiple-choice question.
    const std::vector<Case> cases{
        {"duration", compute_duration, 4},       {"big number", big_number_digit, 3},
        {"decimal digit", decimal_digit, 4},     {"round", round_decimal, 4},
        {"add signed", add_signed, 5},           {"percentage change", percentage_change, 3},
        {"lengths", convert_lengths, 3},         {"areas", convert_areas, 3},
        {"preterite", irregular_preterite, 3},   {"present simple", present_simple, 3},
        {"carbon", carbon_footprint, 2},         {"euclid", euclidean_division, 4},
        {"range", range_of_values, 5},           {"cylinder", cylinder_volume, 3},
        {"chain signed", chain_signed, 7},       {"priorities", operation_priority, 4},
    };
    for (const Case& c : cases) {
        // All four seeds must give the same count, so a generator whose draw count depends on the
        // values drawn fails.
        for (std::uint32_t seed : {1u, 2u, 3u, 1000u}) EXPECT_EQ(draws_of(c.generator, seed), c.draws) << c.name;
    }
}

}  // namespace
}  // namespace brindel
