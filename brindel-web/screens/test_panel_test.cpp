/*
 * Tests for the test mark, the question panel and the result board. The Panel fixture renders
 * KnowledgeTestPanel under a root that provides the host and the reading service. Its host has a
 * clock read from a field the tests move, and a script hook that records every call. The fixture
 * collects what the panel reports through its callbacks: the finished outcomes with their seconds,
 * the close count and the lessons opened. The helpers choose, type and skip drive one question
 * each, the way a pupil would.
 */
#include "screens/test_panel.hpp"

#include <gtest/gtest.h>

#include "screens/shell.hpp"
#include "services/lecture.hpp"
#include "ui/headless.hpp"
#include "ui/runtime.hpp"

namespace brindel {
namespace {

using namespace ui;

TEST(TestMark, RoundsHalvesUpOutOfTwenty) {
    struct Case {
        unsigned correct, total, mark;
    };
    // For example, 1 of 3 gives 6.67 + 0.5 = 7.17, floored to 7, and 7 of 15 gives 9.33 + 0.5,
    // floored to 9.
    const Case cases[] = {{2, 4, 10}, {7, 15, 9}, {8, 15, 11}, {1, 3, 7}, {0, 4, 0}, {15, 15, 20}, {0, 0, 0}, {1, 8, 3}};
    for (const auto& c : cases) EXPECT_EQ(test_mark(c.correct, c.total), c.mark) << c.correct << "/" << c.total;
}

// Four entries: a choice, a typed one with a figure, a typed one, a choice whose lesson is not
// among the subject's lessons.
std::vector<TestEntry> four_entries() {
    // The last entry's code is missing from kLessons, so its title comes out empty on the board.
    return {
        {Question{"Combien font 2 + 2 ?", "4", std::vector<std::string>{"3", "4", "5"}, std::nullopt, true}, "M1"},
        {Question{"Combien de carrés ?", "12", std::nullopt,
                  nlohmann::json{{"kind", "svg"}, {"raw", "<svg viewBox=\"0 0 4 4\"><rect width=\"4\" height=\"4\"/></svg>"}},
                  false},
         "M2"},
        {Question{"Combien font 3 × 3 ?", "9", std::nullopt, std::nullopt, false}, "M3"},
        {Question{"Quelle est la moitié de 10 ?", "5", std::vector<std::string>{"2", "5", "10"}, std::nullopt, true}, "X9"},
    };
}

// M4 is never tested, so it must never show on the board.
const std::vector<LessonRefUi> kLessons{
    {"M1", "Additionner"}, {"M2", "Compter des carrés"}, {"M3", "Les tables"}, {"M4", "Une leçon pas testée"}};

struct Panel {
    // The panel's start time reads this value, so shifting it before the last answer sets the
    // reported duration.
    std::int64_t now = 1'000'000;
    Host host;
    std::vector<std::pair<TestOutcome, std::uint64_t>> finished;
    int closed = 0;
    std::vector<std::string> opened;
    std::vector<std::string> scripts;
    std::unique_ptr<TestApp> app;

    explicit Panel(std::vector<TestEntry> entries = four_entries()) {
        // The callbacks capture this, so a Panel must stay where it was built.
        host.clock_ms = [this] { return now; };
        host.run_script = [this](std::string_view s) { scripts.emplace_back(s); };
        app = std::make_unique<TestApp>(component(Root, this, std::move(entries)));
    }
    // The panel reads HostCtx through use_context, so the root must provide it.
    static Node Root(Panel* self, std::vector<TestEntry> entries) {
        provide_context(HostCtx{&self->host});
        provide_lecture(self->host);
        return component(KnowledgeTestPanel, std::string("C1 · Les nombres"), std::move(entries), kLessons,
                         OpenLesson([self](std::string code) { self->opened.push_back(code); }),
                         FinishTest([self](TestOutcome o, std::uint64_t s) { self->finished.emplace_back(std::move(o), s); }),
                         CloseTest([self] { ++self->closed; }));
    }

