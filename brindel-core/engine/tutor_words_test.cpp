/*
 * Tests the tutor's word handling: folding sheet text into words, reading pupil typing the way
 * sheets spell it, detecting moods and definition questions, picking out a named class level, and
 * matching misspelt words by sound or edit distance. Each table-driven test runs every case
 * through the functions and streams or traces the input text, so a failure names the sentence that
 * broke. The folding test checks `folded_words` and the callback form `for_each_folded_word`
 * against the same expectations, so the two must agree.
 */
#include "engine/tutor_words.hpp"

#include <gtest/gtest.h>

namespace brindel::tutor {
namespace {

// Puts one space only between words, so an empty vector gives "". Because the test is on
// `out.empty()`, an empty first word also leaves the next word without a leading space.
std::string joined(const std::vector<std::string>& words) {
    std::string out;
    for (const auto& w : words) out += (out.empty() ? "" : " ") + w;
    return out;
}

// "5 700" written with a no-break space (engine, sheets) is the word the pupil types, "5700";
// a no-break space before a unit or a sign still splits.
TEST(TutorWords, NumbersGroupedByNoBreakSpacesAreOneWord) {
    struct Case {
        std::string text, words;
    };
    const std::vector<Case> cases{
        {"5\u00A0700 habitants", "5700 habitants"},
        {"1\u202F000\u202F000 d'euros", "1000000 d euros"},
        {"5\u00A0km et 3\u00A0?", "5 km et 3"},
        {"12\u00A0345,5", "12345 5"},
        {"en 1789 100 soldats", "en 1789 100 soldats"},
        {"5\u00A0\u00E9l\u00E8ves", "5 eleves"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(joined(folded_words(c.text)), c.words) << c.text;
        std::vector<std::string> visited;
        std::string word;
        // `word` is a caller-owned buffer handed to the visitor. Each view is copied into a string
        // at once, so the test does not depend on how long the view stays valid.
        for_each_folded_word(c.text, word, [&](std::string_view w) { visited.emplace_back(w); });
        EXPECT_EQ(joined(visited), c.words) << c.text;
    }
}

TEST(TutorWords, PupilTypingReadsAsTheSheetsSpellIt) {
    struct Case {
        const char* typed;
        const char* read;
    };
    // Apostrophes split words, texting spellings expand ("koi", "pk", "ri1"), repeated letters
    // shrink, and capitals, accents and the Œ ligature fold. "sa" becomes "ca" before "veut" but
    // stays in "sa maison".
    const Case cases[] = {
        {"jai peur", "j ai peur"},
        {"cest koi un nom", "c est quoi un nom"},
        {"c koi", "c est quoi"},
        {"quest ce que cest", "qu est ce que c est"},
        {"Qu'est-ce que c'est ?", "qu est ce que c est"},
        {"sa veut dire quoi", "ca veut dire quoi"},
        {"sa maison", "sa maison"},
        {"pk il pleut", "pourquoi il pleut"},
        {"MERCIIII", "merci"},
        {"jcomprend ri1", "je comprends rien"},
        {"Ça Été", "ca ete"},
        {"l'Œuvre", "l oeuvre"},
    };
    for (const auto& c : cases) EXPECT_EQ(joined(pupil_words(c.typed)), c.read) << c.typed;
}

TEST(TutorWords, MoodsAndDefinitionQuestions) {
    struct Case {
        const char* typed;
        Mood mood;
        bool definition;
    };
    const Case cases[] = {
        {"jai peur de me tromper", Mood::Fear, false},
        {"je suis stressé pour le contrôle", Mood::Fear, false},
        {"je comprends rien", Mood::Lost, false},
        {"je comprends pas", Mood::Lost, false},
        {"je comprends pas le nom", Mood::None, false},
        {"j'arrive pas à trouver le sujet", Mood::None, false},
        {"t'es nul", Mood::Anger, false},
        {"bonjour", Mood::Greeting, false},
        {"bonjour c'est quoi un nom", Mood::None, true},
        {"merci beaucoup !", Mood::Thanks, false},
        {"au revoir", Mood::Goodbye, false},
        {"ça veut dire quoi condensation", Mood::None, true},
        {"que signifie ce mot", Mood::None, true},
        {"combien de parts", Mood::None, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        const auto words = pupil_words(c.typed);
        // A message "asks more" when any word longer than one letter is neither a function word
        // nor a mood word. For example, "nom" in "je comprends pas le nom" makes that message
        // expect no mood, while "je comprends pas" alone is Lost.
        const bool asks_more = std::any_of(words.begin(), words.end(), [](const std::string& w) {
            return w.size() > 1 && !is_function_word(w) && !is_mood_word(w);
        });
        EXPECT_EQ(mood_of(words, asks_more), c.mood);
        EXPECT_EQ(is_definition_question(words), c.definition);
    }
}

TEST(TutorWords, NamedLevelsNeedAClassWordOrAnEnBeforeEverydayWords) {
    struct Case {
        const char* typed;
        std::optional<std::string> level;
    };
    // "seconde" and "première" name classes but are also everyday words. With no class word and no
    // "en" before them, no level is expected. "en 4eme" reads as "4e" and "terminale" as "tle".
    const Case cases[] = {
        {"le nom en CM2", "cm2"},
        {"la conscience en terminale", "tle"},
        {"attends une seconde", std::nullopt},
        {"la première lettre", std::nullopt},
        {"en 4eme", "4e"},
        {"c'est quoi un nom", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(named_level(pupil_words(c.typed)), c.level) << c.typed;
}

TEST(TutorWords, MisspeltWordsMeetBySoundOrByALetter) {
    // `fold_ending` runs before `sound_key` on the misspelling. `edit_distance` takes a bound of
    // 2, and a pair farther apart than that is only expected to come back above 2.
    EXPECT_EQ(sound_key(fold_ending("ortografe")), sound_key(fold_ending("orthographe")));
    EXPECT_EQ(sound_key("determinan"), sound_key("determinant"));
    EXPECT_NE(sound_key("nom"), sound_key("verbe"));
    EXPECT_EQ(edit_distance("conjuguaison", "conjugaison", 2), 1u);
    EXPECT_EQ(edit_distance("fractoin", "fraction", 2), 1u);
    EXPECT_GT(edit_distance("addition", "soustraction", 2), 2u);
}

}  // namespace
}  // namespace brindel::tutor
