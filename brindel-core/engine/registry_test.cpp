/*
 * Checks the registry from the outside: an engine is built from a lessons document, a
 * coded-lessons document and a bank document, and the tests drive lesson_questions, source_kind
 * and session_loop. They cover drawing from a bank, the order in which sources are chosen, and how
 * session_loop repeats draws until it has enough distinct questions or reaches its draw limit. A
 * single failed draw drops the whole series.
 */
#include "engine/registry.hpp"

#include <set>

#include <gtest/gtest.h>

#include "engine/engine_test_support.hpp"

namespace brindel {
namespace {

using testing::build_ok;
using testing::minimal_documents;

// Starts from minimal_documents, puts the given lessons and coded JSON in its first two documents,
// and adds "bank.json" so that bank references can name that file.
std::shared_ptr<const Engine> engine_with(std::string lessons, std::string coded, std::string bank) {
    auto docs = minimal_documents();
    docs[0].text = std::move(lessons);
    docs[1].text = std::move(coded);
    docs.push_back({"bank.json", std::move(bank)});
    return build_ok(docs);
}

// Section "S" has three lists. "trois" holds three distinct prompts, the last with no choices.
// "meme" holds two facts that share a prompt but differ in answer. "vide" is empty.
const char* three_facts = R"({"S": {
    "trois": [["Un ?", ["1", "2"], "1"], ["Deux ?", ["2", "1"], "2"], ["Trois ?", [], "3"]],
    "meme": [["Pareil ?", ["a"], "a"], ["Pareil ?", ["b"], "b"]],
    "vide": []}})";

TEST(BankLessons, DrawEachStoredPromptAtMostOnce) {
    auto engine = engine_with(R"({"s": {"t": ["bank.json", "S", "trois"], "u": ["bank.json", "S", "meme"]}})", "{}", three_facts);
    ASSERT_TRUE(engine);
    // Fifty seeds give fifty draw orders, and each one must still yield all three stored prompts
    // exactly once.
    for (std::uint32_t seed = 0; seed < 50; ++seed) {
        auto qs = lesson_questions(*engine, "s", "t", seed);
        ASSERT_TRUE(qs);
        ASSERT_EQ(qs->size(), 3u);
        std::set<std::string> prompts;
        for (const auto& q : *qs) {
            prompts.insert(q.prompt);
            EXPECT_FALSE(q.figure);
            if (q.prompt == "Un ?") {
                EXPECT_TRUE(q.multiple_choice);
                EXPECT_EQ(*q.choices, (std::vector<std::string>{"1", "2"}));
            }
            // A stored question without choices is typed: no empty row of buttons to click.
            if (q.prompt == "Trois ?") {
                EXPECT_FALSE(q.multiple_choice);
                EXPECT_FALSE(q.choices.has_value());
            }
        }
        EXPECT_EQ(prompts.size(), 3u);
        // The two "meme" facts share a prompt and give a single question, so here a repeated
        // prompt counts as a repeat even though the answers differ.
        EXPECT_EQ(lesson_questions(*engine, "s", "u", seed)->size(), 1u);
    }
    // The same seed must give an identical series, so a drawn series can be reproduced from its
    // seed.
    EXPECT_EQ(lesson_questions(*engine, "s", "t", 7), lesson_questions(*engine, "s", "t", 7));
}

TEST(BankLessons, AnEmptyListGivesAnEmptySeries) {
    auto engine = engine_with(R"({"s": {"t": ["bank.json", "S", "vide"]}})", "{}", three_facts);
    auto qs = lesson_questions(*engine, "s", "t", 1);
    ASSERT_TRUE(qs);
    EXPECT_TRUE(qs->empty());
}

