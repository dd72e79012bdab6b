#include "services/answer.hpp"

#include <gtest/gtest.h>

namespace brindel {
namespace {

TEST(AnswerCheck, TableOfCases) {
    struct Case {
        const char* answer;
        const char* expected;
        bool right;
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
        {"0.25", "0,25", true},
        {"-4", "\u22124", true},
        {"\u22124,5", "-4.5", true},
        {"  -4 ", "\u22124", true},
        // Still wrong.
        {"12,0", "12", false},
        {"douze", "12", false},
        {"012", "12", false},
        {"1 00", "100", false},
        {"10 00", "1000", false},
        {"1,000", "1000", false},
        {"+4", "4", false},
        {"4", "−4", false},
        {"3,5", "3,50", false},
        {"1 000", "1 000 €", false},
        {"", "0", false},
        {"12", "12 h", false},
    };
    for (const auto& c : cases) EXPECT_EQ(answer_is_right(c.answer, c.expected), c.right) << c.answer << " / " << c.expected;
}

TEST(AnswerCheck, TrimKeepsInnerTextAndSurvivesBrokenBytes) {
    EXPECT_EQ(trim_unicode("\u3000 a b \u2028"), "a b");
    EXPECT_EQ(trim_unicode("   "), "");
    EXPECT_EQ(trim_unicode("\xff "), "\xff");
    EXPECT_EQ(trim_unicode(" \xe2\x80"), "\xe2\x80");
}

}  // namespace
}  // namespace brindel
