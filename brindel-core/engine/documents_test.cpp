/*
 * Tests the content reader through the engine builder. Each case feeds one named document through
 * with_document, then checks either the error text from build_error or the lookups on the engine
 * that build_ok returns. The rejection cases look for message fragments and require every message
 * to begin with the document name and ": ". The acceptance cases show that records may be written
 * as objects or as positional arrays. They also show that unknown keys are skipped, that a
 * repeated map key keeps its later value, and how figures are stored.
 */
#include <gtest/gtest.h>

#include "engine/engine_test_support.hpp"

namespace brindel {
namespace {

using testing::build_error;
using testing::build_ok;
using testing::with_document;

// Each case: a document that breaks one reading rule, and words its message must hold.
struct BadDocument {
    // The document name, which also decides which reader handles the text, since the engine
    // dispatches on it.
    const char* name;
    std::string text;
    // Fragments that must each appear somewhere in the error text; their order in the message is
    // not checked.
    std::vector<std::string> message_parts;
};

// The table covers missing and duplicate fields, and arrays with too few or too many elements. It
// also covers wrong value types; integers written as fractions, in exponent form or beyond 64
// bits; verb tables without exactly six forms; trailing text; empty or truncated input; a
// non-object top level; and unknown figure kinds and primitives.
TEST(ContentReader, RejectsDocumentsThatBreakAReadingRule) {
    const std::vector<BadDocument> cases{
        {"geo.json", R"({"capitals": []})", {"geo.json: ", "missing field `rivers`", "line 1, column 1"}},
        {"curriculum.json", R"({"levels": [], "lessons": {"cm1/maths": [{"code": "L1"}]}})",
         {"curriculum.json: ", "missing field `title`", "Lesson"}},
        {"curriculum.json", R"({"levels": [], "lessons": {}, "levels": []})", {"duplicate field `levels`"}},
        {"curriculum.json", R"({"levels": [], "lessons": {"s": [["L1", "T", "extra"]]}})", {"more than 2 elements"}},
        {"curriculum.json", R"({"levels": [], "lessons": {"s": [["L1"]]}})", {"at least 2 elements"}},
        {"curriculum.json", R"({"levels": [], "lessons": {"s": [{"code": 12, "title": "T"}]}})",
         {"expected a string, found a number"}},
        {"geo.json", R"({"capitals": [["F", "de F", "P", "Europe", 12.5, 1]], "rivers": []})",
         {"expected an integer, found a fractional number"}},
        {"geo.json", R"({"capitals": [["F", "de F", "P", "Europe", 1e3, 1]], "rivers": []})", {"fractional"}},
        {"geo.json", R"({"capitals": [["F", "de F", "P", "Europe", 99999999999999999999, 1]], "rivers": []})",
         {"fits in 64 bits"}},
        {"conjugations.json", R"({"PRESENT": {"chanter": {"infinitive": "chanter", "forms": ["a","b","c","d","e"]}}})",
         {"exactly 6 strings, found 5"}},
        {"conjugations.json", R"({"PRESENT": {"chanter": ["chanter", ["a","b","c","d","e","f","g"]]}})",
         {"exactly 6 strings, found 7"}},
        {"lessons.json", R"({"s": {"t": {"file": "f", "export": "e"}}})", {"missing field `lesson`", "BankRef"}},
        {"lessons.json", R"({"s": {"t": {"file": "f", "export": "e", "lesson": "l"}}} x)", {"after the JSON value"}},
        {"lessons.json", R"({"s": )", {"lessons.json: "}},
        {"lessons.json", "", {"empty"}},
        {"lessons.json", R"("just a string")", {"top level"}},
        {"coded-registry.json", R"({"s": ["a", 3]})", {"coded-registry.json: ", "expected a string"}},
        {"fiches-engine.json", R"({"k": ["not", "a", "string"]})", {"expected a string, found an array"}},
        {"fiches.json", R"({"s": {"L1": {"markdown": "x", "figures": [{"src": "a.png", "alt": "a"}]}}})",
         {"missing field `kind`"}},
        {"fiches.json", R"({"s": {"L1": {"markdown": "x", "figures": [{"kind": "video"}]}}})", {"unknown figure kind"}},
        {"fiches.json", R"({"s": {"L1": {"markdown": "x", "figures": [{"kind": "image", "src": "a.png"}]}}})",
         {"missing field `alt`"}},
        {"fiches.json", R"({"s": {"L1": {"markdown": "x", "figures": [{"kind": "chart"}]}}})", {"missing field `spec`"}},
        {"bank.json", R"({"S": {"l": [["prompt", ["a"]]]}})", {"bank.json: ", "at least 3 elements"}},
        {"bank.json", R"({"S": {"l": [{"prompt": "p", "choices": [], "answer": "a", "figure": {"primitive": "clock"}}]}})",
         {"unknown figure primitive"}},
        {"bank.json", R"({"S": {"l": [{"prompt": "p", "choices": [], "answer": "a", "figure": {"primitive": "fractionDisc", "parts": 4}}]}})",
         {"missing field `filled`"}},
        // Unknown keys are skipped but must still be valid JSON.
        {"lessons.json", R"({"s": {"t": {"file": "f", "export": "e", "lesson": "l", "note": [1, tru]}}})", {"lessons.json: "}},
    };
    for (const auto& c : cases) {
        // Only the named document changes from the minimal set, so the first error reported comes
        // from it.
        const std::string error = build_error(with_document(c.name, c.text));
        for (const auto& part : c.message_parts) {
            EXPECT_NE(error.find(part), std::string::npos) << c.text << "\n  gave: " << error << "\n  wanted: " << part;
        }
        // rfind with position 0 returns 0 only when the error starts with the prefix, so the name
        // and ": " must open the message rather than merely appear in it.
        EXPECT_EQ(error.rfind(std::string(c.name) + ": ", 0), 0u) << error;
    }
}

TEST(ContentReader, PositionsCountLinesAndCharacters) {
    const std::string text = "{\n  \"capitals\": [\n    [\"É\", \"d'É\", \"P\", \"Europe\", 1.5, 2]\n  ],\n  \"rivers\": []\n}";
    // The fractional number sits on line 3, after 32 characters (É counts once).
    EXPECT_NE(build_error(with_document("geo.json", text)).find("line 3, column 33"), std::string::npos)
        << build_error(with_document("geo.json", text));
}

// nested(n) wraps n arrays inside three objects, so the depth is n + 3.
TEST(ContentReader, DepthIsLimitedTo128) {
    auto nested = [](int depth) {
        return R"({"s": {"t": {"file": "f", "export": "e", "lesson": "l", "deep": )" + std::string(depth, '[') +
               std::string(depth, ']') + "}}}";
    };
    // Three levels of objects hold the array; 125 more levels reach the limit exactly.
    EXPECT_EQ(build_error(with_document("lessons.json", nested(125))), "");
    // With 126 arrays the depth is 129, one past the limit.
    EXPECT_NE(build_error(with_document("lessons.json", nested(126))).find("128 levels"), std::string::npos);
    // A far deeper input gets the same limit message, not some other failure.
    EXPECT_NE(build_error(with_document("lessons.json", nested(100000))).find("128 levels"), std::string::npos);
}

// The level is a positional three-element array, while the lessons mix the two-element array form
// and the object form; the "extra" and "note" keys are skipped, even though "extra" holds nested
// arrays and literals.
TEST(ContentReader, RecordsReadTheSameAsObjectsOrArrays) {
    auto engine = build_ok(with_document(
        "curriculum.json",
        R"({"levels": [["cm1", "CM1", [{"key": "maths", "title": "Maths", "objectifs": ["a"], "extra": {"x": [1, null, true]}}]]],
            "lessons": {"cm1/maths": [["L12", "Les fractions"], {"code": "L13", "title": "Les décimaux", "note": "…"}]}})"));
    ASSERT_TRUE(engine);
    const auto* lessons = lessons_of(*engine, "cm1/maths");
    ASSERT_TRUE(lessons);
    // Both spellings give equal Lesson values, so the two forms carry the same fields.
    EXPECT_EQ(*lessons, (std::vector<Lesson>{{"L12", "Les fractions"}, {"L13", "Les décimaux"}}));
    ASSERT_EQ(engine->programme.levels.size(), 1u);
    // The subject compares equal with only its key, title and objectifs, which shows the "extra"
    // key left nothing behind.
    EXPECT_EQ(engine->programme.levels[0].subjects[0], (Subject{"maths", "Maths", {"a"}}));
}

TEST(ContentReader, LaterMapKeyWins) {
    // A repeated key in a map keeps the later value whole, with no merge, whereas a repeated field
    // in a record is an error in the table above.
    auto engine = build_ok(with_document("coded-registry.json", R"({"s": ["first"], "s": ["second", "third"]})"));
    ASSERT_TRUE(engine);
    EXPECT_EQ(*coded_titles(*engine, "s"), (std::vector<std::string>{"second", "third"}));
}

// The three-element positional fact has no figure; in the object fact, the unknown "other" key is
// dropped.
TEST(ContentReader, FactsAndTheirStoredFigure) {
    auto engine = build_ok(with_document("bank.json", R"({"S": {"l": [
        ["Sans figure", ["a", "b"], "a"],
        {"prompt": "Avec", "choices": [], "answer": "x", "figure": {"primitive": "fractionDisc", "parts": 4, "filled": 1, "other": 3}}
    ]}})"));
    ASSERT_TRUE(engine);
    const auto* facts = bank_facts(*engine, "bank.json", "S", "l");
    ASSERT_TRUE(facts);
    ASSERT_EQ(facts->size(), 2u);
    EXPECT_FALSE((*facts)[0].figure);
    // parts and filled are kept, and the third member stays empty because nothing in the figure
    // fills it.
    EXPECT_EQ((*facts)[1].figure, (FigureSpec{4, 1, std::nullopt}));
}

