/*
 * Builds the daily review from the notebook. lesson_reviews turns one lesson's own attempts into
 * dated pass/fail reviews, and for a lesson marked done it adds the first passed test covering it.
 * revision_plan replays those reviews through the scheduler for every lesson of a level and keeps
 * the ones due now, each with its recall. revision_series draws questions for the due lessons from
 * the engine, taking them in rounds and shuffling them from one seed. revision_attempts folds a
 * finished series' answers back into one attempt per lesson, and local_calendar gives the day
 * offset the plan counts with.
 */
#include "revision.hpp"

#include <algorithm>
#include <chrono>
#include <ctime>

#include <fmt/format.h>

#include "engine/random.hpp"
#include "engine/registry.hpp"

namespace brindel {

std::vector<review::Review> lesson_reviews(const Carnet& carnet, std::string_view level, std::string_view subject,
                                           const LessonEntry& lesson) {
    std::vector<review::Review> out;
    const std::string key = lesson_key(level, subject, lesson.code);
    // Each own attempt becomes one review at its stored time; an attempt whose time cannot be
    // parsed is dropped alone, and the others still count.
    if (auto it = carnet.attempts.find(key); it != carnet.attempts.end()) {
        for (const auto& a : it->second)
            if (auto at = review::epoch_seconds(a.at)) out.push_back({*at, review::passed(a.errors, a.total)});
    }
    // Tests only count for a lesson listed in `done`; a lesson that is not done gets nothing from
    // a passed test.
    if (std::find(carnet.done.begin(), carnet.done.end(), key) != carnet.done.end()) {
        // The tests of this subject are keyed by "all" or a chapter code; a passed one (10/20)
        // is what marked the lesson as acquired.
        const std::string all = test_key(level, subject, "all");
        const std::string chapter = test_key(level, subject, lesson.chapter.code);
        std::optional<std::int64_t> acquired;
        // The earliest qualifying time across both keys wins: a chapter test passed 20 days ago
        // and a whole-subject test passed 3 days ago give one review dated 20 days ago.
        for (const auto& test : {all, chapter}) {
            auto it = carnet.attempts.find(test);
            if (it == carnet.attempts.end()) continue;
            for (const auto& a : it->second) {
                auto at = review::epoch_seconds(a.at);
                // A zero total is skipped before any mark is computed; in the tests, 4 errors out
                // of 8 qualifies while 9 out of 10 does not.
                if (!at || a.total == 0 || review::mark_out_of_20(a.errors, a.total) < 10) continue;
                if (!acquired || *at < *acquired) acquired = *at;
            }
        }
        // At most one test review is added, after the lesson's own reviews, so it may come after
        // own attempts that have later dates.
        if (acquired) out.push_back({*acquired, true});
    }
    return out;
}

RevisionPlan revision_plan(const Carnet& carnet, const CurriculumDoc& doc, const Engine* engine, std::string_view level,
                           std::int64_t now_seconds, const review::Calendar& calendar) {
    RevisionPlan plan;
    // Set before either early return, so an unknown level or an empty notebook still reports
    // today's day number.
    plan.today = calendar.day_of(now_seconds);
    auto lv = std::find_if(doc.levels.begin(), doc.levels.end(), [&](const LevelUi& l) { return l.key == level; });
    if (lv == doc.levels.end()) return plan;
    // Only lessons the notebook mentions can have been practised: the rest is skipped cheaply.
    const std::string prefix = fmt::format("{}/", level);
    // The trailing slash keeps other levels out: "cm1/" matches "cm1/maths/lesson/tables" but not
    // "cm10/..." or "ce1/...".
    const bool any = std::any_of(carnet.attempts.begin(), carnet.attempts.end(),
                                 [&](const auto& item) { return item.first.starts_with(prefix); }) ||
                     std::any_of(carnet.done.begin(), carnet.done.end(),
                                 [&](const std::string& k) { return k.starts_with(prefix); });
    if (!any) return plan;

    std::vector<review::Scheduled> scheduled;
    std::vector<LessonRevision> lessons;
    for (const auto& subject : lv->subjects) {
        const std::string scope = fmt::format("{}/{}", level, subject.key);
        for (const auto& entry : lesson_entries(doc, scope)) {
            // A lesson with no reviews replays to no state and is skipped, so a lesson that was
            // never practised is never due.
            auto state = review::replay(lesson_reviews(carnet, level, subject.key, entry), calendar);
            if (!state) continue;
            // Without an engine, the source-kind filter is not applied at all, so lessons without
            // exercises are kept.
            if (engine) {
                const auto kind = source_kind(*engine, scope, entry.title);
                if (kind == SourceKind::none || kind == SourceKind::coded_orphan) continue;
            }
            const std::string key = lesson_key(level, subject.key, entry.code);
            // `scheduled` and `lessons` are filled together with the same key, so each key handed
            // to due_now has its lesson in `lessons`.
            scheduled.push_back({key, *state});
            lessons.push_back({key, subject.key, entry.code, entry.title, *state, 0});
        }
    }
    const auto due = review::due_now(scheduled, now_seconds, calendar);
    plan.next_day = due.next_day;
    for (const auto& item : due.due) {
        // plan.due follows the order of due.due; each entry copies the stored lesson and takes its
        // recall from the scheduler's item.
        auto it = std::find_if(lessons.begin(), lessons.end(), [&](const LessonRevision& l) { return l.key == item.key; });
        LessonRevision lesson = *it;
        lesson.recall = item.recall;
        plan.due.push_back(std::move(lesson));
    }
    return plan;
}

RevisionSeries revision_series(const Engine& engine, std::string_view level, const std::vector<LessonRevision>& due,
                               std::uint32_t seed) {
    RevisionSeries series;
    // One generator serves both steps: the lesson seeds are drawn first, in plan order, and the
    // shuffle after that continues from the same generator. The same seed and due list therefore
    // give the same series.
    Rng rng{seed};
    // Each lesson draws its own series with a seed of its own, taken from the series' source.
    std::vector<std::vector<Question>> drawn;
    for (const auto& lesson : due) {
        // The cap counts only lessons that gave questions, so skipped lessons do not use up
        // places.
        if (series.lessons.size() == kRevisionSize) break;
        // The unit draw is scaled by 2^32 and truncated to a 32-bit seed.
        const auto lesson_seed = static_cast<std::uint32_t>(next_unit(rng) * 4294967296.0);
        auto questions = lesson_questions(engine, fmt::format("{}/{}", level, lesson.subject), lesson.title, lesson_seed);
        if (!questions || questions->empty()) continue;
        series.lessons.push_back(lesson);
        drawn.push_back(std::move(*questions));
    }
    // Each round takes question `round` of every lesson until ten are taken. With four lessons of
    // three or more questions, the rounds add 4, 4 and then 2, which gives 3, 3, 2 and 2 per
    // lesson; with two lessons the result is 6.
    for (std::size_t round = 0; round < kRevisionPerLesson; ++round) {
        for (std::size_t i = 0; i < drawn.size() && series.questions.size() < kRevisionSize; ++i)
            if (round < drawn[i].size()) series.questions.push_back({drawn[i][round], i});
    }
    // Mixed, so that one lesson's questions do not come in a row.
    for (std::size_t i = series.questions.size(); i > 1; --i)
        std::swap(series.questions[i - 1], series.questions[index_below(rng, i)]);
    return series;
}

std::vector<std::pair<std::string, LessonAttempt>> revision_attempts(const RevisionSeries& series,
                                                                     const std::vector<bool>& right,
                                                                     const std::vector<std::uint64_t>& millis_of,
                                                                     const std::string& at) {
    // Entries run parallel to series.lessons, and `seconds` holds milliseconds until it is
    // converted at the end.
    std::vector<LessonAttempt> per_lesson(series.lessons.size(), LessonAttempt{at, 0, 0, std::uint64_t{0}});
    for (std::size_t q = 0; q < series.questions.size(); ++q) {
        auto& attempt = per_lesson[series.questions[q].lesson];
        ++attempt.total;
        // A question with no recorded answer counts as an error.
        if (q >= right.size() || !right[q]) ++attempt.errors;
        // A question with no recorded time adds nothing to the lesson's time.
        if (q < millis_of.size()) *attempt.seconds += millis_of[q];
    }
    std::vector<std::pair<std::string, LessonAttempt>> out;
    // Lesson times are rounded to the nearest second: 4000 + 6000 + 300 = 10300 ms gives 10, and
    // 2700 ms gives 3.
    for (std::size_t i = 0; i < series.lessons.size(); ++i) {
        if (per_lesson[i].total == 0) continue;
        // Milliseconds so far; a lesson answered in well under a second still took time.
        per_lesson[i].seconds = std::max<std::uint64_t>((*per_lesson[i].seconds + 500) / 1000, 1);
        out.emplace_back(series.lessons[i].key, per_lesson[i]);
    }
    return out;
}

review::Calendar local_calendar(std::int64_t now_seconds) {
    const auto t = static_cast<std::time_t>(now_seconds);
    std::tm local{};
    std::tm utc{};
#ifdef _WIN32
    // Rereads the time-zone setting so that the local conversion uses the current one.
    _tzset();
    // If either conversion fails, a default-constructed calendar is returned.
    if (localtime_s(&local, &t) != 0 || gmtime_s(&utc, &t) != 0) return {};
#else
    tzset();
    if (!localtime_r(&t, &local) || !gmtime_r(&t, &utc)) return {};
#endif
    // The offset is the difference of the two broken-down times, both read as UTC.
    const auto as_utc = [](const std::tm& tm) {
        using namespace std::chrono;
        const year_month_day date{year{tm.tm_year + 1900}, month{static_cast<unsigned>(tm.tm_mon + 1)},
                                  day{static_cast<unsigned>(tm.tm_mday)}};
        // Days since the epoch times 86400, plus the time of day, with no zone applied.
        return static_cast<std::int64_t>(sys_days(date).time_since_epoch().count()) * 86400 + tm.tm_hour * 3600 +
               tm.tm_min * 60 + tm.tm_sec;
    };
    // Whole dates take part, so crossing midnight still works: local 01:00 on the next day against
    // UTC 23:00 gives +7200.
    return {static_cast<std::int32_t>(as_utc(local) - as_utc(utc))};
}

}  // namespace brindel
