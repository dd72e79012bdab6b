// Cost of one practice series from the primary families: choosing the family by the title and
// drawing the series, per call, for one title of each kind of family.

#include <cstdint>
#include <string_view>

#include <benchmark/benchmark.h>

#include "engine/engine.hpp"
#include "engine/registry.hpp"

namespace {

using brindel::Engine;

constexpr std::string_view titles[] = {
    "Les tables de multiplication de 2, 5 et 10",        // typed answers
    "Additions jusqu'à 1 000",                           // typed answers, limit read from the title
    "Comparer des nombres jusqu'à 1 000",                // fixed choices
    "Estimer des sommes",                                // fixed choices
    "Ajouter 3",                                         // number-line figure
    "Additions posées à trois chiffres, sans retenue",   // column figure, carry search
    "Comprendre l'addition et la soustraction",          // stories with token figures
    "Les solides",                                       // blend of a generator and a fixed list
    "Mesurer avec une règle",                            // blend
    "Lire l'heure",                                      // no rule matches: every rule is tried
};

// An engine without content: every lesson falls through to the families.
const Engine& empty_engine() {
    static const Engine engine{};
    return engine;
}

void BM_LessonQuestions(benchmark::State& state) {
    const std::string_view title = titles[state.range(0)];
    state.SetLabel(std::string(title));
    std::uint32_t seed = 1;
    for (auto _ : state) {
        auto series = brindel::lesson_questions(empty_engine(), "cm1/maths", title, seed++);
        benchmark::DoNotOptimize(series);
    }
}
BENCHMARK(BM_LessonQuestions)->DenseRange(0, std::size(titles) - 1);

// The title rules alone: what choosing the family costs before any draw.
void BM_FamilySource(benchmark::State& state) {
    const std::string_view title = titles[state.range(0)];
    state.SetLabel(std::string(title));
    for (auto _ : state) {
        auto source = brindel::family_source(title);
        benchmark::DoNotOptimize(source);
    }
}
BENCHMARK(BM_FamilySource)->DenseRange(0, std::size(titles) - 1);

}  // namespace
