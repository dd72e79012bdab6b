/*
 * Checks the diction module through its public functions. A parameterized suite feeds displayed
 * text to spoken_text and compares the result with the expected spoken string, with one
 * instantiation per topic. Separate tests check how page_words splits text on white space, how
 * spoken_groups ties each spoken form to a range of page words, and how speech_script numbers
 * marks across passages and escapes text. The last test checks the French spelling of number_words
 * and ordinal_words. Expected strings are compared byte for byte, so the spacing around
 * punctuation is part of each expectation.
 */
#include "speech/diction.hpp"

#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace brindel::speech {
namespace {

// One table row. name becomes the test name suffix through CaseName, shown is the page text, and
// said is the exact spoken text expected. The string_view fields point at string literals, which
// last for the whole program.
struct Case {
    const char* name;
    std::string_view shown;
    std::string_view said;
};

// Lets gtest print a failing parameter by its name instead of dumping the struct's bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }
}  // namespace

// Placed in brindel::speech itself, the namespace of SpokenGroup, so that argument-dependent
// lookup finds it when EXPECT_EQ reports unequal group vectors. A group prints as, for example,
// "2-3 deux mille trois cent soixante-dix-neuf".
void PrintTo(const SpokenGroup& g, std::ostream* os) { *os << g.first_word << "-" << g.last_word << " " << g.spoken; }

