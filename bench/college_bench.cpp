// Cost of one practice series for generator-backed and conjugation-backed lessons.

#include <string>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "engine/registry.hpp"

namespace {

using namespace brindel;

// Builds an engine by hand, with no content read. The coded map gives each scope the titles it
// lists. Six verbs get PRESENT forms written as the verb and the person index, for example
// "finir-2" for p = 2.
Engine make_engine() {
    Engine e;
    e.coded["6e/maths"] = {"Calculer une durée", "Lire et écrire les grands nombres"};
    e.coded["5e/maths"] = {"Le volume du cylindre"};
    e.coded["cm1/francais"] = {"Le présent au CM1"};
    for (const char* verb : {"chanter", "finir", "etre", "avoir", "aller", "faire"}) {
        Conjugation c{verb, {}};
        for (std::size_t p = 0; p < 6; ++p) c.forms[p] = fmt::format("{}-{}", verb, p);
        e.conjugations["PRESENT"][verb] = c;
    }
    return e;
}

// The engine is built once per benchmark run, outside the timing. The seed rises on each
// iteration, so every call draws a different series from the same engine.
void run_lesson(benchmark::State& state, const char* scope, const char* title) {
    const Engine engine = make_engine();
    std::uint32_t seed = 1;
    for (auto _ : state) {
        auto series = lesson_questions(engine, scope, title, seed++);
        benchmark::DoNotOptimize(series);
    }
}

// Baseline: building ten typed questions with formatted prompts, the least a series costs.
void BM_TenFormattedQuestions(benchmark::State& state) {
    std::uint32_t seed = 1;
    for (auto _ : state) {
        Rng rng{seed++};
        std::vector<Question> out;
        // Reserving ten slots keeps the vector's growth out of the baseline. What is left to time
        // is the draws, the formatting and the question building.
        out.reserve(10);
        for (int i = 0; i < 10; ++i) {
            const auto a = int_in(rng, 1, 99);
            // Question i asks a + i. With a = 42 and i = 3, the prompt is "42 + 3 = ?" and the
            // answer is "45".
            out.push_back(typed_question(fmt::format("{} + {} = ?", a, i), std::to_string(a + i)));
        }
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_TenFormattedQuestions);

void BM_GeneratorDuration(benchmark::State& state) { run_lesson(state, "6e/maths", "Calculer une durée"); }
BENCHMARK(BM_GeneratorDuration);

void BM_GeneratorBigNumbers(benchmark::State& state) { run_lesson(state, "6e/maths", "Lire et écrire les grands nombres"); }
BENCHMARK(BM_GeneratorBigNumbers);

void BM_GeneratorCylinderWithFigure(benchmark::State& state) { run_lesson(state, "5e/maths", "Le volume du cylindre"); }
BENCHMARK(BM_GeneratorCylinderWithFigure);

void BM_ConjugationPresent(benchmark::State& state) { run_lesson(state, "cm1/francais", "Le présent au CM1"); }
BENCHMARK(BM_ConjugationPresent);

}  // namespace