    void choose(const std::string& choice) { app->click(app->get_by_role("button", choice)); }
    void type(const std::string& answer) {
        app->input(app->get_by_label("Votre réponse"), answer);
        app->click(app->get_by_role("button", "Valider"));
    }
    void skip() { app->click(app->get_by_role("button", "Je ne sais pas")); }
};

// Checks the first question's layout, that an answer advances without saying whether it was right,
// and the focus that follows each change.
TEST(KnowledgeTestPanel, AsksOneQuestionAfterTheOtherWithoutFeedback) {
    Panel t;
    auto& app = *t.app;
    EXPECT_EQ(app.get_by_text("1 / 4").tag(), "span");
    app.get_by_text("C1 · Les nombres");
    EXPECT_EQ(app.get_by_text("Combien font 2 + 2 ?").attr("class"), "mt-8 text-center font-semibold text-2xl text-nuit dark:text-ciel");
    auto marks = app.all_by_class("h-1.5");
    ASSERT_EQ(marks.size(), 4u);
    for (const auto& m : marks) EXPECT_EQ(m.attr("class"), "h-1.5 flex-1 rounded-full bg-muted");
    EXPECT_EQ(app.get_by_role("button", "4").attr("class"),
              "min-h-12 max-w-full whitespace-normal rounded-md border px-4 py-2 text-base hover:bg-muted/40");
    EXPECT_EQ(app.query_by_text("Valider"), std::nullopt);
    // Each new question's answer controls take the keyboard focus: the first choice here.
    ASSERT_TRUE(app.focused());
    EXPECT_EQ(app.focused()->text(), "3");

    t.choose("3");  // wrong, and nothing says so
    EXPECT_EQ(app.get_by_text("2 / 4").tag(), "span");
    // Two violet elements: the badge and the one mark for the answered question.
    EXPECT_EQ(app.all_by_class("bg-[#6c5ce7]").size(), 2u);  // the pill and one answered mark
    // The figure comes first, and the prompt is one size smaller under it.
    EXPECT_LT(app.html().find("<figure"), app.html().find("Combien de carrés ?"));
    EXPECT_EQ(app.get_by_text("Combien de carrés ?").attr("class"), "mt-4 text-center font-semibold text-nuit text-xl dark:text-ciel");
    auto field = app.get_by_label("Votre réponse");
    EXPECT_EQ(field.attr("inputmode"), "numeric");
    EXPECT_TRUE(t.finished.empty());
    ASSERT_TRUE(app.focused());
    EXPECT_EQ(app.focused()->id(), field.id());
    EXPECT_TRUE(t.scripts.empty()) << "the page is driven by typed commands, not scripts";
}

// The first answer is right; the second, "  12 ", is accepted once trimmed.
TEST(KnowledgeTestPanel, BlankTypedAnswersDoNothingAndSpacesAroundAreTrimmed) {
    Panel t;
    auto& app = *t.app;
    t.choose("4");
    auto valider = app.get_by_role("button", "Valider");
    EXPECT_TRUE(valider.attr("disabled").has_value());
    // Spaces and a non-breaking space count as blank, so Enter and submit both leave the question
    // in place.
    app.input(app.get_by_label("Votre réponse"), "  \u00a0 ");
    EXPECT_TRUE(app.get_by_role("button", "Valider").attr("disabled").has_value());
    app.keydown(app.get_by_label("Votre réponse"), "Enter");
    app.submit(app.get_by_role("form"));
    EXPECT_EQ(app.get_by_text("2 / 4").tag(), "span");

    app.input(app.get_by_label("Votre réponse"), "  12 ");
    EXPECT_FALSE(app.get_by_role("button", "Valider").attr("disabled").has_value());
    app.keydown(app.get_by_label("Votre réponse"), "Enter");
    EXPECT_EQ(app.get_by_text("3 / 4").tag(), "span");
    // The field of the next question starts empty.
    EXPECT_EQ(app.get_by_label("Votre réponse").value(), "");
    t.type("9");
    t.choose("10");
    ASSERT_EQ(t.finished.size(), 1u);
    const auto& o = t.finished[0].first;
    EXPECT_EQ(o.acquired, (std::vector<std::string>{"M1", "M2", "M3"}));
    EXPECT_EQ(o.to_review, std::vector<std::string>{"X9"});
}

TEST(KnowledgeTestPanel, OutcomesAndTheirResultCard) {
    struct Case {
        const char* name;
        std::vector<std::optional<std::string>> answers;  // absent: "Je ne sais pas"
        TestOutcome outcome;
        const char* line;
        const char* review_heading;  // nullptr: the gold box instead
        const char* known;           // nullptr: no disclosure
    };
    // Marks follow test_mark: 2 of 4 is 10, 1 of 4 is 5 and 3 of 4 is 15. Codes keep test order in
    // both lists.
    const Case cases[] = {
        {"right, right, wrong, skipped",
         {"4", "12", "8", std::nullopt},
         {{"M1", "M2"}, {"M3", "X9"}, 2, 4, 10, {}},
         "2 bonnes réponses sur 4",
         "À revoir — 2 leçons",
         "Ce qui est acquis (2)"},
        {"all skipped",
         {std::nullopt, std::nullopt, std::nullopt, std::nullopt},
         {{}, {"M1", "M2", "M3", "X9"}, 0, 4, 0, {}},
         "0 bonne réponse sur 4",
         "À revoir — 4 leçons",
         nullptr},
        {"all right", {"4", "12", "9", "5"}, {{"M1", "M2", "M3", "X9"}, {}, 4, 4, 20, {}}, "4 bonnes réponses sur 4", nullptr,
         "Ce qui est acquis (4)"},
        {"one right, one to review", {"5", "12", std::nullopt, "2"}, {{"M2"}, {"M1", "M3", "X9"}, 1, 4, 5, {}}, "1 bonne réponse sur 4",
         "À revoir — 3 leçons", "Ce qui est acquis (1)"},
        {"only the last wrong", {"4", "12", "9", "2"}, {{"M1", "M2", "M3"}, {"X9"}, 3, 4, 15, {}}, "3 bonnes réponses sur 4",
         "À revoir — 1 leçon", "Ce qui est acquis (3)"},
    };
    const auto entries = four_entries();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Panel t;
        auto& app = *t.app;
        // Each answer is given the way its question takes it: a choice button, the typed form, or
        // the skip button.
        for (std::size_t i = 0; i < c.answers.size(); ++i) {
            if (!c.answers[i]) t.skip();
            else if (entries[i].question.multiple_choice) t.choose(*c.answers[i]);
            else t.type(*c.answers[i]);
        }
        ASSERT_EQ(t.finished.size(), 1u);
        // Every question as met, for the journal: a skipped one with nothing given.
        TestOutcome expected = c.outcome;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const auto& q = entries[i].question;
            const bool right = std::find(expected.acquired.begin(), expected.acquired.end(), entries[i].code) !=
                               expected.acquired.end();
            expected.answers.push_back({entries[i].code, q.prompt, q.answer, c.answers[i].value_or(""), right});
        }
        EXPECT_EQ(t.finished[0].first, expected);
        app.get_by_text("Résultat du test");
        EXPECT_EQ(app.get_by_role("heading", "C1 · Les nombres").tag(), "h1");  // the result is a screen of its own
        ASSERT_TRUE(app.focused());
        EXPECT_EQ(app.focused()->text(), "C1 · Les nombres");
        app.get_by_text(std::to_string(c.outcome.mark));
        app.get_by_text("/ 20");
        app.get_by_text(c.line);
        const char* gold = "Tout est su. Il n'y a rien à revoir — passe à la suite.";
        if (c.review_heading) {
            app.get_by_text(c.review_heading);
            app.get_by_text("Clique sur une leçon pour rouvrir son cours.");
            EXPECT_EQ(app.query_by_text(gold), std::nullopt);
            // One button per lesson to review, in test order, with its code and title.
            for (const auto& code : c.outcome.to_review) app.get_by_text(code);
        } else {
            app.get_by_text(gold);
            EXPECT_EQ(app.query_by_text("Clique sur une leçon pour rouvrir son cours."), std::nullopt);
        }
        if (c.known) {
            auto summary = app.get_by_text(c.known);
            EXPECT_EQ(summary.tag(), "summary");
            // Collapsed: no open attribute.
            EXPECT_NE(app.html().find("<details class=\"rounded-xl border px-4 py-3\"><summary"), std::string::npos);
        } else {
            EXPECT_EQ(app.html().find("<details"), std::string::npos);
        }
    }
}

