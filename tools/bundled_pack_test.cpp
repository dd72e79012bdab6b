// The bundled pack read as a pupil meets it: every lesson of the collège and the lycée gives
// a series, every question can be answered, and the stored text keeps French typography.

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "cli.hpp"
#include "engine/engine.hpp"
#include "engine/registry.hpp"

namespace brindel::cli {
namespace {

constexpr std::array<std::string_view, 7> kSecondary{"6e", "5e", "4e", "3e", "2de", "1re", "tle"};
constexpr std::array<std::uint32_t, 3> kSeeds{1, 7, 2024};

const Engine& bundled_engine() {
    static const std::shared_ptr<const Engine> engine = [] {
        std::string error;
        auto e = load_engine(std::string(BRINDEL_SOURCE_DIR) + "/content/api/contenu", error);
        if (!e) ADD_FAILURE() << error;
        return e;
    }();
    if (!engine) throw std::runtime_error("the bundled pack does not build");
    return *engine;
}

bool is_secondary(std::string_view level) {
    return std::find(kSecondary.begin(), kSecondary.end(), level) != kSecondary.end();
}

template <class F>
void for_each_secondary_lesson(const Engine& engine, F&& f) {
    for (const Level& level : engine.programme.levels) {
        if (!is_secondary(level.key)) continue;
        for (const Subject& subject : level.subjects) {
            const std::string scope = level.key + "/" + subject.key;
            if (const auto* lessons = lessons_of(engine, scope)) {
                for (const Lesson& lesson : *lessons) f(scope, lesson);
            }
        }
    }
}

// Why a question cannot be answered as shown, or empty.
std::string fault_of(const Question& q) {
    if (q.prompt.empty()) return "empty prompt";
    if (q.answer.empty()) return "empty answer";
    if (!q.choices) return {};
    const auto& c = *q.choices;
    if (c.size() < 2) return "fewer than two choices";
    if (std::count(c.begin(), c.end(), q.answer) != 1) return "the answer is not offered exactly once";
    std::vector<std::string> sorted = c;
    std::sort(sorted.begin(), sorted.end());
    if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end()) return "two identical choices";
    return {};
}

TEST(BundledPack, EverySecondaryLessonGivesAnAnswerableSeries) {
    const Engine& engine = bundled_engine();
    std::size_t lessons = 0;
    for_each_secondary_lesson(engine, [&](const std::string& scope, const Lesson& lesson) {
        ++lessons;
        for (std::uint32_t seed : kSeeds) {
            const auto series = lesson_questions(engine, scope, lesson.title, seed);
            ASSERT_TRUE(series && !series->empty()) << scope << " « " << lesson.title << " » gives no question";
            for (const Question& q : *series) {
                const std::string fault = fault_of(q);
                EXPECT_TRUE(fault.empty()) << scope << " « " << lesson.title << " »: " << fault << ": " << q.prompt;
            }
        }
    });
    EXPECT_GT(lessons, 0u);
}

// A plain space before the high punctuation or inside guillemets, or between digit groups,
// lets the line break in the wrong place.
std::string typography_fault(std::string_view text) {
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != ' ') continue;
        const char next = text[i + 1];
        if (next == ':' || next == ';' || next == '!' || next == '?') return std::string("plain space before ") + next;
        if (text.substr(i + 1).starts_with("»")) return "plain space before »";
        if (i >= 2 && text.substr(i - 2, 2) == "«") return "plain space after «";
        const bool digit_before = i > 0 && text[i - 1] >= '0' && text[i - 1] <= '9';
        const auto group = text.substr(i + 1, 4);
        const bool three_digits = group.size() >= 3 && std::all_of(group.begin(), group.begin() + 3, [](char c) {
            return c >= '0' && c <= '9';
        }) && (group.size() == 3 || group[3] < '0' || group[3] > '9');
        if (digit_before && three_digits) return "digit groups split by a plain space";
    }
    return {};
}

TEST(BundledPack, SecondaryBankTextKeepsFrenchTypography) {
    const Engine& engine = bundled_engine();
    std::size_t facts = 0;
    for_each_secondary_lesson(engine, [&](const std::string& scope, const Lesson& lesson) {
        const BankRef* ref = bank_ref(engine, scope, lesson.title);
        if (!ref) return;
        const auto* list = bank_facts(engine, ref->file, ref->export_, ref->lesson);
        ASSERT_TRUE(list) << scope << " « " << lesson.title << " »";
        for (const Fact& fact : *list) {
            ++facts;
            std::vector<std::string_view> texts{fact.prompt};
            texts.insert(texts.end(), fact.choices.begin(), fact.choices.end());
            for (std::string_view text : texts) {
                const std::string fault = typography_fault(text);
                EXPECT_TRUE(fault.empty()) << scope << " « " << lesson.title << " »: " << fault << ": " << text;
            }
        }
    });
    EXPECT_GT(facts, 0u);
}

TEST(BundledPack, TypographyCheckCatchesPlainSpaces) {
    struct Case {
        std::string_view text;
        bool fault;
    };
    for (const Case& c : {Case{"Qui a écrit Candide ?", true}, Case{"Qui a écrit Candide\u202f?", false},
                          Case{"« Liberté »", true}, Case{"«\u00a0Liberté\u00a0»", false},
                          Case{"environ 10 000 km", true}, Case{"environ 10\u202f000 km", false},
                          Case{"en 1789 et 2 fois", false}, Case{"(3 ; 1)", true}, Case{"10:30", false}}) {
        EXPECT_EQ(!typography_fault(c.text).empty(), c.fault) << c.text;
    }
}

}  // namespace
}  // namespace brindel::cli
