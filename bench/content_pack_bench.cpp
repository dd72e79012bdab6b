// The bundled content pack: from the documents on disk to a built engine, the build alone from
// texts already in memory, and a plain simdjson parse of the same bytes as the baseline.

#include <benchmark/benchmark.h>
#include <simdjson.h>

#include <string>
#include <vector>

#include "bundled_pack.hpp"
#include "engine/engine.hpp"

namespace {

using brindel::Document;

using bench::read_pack;

std::size_t bytes_of(const std::vector<Document>& docs) {
    std::size_t n = 0;
    for (const auto& d : docs) n += d.text.size();
    return n;
}

void BM_PackFromDisk(benchmark::State& state) {
    std::size_t bytes = 0;
    for (auto _ : state) {
        const auto docs = read_pack();
        bytes = bytes_of(docs);
        auto built = brindel::build_engine(docs);
        if (!std::holds_alternative<std::shared_ptr<const brindel::Engine>>(built)) state.SkipWithError("build failed");
        benchmark::DoNotOptimize(built);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_PackFromDisk)->Unit(benchmark::kMillisecond);

void BM_PackBuildInMemory(benchmark::State& state) {
    const auto docs = read_pack();
    for (auto _ : state) {
        auto built = brindel::build_engine(docs);
        benchmark::DoNotOptimize(built);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes_of(docs)));
}
BENCHMARK(BM_PackBuildInMemory)->Unit(benchmark::kMillisecond);

// Baseline: parse every document into simdjson's own tree, with nothing copied out.
void BM_PackRawParse(benchmark::State& state) {
    const auto docs = read_pack();
    std::vector<simdjson::padded_string> padded;
    for (const auto& d : docs) padded.emplace_back(d.text);
    simdjson::dom::parser parser;
    for (auto _ : state) {
        for (const auto& p : padded) {
            auto doc = parser.parse(p);
            benchmark::DoNotOptimize(doc);
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes_of(docs)));
}
BENCHMARK(BM_PackRawParse)->Unit(benchmark::kMillisecond);

}  // namespace
