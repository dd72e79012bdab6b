/*
 * Checks the SVG text produced by the PictureCards, SoundCard, SentenceParts and ConjugationCard
 * figure kinds, both against whole expected strings and against targeted fragments. Each test
 * builds JSON props and renders them with draw from the test support header. It then compares the
 * output, searches it with HasSubstr or counts matches with testing::count. Parameterised suites
 * pair a case name with an input and an expectation, and case_name turns that name into the gtest
 * case name. Most drawings must also give an empty string from testing::svg_problem.
 */
#include "figures/render.hpp"

#include <string>
#include <string_view>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "figures/figure_test_support.hpp"
#include "figures/xml_check.hpp"

namespace brindel {
namespace {

using nlohmann::json;
using ::testing::HasSubstr;
using ::testing::Not;

using testing::draw;

using testing::case_name;
using testing::Drawing;

// Fixture for the table-driven cases below; each Drawing carries a primitive name, its props as
// JSON text and the full SVG string expected back.
class LanguageDrawing : public ::testing::TestWithParam<Drawing> {};

// Parses the props text, renders it, and demands a byte-for-byte match, so any change in attribute
// order, number formatting or escaping fails here.
TEST_P(LanguageDrawing, IsExactAndWellFormed) {
    const std::string svg = draw(GetParam().primitive, json::parse(GetParam().props));
    EXPECT_EQ(svg, GetParam().svg);
    EXPECT_EQ(testing::svg_problem(svg), "");
}

INSTANTIATE_TEST_SUITE_P(Figures, LanguageDrawing, ::testing::Values(
    Drawing{"ThreePictureCards", "PictureCards", R"({"cards": [
        {"emoji": "🐱", "title": "chat", "note": "un animal domestique qui miaule"},
        {"emoji": "🐶", "title": "chien", "note": "il aboie"},
        {"emoji": "🐦", "title": "", "note": ""}]})",
        "<svg aria-label=\"chat, chien\" class=\"text-nuit dark:text-ciel\" role=\"img\" viewBox=\"0 0 420 124\" width=\"420\">"
        "<g>"
        "<rect fill=\"rgba(29,58,87,0.05)\" height=\"112\" rx=\"12\" stroke=\"rgba(29,58,87,0.18)\" stroke-width=\"1\" width=\"126.66666666666667\" x=\"10\" y=\"6\"></rect>"
        "<text font-size=\"34\" text-anchor=\"middle\" x=\"73.33333333333334\" y=\"52\">🐱</text>"
        "<text fill=\"currentColor\" font-size=\"14\" font-weight=\"700\" text-anchor=\"middle\" x=\"73.33333333333334\" y=\"76\">chat</text>"
        "<text fill=\"currentColor\" font-size=\"11\" opacity=\"0.75\" text-anchor=\"middle\" x=\"73.33333333333334\" y=\"92\">un animal domestique</text>"
        "<text fill=\"currentColor\" font-size=\"11\" opacity=\"0.75\" text-anchor=\"middle\" x=\"73.33333333333334\" y=\"106\">qui miaule</text></g>"
        "<g>"
        "<rect fill=\"rgba(29,58,87,0.05)\" height=\"112\" rx=\"12\" stroke=\"rgba(29,58,87,0.18)\" stroke-width=\"1\" width=\"126.66666666666667\" x=\"146.66666666666669\" y=\"6\"></rect>"
        "<text font-size=\"34\" text-anchor=\"middle\" x=\"210.00000000000003\" y=\"52\">🐶</text>"
        "<text fill=\"currentColor\" font-size=\"14\" font-weight=\"700\" text-anchor=\"middle\" x=\"210.00000000000003\" y=\"76\">chien</text>"
        "<text fill=\"currentColor\" font-size=\"11\" opacity=\"0.75\" text-anchor=\"middle\" x=\"210.00000000000003\" y=\"92\">il aboie</text></g>"
        "<g>"
        "<rect fill=\"rgba(29,58,87,0.05)\" height=\"112\" rx=\"12\" stroke=\"rgba(29,58,87,0.18)\" stroke-width=\"1\" width=\"126.66666666666667\" x=\"283.33333333333337\" y=\"6\"></rect>"
        "<text font-size=\"34\" text-anchor=\"middle\" x=\"346.6666666666667\" y=\"52\">🐦</text>"
        "<text fill=\"currentColor\" font-size=\"14\" font-weight=\"700\" text-anchor=\"middle\" x=\"346.6666666666667\" y=\"76\"></text></g></svg>"},
    Drawing{"NoPictureCards", "PictureCards", "{}",
        "<svg aria-label=\"\" class=\"text-nuit dark:text-ciel\" role=\"img\" viewBox=\"0 0 420 96\" width=\"420\"></svg>"},
    Drawing{"SoundO", "SoundCard", R"({"sound": "o", "spellings": ["o", "au", "eau"], "words": [
        {"word": "bateau", "spelling": "eau", "emoji": "⛵"}, {"word": "vélo", "spelling": "o"}]})",
        "<svg aria-label=\"Le son o et les lettres qui l&#x27;écrivent\" class=\"text-nuit dark:text-ciel\" role=\"img\" viewBox=\"0 0 420 200\" width=\"420\">"
        "<rect fill=\"rgba(29,58,87,0.08)\" height=\"54\" rx=\"27\" width=\"132\" x=\"144\" y=\"10\"></rect>"
        "<text fill=\"currentColor\" font-size=\"30\" font-weight=\"700\" text-anchor=\"middle\" x=\"210\" y=\"48\">o</text>"
        "<text fill=\"currentColor\" font-size=\"15\" opacity=\"0.75\" text-anchor=\"middle\" x=\"210\" y=\"86\">s&#x27;écrit o · au · eau</text>"
        "<g><text font-size=\"34\" text-anchor=\"middle\" x=\"105\" y=\"148\">⛵</text>"
        "<text fill=\"currentColor\" font-size=\"17\" font-weight=\"600\" text-anchor=\"middle\" x=\"105\" y=\"180\">bat"
        "<tspan fill=\"#C89B3C\">eau</tspan></text></g><g>"
        "<text font-size=\"34\" text-anchor=\"middle\" x=\"315\" y=\"148\"></text>"
        "<text fill=\"currentColor\" font-size=\"17\" font-weight=\"600\" text-anchor=\"middle\" x=\"315\" y=\"180\">vél"
        "<tspan fill=\"#C89B3C\">o</tspan></text></g></svg>"},
    Drawing{"SentenceOnTwoLines", "SentenceParts", R"({"parts": [
        {"text": "Le petit chat gris", "label": "sujet", "accent": true},
        {"text": "mange", "label": "verbe"},
        {"text": "une souris dans la cuisine"}]})",
        "<svg aria-label=\"Le petit chat gris mange une souris dans la cuisine\" class=\"text-nuit dark:text-ciel\" role=\"img\" viewBox=\"0 0 420 140\" width=\"420\">"
        "<g>"
        "<rect fill=\"rgba(200,155,60,0.16)\" height=\"36\" rx=\"9\" stroke=\"#C89B3C\" stroke-width=\"2\" width=\"192.3\" x=\"74.475\" y=\"12\"></rect>"
        "<text fill=\"currentColor\" font-size=\"17\" font-weight=\"700\" text-anchor=\"middle\" x=\"170.625\" y=\"36\">Le petit chat gris</text>"
        "<text fill=\"currentColor\" font-size=\"11\" opacity=\"0.7\" text-anchor=\"middle\" x=\"170.625\" y=\"62\">sujet</text></g>"
        "<g>"
        "<rect fill=\"rgba(29,58,87,0.06)\" height=\"36\" rx=\"9\" stroke=\"rgba(29,58,87,0.25)\" stroke-width=\"1\" width=\"70.75\" x=\"274.775\" y=\"12\"></rect>"
        "<text fill=\"currentColor\" font-size=\"17\" font-weight=\"500\" text-anchor=\"middle\" x=\"310.15\" y=\"36\">mange</text>"
        "<text fill=\"currentColor\" font-size=\"11\" opacity=\"0.7\" text-anchor=\"middle\" x=\"310.15\" y=\"62\">verbe</text></g>"
        "<g>"
        "<rect fill=\"rgba(29,58,87,0.06)\" height=\"36\" rx=\"9\" stroke=\"rgba(29,58,87,0.25)\" stroke-width=\"1\" width=\"267.1\" x=\"76.44999999999999\" y=\"74\"></rect>"
        "<text fill=\"currentColor\" font-size=\"17\" font-weight=\"500\" text-anchor=\"middle\" x=\"210\" y=\"98\">une souris dans la cuisine</text></g></svg>"},
    Drawing{"AimerPresent", "ConjugationCard", R"({"infinitive": "aimer", "tense": "présent",
        "forms": ["j'aime", "tu aimes", "il aime", "nous aimons", "vous aimez", "ils aiment"]})",
        "<svg aria-label=\"aimer présent\" class=\"text-nuit dark:text-ciel\" role=\"img\" viewBox=\"0 0 420 222\" width=\"420\">"
        "<text fill=\"currentColor\" font-size=\"22\" font-weight=\"700\" text-anchor=\"middle\" x=\"210\" y=\"30\">aimer</text>"
        "<text fill=\"currentColor\" font-size=\"13\" opacity=\"0.7\" text-anchor=\"middle\" x=\"210\" y=\"48\">présent</text>"
        "<g><rect fill=\"rgba(29,58,87,0.05)\" height=\"22\" rx=\"6\" width=\"340\" x=\"40\" y=\"60\"></rect>"
        "<text fill=\"currentColor\" font-size=\"16\" x=\"56\" y=\"76\">j&#x27;aim"
        "<tspan fill=\"#C89B3C\" font-weight=\"700\">e</tspan></text></g><g>"
        "<text fill=\"currentColor\" font-size=\"16\" x=\"56\" y=\"102\">tu aim"
        "<tspan fill=\"#C89B3C\" font-weight=\"700\">es</tspan></text></g><g>"
        "<rect fill=\"rgba(29,58,87,0.05)\" height=\"22\" rx=\"6\" width=\"340\" x=\"40\" y=\"112\"></rect>"
        "<text fill=\"currentColor\" font-size=\"16\" x=\"56\" y=\"128\">il aim"
        "<tspan fill=\"#C89B3C\" font-weight=\"700\">e</tspan></text></g><g>"
        "<text fill=\"currentColor\" font-size=\"16\" x=\"56\" y=\"154\">nous aim"
        "<tspan fill=\"#C89B3C\" font-weight=\"700\">ons</tspan></text></g><g>"
        "<rect fill=\"rgba(29,58,87,0.05)\" height=\"22\" rx=\"6\" width=\"340\" x=\"40\" y=\"164\"></rect>"
        "<text fill=\"currentColor\" font-size=\"16\" x=\"56\" y=\"180\">vous aim"
        "<tspan fill=\"#C89B3C\" font-weight=\"700\">ez</tspan></text></g><g>"
        "<text fill=\"currentColor\" font-size=\"16\" x=\"56\" y=\"206\">ils aim"
        "<tspan fill=\"#C89B3C\" font-weight=\"700\">ent</tspan></text></g></svg>"}),
    case_name<Drawing>);

