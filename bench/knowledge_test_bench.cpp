// Knowledge tests run on the UI thread when the test screen opens: both operations must stay
// far below a frame (16 ms).
#include <benchmark/benchmark.h>

#include <array>
#include <string>

#include <fmt/format.h>

#include "engine/test_builder.hpp"

namespace {

using namespace brindel;

// The scope key under which the fixture files every lesson, coded entry and bank index, and the
// scope that both benchmarks query.
constexpr const char* scope = "cm1/maths";

// 60 lessons in the proportions of a primary maths subject: mostly bank lessons, the coded
// drills with their companion bank, the clock lesson, and a few lessons without exercises.
Engine subject_of_sixty() {
    Engine e;
    // Lessons are appended in three runs: L1 to L10 are the drills, L11 to L52 are bank lessons,
    // and L53 to L60 have no exercises.
    auto& lessons = e.programme.lessons[scope];
    auto& coded = e.coded[scope];
    const std::array<const char*, 10> drill_titles{
        "Lire et écrire une fraction", "Placer une fraction sur une droite graduée", "L'aire du rectangle",
        "Qu'est-ce qu'une aire",       "Le périmètre",
        "Les quadrilatères",           "Les triangles particuliers",
        "La symétrie axiale",          "La multiplication posée à deux chiffres",
        "Lire l'heure et calculer une durée"};
    int n = 0;
    // The counter n is shared by all three loops and is incremented before formatting, so the
    // first code is L1 and no code repeats.
    auto code = [&] { return fmt::format("L{}", ++n); };
    for (const char* title : drill_titles) {
        lessons.push_back({code(), title});
        coded.push_back(title);
        // Each drill's bank is keyed by its title, not its code, and gets 8 facts whose answer is
        // "b".
        auto& facts = e.banks["cm1MathsExercises.json"]["MATHS_CM1_BANKS"][title];
        for (int i = 0; i < 8; ++i) {
            facts.push_back({std::string(title) + " " + std::to_string(i), {"a", "b", "c"}, "b", std::nullopt});
        }
    }
    // 10 drills are already present, so this adds 42 bank lessons. Each one is found through
    // bank_index under its code and holds 12 questions.
    while (lessons.size() < 52) {
        const std::string c = code();
        const std::string title = "Leçon en banque " + c;
        lessons.push_back({c, title});
        e.bank_index[scope][title] = BankRef{"banque.json", "SECTION", c};
        auto& facts = e.banks["banque.json"]["SECTION"][c];
        for (int i = 0; i < 12; ++i) {
            facts.push_back({c + " question " + std::to_string(i), {"un", "deux", "trois"}, "deux", std::nullopt});
        }
    }
    // The last 8 lessons are listed as coded but get no bank entry at all.
    while (lessons.size() < 60) {
        const std::string c = code();
        lessons.push_back({c, "Leçon sans exercices " + c});
        coded.push_back("Leçon sans exercices " + c);
    }
    return e;
}

void BM_TestableLessons60(benchmark::State& state) {
    const Engine engine = subject_of_sixty();
    for (auto _ : state) {
        auto kept = testable_lessons(engine, scope);
        benchmark::DoNotOptimize(kept);
    }
}
BENCHMARK(BM_TestableLessons60)->Unit(benchmark::kMicrosecond);

void BM_KnowledgeTest15(benchmark::State& state) {
    const Engine engine = subject_of_sixty();
    // The kept lessons are computed once. Incrementing the seed each iteration varies the draw
    // while the input stays fixed.
    const std::vector<Lesson> lessons = testable_lessons(engine, scope);
    std::uint32_t seed = 1;
    for (auto _ : state) {
        auto test = knowledge_test(engine, scope, lessons, seed++);
        benchmark::DoNotOptimize(test);
    }
}
BENCHMARK(BM_KnowledgeTest15)->Unit(benchmark::kMicrosecond);

}  // namespace
