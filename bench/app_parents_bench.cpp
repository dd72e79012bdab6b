// The parents' space for a child with 5,000 attempts spread over a year of the bundled pack's
// largest level: the figures alone, the printable report, and the screen's first render (native
// side only: edits go to a sink that counts them).

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <random>

#include <fmt/format.h>
#include <unistd.h>

#include "screens/classe.hpp"
#include "screens/parents.hpp"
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
// 2026-12-15T09:00:00Z.
constexpr std::int64_t kNow = 1'797'325'200'000;

CurriculumDoc pack_curriculum() {
    std::ifstream in(kPack / "curriculum.json", std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return std::get<CurriculumDoc>(decode_curriculum(text));
}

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

// 5,000 attempts over the last 365 days, on the level's lessons, in time order per lesson.
Carnet year_of_work(const std::vector<std::string>& lessons) {
    // 64 bits: a year in milliseconds is more than a 32-bit draw reaches (it would crowd the
    // work into the last 50 days).
    std::mt19937_64 rng(7);
    Carnet c;
    for (int i = 0; i < 5000; ++i) {
        const std::int64_t at = kNow - static_cast<std::int64_t>(rng() % (365ull * 86'400'000ull));
        const auto& key = lessons[rng() % lessons.size()];
        const std::uint64_t total = 5 + rng() % 6;
        c.attempts[key].push_back(LessonAttempt{iso_utc(at), rng() % (total + 1), total, 60 + rng() % 600});
    }
    for (auto& [key, list] : c.attempts)
        std::sort(list.begin(), list.end(), [](const LessonAttempt& a, const LessonAttempt& b) { return a.at < b.at; });
    for (std::size_t i = 0; i < lessons.size(); i += 3) c.done.push_back(lessons[i]);
    return c;
}

// Every attempt's questions in the journal, oldest first; prompts drawn from a dozen per lesson so
// that the same question comes back.
std::vector<JournalEntry> journal_of(const Carnet& c) {
    std::mt19937 rng(11);
    std::vector<JournalEntry> out;
    for (const auto& [key, list] : c.attempts)
        for (const auto& a : list)
            for (std::uint64_t i = 0; i < a.total; ++i) {
                const auto n = rng() % 12;
                out.push_back({a.at, key, 1, i, fmt::format("Question {} de {}", n, key), std::to_string(n), "?",
                               i >= a.errors});
            }
    std::sort(out.begin(), out.end(), [](const JournalEntry& a, const JournalEntry& b) { return a.at < b.at; });
    return out;
}

// A test each month of the year that puts a few lessons to review.
std::vector<TestRecord> tests_of(const std::vector<std::string>& lessons) {
    std::vector<TestRecord> out;
    for (int m = 0; m < 12; ++m) {
        TestRecord t{iso_utc(kNow - std::int64_t{m} * 30 * 86'400'000), "", {}, {}};
        for (std::size_t i = static_cast<std::size_t>(m); i < lessons.size(); i += 17) {
            auto k = split_item_key(lessons[i]);
            t.item = test_key(k->level, k->subject, "all");
            t.to_review.push_back(k->name);
        }
        if (!t.item.empty()) out.push_back(std::move(t));
    }
    return out;
}

void BM_BilanFigures(benchmark::State& state) {
    const auto doc = pack_curriculum();
    const auto [level, lessons] = largest_level(doc);
    const Carnet c = year_of_work(lessons);
    const auto journal = journal_of(c);
    const auto tests = tests_of(lessons);
    for (auto _ : state) {
        auto vue = bilan_vue(Traces{c, journal, tests}, &doc, "Léa", level, 30, kNow, 60);
        benchmark::DoNotOptimize(vue);
    }
    state.SetLabel(fmt::format("{}: {} lessons, 5000 attempts, {} answers", level, lessons.size(), journal.size()));
}
BENCHMARK(BM_BilanFigures)->Unit(benchmark::kMicrosecond);

void BM_BilanPrintableReport(benchmark::State& state) {
    const auto doc = pack_curriculum();
    const auto [level, lessons] = largest_level(doc);
    const Carnet c = year_of_work(lessons);
    const auto journal = journal_of(c);
    const auto tests = tests_of(lessons);
    const auto vue = bilan_vue(Traces{c, journal, tests}, &doc, "Léa", level, 365, kNow, 60);
    for (auto _ : state) {
        auto html = bilan_document(vue, "15/12/2026");
        benchmark::DoNotOptimize(html);
    }
}
BENCHMARK(BM_BilanPrintableReport)->Unit(benchmark::kMicrosecond);

// Reading back a year of answers from the journal file, whole (argument 0) or from the last N
// days on, as the parents' space does when it opens on a period.
void BM_JournalRead(benchmark::State& state) {
    const int days = static_cast<int>(state.range(0));
    std::optional<std::int64_t> since;
    if (days > 0) since = kNow - std::int64_t{days} * 86'400'000;
    const auto [level, lessons] = largest_level(pack_curriculum());
    const auto journal = journal_of(year_of_work(lessons));
    testing::ScriptedHost service;
    const fs::path roaming = fs::temp_directory_path() / fmt::format("journal-bench-{}", ::getpid());
    fs::create_directories(roaming);
    service.host.roaming_dir = roaming;
    for (const auto& e : journal) append_journal(service.host, std::nullopt, e);
    std::size_t read_back = 0;
    for (auto _ : state) {
        auto read = read_journal(service.host, std::nullopt, since);
        read_back = read.size();
        benchmark::DoNotOptimize(read);
    }
    state.SetLabel(fmt::format("{} answers written, {} read", journal.size(), read_back));
    std::error_code ec;
    fs::remove_all(roaming, ec);
}
BENCHMARK(BM_JournalRead)->Arg(0)->Arg(30)->Unit(benchmark::kMicrosecond);

Node Root(const Host* host, History* history) {
    provide_context(HostCtx{host});
    provide_contenu(*host);
    provide_foyer(*host);
    provide_carnet(*host);
    provide_context(PibouCtx{});
    return router<Route>({.routes = app_routes(),
                          .screen = [](const Route& r) -> Node {
                              if (std::holds_alternative<route::Parents>(r)) return component(EspaceParents);
                              return empty();
                          },
                          .history = history});
}

struct App {
    testing::ScriptedHost service;
    fs::path roaming = fs::temp_directory_path() / fmt::format("parents-bench-{}-{}", ::getpid(), std::random_device{}());
    History history{"/"};
    VirtualLoop loop;
    std::size_t edits = 0;
    Runtime runtime{loop, [this](const std::vector<Edit>& batch) { edits += batch.size(); }};

    App(const Carnet& c, const std::vector<JournalEntry>& journal, const std::vector<TestRecord>& tests) {
        fs::create_directories(roaming);
        service.host.roaming_dir = roaming;
        service.host.clock_ms = [] { return kNow; };
        service.serve_folder(kPack);
        Carnet copy = c;
        store_carnet(service.host, copy);
        for (const auto& e : journal) append_journal(service.host, std::nullopt, e);
        for (const auto& t : tests) add_test(service.host, std::nullopt, t);
        runtime.mount(component(Root, static_cast<const Host*>(&service.host), &history));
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

// From an empty outlet to the parents' space with its figures, tables and charts.
void BM_ParentsFirstRender(benchmark::State& state) {
    const auto [level, lessons] = largest_level(pack_curriculum());
    const Carnet c = year_of_work(lessons);
    App app(c, journal_of(c), tests_of(lessons));
    for (auto _ : state) {
        app.history.push("/parents");
        app.settle();
        state.PauseTiming();
        app.history.push("/");
        app.settle();
        state.ResumeTiming();
    }
    state.SetLabel(fmt::format("{}: 5000 attempts over a year, with their answers and tests", level));
}
BENCHMARK(BM_ParentsFirstRender)->Unit(benchmark::kMicrosecond);

}  // namespace
