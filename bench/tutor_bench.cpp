// The tutor without a service on the bundled pack: building its index of sheet passages, and
// answering one question. Baseline: reading every sheet into plain-text blocks, which the index
// build does first.

#include <benchmark/benchmark.h>

#include "bundled_pack.hpp"
#include "engine/tutor.hpp"
#include "sheets/markdown.hpp"

namespace {

std::shared_ptr<const brindel::Engine> pack_engine() {
    static const auto engine = [] {
        auto built = brindel::build_engine(bench::read_pack());
        auto* e = std::get_if<std::shared_ptr<const brindel::Engine>>(&built);
        return e ? *e : nullptr;
    }();
    return engine;
}

void BM_TutorIndex(benchmark::State& state) {
    const auto engine = pack_engine();
    if (!engine) return state.SkipWithError("the pack does not build");
    for (auto _ : state) {
        auto index = brindel::build_tutor_index(*engine);
        benchmark::DoNotOptimize(index);
    }
    const auto size = brindel::tutor_index_size(*brindel::build_tutor_index(*engine));
    state.counters["sheets"] = static_cast<double>(size.lessons);
    state.counters["passages"] = static_cast<double>(size.passages);
    state.counters["terms"] = static_cast<double>(size.terms);
}
BENCHMARK(BM_TutorIndex)->Unit(benchmark::kMillisecond);

void BM_SheetBlocksBaseline(benchmark::State& state) {
    const auto engine = pack_engine();
    if (!engine) return state.SkipWithError("the pack does not build");
    for (auto _ : state) {
        for (const auto& [scope, sheets] : engine->fiches)
            for (const auto& [code, sheet] : sheets) benchmark::DoNotOptimize(brindel::sheet_blocks(sheet.markdown));
    }
}
BENCHMARK(BM_SheetBlocksBaseline)->Unit(benchmark::kMillisecond);

// One question on an open lesson (its sheet, then its subject), and one with no lesson (every sheet).
void BM_TutorAnswer(benchmark::State& state) {
    const auto engine = pack_engine();
    if (!engine) return state.SkipWithError("the pack does not build");
    const auto index = brindel::build_tutor_index(*engine);
    brindel::TutorQuestion question;
    question.messages = {{"user", "Je ne comprends pas ce que veut dire la condensation des nuages"}};
    if (state.range(0) == 1) {
        question.level = "cm1";
        question.subject = "sciences";
        question.code = "CM1-SCI-01";
    }
    for (auto _ : state) benchmark::DoNotOptimize(brindel::tutor_reply(*index, question));
}
BENCHMARK(BM_TutorAnswer)->Arg(1)->Arg(0)->ArgNames({"lesson"})->Unit(benchmark::kMicrosecond);

}  // namespace
