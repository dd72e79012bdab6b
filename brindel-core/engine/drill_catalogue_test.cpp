/*
 * Checks the catalogue's lesson sources against a fixture engine built in memory. Every listed
 * title, including the clock and geography lessons, must yield questions with the expected figure
 * primitive, whether or not its companion bank is loaded. With a bank, a seed's first draw is a
 * coin choosing bank or generator, and a bank question uses exactly one more draw to pick a fact.
 * Without a bank, no coin is drawn, so the series equals the generator's own. Other cases cover
 * exact title matching, keeping capitals to their continent, and lessons that fail when geography
 * data is missing.
 */
#include <algorithm>
#include <set>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/registry.hpp"
#include "engine/registry_generators.hpp"

namespace brindel {
namespace {

// Holds the drill table's rows, plus lessons that have no bank and carry a share of 1.
struct Entry {
    const char* scope;
    const char* title;
    const char* primitive;      // figure of a generated question
    const char* bank_file;      // companion bank, or nullptr
    const char* bank_section;
    double share;               // chance of a generated question when the bank exists
    // Only the mixed rivers lesson sets this; it takes the bank when the coin is below 0.5 instead
    // of at or above its share.
    bool bank_on_low_coin;      // the mixed rivers lesson takes the bank below the coin
};

constexpr const char* cm1_file = "cm1MathsExercises.json";
constexpr const char* cm1_section = "MATHS_CM1_BANKS";
constexpr const char* cm2_file = "cm2Exercises.json";
constexpr const char* cm2_section = "MATHS_CM2_BANKS";

const std::vector<Entry>& entries() {
    // Being static, the vector is built once, and the returned reference stays valid for every
    // test.
    static const std::vector<Entry> all{
        {"cm1/maths", "Lire et écrire une fraction", "FractionDisc", cm1_file, cm1_section, 0.6, false},
        {"cm1/maths", "Placer une fraction sur une droite graduée", "NumberLine", cm1_file, cm1_section, 0.6, false},
        {"cm1/maths", "L'aire du rectangle", "MeasuredShape", cm1_file, cm1_section, 0.6, false},
        {"cm1/maths", "Qu'est-ce qu'une aire", "MeasuredShape", cm1_file, cm1_section, 0.4, false},
        {"cm1/maths", "Le périmètre", "MeasuredShape", cm1_file, cm1_section, 0.6, false},
        {"cm1/maths", "Les quadrilatères", "Polygon", cm1_file, cm1_section, 0.6, false},
        {"cm1/maths", "Les triangles particuliers", "Polygon", cm1_file, cm1_section, 0.6, false},
        {"cm1/maths", "La symétrie axiale", "MeasuredShape", cm1_file, cm1_section, 0.4, false},
        {"cm1/maths", "La multiplication posée à deux chiffres", "ColumnOperation", cm1_file, cm1_section, 0.6, false},
        {"cm2/maths", "L'aire du rectangle et du carré", "MeasuredShape", cm2_file, cm2_section, 0.6, false},
        {"cm2/maths", "L'aire du triangle", "Polygon", cm2_file, cm2_section, 0.6, false},
        {"cm2/maths", "Le volume du pavé droit", "Solid", cm2_file, cm2_section, 0.35, false},
        {"cm2/maths", "Les solides et leurs patrons", "Solid", cm2_file, cm2_section, 0.6, false},
        {"cm2/maths", "La symétrie au CM2", "MeasuredShape", cm2_file, cm2_section, 0.4, false},
        {"cm2/maths", "Les angles et le rapporteur", "Angle", cm2_file, cm2_section, 0.6, false},
        {"cm2/maths", "Périmètre du cercle", "Polygon", cm2_file, cm2_section, 0.5, false},
        {"cm1/maths", "Lire l'heure et calculer une durée", "Clock", nullptr, nullptr, 1, false},
        {"6e/geographie", "Les capitales d'Europe", "WorldMap", nullptr, nullptr, 1, false},
        {"6e/geographie", "Les capitales du monde", "WorldMap", nullptr, nullptr, 1, false},
        {"5e/geographie", "Les capitales d'Afrique", "WorldMap", nullptr, nullptr, 1, false},
        {"5e/geographie", "Les capitales d'Asie", "WorldMap", nullptr, nullptr, 1, false},
        {"5e/geographie", "Les capitales des Amériques", "WorldMap", nullptr, nullptr, 1, false},
        {"cm2/geographie", "Les grands fleuves de France au CM2", "FrenchMap", nullptr, nullptr, 1, false},
        {"cm1/geographie", "Les fleuves et les climats de France", "FrenchMap", "cm1MondeExercises.json",
         "GEOGRAPHIE_CM1_BANKS", 0.5, true},
    };
    return all;
}

// Four continents of four countries give 16 capitals. Every country and capital name starts with
// its continent, so choices and answers can be traced back to a continent.
Geo geo_fixture() {
    Geo geo;
    const char* continents[] = {"Europe", "Afrique", "Asie", "Amériques"};
    for (const char* c : continents) {
        for (int i = 0; i < 4; ++i) {
            const std::string country = std::string(c) + " pays " + std::to_string(i);
            geo.capitals.push_back({country, "de " + country, std::string(c) + " capitale " + std::to_string(i), c,
                                    10 * i, 20 * i});
        }
    }
    geo.rivers = {
        {"loire", "la Loire", "de la Loire", "l'océan Atlantique", {"Orléans", "Nantes"}},
        {"seine", "la Seine", "de la Seine", "la Manche", {"Paris", "Rouen"}},
        {"rhone", "le Rhône", "du Rhône", "la mer Méditerranée", {"Lyon", "Avignon"}},
        {"rhin", "le Rhin", "du Rhin", "la mer du Nord", {"Strasbourg", "Bâle"}},
    };
    return geo;
}

// Each title gets three facts: prompt "Banque <title> <i>", choices c<i>, b<i>, a<i> in that
// order, and answer b<i>. The prefix marks bank questions, and the final digit lets a test rebuild
// the expected choices.
std::vector<Fact> bank_list(const std::string& title) {
    std::vector<Fact> facts;
    for (int i = 0; i < 3; ++i) {
        const std::string n = std::to_string(i);
        facts.push_back({"Banque " + title + " " + n, {"c" + n, "b" + n, "a" + n}, "b" + n, std::nullopt});
    }
    return facts;
}

// Every catalogue title listed for its scope, with or without the companion banks.
Engine engine_for_all(bool with_banks) {
    Engine e;
    e.geo = geo_fixture();
    for (const Entry& entry : entries()) {
        // Registering every title under its scope is what lets the lesson lookup find it.
        e.coded[entry.scope].push_back(entry.title);
        // Banks are keyed by file, then section, then title, which is the same path bank_facts
        // walks.
        if (with_banks && entry.bank_file) e.banks[entry.bank_file][entry.bank_section][entry.title] = bank_list(entry.title);
    }
    return e;
}

// Recognises fixture facts by the prefix that bank_list gives every prompt.
bool from_bank(const Question& q) { return q.prompt.starts_with("Banque "); }

std::string label(const Entry& e) { return std::string(e.scope) + " " + e.title; }

// Without banks, every question for three seeds must come from a generator and carry a figure with
// the entry's primitive.
TEST(Catalogue, EveryEntryIsReachableWithoutItsBank) {
    const Engine engine = engine_for_all(false);
    for (const Entry& entry : entries()) {
        for (std::uint32_t seed : {1u, 77u, 123456u}) {
            const auto series = lesson_questions(engine, entry.scope, entry.title, seed);
            ASSERT_TRUE(series) << label(entry);
            ASSERT_FALSE(series->empty()) << label(entry);
            for (const Question& q : *series) {
                EXPECT_FALSE(from_bank(q)) << label(entry);
                ASSERT_TRUE(q.figure) << label(entry);
                EXPECT_EQ(q.figure->at("primitive"), entry.primitive) << label(entry);
            }
        }
    }
}

// Over twenty seeds, each banked lesson must show at least one question of each kind.
TEST(Catalogue, EveryEntryWithABankMixesBankAndGeneratedQuestions) {
    const Engine engine = engine_for_all(true);
    for (const Entry& entry : entries()) {
        if (!entry.bank_file) continue;
        bool bank_seen = false, generated_seen = false;
        for (std::uint32_t seed = 1; seed <= 20; ++seed) {
            const auto series = lesson_questions(engine, entry.scope, entry.title, seed);
            ASSERT_TRUE(series) << label(entry);
            for (const Question& q : *series) {
                if (from_bank(q)) {
                    bank_seen = true;
                    EXPECT_TRUE(q.prompt.starts_with("Banque " + std::string(entry.title) + " ")) << label(entry);
                    EXPECT_FALSE(q.figure);
                    EXPECT_TRUE(q.multiple_choice);
                    // The prompt's last character is the fact index, 0 to 2.
                    const char n = q.prompt.back();
                    // Stored choices in stored order, never rotated.
                    EXPECT_THAT(*q.choices, ::testing::ElementsAre(std::string("c") + n, std::string("b") + n,
                                                                   std::string("a") + n));
                } else {
                    generated_seen = true;
                    EXPECT_EQ(q.figure->at("primitive"), entry.primitive) << label(entry);
                }
            }
        }
        EXPECT_TRUE(bank_seen) << label(entry);
        EXPECT_TRUE(generated_seen) << label(entry);
    }
}

TEST(Catalogue, WithoutBankTheCoinIsNotDrawn) {
    // The generator alone sees exactly the states it would see on its own.
    const Engine engine = engine_for_all(false);
    const std::vector<std::pair<const char*, Generator>> drills{
        {"Lire et écrire une fraction", &gen_fraction_disc},
        {"Le périmètre", &gen_perimeter},
        {"La multiplication posée à deux chiffres", &gen_column_multiplication},
        {"Les quadrilatères", &gen_quadrilateral},
    };
    for (const auto& [title, gen] : drills) {
        for (std::uint32_t seed : {3u, 99u, 4242u}) {
            const auto series = lesson_questions(engine, "cm1/maths", title, seed);
            const QuestionSource alone = [gen = gen](Rng& rng) -> std::optional<Question> { return gen(rng); };
            // Equal series under the same seed show that the lesson source consumed no extra
            // random draw.
            EXPECT_EQ(series, session_loop(alone, seed)) << title;
        }
    }
}

TEST(Catalogue, CoinDecidesBetweenBankAndGenerator) {
    // The first draw of a question is the coin; a bank question then spends one pick.
    const Engine engine = engine_for_all(true);
    for (const Entry& entry : entries()) {
        if (!entry.bank_file) continue;
        const auto source = coded_source(engine, entry.scope, entry.title);
        ASSERT_TRUE(source) << label(entry);
        const std::vector<Fact>& facts = engine.banks.at(entry.bank_file).at(entry.bank_section).at(entry.title);
        for (std::uint32_t seed = 0; seed < 200; ++seed) {
            // A second generator on the same seed replays the draws, revealing the coin the source
            // saw.
            Rng replay{seed};
            const double coin = next_unit(replay);
            // For example, with share 0.6, a coin of 0.7 means bank; for the rivers lesson, a coin
            // of 0.3 means bank.
            const bool bank = entry.bank_on_low_coin ? coin < 0.5 : coin >= entry.share;
            Rng rng{seed};
            const auto q = (*source)(rng);
            ASSERT_TRUE(q);
            ASSERT_EQ(from_bank(*q), bank) << label(entry) << " coin " << coin;
            if (bank) {
                // The pick is the floor of 3 times the next draw, so a draw of 0.5 selects fact 1
                // of the three.
                const auto i = static_cast<std::size_t>(3 * next_unit(replay));
                EXPECT_EQ(q->prompt, facts[i].prompt);
                // Equal states show that the source used exactly the coin and the pick, nothing
                // more.
                EXPECT_EQ(rng.state, replay.state) << "a bank question costs the coin and one pick";
            }
        }
    }
}

TEST(Catalogue, EmptyBankListLeavesTheGeneratorAlone) {
    Engine engine = engine_for_all(false);
    // An empty list for this title must behave exactly like having no bank.
    engine.banks[cm2_file][cm2_section]["Le volume du pavé droit"] = {};
    const Engine without = engine_for_all(false);
    for (std::uint32_t seed : {1u, 5u, 31337u}) {
        const auto series = lesson_questions(engine, "cm2/maths", "Le volume du pavé droit", seed);
        ASSERT_TRUE(series);
        EXPECT_EQ(series, lesson_questions(without, "cm2/maths", "Le volume du pavé droit", seed));
    }
}

TEST(Catalogue, FixedPromptGeneratorsStillFillASeries) {
    // The clock, the disc and the shapes keep one sentence; their figures and answers differ.
    const Engine engine = engine_for_all(false);
    for (const char* title : {"Lire l'heure et calculer une durée", "Lire et écrire une fraction", "L'aire du rectangle",
                              "La multiplication posée à deux chiffres"}) {
        for (std::uint32_t seed = 0; seed < 50; ++seed) {
            const auto series = lesson_questions(engine, "cm1/maths", title, seed);
            ASSERT_TRUE(series);
            // Fifty seeds each must give a full series of ten questions.
            EXPECT_EQ(series->size(), 10u) << title << " " << seed;
        }
    }
}

TEST(Catalogue, MatchIsExactOnScopeAndTitle) {
    Engine engine = engine_for_all(true);
    // Near misses: a case change, a trailing space, a title under the wrong level, and a title
    // under the wrong scope.
    const std::vector<std::pair<std::string, std::string>> misses{
        {"cm1/maths", "Lire l'Heure et calculer une durée"},
        {"cm1/maths", "Le périmètre "},
        {"cm2/maths", "Le périmètre"},
        {"cm1/maths", "Périmètre du cercle"},
        {"5e/geographie", "Les capitales d'Europe"},
    };
    for (const auto& [scope, title] : misses) {
        // Registering the near miss in coded shows that the sources do not match merely because a
        // title is registered.
        engine.coded[scope].push_back(title);
        EXPECT_FALSE(drill_source(engine, scope, title)) << scope << " " << title;
        EXPECT_FALSE(special_source(engine, scope, title)) << scope << " " << title;
    }
}

TEST(Catalogue, CapitalsLessonsKeepToTheirContinent) {
    const Engine engine = engine_for_all(false);
    struct Case {
        const char* scope;
        const char* title;
        const char* continent;
    };
    for (const Case& c : {Case{"6e/geographie", "Les capitales d'Europe", "Europe"},
                          Case{"5e/geographie", "Les capitales d'Afrique", "Afrique"},
                          Case{"5e/geographie", "Les capitales d'Asie", "Asie"},
                          Case{"5e/geographie", "Les capitales des Amériques", "Amériques"}}) {
        const auto series = lesson_questions(engine, c.scope, c.title, 11);
        ASSERT_TRUE(series);
        // Four countries per continent, each asked two ways, give eight questions.
        EXPECT_EQ(series->size(), 8u) << "four countries asked two ways";
        for (const Question& q : *series) {
            for (const auto& choice : *q.choices) {
                EXPECT_NE(choice.find(c.continent), std::string::npos) << c.title << ": " << choice;
            }
        }
    }
    std::set<std::string> seen;
    for (std::uint32_t seed = 0; seed < 10; ++seed) {
        const auto series = lesson_questions(engine, "6e/geographie", "Les capitales du monde", seed);
        for (const Question& q : *series) {
            // Dropping a leading "de " leaves an answer that starts with its continent, so its
            // first four bytes tell the four continents apart.
            seen.insert(q.answer.substr(q.answer.starts_with("de ") ? 3 : 0, 4));
        }
    }
    // Across seeds 0 to 9, the world lesson's answers must span all four continents.
    EXPECT_EQ(seen.size(), 4u) << "the world lesson asks every continent";
}

TEST(Catalogue, GeographyWithoutDataHasNoQuestions) {
    Engine engine = engine_for_all(false);
    engine.geo.capitals.erase(std::remove_if(engine.geo.capitals.begin(), engine.geo.capitals.end(),
                                             [](const CapitalEntry& e) { return e.continent == "Asie"; }),
                              engine.geo.capitals.end());
    // Removing only the Asian capitals makes only the Asia lesson fail, while Africa still builds.
    EXPECT_FALSE(lesson_questions(engine, "5e/geographie", "Les capitales d'Asie", 1));
    EXPECT_TRUE(lesson_questions(engine, "5e/geographie", "Les capitales d'Afrique", 1));

    engine.geo.rivers.clear();
    // With no rivers, the rivers-only lesson has no questions.
    EXPECT_FALSE(lesson_questions(engine, "cm2/geographie", "Les grands fleuves de France au CM2", 1));
    // The mixed rivers lesson fails too as soon as the generator is asked.
    EXPECT_FALSE(lesson_questions(engine, "cm1/geographie", "Les fleuves et les climats de France", 1));
}

}  // namespace
}  // namespace brindel
