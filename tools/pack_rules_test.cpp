/*
 * Table-driven GoogleTest checks of choice_value, same_value and recitations_without_credit. Each
 * row pairs one input with its expected result. The input is streamed into the failure message, so
 * a broken row names itself.
 */
#include "pack_rules.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace brindel::cli {
namespace {

using nlohmann::json;

// The rows cover both minus signs, the three grouping spaces, comma and point decimals, reduction
// ("12,50" to 25/2) and units kept whole. They also cover each rejection: bad grouping, a zero
// denominator, a leading word, empty text and a 19-digit number.
TEST(ChoiceValue, NumbersAsTheBankWritesThem) {
    struct Case {
        const char* text;
        std::optional<ChoiceValue> expected;
    };
    const Case cases[] = {
        {"12", ChoiceValue{12, 1, ""}},
        {"−3", ChoiceValue{-3, 1, ""}},
        {"-3", ChoiceValue{-3, 1, ""}},
        {"1 250", ChoiceValue{1250, 1, ""}},
        {"1\u00a0250", ChoiceValue{1250, 1, ""}},
        {"2\u202f030\u202f000", ChoiceValue{2030000, 1, ""}},
        {"12,50", ChoiceValue{25, 2, ""}},
        {"0.5", ChoiceValue{1, 2, ""}},
        {"5/10", ChoiceValue{1, 2, ""}},
        {"12 €", ChoiceValue{12, 1, "€"}},
        {"3300 avant J.-C.", ChoiceValue{3300, 1, "avant J.-C."}},
        {" 7 ", ChoiceValue{7, 1, ""}},
        // What follows the number is kept whole, so "3 h 20" and "3 h 30" differ.
        {"3 h 20", ChoiceValue{3, 1, "h 20"}},
        // A space followed by other than three digits does not group: no number.
        {"12 34", std::nullopt},
        {"3/0", std::nullopt},
        {"un 0", std::nullopt},
        {"le carré", std::nullopt},
        {"", std::nullopt},
        {"1234567890123456789", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(choice_value(c.text), c.expected) << c.text;
}

TEST(ChoiceValue, SameValue) {
    struct Case {
        const char* a;
        const char* b;
        bool same;
    };
    // No rounding is done: "1/3" against "0,33" compares 1/3 with 33/100 and differs. "50 %" keeps
    // "%" as its unit, unlike "0,5".
    const Case cases[] = {
        {"1/2", "0,5", true},   {"0,50 €", "0,5 €", true}, {"1 000", "1000", true}, {"2/4", "3/6", true},
        {"le carré", "le carré", true},                   {"12 €", "12 cm", false}, {"50 %", "0,5", false},
        {"3/4", "0,7", false},  {"1/3", "0,33", false},    {"5", "-5", false},      {"le carré", "le losange", false},
    };
    for (const auto& c : cases) EXPECT_EQ(same_value(c.a, c.b), c.same) << c.a << " / " << c.b;
}

TEST(RecitationCredit, AuthorAndSourceAreNamed) {
    const json root = json::parse(R"({"texts": [
        {"key": "a", "title": "Complet", "author": "Victor Hugo", "source": "Les Contemplations, 1856"},
        {"key": "b", "title": "Sans source", "author": "Paul Verlaine"},
        {"key": "c", "title": "Sans auteur", "author": "", "source": "S"},
        {"key": "d", "title": "Source vide", "author": "A", "source": "  "},
        {"key": "e", "title": "Source nulle", "author": "A", "source": null}
    ]})");
    // ElementsAre also checks order: texts come in file order, "Complet" adds nothing, and empty,
    // blank and null values are all reported.
    EXPECT_THAT(recitations_without_credit(root),
                ::testing::ElementsAre("recitations.json: « Sans source » names no source",
                                       "recitations.json: « Sans auteur » names no author",
                                       "recitations.json: « Source vide » names no source",
                                       "recitations.json: « Source nulle » names no source"));
    // A "texts" member that is not an array yields no report.
    EXPECT_TRUE(recitations_without_credit(json::parse(R"({"texts": 3})")).empty());
}

}  // namespace
}  // namespace brindel::cli
