// UI runtime: first render and updates of a screen-sized tree (2,000 elements).
// Baseline: building the same node tree without mounting or diffing it.

#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include "ui/runtime.hpp"

namespace {

using namespace brindel::ui;

// Each row renders an li holding two spans, a small and a button: 400 × 5 = 2,000 elements.
constexpr int rows = 400;  // five elements each: 2,000 elements
// 4 rows out of 400 is 1 % of the rows and of the elements.
constexpr int changed_rows = 4;  // 1 % of the elements

struct RowData {
    int id;
    std::string label;
    int score;
    // Memberwise equality on id, label and score.
    bool operator==(const RowData&) const = default;
};

std::vector<RowData> make_rows() {
    std::vector<RowData> out;
    // The score cycles through 0 to 99. For example, row 250 gets 50.
    for (int i = 0; i < rows; ++i) out.push_back({i, fmt::format("Leçon {}", i), i % 100});
    return out;
}

Node row_view(const RowData& r) {
    // The key comes from the row's id, so the diff matches rows by identity rather than by
    // position.
    return li({key(std::to_string(r.id)), cls("flex items-center gap-2 rounded-md border px-3 py-2")},
              span({cls("font-medium")}, text(r.label)),
              span({cls("tabular-nums text-muted-foreground")}, text(fmt::format("{}%", r.score))),
              small({cls("text-xs")}, "note"),
              button({cls("btn"), aria("label", "Ouvrir"), on_click([] {})}, "›"));
}

Node build_tree(const std::vector<RowData>& data) {
    std::vector<Node> items;
    // The capacity is reserved so pushing every row causes no reallocation.
    items.reserve(data.size());
    for (const auto& r : data) items.push_back(row_view(r));
    return ul({cls("flex flex-col gap-1")}, std::move(items));
}

// The whole list re-renders from one signal: every node is rebuilt and diffed.
Node WholeList(const Signal<std::vector<RowData>>* data) { return build_tree(data->get()); }

// Each row is a component with comparable properties: unchanged rows are skipped.
Node RowComponent(RowData r) { return row_view(r); }
Node RowList(const Signal<std::vector<RowData>>* data) {
    std::vector<Node> items;
    // Each row is keyed by its id and receives its RowData by value as the component's properties.
    for (const auto& r : data->get()) items.push_back(keyed(std::to_string(r.id), component(RowComponent, r)));
    return ul({cls("flex flex-col gap-1")}, std::move(items));
}

// Each row reads its own signal: a write re-renders that row alone.
Node SignalRow(Signal<RowData> r) { return row_view(r.get()); }
Node SignalList(const std::vector<Signal<RowData>>* data) {
    std::vector<Node> items;
    // The id is read with peek here, while SignalRow reads its own signal with get.
    for (const auto& r : *data) items.push_back(keyed(std::to_string(r.peek().id), component(SignalRow, r)));
    return ul({cls("flex flex-col gap-1")}, std::move(items));
}

void BM_BuildTreeOnly(benchmark::State& state) {
    auto data = make_rows();
    for (auto _ : state) benchmark::DoNotOptimize(build_tree(data));
}
BENCHMARK(BM_BuildTreeOnly)->Unit(benchmark::kMicrosecond);

void BM_FirstRender(benchmark::State& state) {
    // The data is built once. Each iteration creates a fresh loop and runtime and mounts into
    // them, and the runtime's destruction at the end of the iteration is timed too.
    Signal<std::vector<RowData>> data(make_rows());
    std::size_t edits = 0;
    for (auto _ : state) {
        VirtualLoop loop;
        Runtime rt(loop, [&](const std::vector<Edit>& es) { edits += es.size(); });
        rt.mount(component(WholeList, static_cast<const Signal<std::vector<RowData>>*>(&data)));
    }
    // Edits accumulate across all iterations. kAvgIterations divides them by the iteration count
    // to report edits per render.
    state.counters["edits"] = benchmark::Counter(static_cast<double>(edits), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_FirstRender)->Unit(benchmark::kMicrosecond);

template <class Setup>
void run_updates(benchmark::State& state, Setup setup) {
    VirtualLoop loop;
    std::size_t edits = 0;
    Runtime rt(loop, [&](const std::vector<Edit>& es) { edits += es.size(); });
    auto change = setup(rt);
    int round = 0;
    for (auto _ : state) {
        change(++round);
        rt.flush();
    }
    state.counters["edits"] = benchmark::Counter(static_cast<double>(edits), benchmark::Counter::kAvgIterations);
}

void BM_Update_WholeListRerender(benchmark::State& state) {
    Signal<std::vector<RowData>> data(make_rows());
    run_updates(state, [&](Runtime& rt) {
        rt.mount(component(WholeList, static_cast<const Signal<std::vector<RowData>>*>(&data)));
        return [&](int round) {
            data.update([&](auto& v) {
                // Rows touched are (round × 37 + i × 101) % 400. In round 1 these are 37, 138, 239
                // and 340, and i × 101 keeps the four indices distinct.
                for (int i = 0; i < changed_rows; ++i) v[static_cast<std::size_t>((round * 37 + i * 101) % rows)].score = round;
            });
        };
    });
}
BENCHMARK(BM_Update_WholeListRerender)->Unit(benchmark::kMicrosecond);

void BM_Update_RowComponents(benchmark::State& state) {
    Signal<std::vector<RowData>> data(make_rows());
    run_updates(state, [&](Runtime& rt) {
        rt.mount(component(RowList, static_cast<const Signal<std::vector<RowData>>*>(&data)));
        return [&](int round) {
            data.update([&](auto& v) {
                for (int i = 0; i < changed_rows; ++i) v[static_cast<std::size_t>((round * 37 + i * 101) % rows)].score = round;
            });
        };
    });
}
BENCHMARK(BM_Update_RowComponents)->Unit(benchmark::kMicrosecond);

void BM_Update_RowSignals(benchmark::State& state) {
    std::vector<Signal<RowData>> data;
    // Each row gets its own signal, so a write reaches only the component that reads it.
    for (auto& r : make_rows()) data.emplace_back(r);
    run_updates(state, [&](Runtime& rt) {
        rt.mount(component(SignalList, static_cast<const std::vector<Signal<RowData>>*>(&data)));
        return [&](int round) {
            for (int i = 0; i < changed_rows; ++i) {
                // Only the four chosen row signals are written. The list's own vector is left
                // unchanged.
                data[static_cast<std::size_t>((round * 37 + i * 101) % rows)].update([&](RowData& r) { r.score = round; });
            }
        };
    });
}
BENCHMARK(BM_Update_RowSignals)->Unit(benchmark::kMicrosecond);

}  // namespace
