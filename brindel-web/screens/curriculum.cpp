/*
 * Builds the programme screen of one subject. It lists the subject's domains and chapters, and
 * each lesson row shows acquired, practised, to-review and best-mark marks. Knowledge tests are
 * offered per chapter and for the whole subject when at least four lessons can be questioned. A
 * running-test signal switches the page to the test panel. Finishing a test records an attempt in
 * the notebook, a test record and journal entries through the host. Lessons are marked acquired
 * when the mark is above 9. Testable lessons are cached per engine in a scope slot. Test records
 * are loaded for the current pupil and kept in a signal that finishing extends.
 */
#include "curriculum.hpp"

#include <algorithm>
#include <optional>

#include <fmt/format.h>

#include "kit/kit.hpp"
#include "screens/test_panel.hpp"
#include "screens/lecon.hpp"
#include "services/carnet.hpp"
#include "services/foyer.hpp"
#include "services/seance.hpp"
#include "services/suivi.hpp"
#include "ui/router.hpp"
#include "ui/runtime.hpp"

namespace brindel {

using namespace ui;

// Folds milliseconds into 0..2147483646, and the double modulo keeps negatives non-negative. For
// -1: -1 % m is -1, +m gives 2147483646, and % m leaves 2147483646. For 5000000000: 5000000000 -
// 2m gives 705032706.
std::uint32_t test_seed(std::int64_t millis) {
    constexpr std::int64_t m = 2147483647;
    return static_cast<std::uint32_t>(((millis % m) + m) % m);
}

namespace {

// A test needs at least this many lessons that can be questioned.
constexpr std::size_t kMinTestable = 4;

// The testable lessons of the subject, worked out once per engine: asking costs a whole series
// per lesson, far too much for every render.
struct TestableCache {
    // The engine the lessons were computed for. The list is valid only while this matches.
    const Engine* engine = nullptr;
    std::vector<Lesson> lessons;
};

const std::vector<Lesson>& testable_of(const Engine* engine, std::string_view scope) {
    // The slot is created once for this component scope and reused by later renders.
    auto& cache = current_scope().slot<TestableCache>([] { return TestableCache{}; });
    // Recomputes only when the engine pointer changes. A null engine gives an empty list, which
    // offers no tests.
    if (cache.engine != engine) {
        cache.lessons = engine ? testable_lessons(*engine, scope) : std::vector<Lesson>{};
        cache.engine = engine;
    }
    return cache.lessons;
}

// The same list restricted to one chapter, in curriculum order.
std::vector<Lesson> testable_in(const std::vector<Lesson>& testable, const ChapterUi& chapter) {
    std::vector<Lesson> out;
    // Keeps the testable list's order and drops lessons not in the chapter, comparing codes.
    for (const auto& l : testable) {
        if (std::any_of(chapter.lessons.begin(), chapter.lessons.end(),
                        [&](const LessonRefUi& r) { return r.code == l.code; }))
            out.push_back(l);
    }
    return out;
}

// What the drawn circle says, for screen readers.
std::optional<Node> standing_words(const LessonMarks& m) {
    // Acquired wins over practised; a lesson with neither adds nothing.
    if (m.acquired) return span({cls("sr-only")}, text("(acquise)"));
    if (m.best) return span({cls("sr-only")}, text("(pratiquée)"));
    return std::nullopt;
}

Node Redirect(Route to) {
    auto& nav = use_navigator<Route>();
    // The redirect happens in an effect, not during render. `replace` keeps the bad URL out of the
    // history.
    use_effect([&nav, to] { nav.replace(to); });
    return empty();
}

// The subject's past tests, newest first: their card closes, their results stay findable.
Node PastTests(std::vector<PastTest> tests, std::vector<LessonEntry> entries) {
    if (tests.empty()) return empty();
    // Falls back to the code when no entry has that code.
    auto title_of = [&](const std::string& code) {
        for (const auto& e : entries)
            if (e.code == code) return e.title;
        return code;
    };
    std::vector<Node> rows;
    for (std::size_t i = 0; i < tests.size(); ++i) {
        const auto& t = tests[i];
        // Whole-subject tests have an item ending in "/test/all". Otherwise the label is the
        // item's last path segment. With no slash, rfind gives npos and npos + 1 wraps to 0, so
        // the whole item is used.
        const bool whole = t.item.ends_with("/test/all");
        std::string review;
        // Lesson titles to review, joined with commas; none means no review line.
        for (const auto& code : t.to_review) review += (review.empty() ? "" : ", ") + title_of(code);
        // Rows are keyed by position in the list.
        rows.push_back(li({key(std::to_string(i)), cls("flex flex-col gap-1 border-b px-4 py-3 last:border-b-0")},
                          div({cls("flex items-baseline justify-between gap-3 text-sm")},
                              span({}, text(fmt::format("{} · {}", attempt_date_text(t.at),
                                                        whole ? std::string("toute la matière")
                                                              : "chapitre " + t.item.substr(t.item.rfind('/') + 1)))),
                              span({cls("font-semibold tabular-nums")}, text(fmt::format("{}/20", t.mark)))),
                          review.empty() ? empty()
                                         : p({cls("text-muted-foreground text-sm")}, text("À revoir : " + review))));
    }
    return section({cls("flex flex-col gap-3"), aria("labelledby", "past-tests")},
                   h2({id("past-tests"), cls("text-2xl font-bold text-nuit dark:text-ciel")}, text("Tests passés")),
                   ul({cls("overflow-hidden rounded-xl border bg-card")}, std::move(rows)));
}

}  // namespace

Node LessonRow(route::Lecon to, std::string code, std::string title, LessonMarks marks) {
    const bool done = marks.acquired;
    // Acquired: a full gold circle with a tick. Practised: a gold ring with a dot.
    Node circle = done ? span({cls("grid size-5 flex-none place-items-center rounded-full border-2 border-or bg-or "
                                   "text-nuit-profonde")},
                              component(Icon, std::string("Check"), std::optional<std::string>("size-3")))
                  : marks.best ? span({cls("grid size-5 flex-none place-items-center rounded-full border-2 border-or")},
                                      span({cls("size-2 rounded-full bg-or")}))
                               : span({cls("grid size-5 flex-none place-items-center rounded-full border-2 "
                                           "border-muted-foreground/40")});
    Node review = marks.to_review
                      ? span({cls("flex-none rounded-full bg-destructive/10 px-2 py-0.5 font-semibold text-destructive "
                                  "text-xs")},
                             text("à revoir"))
                      : empty();
    // The best mark is out of 20, with a tooltip naming it.
    Node best = marks.best ? span({cls("flex-none font-semibold text-sm tabular-nums"), ui::title("Meilleure note")},
                                  text(fmt::format("{}/20", *marks.best)))
                           : empty();
    return link(Route{std::move(to)},
                {cls("flex items-center gap-3 border-b px-4 py-2.5 text-left last:border-b-0 hover:bg-muted/40")},
                std::move(circle),
                // Long codes give way to the title on narrow windows.
                span({cls("max-w-[35%] flex-none truncate rounded bg-muted px-1.5 py-0.5 font-mono text-xs "
                          "text-muted-foreground sm:max-w-[45%]")},
                     text(code)),
                span({cls(done ? "min-w-0 flex-1 truncate text-sm text-muted-foreground" : "min-w-0 flex-1 truncate text-sm")},
                     text(title)),
                std::move(review), std::move(best),
                // The circle is only drawn: screen readers hear this instead.
                standing_words(marks));
}

Node ChapterCard(std::string level, std::string subject, ChapterUi chapter, std::vector<Lesson> testable,
                 StartTest start, std::vector<std::string> to_review) {
    auto& carnet = use_context<CarnetCtx>();
    std::optional<Node> test_button;
    // The button appears only with at least four testable lessons. The handler captures by value
    // so it stays valid after this render.
    if (testable.size() >= kMinTestable) {
        auto id = chapter.code;
        auto title = fmt::format("{} · {}", chapter.code, chapter.title);
        test_button = button({type("button"), on_click([start, id, title, testable] { start(id, title, testable); }),
                              cls("inline-flex flex-none items-center gap-1 rounded-md bg-[#6c5ce7] px-2.5 py-1 text-xs "
                                  "font-semibold text-white hover:bg-[#5a4bd6]")},
                             component(Icon, std::string("GraduationCap"), std::optional<std::string>("size-3.5")),
                             text("Test"));
    }
    std::vector<Node> rows;
    rows.reserve(chapter.lessons.size());
    for (const auto& lesson : chapter.lessons) {
        const std::string item = lesson_key(level, subject, lesson.code);
        // Built per lesson: done flag, best mark of the recorded attempts, and whether the lesson
        // code is in the review list.
        LessonMarks marks{carnet.is_done(item), best_mark(carnet.attempts_of(item)),
                          std::find(to_review.begin(), to_review.end(), lesson.code) != to_review.end()};
        rows.push_back(keyed(lesson.code, component(LessonRow, route::Lecon{level, subject, lesson.code}, lesson.code,
                                                    lesson.title, marks)));
    }
    return article({cls("overflow-hidden rounded-xl border bg-card")},
                   div({cls("flex items-center gap-3 border-b bg-muted/60 px-4 py-2.5")},
                       h3({cls("min-w-0 flex-1 text-base font-semibold")}, text(fmt::format("{} · {}", chapter.code, chapter.title))),
                       std::move(test_button)),
                   div({cls("flex flex-col")}, std::move(rows)));
}

Node Curriculum(std::string level, std::string subject) {
    auto& contenu = use_context<Contenu>();
    auto& carnet = use_context<CarnetCtx>();
    const Host* host = use_context<HostCtx>().host;
    auto& nav = use_navigator<Route>();
    // Empty shows the programme; a value shows that test in place of the page.
    auto running = use_signal(std::optional<RunningTest>());
    // Back from a test, the keyboard focus returns to the programme's heading.
    use_effect([running] {
        // Runs when no test is running, so closing a test returns focus to the page title.
        if (!running.get()) current_runtime().focus_heading(page_title);
    });
    const std::string scope = level + "/" + subject;
    // The tests' own records of the current pupil, read again when the pupil changes.
    const FoyerCtx* foyer = try_use_context<FoyerCtx>();
    // Without a household context there is no pupil.
    const std::optional<std::string> pupil = foyer ? foyer->eleve_courant() : std::nullopt;
    auto tests = use_signal(std::vector<TestRecord>());
    // Reloads the pupil's test records through the host into the signal.
    use_effect([foyer, host, tests] { tests.set(load_tests(*host, foyer ? foyer->eleve_courant() : std::nullopt)); });

    const auto& engine_state = contenu.engine.get();
    // Computed before the early returns, so the cache slot is reached on every render. While the
    // engine is not ready, null yields no testable lessons.
    const std::vector<Lesson>& testable = testable_of(engine_state.is_ready() ? engine_state.value()->get() : nullptr, scope);

    const auto& state = contenu.curriculum.get();
    if (state.is_pending()) return component(Patience, std::string("le programme"));
    if (state.is_failed()) return component(Panne, state.error());
    const CurriculumDoc& doc = *state.value();

    auto lv = std::find_if(doc.levels.begin(), doc.levels.end(), [&](const LevelUi& l) { return l.key == level; });
    // An unknown level goes to the hall, an unknown subject to its class.
    if (lv == doc.levels.end()) return component(Redirect, Route{route::Hall{}});
    auto sj = std::find_if(lv->subjects.begin(), lv->subjects.end(), [&](const SubjectUi& s) { return s.key == subject; });
    if (sj == lv->subjects.end()) return component(Redirect, Route{route::Classe{level}});

    const std::vector<LessonEntry> entries = lesson_entries(doc, scope);

    // While a test runs, its panel replaces the whole programme.
    if (const auto& test = running.get()) {
        std::vector<LessonRefUi> lessons;
        lessons.reserve(entries.size());
        for (const auto& e : entries) lessons.push_back({e.code, e.title});
        auto on_close = [running] { running.set(std::nullopt); };
        // Clears the test before pushing the lesson route, so coming back shows the programme.
        auto on_open = [running, &nav, level, subject](std::string code) {
            running.set(std::nullopt);
            nav.push(route::Lecon{level, subject, std::move(code)});
        };
        // Captures by value, including the pupil read at this render.
        auto on_finish = [&carnet, host, level, subject, id = test->id, pupil, tests](TestOutcome outcome,
                                                                                      std::uint64_t seconds) {
            const std::string at = now_iso(*host);
            const std::string item = test_key(level, subject, id);
            // Wrong answers are total minus correct: 7 right of 10 records 3.
            carnet.record(item, LessonAttempt{at, outcome.total - outcome.correct, outcome.total, seconds}, false);
            // What the notebook cannot hold: the lessons acquired and those to review.
            TestRecord record{at, item, outcome.mark > 9 ? outcome.acquired : std::vector<std::string>{}, outcome.to_review};
            // The record keeps acquired lessons only when the mark is above 9, and always the
            // lessons to review.
            add_test(*host, pupil, record);
            // Each question in the journal under its lesson, for the parents' list of mistakes;
            // the test's time stands for the series.
            const auto series = static_cast<std::uint32_t>(now_millis(*host) % 2147483647);
            for (std::size_t i = 0; i < outcome.answers.size(); ++i) {
                const TestAnswer& a = outcome.answers[i];
                append_journal(*host, pupil,
                               JournalEntry{at, lesson_key(level, subject, a.code), series, i, a.prompt, a.expected, a.given, a.right});
            }
            // Appends the new record to the signal so past tests and review marks update without
            // reloading.
            tests.update([&](std::vector<TestRecord>& all) { all.push_back(std::move(record)); });
            // The same bar as the record: a mark of 10 or more out of 20 marks the acquired
            // lessons in the notebook.
            if (outcome.mark > 9) {
                std::vector<std::string> keys;
                keys.reserve(outcome.acquired.size());
                for (const auto& code : outcome.acquired) keys.push_back(lesson_key(level, subject, code));
                carnet.mark_acquired(std::move(keys));
            }
        };
        return div({cls("mx-auto flex w-full max-w-2xl flex-col gap-6 px-6 py-8")},
                   component(KnowledgeTestPanel, test->title, test->entries, std::move(lessons), OpenLesson(on_open),
                             FinishTest(on_finish), CloseTest(on_close)));
    }

    // Stays empty until the engine is ready, which hides every test button below.
    StartTest start;
    if (engine_state.is_ready()) {
        start = [running, host, scope, engine = *engine_state.value()](std::string id, std::string title,
                                                                        const std::vector<Lesson>& lessons) {
            // Seeded from the current time. If no test can be built, nothing changes.
            auto test = knowledge_test(*engine, scope, lessons, test_seed(now_millis(*host)));
            if (!test) return;
            running.set(RunningTest{std::move(id), std::move(title), std::move(*test)});
            scroll_to_top(*host);
        };
    }

    std::vector<std::string> keys;
    keys.reserve(entries.size());
    for (const auto& e : entries) keys.push_back(lesson_key(level, subject, e.code));
    // Progress covers only the subject's curriculum lessons.
    const Avancement progress = avancement_of(carnet, keys);
    const auto done = static_cast<unsigned>(progress.acquises);
    const auto total = static_cast<unsigned>(entries.size());
    const Carnet& notebook = carnet.carnet.get();
    const auto& records = tests.get();
    std::vector<std::string> to_review;
    // Each lesson is checked against the notebook and the test records.
    for (const auto& e : entries)
        if (is_to_review(notebook, records, level, subject, e.code)) to_review.push_back(e.code);

    std::optional<Node> subject_test;
    // The whole-subject test needs both a ready engine and at least four testable lessons.
    if (start && testable.size() >= kMinTestable) {
        subject_test = button({type("button"),
                               on_click([start, title = sj->title + " — toute la matière", testable] {
                                   start("all", title, testable);
                               }),
                               cls("inline-flex w-fit items-center gap-2 rounded-lg bg-white/10 px-4 py-2 text-sm "
                                   "font-semibold text-white ring-1 ring-white/30 hover:bg-white/20 "
                                   "focus-visible:outline-or")},
                              component(Icon, std::string("GraduationCap"), std::optional<std::string>("size-4")),
                              text("Test de connaissances"));
    }

    std::vector<Node> sections;
    auto domains = doc.curricula.find(scope);
    if (domains != doc.curricula.end()) {
        for (const auto& domain : domains->second) {
            std::vector<Node> cards;
            for (const auto& chapter : domain.chapters) {
                // Without `start` each chapter gets no testable lessons, so no chapter button.
                cards.push_back(keyed(chapter.code, component(ChapterCard, level, subject, chapter,
                                                              start ? testable_in(testable, chapter) : std::vector<Lesson>{},
                                                              start, to_review)));
            }
            sections.push_back(section({cls("flex flex-col gap-3")},
                                       h2({cls("text-2xl font-bold text-nuit dark:text-ciel")}, text(domain.title)),
                                       std::move(cards)));
        }
    }

    // Under two lessons the heading uses `count_text`; otherwise it reads "les N leçons". Past
    // tests are listed last.
    return div(
        {cls("mx-auto flex w-full max-w-4xl flex-col gap-6 px-6 py-8")},
        header({cls("flex flex-col gap-4 rounded-2xl bg-nuit p-6 text-white shadow-sm")},
               link(Route{route::Classe{level}},
                    {cls("inline-flex w-fit items-center gap-1.5 rounded text-sm text-white/80 hover:text-white "
                         "focus-visible:outline-or")},
                    component(Icon, std::string("ArrowLeft"), std::optional<std::string>("size-4")),
                    text("Classe de " + lv->label)),
               h1({cls("text-3xl font-bold sm:text-4xl")}, text(total < 2 ? fmt::format("{} — {}", sj->title, count_text(total, "leçon", "leçons"))
                                                           : fmt::format("{} — les {} leçons", sj->title, total))),
               div({cls("flex items-center gap-3")},
                   div({cls("flex-1")}, component(ProgressBar, done, total, std::optional<std::string>("bg-white/20"))),
                   span({cls("flex-none text-sm font-semibold text-or tabular-nums")},
                        text(avancement_text(progress)))),
               std::move(subject_test)),
        std::move(sections), component(PastTests, past_tests(notebook, records, level, subject), entries));
}

}  // namespace brindel