namespace {
// gtest builds test names from these, so within one instantiation each name must be unique and use
// only letters, digits or underscores.
std::string CaseName(const ::testing::TestParamInfo<Case>& info) { return info.param.name; }

class Diction : public ::testing::TestWithParam<Case> {};

// Each row runs through spoken_text only, so these cases check the final joined words, not which
// page words each group covers.
TEST_P(Diction, SaysTheTextAsATeacherReadsIt) { EXPECT_EQ(spoken_text(GetParam().shown), GetParam().said); }

// A space joins digit groups, as in "9 999" and "1 000 000". A comma followed by a space stays a
// list comma, as in "1, 2, 3", while "12,7," reads its first comma as a decimal comma.
INSTANTIATE_TEST_SUITE_P(Numbers, Diction, ::testing::Values(
    Case{"Plain", "J'ai 9 bonbons.", "J'ai neuf bonbons."},
    Case{"GroupSpace", "Quel nombre vient juste après 9 999 ?", "Quel nombre vient juste après neuf mille neuf cent quatre-vingt-dix-neuf?"},
    Case{"NarrowNoBreakGroups", "2\u202F379", "deux mille trois cent soixante-dix-neuf"},
    // The engine groups quantities with a no-break space and leaves years alone.
    Case{"NoBreakGroups", "5\u00A0700 habitants en 1789 et 12\u00A0345,5 km",
         "cinq mille sept cents habitants en mille sept cent quatre-vingt-neuf et douze mille trois cent "
         "quarante-cinq virgule cinq kilomètres"},
    Case{"Million", "Comment lit-on 1 000 000 ?", "Comment lit-on un million?"},
    Case{"GroupBeforeComma", "Dans 48 315, quel est le chiffre des milliers ?",
         "Dans quarante-huit mille trois cent quinze, quel est le chiffre des milliers?"},
    Case{"DecimalComma", "3,5", "trois virgule cinq"},
    Case{"DecimalZeros", "3,05", "trois virgule zéro cinq"},
    Case{"DecimalThenComma", "Dans 12,7, quel est le chiffre des dixièmes ?",
         "Dans douze virgule sept, quel est le chiffre des dixièmes?"},
    Case{"ListCommasAreNotDecimal", "1, 2, 3", "un, deux, trois"},
    Case{"Negative", "−4 et -12", "moins quatre et moins douze"},
    Case{"SeventiesAndNineties", "71, 80, 91, 200, 201 et 80 000",
         "soixante et onze, quatre-vingts, quatre-vingt-onze, deux cents, deux cent un et quatre-vingt mille"},
    Case{"Ordinals", "1er 1re 2e 6ème 21e", "premier première deuxième sixième vingt et unième"},
    Case{"TooLongIsDigitByDigit", "1234567890123456", "un deux trois quatre cinq six sept huit neuf zéro un deux trois quatre cinq six"},
    Case{"TwoNumbersNotGroups", "Tom a 6 voitures et Léa 4.", "Tom a six voitures et Léa quatre."}),
    CaseName);

// Signs are read the same whether spaced or glued. A hyphen inside letters stays part of the word,
// but between numbers it is read "moins". The space before ";", ":" and "?" is dropped in the
// spoken text.
INSTANTIATE_TEST_SUITE_P(Signs, Diction, ::testing::Values(
    Case{"Operations", "3 × 4 = 12", "trois fois quatre égale douze"},
    Case{"Division", "12 ÷ 4 et 12 : 4", "douze divisé par quatre et douze divisé par quatre"},
    Case{"MinusSignAndHyphen", "9 − 3 ; 9 - 3", "neuf moins trois; neuf moins trois"},
    Case{"Comparisons", "3 < 5 > 2 ≤ 4 ≥ 1 ≠ 0", "trois est plus petit que cinq est plus grand que deux est plus petit ou égal à quatre est plus grand ou égal à un n'est pas égal à zéro"},
    Case{"Glued", "3×4=12", "trois fois quatre égale douze"},
    Case{"HyphenInWordsStays", "a-t-il dix-sept", "a-t-il dix-sept"},
    Case{"ColonAfterWords", "Complète : 3 + 4", "Complète: trois plus quatre"},
    Case{"LetterX", "la lettre x", "la lettre x"}),
    CaseName);

// A "?" standing for a missing value is read "combien", but a "?" that ends a sentence stays
// punctuation, attached to the word before it.
INSTANTIATE_TEST_SUITE_P(Blanks, Diction, ::testing::Values(
    Case{"AfterEquals", "45 000 + 5 000 = ?", "quarante-cinq mille plus cinq mille égale combien"},
    Case{"InTheMiddle", "3 + ? = 7", "trois plus combien égale sept"},
    Case{"Glued", "3+?=7", "trois plus combien égale sept"},
    Case{"QuestionMarkEndsASentence", "Combien font 3 + 4 ?", "Combien font trois plus quatre?"}),
    CaseName);

// Denominators 2, 3 and 4 have their own words, and other denominators use the ordinal, plural
// after a numerator above one. A second slash makes the run a list of numbers joined by "sur".
INSTANTIATE_TEST_SUITE_P(Fractions, Diction, ::testing::Values(
    Case{"Quarters", "Comment lit-on 3/4 ?", "Comment lit-on trois quarts?"},
    Case{"Half", "1/2", "un demi"},
    Case{"Thirds", "1/3 et 2/3", "un tiers et deux tiers"},
    Case{"Eighths", "5/8", "cinq huitièmes"},
    Case{"Tenths", "3/10", "trois dixièmes"},
    Case{"Fifths", "2/5", "deux cinquièmes"},
    Case{"Ninths", "4/9", "quatre neuvièmes"},
    Case{"Hundredth", "1/100", "un centième"},
    Case{"DateIsNotAFraction", "12/05/2024", "douze sur cinq sur deux mille vingt-quatre"}),
    CaseName);

// Hours are feminine, so "21 h 01" gives "vingt et une heures une". An "h" with no minutes after
// it still reads "heures".
INSTANTIATE_TEST_SUITE_P(Times, Diction, ::testing::Values(
    Case{"HoursMinutes", "Il est 3 h 15.", "Il est trois heures quinze."},
    Case{"OneHour", "1 h 30", "une heure trente"},
    Case{"FeminineTwentyOne", "21 h 01", "vingt et une heures une"},
    Case{"Glued", "10h30", "dix heures trente"},
    Case{"Minutes", "dure 20 min", "dure vingt minutes"},
    Case{"HoursAlone", "De 9 h 15 à 10 h, combien de temps ?", "De neuf heures quinze à dix heures, combien de temps?"}),
    CaseName);

// A unit is singular below two, so "1,5 cm" gives "centimètre". Euro amounts with a decimal comma
// become euros then cents, with the cents taken as two digits: 2,5 gives "cinquante", and 0,50
// drops the zero euros. A unit letter with no number before it stays a letter.
INSTANTIATE_TEST_SUITE_P(Units, Diction, ::testing::Values(
    Case{"Square", "24 cm²", "vingt-quatre centimètres carrés"},
    Case{"Cube", "1 dm³", "un décimètre cube"},
    Case{"Speed", "90 km/h", "quatre-vingt-dix kilomètres par heure"},
    Case{"GluedSpeed", "90km/h", "quatre-vingt-dix kilomètres par heure"},
    Case{"Celsius", "0 °C", "zéro degré Celsius"},
    Case{"Degrees", "un angle de 90°", "un angle de quatre-vingt-dix degrés"},
    Case{"SingularBelowTwo", "1,5 cm", "un virgule cinq centimètre"},
    Case{"Metres", "5 m", "cinq mètres"},
    Case{"Percent", "20 %", "vingt pour cent"},
    Case{"Euros", "5 € et 1 €", "cinq euros et un euro"},
    Case{"EurosAndCents", "Un cahier coûte 3,60 €.", "Un cahier coûte trois euros soixante."},
    Case{"HalfEuro", "2,5 €", "deux euros cinquante"},
    Case{"OnlyCents", "0,50 €", "cinquante centimes"},
    Case{"LargeSum", "19 000 €", "dix-neuf mille euros"},
    Case{"UnitLettersAloneStayWords", "la lettre m", "la lettre m"}),
    CaseName);

// Abbreviations expand only in context: "M." before a name becomes "monsieur", but at the end of
// the text it is left as written. French quotation marks are not spoken.
INSTANTIATE_TEST_SUITE_P(Abbreviations, Diction, ::testing::Values(
    Case{"Classes", "au CP puis en CE1, CE2, CM1 et CM2", "au cé pé puis en cé e un, cé e deux, cé emme un et cé emme deux"},
    Case{"BeforeChrist", "en 52 av. J.-C.", "en cinquante-deux avant Jésus-Christ"},
    Case{"Etc", "des pommes, etc.", "des pommes, et cetera"},
    Case{"Monsieur", "M. Dupont", "monsieur Dupont"},
    Case{"LetterMIsNotMonsieur", "après M.", "après M."},
    Case{"Quotes", "le mot « lapin »", "le mot lapin"}),
    CaseName);

TEST(PageWords, CountsWordsAsThePageScriptDoes) {
    // Every white space of the script's \s separates words, including the French thin spaces.
    const std::string text = "Combien\u00A0?\u202F3\t+\n4 ";
    // Words are cut from the byte ranges, so multi-byte spaces such as U+00A0 and U+202F must be
    // skipped whole for the words to come out without stray bytes.
    std::vector<std::string> words;
    for (auto w : page_words(text)) words.push_back(text.substr(w.begin, w.end - w.begin));
    EXPECT_EQ(words, (std::vector<std::string>{"Combien", "?", "3", "+", "4"}));
    EXPECT_TRUE(page_words("").empty());
    // The ideographic space U+3000 also counts as white space, so a text made only of spaces
    // yields no words.
    EXPECT_TRUE(page_words(" \u3000 ").empty());
}

TEST(SpokenGroups, NameThePageWordsTheySpeakFor) {
    // "2 379" is two page words read as one number; "3,60 €" folds the euros into the number.
    const std::vector<SpokenGroup> expected{
        {0, 0, "Il"},
        {1, 1, "coûte"},
        {2, 3, "deux mille trois cent soixante-dix-neuf"},
        {4, 4, "euros"},
        {5, 5, "ou"},
        {6, 7, "trois euros soixante?"},
    };
    // The words run Il(0) coûte(1) 2(2) 379(3) €(4) ou(5) 3,60(6) €(7) ?(8). The closing "?" at
    // word 8 gets no group of its own: its text is appended to the last group, whose range still
    // ends at word 7.
    EXPECT_EQ(spoken_groups("Il coûte 2 379 € ou 3,60 € ?"), expected);
}

TEST(SpeechScript, MarksEveryGroupAcrossPassages) {
    // The empty passage "c0" yields no marks, and only one 400 ms break appears, before the marks
    // of "c1". Mark numbers keep counting across passages.
    const auto script = speech_script({{"q", "Combien font 3 + 4 ?"}, {"c0", ""}, {"c1", "7 & <b>"}});
    // Each group's text is followed by a space. "&" and "<b>" are escaped as XML text, and each
    // one still gets its own mark.
    EXPECT_EQ(script.ssml,
              "<speak><mark name=\"0\"/>Combien <mark name=\"1\"/>font <mark name=\"2\"/>trois <mark name=\"3\"/>plus "
              "<mark name=\"4\"/>quatre? <break time=\"400ms\"/><mark name=\"5\"/>sept <mark name=\"6\"/>&amp; "
              "<mark name=\"7\"/>&lt;b&gt; </speak>");
    ASSERT_EQ(script.marks.size(), 8u);
    // Mark 4 is "quatre?", the fifth word of passage 0, with the "?" folded in as spoken_groups
    // does.
    EXPECT_EQ(script.marks[4], (MarkTarget{0, 4, 4}));
    // The passage index follows the input vector, so skipping the empty passage at index 1 gives 2
    // here, not 1.
    EXPECT_EQ(script.marks[5], (MarkTarget{2, 0, 0}));
}

// The plural "s" of "vingt" and "cent" appears only at the end of a number (180, 300) or before
// "millions" (300000000), never before "mille" (200000).
TEST(NumberWords, FollowsFrenchRules) {
    struct Row {
        std::uint64_t n;
        const char* words;
    };
    const Row rows[] = {{0, "zéro"},
                        {17, "dix-sept"},
                        {21, "vingt et un"},
                        {70, "soixante-dix"},
                        {77, "soixante-dix-sept"},
                        {81, "quatre-vingt-un"},
                        {99, "quatre-vingt-dix-neuf"},
                        {100, "cent"},
                        {180, "cent quatre-vingts"},
                        {300, "trois cents"},
                        {1001, "mille un"},
                        {200000, "deux cent mille"},
                        {2000000, "deux millions"},
                        {300000000, "trois cents millions"},
                        {1000000000, "un milliard"}};
    // Streaming r.n names the failing row.
    for (const auto& r : rows) EXPECT_EQ(number_words(r.n), r.words) << r.n;
    // The feminine form changes only a final one: 31 gives "trente et une" and 1 gives "une".
    EXPECT_EQ(number_words(31, true), "trente et une");
    EXPECT_EQ(number_words(1, true), "une");
    EXPECT_EQ(ordinal_words(3), "troisième");
    EXPECT_EQ(ordinal_words(80), "quatre-vingtième");
    EXPECT_EQ(ordinal_words(1000), "millième");
}

}  // namespace
}  // namespace brindel::speech
