/*
 * Builds Engine values field by field (programme lessons, bank index, banks, coded lists,
 * capitals) instead of parsing documents, then checks three things: which lessons testable_lessons
 * keeps and in what order, how many entries knowledge_test returns and when it returns nothing,
 * and that its result matches an independent replay of the same Rng draws.
 */
#include "engine/test_builder.hpp"

#include <algorithm>
#include <cmath>
#include <set>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/registry.hpp"

namespace brindel {
namespace {

using ::testing::ElementsAre;

constexpr const char* scope = "cm1/maths";

// A subject whose lessons are bank lessons ("B…", each with its own prompts), lessons without
// any source ("N…"), a lesson whose bank list is empty ("E…") and a coded drill ("D…").
struct Subject {
    Engine engine;

    // Each bank lesson is titled "Leçon <code>" and points to "banque.json", section "SECTION",
    // list <code>. Its facts are "<code> question i" with choices x and y and the answer y.
    // Passing facts = 0 gives the empty-list lesson.
    void bank_lesson(const std::string& code, int facts = 3) {
        const std::string title = "Leçon " + code;
        engine.programme.lessons[scope].push_back({code, title});
        engine.bank_index[scope][title] = BankRef{"banque.json", "SECTION", code};
        auto& list = engine.banks["banque.json"]["SECTION"][code];
        for (int i = 0; i < facts; ++i) {
            list.push_back({code + " question " + std::to_string(i), {"x", "y"}, "y", std::nullopt});
        }
    }
    void sourceless_lesson(const std::string& code) {
        // Listed as coded without a catalogue entry: no source whatever its title says.
        const std::string title = "Leçon " + code;
        engine.programme.lessons[scope].push_back({code, title});
        engine.coded[scope].push_back(title);
    }
    // Every drill lesson gets the same title, so two 'D' lessons in a layout share one coded
    // source.
    void drill_lesson(const std::string& code) {
        const std::string title = "La multiplication posée à deux chiffres";
        engine.programme.lessons[scope].push_back({code, title});
        engine.coded[scope].push_back(title);
    }
};

// A code is the letter followed by its position, so "BNEDBN" gives B0, N1, E2, D3, B4 and N5. Any
// other letter adds no lesson but still uses up a position.
Subject subject_of(const std::string& layout) {
    Subject s;
    for (std::size_t i = 0; i < layout.size(); ++i) {
        std::string code = std::to_string(i);
        code.insert(code.begin(), layout[i]);
        switch (layout[i]) {
            case 'B': s.bank_lesson(code); break;
            case 'N': s.sourceless_lesson(code); break;
            case 'E': s.bank_lesson(code, 0); break;
            case 'D': s.drill_lesson(code); break;
        }
    }
    return s;
}

std::vector<std::string> codes(const std::vector<Lesson>& lessons) {
    std::vector<std::string> out;
    for (const auto& l : lessons) out.push_back(l.code);
    return out;
}

std::vector<std::string> codes(const std::vector<TestEntry>& entries) {
    std::vector<std::string> out;
    for (const auto& e : entries) out.push_back(e.code);
    return out;
}

TEST(TestableLessons, KeepsLessonsWithASourceInCurriculumOrder) {
    const Subject s = subject_of("BNEDBN");
    // N lessons are dropped, while E (an empty bank list) and D (a coded drill) are kept.
    EXPECT_THAT(codes(testable_lessons(s.engine, scope)), ElementsAre("B0", "E2", "D3", "B4"));
    EXPECT_TRUE(testable_lessons(s.engine, "cm2/maths").empty());
}

TEST(TestableLessons, ACodedLessonWhoseSourceFailsIsDropped) {
    Engine e;
    const std::string geo_scope = "5e/geographie";
    e.programme.lessons[geo_scope] = {{"AF", "Les capitales d'Afrique"}, {"AS", "Les capitales d'Asie"}};
    e.coded[geo_scope] = {"Les capitales d'Afrique", "Les capitales d'Asie"};
    for (const char* country : {"Maroc", "Sénégal", "Égypte"}) {
        e.geo.capitals.push_back({country, std::string("du ") + country, "capitale", "Afrique", 0, 0});
    }
    // No Asian country: that lesson's source answers no question.
    EXPECT_THAT(codes(testable_lessons(e, geo_scope)), ElementsAre("AF"));
}

TEST(TestableLessons, AmongGivenCodesKeepsCurriculumOrder) {
    const Subject s = subject_of("BNEDBN");
    // N1 and N5 have no source and "inconnu" is not in the scope. The result follows the
    // curriculum, not this reversed order.
    const std::vector<std::string> reversed{"N5", "B4", "N1", "B0", "inconnu"};
    EXPECT_THAT(codes(testable_lessons_among(s.engine, scope, reversed)), ElementsAre("B0", "B4"));
    EXPECT_TRUE(testable_lessons_among(s.engine, scope, {}).empty());
}

TEST(KnowledgeTest, FourLessonsGiveOneEntryEach) {
    const Subject s = subject_of("BBBB");
    const auto lessons = testable_lessons(s.engine, scope);
    for (std::uint32_t seed : {0u, 1u, 2024u, 2147483646u}) {
        const auto test = knowledge_test(s.engine, scope, lessons, seed);
        ASSERT_TRUE(test);
        std::vector<std::string> got = codes(*test);
        std::sort(got.begin(), got.end());
        EXPECT_THAT(got, ElementsAre("B0", "B1", "B2", "B3"));
        for (const TestEntry& e : *test) {
            // The lesson's own bank question, with its stored choices.
            EXPECT_TRUE(e.question.prompt.starts_with(e.code + " question ")) << e.question.prompt;
            EXPECT_THAT(*e.question.choices, ElementsAre("x", "y"));
            EXPECT_TRUE(e.question.multiple_choice);
        }
        // Two calls with the same inputs must return equal tests.
        EXPECT_EQ(test, knowledge_test(s.engine, scope, lessons, seed)) << "same seed, same test";
    }
}

TEST(KnowledgeTest, TooFewLessonsOrQuestionsGiveNothing) {
    const Subject three = subject_of("BBB");
    EXPECT_FALSE(knowledge_test(three.engine, scope, testable_lessons(three.engine, scope), 5));

    // Six lessons of which three have no source: three entries are not enough.
    const Subject six = subject_of("BNBNBN");
    const auto& all = six.engine.programme.lessons.at(scope);
    // All lessons go straight to knowledge_test, skipping testable_lessons. The sourceless ones
    // give no series, so at most three entries arise for any seed.
    for (std::uint32_t seed = 0; seed < 20; ++seed) EXPECT_FALSE(knowledge_test(six.engine, scope, all, seed));

    // A lesson with an empty series is testable but gives no entry.
    const Subject empty = subject_of("BBBE");
    // The empty-list lesson counts as testable but adds no entry, which leaves three entries, one
    // short of four.
    EXPECT_EQ(testable_lessons(empty.engine, scope).size(), 4u);
    EXPECT_FALSE(knowledge_test(empty.engine, scope, testable_lessons(empty.engine, scope), 9));
}

TEST(KnowledgeTest, TwentyLessonsAskFifteenChosenByTheShuffle) {
    const Subject s = subject_of(std::string(20, 'B'));
    const auto lessons = testable_lessons(s.engine, scope);
    ASSERT_EQ(lessons.size(), 20u);
    std::set<std::string> asked_over_seeds;
    for (std::uint32_t seed = 0; seed < 10; ++seed) {
        const auto test = knowledge_test(s.engine, scope, lessons, seed);
        ASSERT_TRUE(test);
        // Twenty lessons are cut to fifteen, with one entry for each of the fifteen lessons kept.
        ASSERT_EQ(test->size(), 15u);
        const auto got = codes(*test);
        EXPECT_EQ(std::set<std::string>(got.begin(), got.end()).size(), 15u) << "one entry per lesson";
        asked_over_seeds.insert(got.begin(), got.end());
    }
    // Over ten seeds every one of the twenty lessons is asked at least once, which holds only if
    // the cut happens after the shuffle.
    EXPECT_EQ(asked_over_seeds.size(), 20u) << "every lesson can be chosen";
}

// The whole operation replayed from the raw draws.
std::vector<TestEntry> replay(const Engine& engine, std::vector<Lesson> lessons, std::uint32_t seed) {
    Rng rng{seed};
    // Reproduces the back-to-front shuffle. For example, with n = 3 and a draw of 0.9, j = 2.
    auto shuffle = [&](auto& items) {
        for (std::size_t n = items.size(); n >= 2; --n) {
            const auto j = static_cast<std::size_t>(std::floor(static_cast<double>(n) * next_unit(rng)));
            std::swap(items[n - 1], items[j]);
        }
    };
    shuffle(lessons);
    if (lessons.size() > 15) lessons.resize(15);
    std::vector<TestEntry> entries;
    for (const Lesson& lesson : lessons) {
        // Derives the same seed as test_builder, floor(u · 2147483647), and draws it for every
        // lesson, including lessons that give nothing.
        const auto s = static_cast<std::uint32_t>(std::floor(next_unit(rng) * 2147483647.0));
        auto series = lesson_questions(engine, scope, lesson.title, s);
        if (series && !series->empty()) entries.push_back({series->front(), lesson.code});
    }
    shuffle(entries);
    return entries;
}

TEST(KnowledgeTest, FollowsTheDrawsExactly) {
    // Lessons that give nothing still take their derived seed, so the others keep theirs.
    const Subject s = subject_of("BDNBBEDBNB");
    const auto& all = s.engine.programme.lessons.at(scope);
    for (std::uint32_t seed : {0u, 17u, 99999u, 4294967295u}) {
        const auto test = knowledge_test(s.engine, scope, all, seed);
        const auto expected = replay(s.engine, all, seed);
        // The replay applies no minimum of its own, so fewer than four replayed entries must mean
        // that knowledge_test returns nothing.
        if (expected.size() < 4) {
            EXPECT_FALSE(test);
            continue;
        }
        ASSERT_TRUE(test);
        EXPECT_EQ(*test, expected) << "seed " << seed;
    }
}

}  // namespace
}  // namespace brindel