// What a voice is asked to say, without the marks.
std::string said(const std::string& ssml) {
    // A rough strip of everything between angle brackets, enough to search the spoken words.
    std::string out;
    bool in_tag = false;
    for (char c : ssml) {
        if (c == '<') in_tag = true;
        else if (c == '>') in_tag = false;
        else if (!in_tag) out += c;
    }
    return out;
}

// Like the series: the prompt and its choices can be heard, the words being said are marked
// in their blocks, and the next question stops the reading and has its own button.
TEST(KnowledgeTestPanel, EachQuestionCanBeHeardWithItsChoices) {
    Panel t;
    std::vector<Utterance> heard;
    SpeechReport report;
    int stops = 0;
    // The fake voice keeps each utterance and the last report, so the test can report progress by
    // hand.
    t.host.voice.speak = [&](Utterance u, SpeechReport r) {
        heard.push_back(std::move(u));
        report = std::move(r);
    };
    t.host.voice.stop = [&] { ++stops; };
    auto& app = *t.app;
    const auto listen = [&app] { return app.get_by_role("button", "Écouter la question"); };
    EXPECT_TRUE(heard.empty());  // nobody asked for questions to be read by themselves
    app.click(listen());
    ASSERT_EQ(heard.size(), 1u);
    const std::string words = said(heard[0].ssml);
    for (const char* part : {"deux plus deux", "trois", "quatre", "cinq"})
        EXPECT_NE(words.find(part), std::string::npos) << part << " in " << words;
    EXPECT_EQ(listen().attr("aria-pressed"), "true");
    // Simulates the voice reaching the first word: the highlight lands on the prompt at offset 0.
    report.mark(0);
    app.run_until_idle();
    ASSERT_TRUE(app.dom.highlight);
    EXPECT_EQ(Found(&app, app.dom.highlight->id).text(), "Combien font 2 + 2 ?");
    EXPECT_EQ(app.dom.highlight->first, 0);

    // Moving to the next question stops the voice once, clears the highlight and resets the
    // reading button.
    t.choose("4");
    EXPECT_EQ(stops, 1);
    EXPECT_FALSE(app.dom.highlight);
    EXPECT_EQ(listen().attr("aria-pressed"), "false");
    app.click(listen());
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_NE(said(heard[1].ssml).find("carrés"), std::string::npos) << heard[1].ssml;
}

