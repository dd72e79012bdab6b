/*
 * Tests the curriculum screen by mounting it in a headless app behind the real router, with a
 * curriculum and a question engine built in memory. Screen owns the signals the screen reads
 * through contexts (content, engine, notebook), a frozen clock and the navigation history. Each
 * test sets that state, runs the app until idle and queries the rendered tree by role, text or
 * class. Tests that start a knowledge test first compute the expected draw from the same
 * clock-based seed the screen uses. They then answer by clicking choices and check the notebook,
 * the journal and the list shown afterwards.
 */
#include "screens/curriculum.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include <fmt/format.h>

#include "screens/test_panel.hpp"
#include "services/carnet.hpp"
#include "services/seance.hpp"
#include "ui/headless.hpp"
#include "ui/runtime.hpp"

namespace brindel {
namespace {

using namespace ui;

// Scope key of the maths subject: level and subject joined. It is also the prefix of every
// notebook key the tests check, such as "cm1/maths/lesson/M2".
constexpr const char* kMaths = "cm1/maths";

// Maths: chapter C1 has 4 bank lessons, C2 has 3 and one without exercises, C3 (another domain)
// has 10: 17 testable lessons. Français has 3, Sciences is listed but has no curriculum.
struct Fixture {
    std::shared_ptr<const Engine> engine;
    CurriculumDoc doc;

    Fixture() {
        auto e = std::make_shared<Engine>();
        // Registers one lesson in the three places the engine reads: the programme list, the
        // title-to-bank index and the bank itself. Its three questions all have "deux" as the
        // right answer, so answer() can pick right or wrong without knowing the question.
        auto bank_lesson = [&](const std::string& scope, const std::string& code, const std::string& title) {
            e->programme.lessons[scope].push_back({code, title});
            e->bank_index[scope][title] = BankRef{"banque.json", "SECTION", code};
            auto& facts = e->banks["banque.json"]["SECTION"][code];
            for (int i = 0; i < 3; ++i)
                facts.push_back({fmt::format("{} : question {}", code, i), {"un", "deux", "trois"}, "deux", std::nullopt});
        };
        // Builds a chapter of lessons prefix+from to prefix+to inclusive, each made testable
        // through bank_lesson; chapter(kMaths, "C1", ..., 1, 4, "M") gives M1 to M4.
        auto chapter = [&](const std::string& scope, std::string code, std::string title, int from, int to,
                           const char* prefix) {
            ChapterUi c{std::move(code), std::move(title), {}};
            for (int i = from; i <= to; ++i) {
                const std::string lesson = fmt::format("{}{}", prefix, i);
                const std::string lesson_title = "Leçon " + lesson;
                bank_lesson(scope, lesson, lesson_title);
                c.lessons.push_back({lesson, lesson_title});
            }
            return c;
        };
        auto c1 = chapter(kMaths, "C1", "Les nombres", 1, 4, "M");
        auto c2 = chapter(kMaths, "C2", "Calculer", 5, 7, "M");
        // M8 goes into the programme and into chapter C2 but not into the bank. It is therefore
        // listed (18 rows) but not testable (17), and it leaves C2 with only three testable
        // lessons.
        e->programme.lessons[kMaths].push_back({"M8", "Sans exercices"});
        c2.lessons.push_back({"M8", "Sans exercices"});
        auto c3 = chapter(kMaths, "C3", "Mesurer", 9, 18, "M");
        doc.curricula[kMaths] = {{"Nombres et calculs", {c1, c2}}, {"Grandeurs et mesures", {c3}}};
        doc.curricula["cm1/francais"] = {{"Lire", {chapter("cm1/francais", "F", "Lecture", 1, 3, "F")}}};
        LevelUi cm1;
        cm1.key = "cm1";
        cm1.label = "CM1";
        // Sciences is listed for the level but has no entry in doc.curricula, which the loading
        // test relies on for a header-only page.
        cm1.subjects = {{"maths", "Mathématiques", {}, {}, {}, {}, {}},
                        {"francais", "Français", {}, {}, {}, {}, {}},
                        {"sciences", "Sciences", {}, {}, {}, {}, {}}};
        doc.levels = {cm1};
        engine = e;
    }

