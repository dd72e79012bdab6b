// Conjugation drills: the catalogue's lessons drawn through the lesson lookup.

#include <array>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/registry.hpp"

#include "engine/engine_test_support.hpp"

namespace brindel {
namespace {

using ::testing::ElementsAre;

// The order matches the indices of Conjugation::forms (0 je … 5 ils). person_of returns a person's
// index in this list.
const std::vector<std::string> pronouns{"je", "tu", "il", "nous", "vous", "ils"};

// Each form names its verb and person, so that every form is distinct.
Conjugation distinct_forms(const std::string& infinitive) {
    // The infinitive doubles as the record's name.
    Conjugation c{infinitive, {}};
    // For "chanter" this gives "chanter-0" … "chanter-5". Since no two forms are equal, no choice
    // is ever dropped as a duplicate.
    for (std::size_t p = 0; p < 6; ++p) c.forms[p] = infinitive + "-" + std::to_string(p);
    return c;
}

// Builds one Engine with registry titles per scope and hand-made conjugation tables. The tests
// then draw series from it by scope, title and seed.
struct Fixture {
    Engine engine;

    Fixture() {
        engine.coded["ce1/francais"] = {"Le présent des verbes en -er", "Le présent d'aller et faire"};
        // "Le présent d'être et avoir" relies on avoir being absent from PRESENT below. "Une leçon
        // sans source" is listed here but has no catalogue entry.
        engine.coded["ce2/francais"] = {"Le présent d'être et avoir", "Le présent des verbes du premier groupe",
                                        "Une leçon sans source"};
        engine.coded["5e/francais"] = {"Le passé antérieur et le futur antérieur"};
        engine.coded["cm2/francais"] = {"Le passé composé au CM2"};
        // PRESENT deliberately lacks avoir, which is what makes the être-et-avoir lesson fail
        // until a test adds it.
        for (const char* v : {"chanter", "jouer", "regarder", "etre"}) {
            engine.conjugations["PRESENT"][v] = distinct_forms(v);
        }
        // Made-up tables where two persons share a form: je and il for aller, je and tu for faire.
        engine.conjugations["PRESENT"]["aller"] = {"aller", {"vais", "vas", "vais", "allons", "allez", "vont"}};
        engine.conjugations["PRESENT"]["faire"] = {"faire", {"fais", "fais", "fait", "faisons", "faites", "font"}};
        // The plus-que-parfait as auxiliary and participle; partir takes être.
        const std::array<std::string, 6> avais{"avais", "avais", "avait", "avions", "aviez", "avaient"};
        const std::array<std::string, 6> etais{"étais", "étais", "était", "étions", "étiez", "étaient"};
        // Each plus-que-parfait form is "auxiliary pp-verb", for example "avions pp-chanter" for
        // nous. The record's infinitive is "pqp-chanter", and that is what the prompts show.
        for (const char* v : {"chanter", "finir", "partir", "etre"}) {
            Conjugation c{std::string("pqp-") + v, {}};
            const bool with_etre = std::string(v) == "partir";
            // Only partir takes the être auxiliary, so its forms read "étais pp-partir" and so on.
            for (std::size_t p = 0; p < 6; ++p) c.forms[p] = (with_etre ? etais : avais)[p] + " pp-" + v;
            engine.conjugations["PLUS_QUE_PARFAIT"][v] = c;
        }
        // Every form of this verb is the same: only one choice survives.
        Conjugation same{"chanter", {}};
        // All six persons share "chanté", so skipping duplicate choices must leave just the
        // answer.
        same.forms.fill("chanté");
        engine.conjugations["PASSE_COMPOSE"]["chanter"] = same;
        for (const char* v : {"etre", "avoir", "aller"}) engine.conjugations["PASSE_COMPOSE"][v] = distinct_forms(v);
    }