// Adding " k" to the 21 fitting characters would make 23, so only k moves to the second note line
// at y 106. The empty third card leaves the label as "a, b".
TEST(PictureCards, ThreeCardsShareTheWidthAndWrapNotesAtTwentyTwo) {
    const std::string svg = draw("PictureCards", json::parse(R"({"cards": [
        {"title": "a", "note": "abcdefghij abcdefghij"}, {"title": "b", "note": "abcdefghij abcdefghij k"}, {}]})"));
    EXPECT_EQ(testing::count(svg, "width=\"126.66666666666667\""), 3);
    EXPECT_THAT(svg, HasSubstr(">abcdefghij abcdefghij</text>"));  // 21 characters fit
    EXPECT_THAT(svg, Not(HasSubstr(">abcdefghij abcdefghij k</text>")));
    EXPECT_THAT(svg, HasSubstr("y=\"106\">k</text>"));
    EXPECT_THAT(svg, HasSubstr("viewBox=\"0 0 420 124\""));  // 96 + 14 × 2 lines
    EXPECT_THAT(svg, HasSubstr("aria-label=\"a, b\""));
}

// With ten cards each is only (420 − 20 − 9 × 10) / 10 = 31 wide, yet the note still breaks at
// eight characters. "abc defgh" would be nine, so "abc" stands alone, while "defgh ij", exactly
// eight, shares a line.
TEST(PictureCards, NarrowCardsStillWrapAtEightCharacters) {
    json cards = json::array();
    for (int i = 0; i < 10; ++i) cards.push_back({{"note", "abc defgh ij"}});
    const std::string svg = draw("PictureCards", json{{"cards", cards}});
    EXPECT_EQ(testing::count(svg, ">abc</text>"), 10);
    EXPECT_EQ(testing::count(svg, ">defgh ij</text>"), 10);
    EXPECT_THAT(svg, HasSubstr("width=\"31\" x=\"10\""));
}

