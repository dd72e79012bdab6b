// Practice session: the start (drawing the series and rendering the first question) and one
// answer (check, verdict, and after the pause the next question), for typical lessons of the
// bundled pack: a bank, a family of the primary catalogue, a coded lesson with a figure, a
// conjugation. Edits are applied to the in-memory DOM, as the page applies them.
// Baseline: drawing the series alone.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

#include "engine/registry.hpp"
#include "screens/lesson_session.hpp"
#include "screens/shell.hpp"
#include "services/seance.hpp"
#include "ui/headless.hpp"

namespace {

namespace fs = std::filesystem;
using namespace brindel;
using namespace brindel::ui;

struct Lesson {
    const char* scope;
    const char* title;
};
const Lesson kLessons[] = {
    {"cm1/maths", "Les grands nombres"},
    {"cm1/maths", "Les tables de division"},
    {"cm1/maths", "Placer une fraction sur une droite graduée"},
    {"cm1/francais", "Le présent au CM1"},
};

const Engine& pack_engine() {
    static const std::shared_ptr<const Engine> engine = [] {
        std::vector<Document> docs;
        for (const auto& e : fs::directory_iterator(fs::path(BRINDEL_SOURCE_DIR) / "content/api/contenu")) {
            if (!e.is_regular_file() || e.path().extension() != ".json") continue;
            std::ifstream in(e.path(), std::ios::binary);
            docs.push_back({e.path().filename().string(), std::string(std::istreambuf_iterator<char>(in), {})});
        }
        auto built = build_engine(docs);
        if (auto* error = std::get_if<std::string>(&built)) throw std::runtime_error(*error);
        return std::get<std::shared_ptr<const Engine>>(built);
    }();
    return *engine;
}

Host bench_host() {
    Host h;
    h.clock_ms = [] { return std::int64_t{1'767'225'600'000}; };
    return h;
}

// The board over a series held here, as the lesson screen holds it.
Node Board(const Host* host, std::vector<Question> questions) {
    provide_context(HostCtx{host});
    auto series = use_signal(Seance{"bench", 1, std::move(questions), {}, 0});
    AnswerFn on_answer = [series](std::string text) {
        Seance s = series.peek();
        const auto right = seance_answer(s, text);
        series.set(std::move(s));
        return right.value_or(false);
    };
    return component(LessonSession, series.get(), on_answer, std::function<void()>([] {}));
}

std::vector<Question> draw(const Lesson& l, std::uint32_t seed) {
    auto s = lesson_questions(pack_engine(), l.scope, l.title, seed);
    if (!s || s->empty()) throw std::runtime_error(std::string("no questions for ") + l.title);
    return *s;
}

void BM_DrawSeries(benchmark::State& state) {
    const Lesson& l = kLessons[state.range(0)];
    std::uint32_t seed = 1;
    for (auto _ : state) benchmark::DoNotOptimize(draw(l, seed++));
    state.SetLabel(l.title);
}

void BM_SessionStart(benchmark::State& state) {
    const Lesson& l = kLessons[state.range(0)];
    const Host host = bench_host();
    std::uint32_t seed = 1;
    for (auto _ : state) {
        TestApp app(component(Board, &host, draw(l, seed++)));
        benchmark::DoNotOptimize(app.edit_count);
    }
    state.SetLabel(l.title);
}

// One answer: typed (or clicked), checked, its verdict shown; then the pause ends on the next
// question. Every tenth answer a new series is mounted, outside the timing.
void BM_Answer(benchmark::State& state) {
    const Lesson& l = kLessons[state.range(0)];
    const Host host = bench_host();
    std::uint32_t seed = 1;
    std::vector<Question> series;
    std::unique_ptr<TestApp> app;
    std::size_t at = 0;
    for (auto _ : state) {
        if (!app || at == series.size()) {
            state.PauseTiming();
            series = draw(l, seed++);
            app = std::make_unique<TestApp>(component(Board, &host, series));
            at = 0;
            state.ResumeTiming();
        }
        const Question& q = series[at++];
        if (q.multiple_choice && q.choices && !q.choices->empty()) {
            app->click(app->get_by_role("button", q.answer));
        } else {
            app->input(app->get_by_label("Votre réponse"), q.answer);
            app->submit(app->get_by_role("form"));
        }
        app->advance(900);
    }
    state.SetLabel(l.title);
}

BENCHMARK(BM_DrawSeries)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SessionStart)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Answer)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

}  // namespace
