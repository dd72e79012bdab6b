// The curriculum screen of the bundled pack's largest subject: its first render, a re-render
// when the notebook changes, and the click on "Test de connaissances" up to the first question
// shown (the test built included). Goal: 2 ms each. Baselines: the engine operations alone
// (the testable lessons of the subject; one knowledge test of those lessons).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/engine.hpp"
#include "engine/test_builder.hpp"
#include "screens/curriculum.hpp"
#include "screens/shell.hpp"
#include "services/carnet.hpp"
#include "services/content.hpp"
#include "ui/headless.hpp"
#include "ui/runtime.hpp"

namespace {

using namespace brindel;
using namespace brindel::ui;
namespace fs = std::filesystem;

// Reads every .json file of the bundled pack and decodes curriculum.json from among them. It
// builds the engine from all the documents and keeps the scope with the most lesson entries.
struct Pack {
    EngineRef engine;
    CurriculumDoc doc;
    std::string level, subject;  // the subject with the most lessons

    Pack() {
        std::vector<Document> docs;
        for (const auto& e : fs::directory_iterator(fs::path(BRINDEL_SOURCE_DIR) / "content" / "api" / "contenu")) {
            // Files without the .json extension are skipped. Directory order is unspecified, so
            // docs has no fixed order.
            if (e.path().extension() != ".json") continue;
            std::ifstream in(e.path(), std::ios::binary);
            docs.push_back({e.path().filename().string(), std::string(std::istreambuf_iterator<char>(in), {})});
        }
        for (const auto& d : docs) {
            if (d.name == "curriculum.json") doc = std::get<CurriculumDoc>(decode_curriculum(d.text));
        }
        // std::get throws if build_engine yields its other alternative, so the benchmarks stop
        // instead of running on no engine.
        engine = std::get<EngineRef>(build_engine(docs));
        std::size_t most = 0;
        for (const auto& [scope, domains] : doc.curricula) {
            const auto n = lesson_entries(doc, scope).size();
            // The strict comparison keeps the first scope, in map order, that reaches the maximum.
            // The key is split at the first '/', so "cm1/maths" gives level "cm1" and subject
            // "maths".
            if (n > most) {
                most = n;
                level = scope.substr(0, scope.find('/'));
                subject = scope.substr(scope.find('/') + 1);
            }
        }
    }
    std::string scope() const { return level + "/" + subject; }
    static const Pack& get() {
        // A function-local static, so the pack is loaded once on first call and shared by every
        // benchmark.
        static const Pack pack;
        return pack;
    }
};

struct Screen {
    // clock_ms returns ++now, so each reading is 1 ms later than the previous one.
    std::int64_t now = 1'700'000'000'000;
    Host host;
    // The signals start in the ready state with the pack's data, so the screen renders with no
    // loading step.
    Signal<LoadState<CurriculumDoc>> curriculum{LoadState<CurriculumDoc>::ready(Pack::get().doc)};
    Signal<LoadState<EngineRef>> engine{LoadState<EngineRef>::ready(Pack::get().engine)};
    Signal<Carnet> carnet{Carnet{}};
    // The initial path is /classe/level/subject, which the router resolves to route::Curriculum.
    History history{"/classe/" + Pack::get().level + "/" + Pack::get().subject};
    std::unique_ptr<TestApp> app;

    Screen() {
        host.clock_ms = [this] { return ++now; };
        app = std::make_unique<TestApp>(component(Root, this), &history);
    }
    static Node Root(Screen* s) {
        provide_context(HostCtx{&s->host});
        provide_context(Contenu{s->curriculum, s->engine});
        provide_context(CarnetCtx{&s->host, s->carnet, Signal<std::optional<std::string>>(std::nullopt)});
        return router<Route>({.routes = app_routes(),
                              .screen = [](const Route& r) {
                                  // std::get throws on any other route. Only the curriculum path
                                  // is ever pushed here.
                                  const auto& c = std::get<route::Curriculum>(r);
                                  return component(Curriculum, c.level, c.subject);
                              },
                              .layout = nullptr,
                              .history = &s->history,
                              .unmatched = {}});
    }
};

void BM_TestableLessons_Baseline(benchmark::State& state) {
    const auto& pack = Pack::get();
    for (auto _ : state) benchmark::DoNotOptimize(testable_lessons(*pack.engine, pack.scope()));
    state.SetLabel(pack.scope());
}
BENCHMARK(BM_TestableLessons_Baseline)->Unit(benchmark::kMicrosecond);

void BM_CurriculumFirstRender(benchmark::State& state) {
    std::size_t elements = 0;
    for (auto _ : state) {
        Screen s;
        // edit_count is read right after construction and reported as the first render's edits.
        elements = s.app->edit_count;
        benchmark::DoNotOptimize(s.app.get());
        state.PauseTiming();
        // Teardown happens while timing is paused, so only construction is measured.
        s.app.reset();
        state.ResumeTiming();
    }
    state.counters["edits"] = static_cast<double>(elements);
    state.SetLabel(Pack::get().scope());
}
BENCHMARK(BM_CurriculumFirstRender)->Unit(benchmark::kMicrosecond);

// A lesson marked done elsewhere: the notebook changes and the screen follows.
void BM_CurriculumNotebookChange(benchmark::State& state) {
    Screen s;
    const auto entries = lesson_entries(Pack::get().doc, Pack::get().scope());
    std::size_t i = 0;
    for (auto _ : state) {
        // Entries are cycled with the modulo, and each iteration pushes one more key. The done
        // list keeps growing, and keys repeat once the cycle wraps.
        const auto& e = entries[i++ % entries.size()];
        s.carnet.update([&](Carnet& c) { c.done.push_back(lesson_key(Pack::get().level, Pack::get().subject, e.code)); });
        // run_until_idle is inside the timed region, so the screen's re-render after the notebook
        // write is measured.
        s.app->run_until_idle();
    }
}
BENCHMARK(BM_CurriculumNotebookChange)->Unit(benchmark::kMicrosecond);

void BM_KnowledgeTest_Baseline(benchmark::State& state) {
    const auto& pack = Pack::get();
    const auto lessons = testable_lessons(*pack.engine, pack.scope());
    std::uint32_t seed = 1;
    for (auto _ : state) benchmark::DoNotOptimize(knowledge_test(*pack.engine, pack.scope(), lessons, seed++));
}
BENCHMARK(BM_KnowledgeTest_Baseline)->Unit(benchmark::kMicrosecond);

void BM_StartTestToFirstQuestion(benchmark::State& state) {
    Screen s;
    auto& app = *s.app;
    for (auto _ : state) {
        state.PauseTiming();
        // The button lookup is paused, so the click alone is timed.
        auto start = app.get_by_role("button", "Test de connaissances");
        state.ResumeTiming();
        app.click(start);
        state.PauseTiming();
        if (!app.query_by_text("Je ne sais pas")) state.SkipWithError("no first question");
        // Stopping the test brings the screen back to its start, so the next iteration finds the
        // button again.
        app.click(app.get_by_role("button", "Arrêter le test"));
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StartTestToFirstQuestion)->Unit(benchmark::kMicrosecond);

}  // namespace