// One highlighting case for SoundCard: the case name, the word, the spelling to mark, and the text
// expected inside the word's text element.
struct Spelling {
    const char* name;
    const char* word;
    const char* spelling;
    const char* content;
};

// Lets gtest print a Spelling parameter by its case name alone.
void PrintTo(const Spelling& s, std::ostream* os) { *os << s.name; }

class SoundWord : public ::testing::TestWithParam<Spelling> {};

// Draws a single word with no emoji under the sound "o". A lone word is centred at x 210, so the
// expected fragment starts at the word's baseline y 180 and must end with the element's close.
TEST_P(SoundWord, HighlightsTheSpelling) {
    const Spelling& s = GetParam();
    const std::string svg = draw("SoundCard", json{{"sound", "o"}, {"words", {{{"word", s.word}, {"spelling", s.spelling}}}}});
    EXPECT_THAT(svg, HasSubstr(std::string("x=\"210\" y=\"180\">") + s.content + "</text>"));
    EXPECT_EQ(testing::svg_problem(svg), "");
}

// The cases pin the search rule: the first occurrence of the spelling is wrapped in a gold tspan.
// When it is absent, including when only the case differs, the spelling is appended after the
// whole word. The split is made on the raw text and each piece is then escaped, so the apostrophe
// and angle brackets come out as entities both outside and inside the tspan.
INSTANTIATE_TEST_SUITE_P(Words, SoundWord, ::testing::Values(
    Spelling{"Middle", "bateau", "eau", "bat<tspan fill=\"#C89B3C\">eau</tspan>"},
    Spelling{"End", "bateau", "au", "bate<tspan fill=\"#C89B3C\">au</tspan>"},
    Spelling{"FirstOccurrence", "aurore", "o", "aur<tspan fill=\"#C89B3C\">o</tspan>re"},
    Spelling{"Start", "auto", "au", "<tspan fill=\"#C89B3C\">au</tspan>to"},
    Spelling{"Missing", "vélo", "eau", "vélo<tspan fill=\"#C89B3C\">eau</tspan>"},
    Spelling{"CaseMatters", "Eau", "eau", "Eau<tspan fill=\"#C89B3C\">eau</tspan>"},
    Spelling{"Escaped", "l'<eau>", "<eau>", "l&#x27;<tspan fill=\"#C89B3C\">&lt;eau&gt;</tspan>"}),
    case_name<Spelling>);

