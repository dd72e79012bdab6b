/*
 * Checks question building and answer formatting against fixed cases. Seeded Rng values make draws
 * reproducible: the choice tests loop over twenty seeds and compare choices as a rotation, while
 * one test pins the exact order for seeds 0 and 1. The format tables compare each formatter's
 * output with the expected French text, where groups of thousands are joined by a no-break space.
 */
#include "engine/question.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "engine/engine_test_support.hpp"
#include "figures/svg.hpp"

namespace brindel {
namespace {

using Choices = std::vector<std::string>;

using testing::is_rotation_of;

TEST(ChoiceQuestion, KeepsTheAnswerAndAtMostTwoDistinctDistractors) {
    struct Case {
        Choices distractors;
        Choices expected_cycle;
    };
    const std::vector<Case> cases{
        {{"A", "B"}, {"A", "B"}},            // a distractor equal to the answer is skipped
        {{"B", "C", "D"}, {"A", "B", "C"}},  // only the first two are kept
        {{"B", "B", "C"}, {"A", "B", "C"}},  // repeated distractors count once
        {{}, {"A"}},
        {{"A", "A"}, {"A"}},
    };
    for (const auto& c : cases) {
        // The rotation varies with the seed, so each seed's choices are checked as a cycle of the
        // expected list, not in one fixed order.
        for (std::uint32_t seed = 0; seed < 20; ++seed) {
            Rng rng{seed};
            Question q = choice_question(rng, "Q ?", "A", c.distractors);
            ASSERT_TRUE(q.choices);
            EXPECT_TRUE(q.multiple_choice);
            EXPECT_EQ(q.answer, "A");
            EXPECT_TRUE(is_rotation_of(*q.choices, c.expected_cycle));
        }
    }
}

TEST(ChoiceQuestion, RotationComesFromOneDraw) {
    Rng rng{0};  // int_in(0, 2) with unit 0.2664… gives 0: no rotation
    Question q = choice_question(rng, "Q", "A", {"B", "C"});
    EXPECT_EQ(*q.choices, (Choices{"A", "B", "C"}));
    // The state equals one increment from 0, which shows that choice_question took exactly one
    // draw.
    EXPECT_EQ(rng.state, 0x6D2B79F5u);

    Rng one{1};  // unit 0.627… gives 1: the list starts at B
    // int_in(0, 2) with 0.627… gives floor(1.88) = 1, so the list rotates by one place.
    EXPECT_EQ(*choice_question(one, "Q", "A", {"B", "C"}).choices, (Choices{"B", "C", "A"}));
}

TEST(TypedQuestion, HasNoChoices) {
    Question q = typed_question("Combien ?", "12", svg_figure("Clock", {{"hours", 3}}, "Une horloge"));
    EXPECT_FALSE(q.multiple_choice);
    EXPECT_FALSE(q.choices);
    ASSERT_TRUE(q.figure);
    EXPECT_EQ((*q.figure)["kind"], "svg");
    EXPECT_EQ((*q.figure)["primitive"], "Clock");
    EXPECT_EQ((*q.figure)["caption"], "Une horloge");
    // Without a caption the key still exists and holds null.
    EXPECT_TRUE(svg_figure("Clock", nlohmann::json::object())["caption"].is_null());
}

TEST(AnswerFormats, Table) {
    struct Case {
        std::string got, expected;
    };
    // The int64 minimum checks grouping on the widest negative value, NaN checks the "0" that
    // saturating_floor yields, and −0.25 checks that a sign is written before a zero whole part.
    const std::vector<Case> cases{
        {format_int(-42), "-42"},
        {format_int(std::numeric_limits<std::int64_t>::min()), "-9\u00A0223\u00A0372\u00A0036\u00A0854\u00A0775\u00A0808"},
        {format_plain(12.0), "12"},
        {format_plain(0.35), "0.35"},
        {format_decimal_fr(2.5), "2,5"},
        {format_decimal_fr(3), "3"},
        {format_decimal_fr(0.1 + 0.2), "0,3"},
        {format_decimal_fr(1.0000004), "1"},
        {format_decimal_fr(-0.5), "-0,5"},
        {format_hundredths_fr(31.4159), "31,42"},
        {format_hundredths_fr(12.5), "12,5"},
        {format_hundredths_fr(6.0), "6"},
        {format_hundredths_fr(7.05), "7,05"},
        {format_hundredths_fr(0.999), "1"},
        {format_hundredths_fr(std::nan("")), "0"},
        {format_hundredths_fr(-0.25), "-0,25"},
        {format_hundredths_fr(-12.34), "-12,34"},
        {format_hundredths_fr(-0.5), "-0,5"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.expected);
}

// French writes quantities of four digits and more in groups of three, joined by a no-break space
// so that a number never breaks across lines; years, codes and places of digits stay as written.
TEST(AnswerFormats, QuantitiesAreGroupedByThousandsAndIdentifiersAreNot) {
    // The group separator used by every expected string below.
    const std::string g = "\u00A0";
    struct Case {
        std::string got, expected;
    };
    // format_id stays ungrouped at any length, group_digits groups only the whole part before a
    // comma, and text holding short numbers, like the empty string, comes back unchanged.
    const std::vector<Case> cases{
        {format_int(0), "0"},
        {format_int(999), "999"},
        {format_int(1000), "1" + g + "000"},
        {format_int(2379), "2" + g + "379"},
        {format_int(5700), "5" + g + "700"},
        {format_int(12345), "12" + g + "345"},
        {format_int(305070809), "305" + g + "070" + g + "809"},
        {format_int(1000000), "1" + g + "000" + g + "000"},
        {format_int(-1234), "-1" + g + "234"},
        {format_id(1789), "1789"},
        {format_id(2026), "2026"},
        {format_id(-52), "-52"},
        {format_decimal_fr(12345.5), "12" + g + "345,5"},
        {format_decimal_fr(0.12345), "0,12345"},
        {format_decimal_fr(-1234.25), "-1" + g + "234,25"},
        {format_hundredths_fr(1234.5), "1" + g + "234,5"},
        {format_hundredths_fr(1000000), "1" + g + "000" + g + "000"},
        {group_digits("1234,5678"), "1" + g + "234,5678"},
        {group_digits("\u22121234"), "\u22121" + g + "234"},
        {group_digits("12 cm"), "12 cm"},
        {group_digits("x + 1"), "x + 1"},
        {group_digits(""), ""},
        {format_quantity_fr(-12500.5), "\u221212" + g + "500,5"},
        {format_quantity_fr(0.01), "0,01"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.expected);
}

TEST(QuestionJson, KeysInDisplayOrder) {
    Question q = typed_question("P", "R");
    // dump() of ordered JSON keeps insertion order, so this string pins both the key order and
    // null for absent choices and figure.
    EXPECT_EQ(question_to_json(q).dump(), R"({"prompt":"P","answer":"R","choices":null,"multiple_choice":false,"figure":null})");
}

}  // namespace
}  // namespace brindel
