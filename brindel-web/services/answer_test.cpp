#include "services/answer.hpp"

#include <gtest/gtest.h>

namespace brindel {
namespace {

TEST(AnswerCheck, TableOfCases) {
    struct Case {
        const char* answer;
        const char* expected;
        bool right;
        const char* prompt = "";
    };
    const Case cases[] = {
        // Exact text after trimming Unicode white space, nothing else folded.
        {"  Paris \t", "Paris", true},
        {"\u00a0Paris\u202f", "Paris", true},
        {" 12 ", "12", true},
        {"\t12\n", "12", true},
        {"être", "Être", false},
        {"Etre", "être", false},
        {"paris", "Paris", false},
        {"Etre", "Être", false},
        {"il a mangé", "il  a mangé", false},
        // The same number in another usual French form.
        {"1000", "1 000", true},
        {"1 000", "1000", true},
        {"1\u00a0000", "1 000", true},
        {"1\u202f000", "1000", true},
        {"3.5", "3,5", true},
        {"12 345,67", "12345,67", true},
        {"2005", "2 005", true},
        {"1 000 000", "1000000", true},
        // The engine writes quantities grouped with a no-break space: any grouping the pupil
        // types, or none, is right; a choice clicked is its own text.
        {"5700", "5\u00a0700", true},
        {"5 700", "5\u00a0700", true},
        {"5\u00a0700", "5\u00a0700", true},
        {"5\u202f700", "5\u00a0700", true},
        {"1000000", "1\u00a0000\u00a0000", true},
        {"12 345,5", "12\u00a0345,5", true},
        {"2\u00a0500 g", "2\u00a0500", true, "Combien de grammes pèse le colis ?"},
        {"10\u00a0000", "1\u00a0000", false},
        {"57 00", "5\u00a0700", false},
        {"5700", "5\u00a0700 \u20ac", false},
        {"0.25", "0,25", true},
        {"-4", "\u22124", true},
        {"\u22124,5", "-4.5", true},
        {"  -4 ", "\u22124", true},
        // The same value: trailing decimal zeros do not matter.
        {"12,0", "12", true},
        {"5,0", "5", true},
        {"3,5", "3,50", true},
        {"3,50", "3,5", true},
        {"-0,0", "0", true},
        // A rounding asks for a form: no more decimals than asked, trailing zeros within it allowed.
        {"63,0", "63", true, "Arrondis 62,97 au dixième."},
        {"63", "63", true, "Arrondis 62,97 au dixième."},
        {"63,00", "63", false, "Arrondis 62,97 au dixième."},
        {"7,10", "7,1", true, "Arrondis 7,104 au centième."},
        {"7,100", "7,1", false, "Arrondis 7,104 au centième."},
        {"8,0", "8", false, "Arrondis 7,6 à l'unité."},
        // A number followed by the unit the question asks for.
        {"44 %", "44", true, "Quel pourcentage des élèves sont des filles ?"},
        {"44%", "44", true, "Combien font 11 sur 25, en % ?"},
        {"40 €", "40", true, "8 objets coûtent 24 €. Combien coûtent 13 objets ?"},
        {"40€", "40", true, "Combien d'euros faut-il ?"},
        {"12 cm", "12", true, "Quelle est la longueur du segment en cm ?"},
        {"12 cm", "12", true, "Donne la longueur en centimètres."},
        {"12,0 cm", "12", true, "Quelle est la longueur du segment en cm ?"},
        {"3 h", "3", true, "Combien d'heures dure le trajet ?"},
        // Another unit, or a unit nobody asked for, is wrong.
        {"12 m", "12", false, "Quelle est la longueur du segment en cm ?"},
        {"12 mm", "12", false, "Quelle est la longueur du segment en cm ?"},
        {"40 %", "40", false, "Combien coûtent 13 objets, en euros ?"},
        {"12 cm", "12", false, ""},
        {"12 m", "12", false, "Combien de centimètres mesure le segment ?"},
        {"12 g", "12", false, "Quelle est la longueur du segment ?"},
        // An expected text with its unit wants the same unit.
        {"40 €", "40 €", true},
        {"40€", "40 €", true},
        {"40,00 €", "40 €", true},
        {"40", "40 €", false},
        {"40 cm", "40 €", false},
        // Still wrong.
        {"douze", "12", false},
        {"douze", "12", false, "Combien de centimètres mesure le segment ?"},
        {"012", "12", false},
        {"012 cm", "12", false, "Quelle est la longueur du segment en cm ?"},
        {"1 00", "100", false},
        {"10 00", "1000", false},
        {"1,000", "1000", false},
        {"+4", "4", false},
        {"4", "−4", false},
        {"1 000", "1 000 €", false},
        {"", "0", false},
        {"12", "12 h", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(answer_is_right(c.answer, c.expected, c.prompt), c.right) << c.answer << " / " << c.expected << " / " << c.prompt;
}

TEST(AnswerCheck, TrimKeepsInnerTextAndSurvivesBrokenBytes) {
    EXPECT_EQ(trim_unicode("\u3000 a b \u2028"), "a b");
    EXPECT_EQ(trim_unicode("   "), "");
    EXPECT_EQ(trim_unicode("\xff "), "\xff");
    EXPECT_EQ(trim_unicode(" \xe2\x80"), "\xe2\x80");
}

}  // namespace
}  // namespace brindel