// Without words the card keeps only the sound bubble and the spellings joined by " · ", and its
// height drops from 200 to 120.
TEST(SoundCard, WithoutWordsIsShorter) {
    const std::string svg = draw("SoundCard", json::parse(R"({"sound": "an", "spellings": ["an", "en"]})"));
    EXPECT_THAT(svg, HasSubstr("viewBox=\"0 0 420 120\""));
    EXPECT_THAT(svg, HasSubstr(">s&#x27;écrit an · en</text></svg>"));
}

// Three words split the width into thirds and are centred in each: 420 / 6 = 70, then 210 and 350.
// With two words the centres are 105 and 315, as in SoundO.
TEST(SoundCard, WordsShareTheWidth) {
    const std::string svg = draw("SoundCard", json::parse(R"({"words": [{"word": "a"}, {"word": "b"}, {"word": "c"}]})"));
    for (const char* x : {"x=\"70\"", "x=\"210\" y=\"148\"", "x=\"350\""}) EXPECT_THAT(svg, HasSubstr(x));
}

TEST(SentenceParts, SingleShortPartIsCentred) {
    // One character: the minimum width 48 applies; (420 − 56 − 8) / 2 = 178 moves the box to 186.
    const std::string svg = draw("SentenceParts", json::parse(R"({"parts": [{"text": "a"}]})"));
    EXPECT_THAT(svg, HasSubstr("width=\"48\" x=\"186\" y=\"12\""));
    EXPECT_THAT(svg, HasSubstr("x=\"210\" y=\"36\">a</text></g>"));
    // One line of parts gives height 78, and each further line adds 62; this is how
    // SentenceOnTwoLines reaches 140 with its third part at y 74.
    EXPECT_THAT(svg, HasSubstr("viewBox=\"0 0 420 78\""));
}