    // A missing series is recorded as a failure but returns an empty vector, so the callers' loops
    // just run zero times.
    std::vector<Question> series(const std::string& scope, const std::string& title, std::uint32_t seed) const {
        auto s = lesson_questions(engine, scope, title, seed);
        EXPECT_TRUE(s.has_value()) << title;
        return s.value_or(std::vector<Question>{});
    }
};

std::size_t person_of(const Question& q) {
    // rfind finds the second guillemet, the one before the pronoun. The +3 skips "« ", which is
    // two UTF-8 bytes for « and one for the space.
    const auto at = q.prompt.rfind("« ");
    const std::string pronoun = q.prompt.substr(at + 3, q.prompt.find(" »", at) - at - 3);
    const auto it = std::find(pronouns.begin(), pronouns.end(), pronoun);
    // An unknown pronoun is reported with the full prompt.
    EXPECT_NE(it, pronouns.end()) << q.prompt;
    return static_cast<std::size_t>(it - pronouns.begin());
}

std::string infinitive_of(const Question& q) {
    // The verb sits between the leading "« " (3 bytes) and the first " »".
    return q.prompt.substr(3, q.prompt.find(" »") - 3);
}

using testing::is_rotation_of;

TEST(ConjugationDrill, DistinctFormsOfferTheNextTwoPersons) {
    const Fixture f;
    std::set<std::string> prompts;
    // Thirty seeds are drawn so that every verb and person pair appears at least once.
    for (std::uint32_t seed = 1; seed <= 30; ++seed) {
        for (const Question& q : f.series("ce1/francais", "Le présent des verbes en -er", seed)) {
            const std::string verb = infinitive_of(q);
            const std::size_t p = person_of(q);
            EXPECT_EQ(q.prompt, "« " + verb + " » au présent, avec « " + pronouns[p] + " » :");
            const Conjugation& c = f.engine.conjugations.at("PRESENT").at(verb);
            EXPECT_EQ(q.answer, c.forms[p]);
            EXPECT_TRUE(q.multiple_choice);
            EXPECT_FALSE(q.figure.has_value());
            ASSERT_TRUE(q.choices.has_value());
            // Person 5 wraps round to persons 0 and 1.
            EXPECT_TRUE(is_rotation_of(*q.choices, {c.forms[p], c.forms[(p + 1) % 6], c.forms[(p + 2) % 6]}))
                << q.prompt << " " << ::testing::PrintToString(*q.choices);
            prompts.insert(q.prompt);
        }
    }
    // Three verbs of six persons each.
    EXPECT_EQ(prompts.size(), 18u);
}

// Walking forward from the asked person, any form equal to one already taken is skipped. For aller
// with je ("vais"): tu gives "vas", il's "vais" is skipped, and nous gives "allons". For faire
// with je: tu's "fais" is skipped, then "fait" and "faisons".
TEST(ConjugationDrill, EqualFormsAreSkipped) {
    const Fixture f;
    // person, expected list (answer first) for aller, whose je and il forms are equal here, and faire.
    const std::map<std::string, std::map<std::size_t, std::vector<std::string>>> expected{
        {"aller",
         {{0, {"vais", "vas", "allons"}},
          {1, {"vas", "vais", "allons"}},
          {2, {"vais", "allons", "allez"}},
          {5, {"vont", "vais", "vas"}}}},
        {"faire", {{0, {"fais", "fait", "faisons"}}, {5, {"font", "fais", "fait"}}, {4, {"faites", "font", "fais"}}}},
    };
    // The expected map lists 4 aller and 3 faire persons, so all 7 must be seen across the 60
    // seeds.
    std::set<std::pair<std::string, std::size_t>> seen;
    for (std::uint32_t seed = 1; seed <= 60; ++seed) {
        for (const Question& q : f.series("ce1/francais", "Le présent d'aller et faire", seed)) {
            const std::string verb = infinitive_of(q);
            const std::size_t p = person_of(q);
            const auto& by_person = expected.at(verb);
            const auto it = by_person.find(p);
            // Persons not listed in the expected map are not checked here.
            if (it == by_person.end()) continue;
            seen.insert({verb, p});
            EXPECT_TRUE(is_rotation_of(*q.choices, it->second)) << q.prompt << " " << ::testing::PrintToString(*q.choices);
        }
    }
    EXPECT_EQ(seen.size(), 7u);
}

TEST(ConjugationDrill, AllFormsEqualLeaveOneChoice) {
    const Fixture f;
    // met guards against the check passing vacuously if chanter is never drawn.
    bool met = false;
    for (std::uint32_t seed = 1; seed <= 20; ++seed) {
        for (const Question& q : f.series("cm2/francais", "Le passé composé au CM2", seed)) {
            if (infinitive_of(q) != "chanter") continue;
            met = true;
            EXPECT_THAT(*q.choices, ElementsAre("chanté"));
            EXPECT_EQ(q.answer, "chanté");
        }
    }
    EXPECT_TRUE(met);
}

// The passé antérieur and futur antérieur are derived by swapping the plus-que-parfait auxiliary
// and keeping the participle. So "avais pp-chanter" for je becomes "eus pp-chanter", and "étions
// pp-partir" for nous becomes "fûmes pp-partir".
TEST(ConjugationDrill, AnteriorTensesAreBuiltOnThePlusQueParfait) {
    const Fixture f;
    struct Case {
        std::string tense;
        std::string infinitive;
        std::size_t person;
        std::string answer;
    };
    // The auxiliary changes tense; the participle, and its agreement, stay.
    const std::vector<Case> cases{
        {"au passé antérieur", "pqp-chanter", 0, "eus pp-chanter"},
        {"au passé antérieur", "pqp-partir", 3, "fûmes pp-partir"},
        {"au futur antérieur", "pqp-chanter", 5, "auront pp-chanter"},
        {"au futur antérieur", "pqp-partir", 1, "seras pp-partir"},
    };
    std::set<std::string> tenses;
    for (std::uint32_t seed = 1; seed <= 40; ++seed) {
        for (const Question& q : f.series("5e/francais", "Le passé antérieur et le futur antérieur", seed)) {
            // The prompt must name the derived tense, never the source one.
            EXPECT_EQ(q.prompt.find("plus-que-parfait"), std::string::npos) << q.prompt;
            // No answer may keep an avoir auxiliary in the imperfect, such as "avais". For partir
            // this rules out "étais" too, since fus and serai replace it.
            EXPECT_EQ(q.answer.find("av"), std::string::npos) << q.answer;
            for (const Case& c : cases) {
                if (infinitive_of(q) == c.infinitive && person_of(q) == c.person &&
                    q.prompt.find(" " + c.tense + ",") != std::string::npos) {
                    tenses.insert(c.tense + " " + c.infinitive + " " + std::to_string(c.person));
                    EXPECT_EQ(q.answer, c.answer) << q.prompt;
                }
            }
        }
    }
    // Each of the four cases must have matched at least one question.
    EXPECT_EQ(tenses.size(), cases.size());
}

TEST(ConjugationDrill, AnteriorTenseOfAFormWithoutAuxiliaryGivesNothing) {
    Fixture f;
    // finir's forms become "finir-0" … with no auxiliary to swap. The test expects seed 3 to yield
    // no series at all, not a shorter one.
    f.engine.conjugations["PLUS_QUE_PARFAIT"]["finir"] = distinct_forms("finir");
    EXPECT_FALSE(lesson_questions(f.engine, "5e/francais", "Le passé antérieur et le futur antérieur", 3).has_value());
}

TEST(ConjugationDrill, MissingVerbOrUnknownLessonGivesNothing) {
    const Fixture f;
    struct Case {
        std::string scope;
        std::string title;
    };
    // "avoir" is missing from the present table although "etre" is there; the third lesson is in
    // the registry but in no catalogue.
    for (const Case& c : {Case{"ce2/francais", "Le présent d'être et avoir"},
                          Case{"ce2/francais", "Une leçon sans source"}}) {
        // The seeds differ widely so that the failure cannot depend on which verbs a seed happens
        // to draw.
        for (std::uint32_t seed : {1u, 2u, 77u}) {
            EXPECT_FALSE(lesson_questions(f.engine, c.scope, c.title, seed).has_value()) << c.title;
        }
    }
    // Present in the catalogue but not listed in the registry for that scope.
    Fixture unlisted;
    // The catalogue lesson stays but the scope's registry entry is removed, which is enough to
    // make the lookup fail.
    unlisted.engine.coded.erase("ce1/francais");
    EXPECT_FALSE(lesson_questions(unlisted.engine, "ce1/francais", "Le présent des verbes en -er", 1).has_value());
    // With every verb present the same lesson is served.
    Fixture complete;
    complete.engine.conjugations["PRESENT"]["avoir"] = distinct_forms("avoir");
    // Once avoir is present, the same lesson yields a series of 10 questions.
    EXPECT_EQ(complete.series("ce2/francais", "Le présent d'être et avoir", 1).size(), 10u);
}

TEST(ConjugationDrill, SameSeedSameSeries) {
    const Fixture f;
    // The same seed must reproduce the series exactly, and a neighbouring seed must change it.
    EXPECT_EQ(f.series("ce2/francais", "Le présent des verbes du premier groupe", 5),
              f.series("ce2/francais", "Le présent des verbes du premier groupe", 5));
    EXPECT_NE(f.series("ce2/francais", "Le présent des verbes du premier groupe", 5),
              f.series("ce2/francais", "Le présent des verbes du premier groupe", 6));
}

TEST(ConjugationDrill, ThreeDrawsPerQuestionAndNoneWithoutAVerb) {
    const Fixture f;
    const auto source = conjugation_source(f.engine, "ce1/francais", "Le présent des verbes en -er");
    ASSERT_TRUE(source.has_value());
    Rng rng{9};
    Rng expected{9};
    // Three next_unit calls on a twin generator give the state expected after one question.
    for (int i = 0; i < 3; ++i) next_unit(expected);
    ASSERT_TRUE((*source)(rng).has_value());
    EXPECT_EQ(rng.state, expected.state);

    const auto missing = conjugation_source(f.engine, "ce2/francais", "Le présent d'être et avoir");
    ASSERT_TRUE(missing.has_value());
    Rng untouched{9};
    // With avoir missing, the source still exists but yields no question. It leaves the generator
    // at its starting state of 9, drawing nothing.
    EXPECT_FALSE((*missing)(untouched).has_value());
    EXPECT_EQ(untouched.state, 9u);

    EXPECT_FALSE(conjugation_source(f.engine, "ce2/francais", "Une leçon sans source").has_value());
    // The title is matched exactly, so a lowercase "le" finds no source.
    EXPECT_FALSE(conjugation_source(f.engine, "ce1/francais", "le présent des verbes en -er").has_value());
}

}  // namespace
}  // namespace brindel
