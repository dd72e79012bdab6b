// The tutor without a service on the bundled pack: building its index of sheet sentences (on the
// pack, and on a pack four times its size, which must take about four times as long), and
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

// The pack's sheets four times over, each copy under its own levels, so that nothing is shared.
std::shared_ptr<const brindel::Engine> four_packs() {
    static const auto engine = [] {
        const auto one = pack_engine();
        if (!one) return std::shared_ptr<const brindel::Engine>();
        auto big = std::make_shared<brindel::Engine>(*one);
        for (int copy = 2; copy <= 4; ++copy) {
            for (const auto& [scope, sheets] : one->fiches) {
                const auto slash = scope.find('/');
                const std::string level = scope.substr(0, slash) + "-" + std::to_string(copy);
                big->fiches[level + (slash == std::string::npos ? "" : scope.substr(slash))] = sheets;
            }
        }
        return std::shared_ptr<const brindel::Engine>(big);
    }();
    return engine;
}

// The argument is the number of threads (0: the machine's); wall-clock time, since the work is
// shared between threads.
void index_of(benchmark::State& state, const std::shared_ptr<const brindel::Engine>& engine) {
    if (!engine) return state.SkipWithError("the pack does not build");
    const auto threads = static_cast<unsigned>(state.range(0));
    for (auto _ : state) {
        auto index = brindel::build_tutor_index(*engine, threads);
        benchmark::DoNotOptimize(index);
    }
    const auto size = brindel::tutor_index_size(*brindel::build_tutor_index(*engine));
    state.counters["sheets"] = static_cast<double>(size.lessons);
    state.counters["passages"] = static_cast<double>(size.passages);
    state.counters["terms"] = static_cast<double>(size.terms);
}

void BM_TutorIndex(benchmark::State& state) { index_of(state, pack_engine()); }
BENCHMARK(BM_TutorIndex)->ArgName("threads")->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_TutorIndexFourPacks(benchmark::State& state) { index_of(state, four_packs()); }
BENCHMARK(BM_TutorIndexFourPacks)->ArgName("threads")->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_SheetBlocksBaseline(benchmark::State& state) {
    const auto engine = pack_engine();
    if (!engine) return state.SkipWithError("the pack does not build");
    for (auto _ : state) {
        for (const auto& [scope, sheets] : engine->fiches)
            for (const auto& [code, sheet] : sheets) benchmark::DoNotOptimize(brindel::sheet_blocks(sheet.markdown));
    }
}
BENCHMARK(BM_SheetBlocksBaseline)->Unit(benchmark::kMillisecond);

// The same blocks as the full Markdown parser reads them, for comparison with the light scan
// that sheet_blocks tries first.
void BM_SheetBlocksParser(benchmark::State& state) {
    const auto engine = pack_engine();
    if (!engine) return state.SkipWithError("the pack does not build");
    for (auto _ : state) {
        for (const auto& [scope, sheets] : engine->fiches)
            for (const auto& [code, sheet] : sheets)
                benchmark::DoNotOptimize(brindel::parsed_sheet_blocks(sheet.markdown));
    }
}
BENCHMARK(BM_SheetBlocksParser)->Unit(benchmark::kMillisecond);

// One question: on an open lesson (its sheet first), on a class screen (the whole level), and
// one that nothing answers (every stage searched, then the closest lessons).
void BM_TutorAnswer(benchmark::State& state) {
    const auto engine = pack_engine();
    if (!engine) return state.SkipWithError("the pack does not build");
    const auto index = brindel::build_tutor_index(*engine);
    brindel::TutorQuestion question;
    question.messages = {{"user", "Je ne comprends pas ce que veut dire la condensation des nuages"}};
    question.level = "cm1";
    if (state.range(0) == 0) {
        question.subject = "sciences";
        question.code = "CM1-SCI-01";
    } else if (state.range(0) == 2) {
        question.messages = {{"user", "cest koi un blorfigon zwak"}};
        question.subject = "francais";
    }
    for (auto _ : state) benchmark::DoNotOptimize(brindel::tutor_reply(*index, question));
}
BENCHMARK(BM_TutorAnswer)->Arg(0)->Arg(1)->Arg(2)->ArgNames({"case"})->Unit(benchmark::kMicrosecond);

}  // namespace