    // The maths lessons the engine can question; the whole-subject tests build their expected draw
    // from this list.
    std::vector<Lesson> testable() const { return testable_lessons(*engine, kMaths); }
};

struct Screen {
    Fixture fixture;
    // Frozen clock in milliseconds. Both the test seed and the attempt timestamps come from it, so
    // tests move it by hand, as with now += 42'600.
    std::int64_t now = 1'700'000'000'123;
    Host host;
    // Scripts the screen asks the host to run, kept so a test can check that starting a test
    // scrolls to the top.
    std::vector<std::string> scripts;
    // Both loads start pending; the constructor makes them ready unless `ready` is false, which
    // keeps the loading message on screen.
    Signal<LoadState<CurriculumDoc>> curriculum{LoadState<CurriculumDoc>::pending()};
    Signal<LoadState<EngineRef>> engine{LoadState<EngineRef>::pending()};
    Signal<Carnet> carnet{Carnet{}};
    History history;
    std::unique_ptr<TestApp> app;

    // The history starts at the given path, so a route that redirects at once can be checked to
    // leave a single entry.
    explicit Screen(std::string path = "/classe/cm1/maths", bool ready = true) : history(std::move(path)) {
        host.clock_ms = [this] { return now; };
        host.run_script = [this](std::string_view s) { scripts.emplace_back(s); };
        if (ready) {
            curriculum.set(LoadState<CurriculumDoc>::ready(fixture.doc));
            engine.set(LoadState<EngineRef>::ready(fixture.engine));
        }
        // The app is built last, after the signals are set, so its first render already sees ready
        // content.
        app = std::make_unique<TestApp>(component(Root, this), &history);
    }

    // Renders every route other than the curriculum as its printed path, so a test can see that
    // navigation left the curriculum screen.
    static Node Elsewhere(std::string path) { return p({}, text("ailleurs " + path)); }
    static Node Root(Screen* s) {
        // Provides the host, the content and engine loads, and the notebook to everything under
        // the router.
        provide_context(HostCtx{&s->host});
        provide_context(Contenu{s->curriculum, s->engine});
        provide_context(CarnetCtx{&s->host, s->carnet, Signal<std::optional<std::string>>(std::nullopt)});
        return router<Route>({.routes = app_routes(),
                              .screen =
                                  [](const Route& r) {
                                      // Only the curriculum route renders the real screen; lesson
                                      // pages and redirect targets fall through to Elsewhere.
                                      if (auto* c = std::get_if<route::Curriculum>(&r))
                                          return component(Curriculum, c->level, c->subject);
                                      return component(Elsewhere, app_routes().print(r));
                                  },
                              .layout = nullptr,
                              .history = &s->history,
                              .unmatched = {}});
    }

    // The test the screen builds for these lessons at the current time.
    std::vector<TestEntry> expected(const std::vector<Lesson>& lessons) const {
        // This matches the screen's draw only if `now` is unchanged between this call and the
        // click that starts the test.
        return knowledge_test(*fixture.engine, kMaths, lessons, test_seed(now)).value();
    }
    // The first four testable lessons, which the tests take as chapter C1's M1 to M4.
    std::vector<Lesson> chapter_one() const {
        auto all = fixture.testable();
        all.resize(4);
        return all;
    }

