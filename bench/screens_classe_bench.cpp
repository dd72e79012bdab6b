// Class screen of the bundled pack's largest level (the most lessons): first render, and the
// re-render after one change of the notebook. Native side only: edits go to a sink that counts
// them. Baseline: deriving the level's lesson keys from the curriculum, the data work every
// render of the screen repeats.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <random>

#include <fmt/format.h>
#include <unistd.h>

#include "screens/classe.hpp"
#include "screens/shell.hpp"
#include "services/carnet.hpp"
#include "services/content.hpp"
#include "services/foyer.hpp"
#include "services/pibou.hpp"
#include "services/scripted_host.hpp"
#include "ui/runtime.hpp"

namespace {

using namespace brindel;
using namespace brindel::ui;
namespace fs = std::filesystem;

const fs::path kPack = fs::path(BRINDEL_SOURCE_DIR) / "content/api/contenu";

CurriculumDoc pack_curriculum() {
    std::ifstream in(kPack / "curriculum.json", std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return std::get<CurriculumDoc>(decode_curriculum(text));
}

// The key and lesson keys of the level with the most lessons.
std::pair<std::string, std::vector<std::string>> largest_level(const CurriculumDoc& doc) {
    std::pair<std::string, std::vector<std::string>> best;
    for (const auto& l : doc.levels) {
        std::vector<std::string> keys;
        for (const auto& s : l.subjects)
            for (auto& k : subject_lesson_keys(doc, l.key, s.key)) keys.push_back(std::move(k));
        if (keys.size() > best.second.size()) best = {l.key, std::move(keys)};
    }
    return best;
}

// The root's contexts, with the notebook handed out so that the benchmark can change it.
Node Root(const Host* host, History* history, CarnetCtx** carnet) {
    provide_context(HostCtx{host});
    provide_contenu(*host);
    provide_foyer(*host);
    *carnet = &provide_carnet(*host);
    provide_context(PibouCtx{});
    return router<Route>({.routes = app_routes(),
                          .screen = [](const Route& r) -> Node {
                              if (auto* c = std::get_if<route::Classe>(&r)) return component(Classe, c->level);
                              return empty();
                          },
                          .history = history});
}

// The whole application state, loaded once: the pack served from memory, a notebook folder.
struct App {
    testing::ScriptedHost service;
    fs::path roaming =
        fs::temp_directory_path() / fmt::format("classe-bench-{}-{}", ::getpid(), std::random_device{}());
    History history{"/"};
    VirtualLoop loop;
    std::size_t edits = 0;
    Runtime runtime{loop, [this](const std::vector<Edit>& batch) { edits += batch.size(); }};
    CarnetCtx* carnet = nullptr;

    App() {
        fs::create_directories(roaming);
        service.host.roaming_dir = roaming;
        service.serve_folder(kPack);
        runtime.mount(component(Root, static_cast<const Host*>(&service.host), &history, &carnet));
        settle();
    }
    ~App() {
        runtime.unmount();
        std::error_code ec;
        fs::remove_all(roaming, ec);
    }
    void settle() {
        do {
            service.answer_all();
            loop.run_until_idle();
            runtime.flush();
        } while (!service.pending.empty() || !service.posted.empty() || loop.has_pending_posts());
    }
};

// From an empty outlet to the class screen with its recitation cards.
void BM_ClasseFirstRender(benchmark::State& state) {
    const auto [level, lessons] = largest_level(pack_curriculum());
    App app;
    for (auto _ : state) {
        app.history.push("/classe/" + level);
        app.settle();
        state.PauseTiming();
        app.history.push("/");
        app.settle();
        state.ResumeTiming();
    }
    state.SetLabel(fmt::format("{}: {} lessons", level, lessons.size()));
}
BENCHMARK(BM_ClasseFirstRender)->Unit(benchmark::kMicrosecond);

// One lesson enters or leaves the done list; the screen follows.
void BM_ClasseRerenderAfterNotebookChange(benchmark::State& state) {
    const auto [level, lessons] = largest_level(pack_curriculum());
    App app;
    app.history.push("/classe/" + level);
    app.settle();
    const std::string& key = lessons[lessons.size() / 2];
    bool done = false;
    std::size_t before = app.edits;
    for (auto _ : state) {
        done = !done;
        app.carnet->carnet.update([&](Carnet& c) {
            if (done) c.done.push_back(key);
            else c.done.pop_back();
        });
        app.runtime.flush();
    }
    state.counters["edits"] = benchmark::Counter(static_cast<double>(app.edits - before),
                                                 benchmark::Counter::kAvgIterations);
    state.SetLabel(fmt::format("{}: {} lessons", level, lessons.size()));
}
BENCHMARK(BM_ClasseRerenderAfterNotebookChange)->Unit(benchmark::kMicrosecond);

void BM_BaselineLessonKeys(benchmark::State& state) {
    const CurriculumDoc doc = pack_curriculum();
    const auto [level, lessons] = largest_level(doc);
    const LevelUi* lv = nullptr;
    for (const auto& l : doc.levels)
        if (l.key == level) lv = &l;
    for (auto _ : state) {
        std::size_t keys = 0;
        for (const auto& s : lv->subjects) keys += subject_lesson_keys(doc, lv->key, s.key).size();
        benchmark::DoNotOptimize(keys);
    }
}
BENCHMARK(BM_BaselineLessonKeys)->Unit(benchmark::kMicrosecond);

}  // namespace