TEST(SourceSelection, BankComesFirstThenCodedThenFamilies) {
    auto engine = engine_with(R"({"s": {"banked": ["bank.json", "S", "trois"], "dangling": ["bank.json", "S", "absent"]}})",
                              R"({"s": ["banked", "dangling", "unserved"]})", three_facts);
    ASSERT_TRUE(engine);
    // In both indexes: served from the bank.
    EXPECT_EQ(source_kind(*engine, "s", "banked"), SourceKind::bank);
    EXPECT_EQ(lesson_questions(*engine, "s", "banked", 3)->size(), 3u);
    // A bank reference to an absent list falls through to the coded lessons; with no catalogue
    // entry the lesson has no questions.
    EXPECT_EQ(source_kind(*engine, "s", "dangling"), SourceKind::coded_orphan);
    EXPECT_FALSE(lesson_questions(*engine, "s", "dangling", 3));
    // "unserved" appears only in the coded list, with neither a bank reference nor a catalogue
    // entry. An unknown scope likewise gives no series.
    EXPECT_FALSE(lesson_questions(*engine, "s", "unserved", 3));
    EXPECT_FALSE(lesson_questions(*engine, "other", "anything", 3));
}

TEST(SessionLoop, KeepsTenDistinctPromptsWithinSixtyDraws) {
    int calls = 0;
    // This source can only produce Q1, Q2 or Q3. The test expects three questions and exactly 60
    // calls, which means the loop gives up after sixty draws when ten distinct questions never
    // come.
    QuestionSource counting = [&](Rng& rng) -> std::optional<Question> {
        ++calls;
        return typed_question("Q" + std::to_string(int_in(rng, 1, 3)), "a");
    };
    auto qs = session_loop(counting, 5);
    ASSERT_TRUE(qs);
    EXPECT_EQ(qs->size(), 3u);
    EXPECT_EQ(calls, 60);

    calls = 0;
    // Each call gives a new prompt, so ten questions arrive in ten calls and the loop stops there.
    QuestionSource endless = [&](Rng&) -> std::optional<Question> { return typed_question("Q" + std::to_string(++calls), "a"); };
    EXPECT_EQ(session_loop(endless, 5)->size(), 10u);
    EXPECT_EQ(calls, 10);
}

TEST(SessionLoop, NoQuestionDropsTheWholeSeries) {
    int calls = 0;
    QuestionSource failing_late = [&](Rng&) -> std::optional<Question> {
        // The source fails on its fourth call, after three good questions, and the test expects no
        // series at all rather than those three.
        if (++calls == 4) return std::nullopt;
        return typed_question("Q" + std::to_string(calls), "a");
    };
    EXPECT_FALSE(session_loop(failing_late, 1));
}

TEST(SessionLoop, AQuestionRepeatsOnlyWhenPromptAnswerAndFigureAllRepeat) {
    struct Case {
        const char* name;
        QuestionSource source;
        std::size_t expected;
    };
    // In each case the expected size is 10 when some part of the question varies between draws,
    // and 1 when the question is the same on every draw.
    const std::vector<Case> cases{
        // "Combien y en a-t-il ?" asks something new with each count.
        {"fixed prompt, new answers",
         [](Rng& rng) -> std::optional<Question> {
             return typed_question("Quelle heure est-il ?", format_int(int_in(rng, 1, 1000)));
         },
         10},
        {"fixed prompt and answer, new figures",
         [](Rng& rng) -> std::optional<Question> {
             return typed_question("Combien ?", "3", svg_figure("TokenGroups", {{"cols", int_in(rng, 1, 1000)}}));
         },
         10},
        {"the same question every time", [](Rng&) -> std::optional<Question> { return typed_question("Q", "1"); }, 1},
        // Only the rotation of the choices changes: still the same question.
        {"the same question, choices turned",
         [](Rng& rng) -> std::optional<Question> { return choice_question(rng, "Q", "a", {"b", "c"}); }, 1},
    };
    for (const Case& c : cases) EXPECT_EQ(session_loop(c.source, 99)->size(), c.expected) << c.name;
}

}  // namespace
}  // namespace brindel