// A part wider than the whole figure is kept on the first line rather than leaving that line
// empty; only the part after it moves down.
TEST(SentenceParts, OverlongPartStaysOnTheFirstLine) {
    const std::string text(60, 'x');
    const std::string svg = draw("SentenceParts", json{{"parts", {{{"text", text}}, {{"text", "y"}}}}});
    EXPECT_THAT(svg, HasSubstr("y=\"12\""));
    EXPECT_THAT(svg, HasSubstr("y=\"74\""));  // the second part wraps below
    EXPECT_THAT(svg, HasSubstr("viewBox=\"0 0 420 140\""));
}

// With no parts the figure is still one line high, 78, and has an empty label and no groups.
TEST(SentenceParts, NoPartsIsOneEmptyLine) {
    EXPECT_EQ(draw("SentenceParts", json::object()),
              "<svg aria-label=\"\" class=\"text-nuit dark:text-ciel\" role=\"img\" viewBox=\"0 0 420 78\" width=\"420\"></svg>");
}

// One stem-highlighting case: the forms passed to ConjugationCard and, flattened in pairs, the
// escaped text before each tspan and the ending inside it.
struct Conjugation {
    const char* name;
    std::vector<std::string> forms;
    std::vector<std::string> rows;  // head, then the highlighted ending
};

void PrintTo(const Conjugation& c, std::ostream* os) { *os << c.name; }

class ConjugationEndings : public ::testing::TestWithParam<Conjugation> {};

// The infinitive is only a placeholder here. The assertion looks at each row's text element, where
// the head ends just before the gold bold tspan and the ending closes the element.
TEST_P(ConjugationEndings, HighlightsWhatFollowsTheStem) {
    const Conjugation& c = GetParam();
    const std::string svg = draw("ConjugationCard", json{{"infinitive", "x"}, {"forms", c.forms}});
    // Walks the rows two at a time; the test i + 1 < size keeps an odd final entry from being
    // read.
    for (std::size_t i = 0; i + 1 < c.rows.size(); i += 2) {
        EXPECT_THAT(svg, HasSubstr(">" + c.rows[i] + "<tspan fill=\"#C89B3C\" font-weight=\"700\">" + c.rows[i + 1] +
                                   "</tspan></text>"));
    }
    EXPECT_EQ(testing::svg_problem(svg), "");
}

// The cases fix how the stem is found: the pronoun runs to the first space, or to an apostrophe in
// the first word. The stem is the longest prefix shared by what follows in every form. So "il
// s'aime" keeps "s'" in the compared text, and "tu tu" shows the stem is not sought inside the
// pronoun. A lone form is all stem. "crée" and "crèe" stop at "cr" because é and è share their
// first UTF-8 byte and the prefix is cut at whole characters.
INSTANTIATE_TEST_SUITE_P(Verbs, ConjugationEndings, ::testing::Values(
    Conjugation{"Chanter", {"je chante", "tu chantes", "il chante", "nous chantons", "vous chantez", "ils chantent"},
                {"je chant", "e", "tu chant", "es", "il chant", "e", "nous chant", "ons", "vous chant", "ez", "ils chant", "ent"}},
    Conjugation{"ElidedPronoun", {"j'aime", "tu aimes", "nous aimons"}, {"j&#x27;aim", "e", "tu aim", "es", "nous aim", "ons"}},
    Conjugation{"CedillaInPronoun", {"Ç'aurait", "ç'aurait"}, {"Ç&#x27;aurait", "", "ç&#x27;aurait", ""}},
    Conjugation{"ApostropheAfterASpace", {"il s'aime", "ils s'aiment"}, {"il s&#x27;aime", "", "ils s&#x27;aime", "nt"}},
    Conjugation{"NoCommonPrefix", {"je suis", "tu es"}, {"je ", "suis", "tu ", "es"}},
    Conjugation{"NoCommonPrefixAccented", {"il était", "elle est"}, {"il ", "était", "elle ", "est"}},
    Conjugation{"SingleForm", {"je finis"}, {"je finis", ""}},
    Conjugation{"FormWithoutPronoun", {"chante", "chantons"}, {"chant", "e", "chant", "ons"}},
    Conjugation{"CommonPrefixInWholeCharacters", {"je crée", "je crèe"}, {"je cr", "ée", "je cr", "èe"}},
    Conjugation{"PronounHoldingTheStem", {"je tue", "tu tues", "nous tuons"}, {"je tu", "e", "tu tu", "es", "nous tu", "ons"}}),
    case_name<Conjugation>);