TEST(KnowledgeTestPanel, RecordsWholeSecondsAndAtLeastOne) {
    struct Case {
        std::int64_t elapsed_ms;
        std::uint64_t seconds;
    };
    // Only the last answer comes after the clock moves, so each case's elapsed time is exactly the
    // shift: -5000 ms and anything under 2000 ms report 1 second, and 61500 ms reports 61.
    for (const auto& c : {Case{0, 1}, Case{999, 1}, Case{1999, 1}, Case{61'500, 61}, Case{-5000, 1}}) {
        Panel t;
        t.skip();
        t.skip();
        t.skip();
        t.now += c.elapsed_ms;
        t.skip();
        ASSERT_EQ(t.finished.size(), 1u);
        EXPECT_EQ(t.finished[0].second, c.seconds) << c.elapsed_ms;
    }
}

TEST(KnowledgeTestPanel, StoppingLeavesWithoutReporting) {
    Panel t;
    t.choose("4");
    // Stopping calls on_close and never on_finish, even after an answer was given.
    t.app->click(t.app->get_by_role("button", "Arrêter le test"));
    EXPECT_EQ(t.closed, 1);
    EXPECT_TRUE(t.finished.empty());
}

TEST(TestBoard, ReviewButtonsOpenTheirLessonAndTheLastButtonCloses) {
    Panel t;
    // M1 is right, M2 is skipped, M3 is right, and "2" is wrong for X9. That leaves M2 and X9 to
    // review, in that order.
    t.choose("4");
    t.skip();
    t.type("9");
    t.choose("2");
    auto& app = *t.app;
    // A lesson the subject does not list still counts; its title is empty.
    app.get_by_text("Compter des carrés");
    // The code chip and the title both sit inside the lesson's button, so clicking either opens
    // it.
    app.click(app.get_by_text("X9"));
    app.click(app.get_by_text("Compter des carrés"));
    EXPECT_EQ(t.opened, (std::vector<std::string>{"X9", "M2"}));
    app.click(app.get_by_role("button", "Revenir au programme"));
    EXPECT_EQ(t.closed, 1);
    // A code with no lesson keeps its place, with an empty title.
    EXPECT_EQ(lessons_named({"M3", "Z"}, kLessons), (std::vector<LessonRefUi>{{"M3", "Les tables"}, {"Z", ""}}));
}

}  // namespace
}  // namespace brindel
