// The daily review's due list of the bundled pack's largest level from a notebook of 10,000
// attempts (goal: at most 5 ms): replaying every practised lesson through the memory model,
// with and without the check that each due lesson has exercises. Baseline: the replay alone.

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include <fmt/format.h>

#include "bundled_pack.hpp"
#include "engine/random.hpp"
#include "services/content.hpp"
#include "services/revision.hpp"

namespace {

using namespace brindel;
namespace fs = std::filesystem;

constexpr std::int64_t kNow = 1'767'268'800;  // 2026-01-01T12:00:00Z
constexpr std::size_t kAttempts = 10'000;

struct Fixture {
    CurriculumDoc doc;
    std::shared_ptr<const Engine> engine;
    std::string level;
    Carnet carnet;
};

std::string iso(std::int64_t seconds) {
    const std::chrono::year_month_day date{std::chrono::sys_days{std::chrono::days{seconds / 86400}}};
    const std::int64_t rest = seconds % 86400;
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.000Z", static_cast<int>(date.year()),
                       static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()), rest / 3600,
                       rest / 60 % 60, rest % 60);
}

const Fixture& fixture() {
    static const Fixture f = [] {
        Fixture out;
        const auto docs = bench::read_pack();
        for (const auto& d : docs)
            if (d.name == "curriculum.json") out.doc = std::get<CurriculumDoc>(decode_curriculum(d.text));
        out.engine = std::get<std::shared_ptr<const Engine>>(build_engine(docs));
        // The level with the most lessons, every one of them practised.
        std::vector<std::string> keys;
        for (const auto& level : out.doc.levels) {
            std::vector<std::string> these;
            for (const auto& subject : level.subjects)
                for (const auto& e : lesson_entries(out.doc, level.key + "/" + subject.key))
                    these.push_back(lesson_key(level.key, subject.key, e.code));
            if (these.size() > keys.size()) {
                keys = std::move(these);
                out.level = level.key;
            }
        }
        // Two school years of practice, a few minutes apart at most, a quarter of them failed.
        Rng rng{42};
        std::int64_t at = kNow - 730 * 86400;
        for (std::size_t i = 0; i < kAttempts; ++i) {
            at += 60 + static_cast<std::int64_t>(index_below(rng, 12'000));
            const auto& key = keys[index_below(rng, keys.size())];
            const std::uint64_t errors = index_below(rng, 4) == 0 ? 5 : index_below(rng, 3);
            out.carnet.attempts[key].push_back({iso(at), errors, 10, 60});
        }
        for (auto& [key, list] : out.carnet.attempts)
            std::sort(list.begin(), list.end(), [](const LessonAttempt& a, const LessonAttempt& b) { return a.at < b.at; });
        return out;
    }();
    return f;
}

void RevisionDueList(benchmark::State& state) {
    const auto& f = fixture();
    std::size_t due = 0;
    for (auto _ : state) {
        auto plan = revision_plan(f.carnet, f.doc, f.engine.get(), f.level, kNow, review::Calendar{3600});
        due = plan.due.size();
        benchmark::DoNotOptimize(plan);
    }
    state.counters["due"] = static_cast<double>(due);
    state.counters["attempts"] = static_cast<double>(kAttempts);
}
BENCHMARK(RevisionDueList)->Unit(benchmark::kMillisecond);

void RevisionDueListWithoutEngine(benchmark::State& state) {
    const auto& f = fixture();
    for (auto _ : state) {
        auto plan = revision_plan(f.carnet, f.doc, nullptr, f.level, kNow, review::Calendar{3600});
        benchmark::DoNotOptimize(plan);
    }
}
BENCHMARK(RevisionDueListWithoutEngine)->Unit(benchmark::kMillisecond);

// Baseline: parsing and replaying the same attempts, with no curriculum lookups.
void ReplayAloneBaseline(benchmark::State& state) {
    const auto& f = fixture();
    for (auto _ : state) {
        std::size_t n = 0;
        for (const auto& [key, list] : f.carnet.attempts) {
            std::vector<review::Review> reviews;
            reviews.reserve(list.size());
            for (const auto& a : list)
                if (auto at = review::epoch_seconds(a.at)) reviews.push_back({*at, review::passed(a.errors, a.total)});
            n += review::replay(std::move(reviews), review::Calendar{3600}).has_value();
        }
        benchmark::DoNotOptimize(n);
    }
}
BENCHMARK(ReplayAloneBaseline)->Unit(benchmark::kMillisecond);

}  // namespace