// Six forms give height 222, with baselines 26 apart from 76 and stripes behind the first, third
// and fifth rows only, at y 60, 112 and 164. The label is the infinitive alone when no tense is
// given.
TEST(ConjugationCard, StripesOnEveryOtherRowAndHeightFromTheForms) {
    const std::string svg = draw("ConjugationCard", json::parse(R"({"infinitive": "finir",
        "forms": ["je finis", "tu finis", "il finit", "nous finissons", "vous finissez", "ils finissent"]})"));
    EXPECT_THAT(svg, HasSubstr("viewBox=\"0 0 420 222\""));
    EXPECT_EQ(testing::count(svg, "<rect "), 3);
    for (const char* y : {"y=\"60\"", "y=\"112\"", "y=\"164\""}) EXPECT_THAT(svg, HasSubstr("width=\"340\" x=\"40\" " + std::string(y)));
    EXPECT_THAT(svg, HasSubstr("aria-label=\"finir\""));
    EXPECT_THAT(svg, Not(HasSubstr("font-size=\"13\"")));  // no tense line
}

// The expected labels show the infinitive and tense joined by one space, with an empty tense
// dropped. Only the two ends of the result are trimmed, a non-breaking space included. The leading
// space of the tense therefore survives inside as a double space, and a tense alone has no leading
// space.
TEST(ConjugationCard, DescriptionIsTrimmed) {
    EXPECT_THAT(draw("ConjugationCard", json::parse(R"({"infinitive": " être\u00a0", "tense": ""})")),
                HasSubstr("aria-label=\"être\""));
    EXPECT_THAT(draw("ConjugationCard", json::parse(R"({"infinitive": "être", "tense": " imparfait\n"})")),
                HasSubstr("aria-label=\"être  imparfait\""));
    EXPECT_THAT(draw("ConjugationCard", json::parse(R"({"tense": "futur"})")), HasSubstr("aria-label=\"futur\""));
}

// Feeds markup, quotes and an ampersand into every text prop of the four kinds. It also passes a
// lone "&" spelling that the word lacks, so it gets appended. Each output must pass svg_problem
// and never contain a raw script tag.
TEST(LanguageFigures, HostileTextStaysWellFormed) {
    const json text = "<script>\"a\" & 'b'</script>";
    for (const auto& [primitive, props] : std::vector<std::pair<std::string, json>>{
             {"PictureCards", {{"cards", {{{"emoji", text}, {"title", text}, {"note", text}}}}}},
             {"SoundCard", {{"sound", text}, {"spellings", {text}}, {"words", {{{"word", text}, {"spelling", "&"}, {"emoji", text}}}}}},
             {"SentenceParts", {{"parts", {{{"text", text}, {"label", text}}}}}},
             {"ConjugationCard", {{"infinitive", text}, {"tense", text}, {"forms", {text, "tu <b>"}}}}}) {
        const std::string svg = draw(primitive, props);
        EXPECT_EQ(testing::svg_problem(svg), "") << primitive;
        EXPECT_THAT(svg, Not(HasSubstr("<script>"))) << primitive;
    }
}

// render_figure returns an optional. Every kind name must resolve even with empty props, and the
// lookup is case sensitive, so "soundCard" gives nothing.
TEST(LanguageFigures, KindsAreRegistered) {
    for (const char* primitive : {"PictureCards", "SoundCard", "SentenceParts", "ConjugationCard"}) {
        EXPECT_TRUE(render_figure(primitive, json::object()).has_value()) << primitive;
    }
    EXPECT_FALSE(render_figure("soundCard", json::object()).has_value());
}

}  // namespace
}  // namespace brindel