    // Answers the test in order: true right, false wrong, nothing skipped.
    void answer(const std::vector<std::optional<bool>>& plan) {
        for (const auto& a : plan) {
            // Right means the fixture's answer "deux", wrong means the choice "trois"; each click
            // moves on to the next question.
            if (!a) app->click(app->get_by_role("button", "Je ne sais pas"));
            else app->click(app->get_by_role("button", *a ? "deux" : "trois"));
        }
    }
    // An absent key gives an empty list, so a test can compare against no attempt at all.
    std::vector<LessonAttempt> attempts(const std::string& key) const {
        auto it = carnet.peek().attempts.find(key);
        return it == carnet.peek().attempts.end() ? std::vector<LessonAttempt>{} : it->second;
    }
};

TEST(Curriculum, ListsDomainsChaptersAndLessonsWithWhatIsDone) {
    Screen s;
    // Done lessons: M2 and M9 in maths, F1 in French. The French one must not count, which gives 2
    // acquired.
    s.carnet.set(Carnet{{"cm1/maths/lesson/M2", "cm1/maths/lesson/M9", "cm1/francais/lesson/F1"}, {}});
    auto& app = *s.app;
    app.run_until_idle();
    EXPECT_EQ(app.get_by_role("heading", "Mathématiques — les 18 leçons").tag(), "h1");
    auto back = app.get_by_role("link", "Classe de CM1");
    EXPECT_EQ(back.attr("href"), "/classe/cm1");
    // Acquired comes from the done list and practised from attempts, out of all 18 listed lessons,
    // M8 included.
    app.get_by_text("2 acquises · 0 pratiquée sur 18");
    EXPECT_EQ(app.get_by_role("heading", "Nombres et calculs").attr("class"), "text-2xl font-bold text-nuit dark:text-ciel");
    app.get_by_role("heading", "Grandeurs et mesures");
    app.get_by_role("heading", "C2 · Calculer");

    // The lesson's row is the link that holds its title text.
    const DomNode& done = *app.get_by_text("Leçon M2").node().parent;
    EXPECT_EQ(*done.attr("href"), "/classe/cm1/maths/lecon/M2");
    EXPECT_EQ(*done.attr("class"), "flex items-center gap-3 border-b px-4 py-2.5 text-left last:border-b-0 hover:bg-muted/40");
    // The circle is only drawn; what screen readers hear instead.
    EXPECT_EQ(Dom::text_of(*done.children.back()), "(acquise)");
    EXPECT_EQ(app.all_by_text("(acquise)").size(), 2u);
    EXPECT_EQ(app.get_by_text("Leçon M2").attr("class"), "min-w-0 flex-1 truncate text-sm text-muted-foreground");
    EXPECT_EQ(app.get_by_text("Leçon M1").attr("class"), "min-w-0 flex-1 truncate text-sm");
    // One status circle per listed lesson: circles[0] is M1, not yet done, and circles[1] is M2,
    // acquired and filled.
    auto circles = app.all_by_class("size-5");
    ASSERT_EQ(circles.size(), 18u);
    EXPECT_EQ(circles[0].attr("class"), "grid size-5 flex-none place-items-center rounded-full border-2 border-muted-foreground/40");
    EXPECT_EQ(circles[1].attr("class"),
              "grid size-5 flex-none place-items-center rounded-full border-2 border-or bg-or text-nuit-profonde");

    // A lesson finished elsewhere shows at once.
    CarnetCtx{&s.host, s.carnet, Signal<std::optional<std::string>>(std::nullopt)}.mark_acquired({"cm1/maths/lesson/M1"});
    app.run_until_idle();
    app.get_by_text("3 acquises · 0 pratiquée sur 18");
    EXPECT_EQ(app.get_by_text("Leçon M1").attr("class"), "min-w-0 flex-1 truncate text-sm text-muted-foreground");

    // A practised lesson: its own circle, its best mark, counted apart from the acquired ones.
    // An acquired lesson practised too shows its mark and stays acquired.
    s.carnet.update([](Carnet& c) {
        // Attempt fields begin with time, errors, then questions. The best mark comes from the
        // fewest errors: 1 error out of 5 is 4/5, so 16/20, which beats 3 errors at 8/20.
        c.attempts["cm1/maths/lesson/M3"] = {{"2026-01-01T10:00:00.000Z", 3, 5, 40}, {"2026-01-02T10:00:00.000Z", 1, 5, 40}};
        // 3 errors out of 10 gives 7/10, so 14/20. M1 stays acquired, so only M3 raises the
        // practised count.
        c.attempts["cm1/maths/lesson/M1"] = {{"2026-01-01T10:00:00.000Z", 3, 10, 40}};
    });
    app.run_until_idle();
    app.get_by_text("3 acquises · 1 pratiquée sur 18");
    const DomNode& practised = *app.get_by_text("Leçon M3").node().parent;
    EXPECT_EQ(Dom::text_of(practised), "M3Leçon M316/20(pratiquée)");
    EXPECT_EQ(Dom::text_of(*app.get_by_text("Leçon M1").node().parent), "M1Leçon M114/20(acquise)");
    EXPECT_EQ(app.all_by_class("size-2").size(), 1u) << "the practised circle";

    // Clicking the title follows its row link to the lesson route.
    app.click(app.get_by_text("Leçon M3"));
    EXPECT_EQ(s.history.path(), "/classe/cm1/maths/lecon/M3");
}

TEST(Curriculum, TestButtonsNeedAReadyEngineAndFourTestableLessons) {
    struct Case {
        const char* name;
        const char* path;
        std::optional<LoadState<EngineRef>> engine;  // absent: the fixture's engine
        bool subject_button;
        // Chapter titles, as the first child of each button's parent shows them.
        std::vector<std::string> chapters_with_button;
    };
    // C1 has four testable lessons and C3 ten, while C2 has three plus M8 without exercises, so
    // only C1 and C3 get a button. Français has three lessons in all, so it gets no button
    // anywhere.
    const Case cases[] = {
        {"maths", "/classe/cm1/maths", std::nullopt, true, {"C1 · Les nombres", "C3 · Mesurer"}},
        {"three testable lessons", "/classe/cm1/francais", std::nullopt, false, {}},
        {"engine loading", "/classe/cm1/maths", LoadState<EngineRef>::pending(), false, {}},
        {"engine failed", "/classe/cm1/maths", LoadState<EngineRef>::failed("geo.json: missing"), false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Screen s(c.path);
        if (c.engine) s.engine.set(*c.engine);
        s.app->run_until_idle();
        auto& app = *s.app;
        EXPECT_EQ(app.all_by_role("button", "Test de connaissances").size(), c.subject_button ? 1u : 0u);
        std::vector<std::string> with;
        // A chapter's button shares a parent with the chapter title, which is that parent's first
        // child.
        for (const auto& b : app.all_by_role("button", "Test"))
            with.push_back(Dom::text_of(*b.node().parent->children.front()));
        EXPECT_EQ(with, c.chapters_with_button);
        // The list is complete whatever the engine does.
        EXPECT_EQ(app.all_by_class("size-5").size(), std::string(c.path).ends_with("maths") ? 18u : 3u);
        // The curriculum is ready in every case, so no engine state brings back the loading
        // message.
        EXPECT_EQ(app.query_by_text("Chargement — le programme…"), std::nullopt);
    }
}

TEST(Curriculum, LoadingFailureAndRedirects) {
    {
        // Neither load is set, so the first render shows the loading message until the curriculum
        // fails.
        Screen s("/classe/cm1/maths", false);
        s.app->get_by_text("Chargement — le programme…");
        s.curriculum.set(LoadState<CurriculumDoc>::failed("curriculum.json: missing"));
        s.app->run_until_idle();
        s.app->get_by_text("Le contenu n'a pas pu être chargé.");
        s.app->get_by_text("curriculum.json: missing");
    }
    struct Case {
        const char* from;
        const char* to;
    };
    // An unknown level falls back to the hall and an unknown subject to its level. A single
    // history entry shows the redirect replaced the start path instead of adding to it.
    for (const auto& c : {Case{"/classe/zz/maths", "/hall"}, Case{"/classe/cm1/latin", "/classe/cm1"}}) {
        Screen s(c.from);
        EXPECT_EQ(s.history.path(), c.to) << c.from;
        EXPECT_EQ(s.history.entries().size(), 1u) << c.from;
    }
    // Listed for the level but absent from the curricula: the header alone.
    Screen s("/classe/cm1/sciences");
    s.app->get_by_role("heading", "Sciences — 0 leçon");
    s.app->get_by_text("0 acquise · 0 pratiquée sur 0");
    // Only the page heading: no domain or chapter headings.
    EXPECT_TRUE(s.app->all_by_role("heading").size() == 1u);
}

TEST(Curriculum, PassedChapterTestRecordsTheAttemptAndMarksTheRightLessons) {
    Screen s;
    auto& app = *s.app;
    // M1 already done by a practice session: it stays once in the done list.
    s.carnet.set(Carnet{{"cm1/maths/lesson/M1"}, {}});
    app.run_until_idle();
    // Computed before the click, while the clock still holds the time the screen will seed from.
    const auto expected = s.expected(s.chapter_one());
    app.click(app.all_by_role("button", "Test").front());
    // Starting a test asks the host to scroll to the top.
    EXPECT_EQ(s.scripts.front(), "window.scrollTo(0, 0);");
    app.get_by_text("C1 · Les nombres");
    app.get_by_text("1 / 4");
    app.get_by_text(expected[0].question.prompt);
    // The subject test button is gone while the chapter test runs.
    EXPECT_EQ(app.query_by_text("Test de connaissances"), std::nullopt);

    // A store, so that the answers reach the journal.
    const auto store = std::filesystem::temp_directory_path() / fmt::format("curriculum-test-{}", ::getpid());
    // Set before answering, so the answers are written under it.
    s.host.roaming_dir = store;
    // Two right, one wrong, one skipped.
    s.answer({true, true, false, std::nullopt});
    const auto attempts = s.attempts("cm1/maths/test/C1");
    ASSERT_EQ(attempts.size(), 1u);
    // Two errors, the wrong and the skipped answer, out of four questions.
    EXPECT_EQ(attempts[0], (LessonAttempt{"2023-11-14T22:13:20.123Z", 2, 4, 1}));
    // Each question is in the journal under its own lesson, the skipped one with nothing given.
    const auto journal = read_journal(s.host, std::nullopt);
    // Removed before any ASSERT below can return early, so the directory does not outlive the
    // test.
    std::filesystem::remove_all(store);
    ASSERT_EQ(journal.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(journal[i].item, "cm1/maths/lesson/" + expected[i].code) << i;
        EXPECT_EQ(journal[i].prompt, expected[i].question.prompt) << i;
        EXPECT_EQ(journal[i].expected, expected[i].question.answer) << i;
        EXPECT_EQ(journal[i].right, i < 2) << i;
    }
    EXPECT_EQ(journal[3].given, "");
    // 2 right out of 4 is 10/20, enough to mark. The right answers' lessons follow M1 in answer
    // order, and M1 itself is skipped so it appears only once.
    std::vector<std::string> done{"cm1/maths/lesson/M1"};
    for (std::size_t i : {0, 1})
        if (expected[i].code != "M1") done.push_back("cm1/maths/lesson/" + expected[i].code);
    EXPECT_EQ(s.carnet.peek().done, done);

    // The result stays until the pupil goes back.
    app.get_by_text("2 bonnes réponses sur 4");
    app.click(app.get_by_role("button", "Revenir au programme"));
    app.get_by_role("heading", "Mathématiques — les 18 leçons");
    EXPECT_EQ(s.history.path(), "/classe/cm1/maths");
    // The lessons the test put to review say so, and the test stays findable with its mark.
    for (std::size_t i : {2, 3}) {
        // The wrong and skipped lessons (third and fourth questions) show "à revoir" on their
        // rows, and no other row does.
        const std::string row = Dom::text_of(*app.get_by_text("Leçon " + expected[i].code).node().parent);
        EXPECT_NE(row.find("à revoir"), std::string::npos) << row;
    }
    EXPECT_EQ(app.all_by_text("à revoir").size(), 2u);
    // The past tests section shows 2 of 4 as 10/20, with the lessons to review in question order.
    auto past = app.get_by_role("heading", "Tests passés");
    const std::string listed = Dom::text_of(*past.node().parent);
    EXPECT_NE(listed.find("chapitre C1"), std::string::npos) << listed;
    EXPECT_NE(listed.find("10/20"), std::string::npos) << listed;
    EXPECT_NE(listed.find("À revoir : Leçon " + expected[2].code + ", Leçon " + expected[3].code), std::string::npos)
        << listed;
}

TEST(Curriculum, WholeSubjectTestMarksLessonsOnlyFromTenOutOfTwenty) {
    struct Case {
        std::size_t right;
        unsigned mark;
        bool marked;
    };
    // 15 questions are drawn from the 17 testable lessons, and the mark is right/15 of 20,
    // rounded. 7 right gives 9.33, shown as 9; 8 right gives 10.67, shown as 11. So 8 is the first
    // count that reaches 10 and marks the right lessons.
    for (const auto& c : {Case{7, 9, false}, Case{8, 11, true}, Case{0, 0, false}, Case{15, 20, true}}) {
        SCOPED_TRACE(c.right);
        Screen s;
        auto& app = *s.app;
        const auto expected = s.expected(s.fixture.testable());
        ASSERT_EQ(expected.size(), 15u);
        app.click(app.get_by_role("button", "Test de connaissances"));
        app.get_by_text("Mathématiques — toute la matière");
        // The first c.right questions are answered right and the rest wrong, so expected[i] for i
        // < c.right names the lessons that may be marked.
        std::vector<std::optional<bool>> plan(15, false);
        for (std::size_t i = 0; i < c.right; ++i) plan[i] = true;
        // The recorded time and last attempt field follow this 42.6-second advance; the field
        // records 42.
        s.now += 42'600;
        s.answer(plan);
        EXPECT_EQ(s.attempts("cm1/maths/test/all"),
                  (std::vector<LessonAttempt>{{"2023-11-14T22:14:02.723Z", 15 - c.right, 15, 42}}));
        std::vector<std::string> done;
        if (c.marked)
            for (std::size_t i = 0; i < c.right; ++i) done.push_back("cm1/maths/lesson/" + expected[i].code);
        EXPECT_EQ(s.carnet.peek().done, done);
        // The mark out of 20 appears on the result screen.
        app.get_by_text(std::to_string(c.mark));
    }
}

TEST(Curriculum, StoppingRecordsNothingAndShowsTheListAgain) {
    Screen s;
    auto& app = *s.app;
    app.click(app.get_by_role("button", "Test de connaissances"));
    s.answer({true, true});
    app.click(app.get_by_role("button", "Arrêter le test"));
    // Stopping leaves the notebook equal to a new one: no attempt and no done lesson.
    EXPECT_EQ(s.carnet.peek(), Carnet{});
    app.get_by_role("heading", "Mathématiques — les 18 leçons");
}

TEST(Curriculum, EachStartDrawsWithTheTimeOfTheClick) {
    Screen s;
    auto& app = *s.app;
    const auto first = s.expected(s.fixture.testable());
    app.click(app.get_by_role("button", "Test de connaissances"));
    app.get_by_text(first[0].question.prompt);
    app.click(app.get_by_role("button", "Arrêter le test"));
    // One millisecond later gives another seed and so another draw, asserted to differ before the
    // test relies on it.
    s.now += 1;
    const auto second = s.expected(s.fixture.testable());
    ASSERT_NE(first, second);
    app.click(app.get_by_role("button", "Test de connaissances"));
    std::vector<std::string> shown, wanted;
    for (const auto& e : second) {
        // The element with class text-2xl holds the current prompt; "Je ne sais pas" moves on to
        // the next one.
        shown.push_back(Dom::text_of(app.get_by_class("text-2xl").node()));
        wanted.push_back(e.question.prompt);
        app.click(app.get_by_role("button", "Je ne sais pas"));
    }
    EXPECT_EQ(shown, wanted);
    // -1 wraps to 2147483646 rather than giving a negative seed, and 3·2147483647+5 reduces to 5.
    EXPECT_EQ(test_seed(-1), 2147483646u);
    EXPECT_EQ(test_seed(2147483647LL * 3 + 5), 5u);
}

TEST(Curriculum, OpeningALessonToReviewLeavesTheTest) {
    Screen s;
    auto& app = *s.app;
    const auto expected = s.expected(s.chapter_one());
    app.click(app.all_by_role("button", "Test").front());
    // One wrong answer leaves one lesson to review on the result, and its title links to the
    // lesson.
    s.answer({true, true, true, false});
    app.get_by_text("À revoir — 1 leçon");
    app.click(app.get_by_text("Leçon " + expected[3].code));
    EXPECT_EQ(s.history.path(), "/classe/cm1/maths/lecon/" + expected[3].code);
    app.get_by_text("ailleurs /classe/cm1/maths/lecon/" + expected[3].code);
    // Going back lands on the curriculum list rather than on the test result.
    s.history.back();
    app.run_until_idle();
    app.get_by_role("heading", "Mathématiques — les 18 leçons");
}

}  // namespace
}  // namespace brindel