// Each figure kind keeps different data: svg keeps its primitive and raw JSON props, chart keeps
// its raw spec, and image keeps src, alt and caption while skipping the props string.
TEST(ContentReader, SheetFiguresOfTheThreeKinds) {
    auto engine = build_ok(with_document("fiches.json", R"({"cm1/maths": {"L1": {"markdown": "# Titre", "figures": [
        {"kind": "svg", "primitive": "Clock", "props": {"hours": 3, "list": [1, 2.5, "x"]}, "caption": "Trois heures"},
        {"kind": "chart", "spec": {"kind": "bar", "data": []}},
        {"kind": "image", "src": "a.png", "alt": "Un dessin", "caption": "Légende", "props": "ignored"}
    ]}}})"));
    ASSERT_TRUE(engine);
    const FicheDoc* doc = fiche(*engine, "cm1/maths", "L1");
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->markdown, "# Titre");
    ASSERT_EQ(doc->figures.size(), 3u);
    const auto& svg = std::get<SvgFigure>(doc->figures[0]);
    EXPECT_EQ(svg.primitive, "Clock");
    // The props compare as parsed JSON, so mixed arrays and fractional numbers pass through
    // unchanged.
    EXPECT_EQ(*svg.props, nlohmann::json::parse(R"({"hours": 3, "list": [1, 2.5, "x"]})"));
    EXPECT_EQ(std::get<ChartFigure>(doc->figures[1]).spec["kind"], "bar");
    EXPECT_EQ(std::get<ImageFigure>(doc->figures[2]), (ImageFigure{"a.png", "Un dessin", "Légende"}));
}

// The capital is an object using the negative coordinate -5 and the largest 64-bit value for y;
// the river is a five-element positional array whose third element becomes name_of.
TEST(ContentReader, GeoRecords) {
    auto engine = build_ok(with_document("geo.json", R"({"capitals": [
        {"country": "Japon", "countryOf": "du Japon", "capital": "Tokyo", "continent": "Asie", "x": -5, "y": 9223372036854775807}],
        "rivers": [["loire", "la Loire", "de la Loire", "l'océan Atlantique", ["Nantes", "Tours"]]]})"));
    ASSERT_TRUE(engine);
    EXPECT_EQ(engine->geo.capitals[0], (CapitalEntry{"Japon", "du Japon", "Tokyo", "Asie", -5, 9223372036854775807}));
    EXPECT_EQ(engine->geo.rivers[0].cities, (std::vector<std::string>{"Nantes", "Tours"}));
    EXPECT_EQ(engine->geo.rivers[0].name_of, "de la Loire");
}

}  // namespace
}  // namespace brindel
