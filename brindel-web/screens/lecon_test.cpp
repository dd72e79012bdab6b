// The lesson screen and its practice session, driven through the whole application with the
// content of brindel-web/testdata/lecon and a virtual clock.

#include "screens/lecon.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

#include <fmt/format.h>

#include "engine/registry.hpp"
#include "kit/kit.hpp"
#include "screens/lesson_session.hpp"
#include "screens/shell.hpp"
#include "services/carnet.hpp"
#include "services/content.hpp"
#include "services/lecture.hpp"
#include "services/pibou.hpp"
#include "services/scripted_host.hpp"
#include "services/seance.hpp"
#include "ui/headless.hpp"

namespace brindel {
namespace {

namespace fs = std::filesystem;
using namespace ui;
using testing::ScriptedHost;

// The engine built from this folder has to match the one the application builds from the same
// documents, because the tests predict the application's series by calling lesson_questions on it.
const fs::path kContent = fs::path(BRINDEL_SOURCE_DIR) / "brindel-web/testdata/lecon/api/contenu";
constexpr std::int64_t kEpoch = 1'767'225'600'000;  // 2026-01-01T00:00:00Z

// Builds an engine from every file in the fixture folder, naming each document after its file.
// std::get throws if build_engine returns its other alternative, so a bad fixture stops the test
// at this point instead of giving a null engine.
std::shared_ptr<const Engine> fixture_engine() {
    std::vector<Document> docs;
    for (const auto& e : fs::directory_iterator(kContent)) {
        std::ifstream in(e.path(), std::ios::binary);
        docs.push_back({e.path().filename().string(), std::string(std::istreambuf_iterator<char>(in), {})});
    }
    return std::get<std::shared_ptr<const Engine>>(build_engine(docs));
}

struct TempDir {
    // The process id and a random number keep concurrent runs apart, and they also separate the
    // several Screens in one test, so each one gets its own notebook folder.
    fs::path path = fs::temp_directory_path() / fmt::format("lecon-test-{}-{}", ::getpid(), std::random_device{}());
    TempDir() { fs::create_directories(path); }
    ~TempDir() {
        std::error_code ec;
        // The error_code overload of remove_all keeps the destructor from throwing when the folder
        // cannot be removed.
        fs::remove_all(path, ec);
    }
};

// The application on a lesson path, with its notebook in a temporary folder.
struct Screen {
    // Members are destroyed in reverse order. Declaring the folder, host and history before app
    // means all three outlive the application that points into them.
    TempDir home;
    ScriptedHost service;
    History history;
    // The app is held by pointer so a test can destroy and rebuild it over the same host, history
    // and folder, which acts like closing the program and opening it again.
    std::unique_ptr<TestApp> app;
    std::vector<std::string> scripts;

    // When a notebook is given, it is written as the stored notebook JSON before the application
    // starts. Passing load as false leaves every request unanswered, so a test can watch the
    // loading states or swap in another root first.
    explicit Screen(std::string path, std::optional<std::string> notebook = std::nullopt, bool load = true)
        : history(std::move(path)) {
        service.serve_folder(kContent);
        service.host.roaming_dir = home.path;
        // The host clock is kEpoch plus the loop's virtual time. While the constructor runs and
        // app is still null, it reads kEpoch alone. For example, 36 900 virtual ms make an attempt
        // dated 2026-01-01T00:00:36.900Z.
        service.host.clock_ms = [this] { return kEpoch + (app ? app->loop.now_ms() : 0); };
        // Scripts are recorded instead of run, so tests can count calls such as the scroll back to
        // the top.
        service.host.run_script = [this](std::string_view s) { scripts.emplace_back(s); };
        if (notebook) {
            fs::create_directories(home.path / "marvelin-brindel/etat");
            std::ofstream(home.path / "marvelin-brindel/etat/brindel.carnet.v1.json") << *notebook;
        }
        // App receives the host and the history by pointer. The member order above keeps both
        // alive for as long as app exists.
        app = std::make_unique<TestApp>(component(App, static_cast<const Host*>(&service.host), &history), &history);
        if (load) this->load();
    }
    void load() {
        // The engine's documents are asked for once the lesson index is in.
        do {
            // One round answers every pending request and runs the loop. Answers can lead to new
            // requests, such as the documents asked for after the index, so the rounds go on until
            // nothing is pending or posted.
            service.answer_all();
            app->run_until_idle();
        } while (!service.pending.empty() || !service.posted.empty());
    }
    Carnet notebook() const {
        std::ifstream in(home.path / "marvelin-brindel/etat/brindel.carnet.v1.json");
        // A missing or unreadable file decodes to nothing and gives an empty Carnet, which reads
        // as no attempts and no done lessons.
        auto c = decode_carnet(std::string(std::istreambuf_iterator<char>(in), {}));
        return c ? *c : Carnet{};
    }
    // The series the screen draws when started now.
    std::vector<Question> series_now(const std::string& title) const {
        // Tests compare this series with the prompts on screen, so the seed comes from the same
        // instant the host clock reports now. The modulo keeps the value below 2^31 − 1, so the
        // cast to 32 bits loses nothing.
        auto seed = static_cast<std::uint32_t>((kEpoch + app->loop.now_ms()) % 2147483647);
        return *lesson_questions(*fixture_engine(), "cm1/maths", title, seed);
    }
    std::vector<Question> start(const std::string& title) {
        // The series is drawn before the click, while the clock still reads the instant at which
        // the screen draws its own series.
        auto series = series_now(title);
        app->click(app->get_by_role("button", "Commencer la leçon"));
        return series;
    }
    void type(const std::string& answer) {
        // The answer goes in through the field and is sent with the button. Sending it with Enter
        // is covered separately by the blank-answer test.
        app->input(app->get_by_label("Votre réponse"), answer);
        app->click(app->get_by_role("button", "Valider"));
    }
    std::string feedback() const { return app->get_by_test_id("answer-feedback").text(); }
    // After a wrong answer the correction stays until "Continuer", which comes after the pause.
    void go_on(std::int64_t after_ms = 900) {
        app->advance(after_ms);
        app->click(app->get_by_role("button", "Continuer"));
    }
    // Names a file in the state folder. state("") names the folder itself, which the restart test
    // uses to list what it holds.
    fs::path state(const std::string& name) const { return home.path / "marvelin-brindel/etat" / name; }
};

// Tries only positions 1 to 10 and totals 1, 2, 3 and 10. It returns the empty string when no such
// line is shown, for example once the board has closed.
std::string question_line(const Screen& s) {
    for (const char* n : {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}) {
        for (const char* of : {"1", "2", "3", "10"}) {
            auto t = fmt::format("Question {} / {}", n, of);
            if (s.app->query_by_text(t)) return t;
        }
    }
    return "";
}

// ---- the session ----------------------------------------------------------------------------

TEST(LessonSession, TenTypedQuestionsWithTwoWrongRecordTwoErrorsOutOfTenAndSixteen) {
    Screen s("/classe/cm1/maths/lecon/tables");
    auto series = s.start("Les tables de multiplication");
    // A series holds at most ten questions, and this lesson's pool is large enough to fill all
    // ten.
    ASSERT_EQ(series.size(), 10u);
    EXPECT_EQ(s.history.path(), "/classe/cm1/maths/lecon/tables");
    // A hidden sheet leaves no "La leçon" text at all while the questions are up.
    EXPECT_FALSE(s.app->query_by_text("La leçon")) << "the sheet is hidden while the board shows";
    // The focus is the page's to give: a browser's autofocus, run late, took it from "Continuer".
    EXPECT_EQ(s.app->html().find("autofocus"), std::string::npos);
    for (std::size_t i = 0; i < series.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(question_line(s), fmt::format("Question {} / 10", i + 1));
        EXPECT_EQ(s.app->get_by_test_id("question-prompt").text(), series[i].prompt);
        EXPECT_EQ(s.feedback(), "");
        // The question is said in the live region and its field has the keyboard focus.
        // (a no-break space alternates at its end, so that a repeated message is read again)
        std::string said = s.app->get_by_test_id("annonces").text();
        // A no-break space takes two bytes in UTF-8, so two bytes are dropped before the text is
        // compared.
        if (said.ends_with("\u00a0")) said.resize(said.size() - 2);
        EXPECT_EQ(said, fmt::format("Question {} sur 10. {}", i + 1, series[i].prompt));
        ASSERT_TRUE(s.app->focused());
        EXPECT_EQ(s.app->focused()->id(), s.app->get_by_label("Votre réponse").id());
        // Two wrong answers out of ten, on the third and eighth questions, lead to the 16/20 and
        // two errors checked at the end.
        const bool wrong = i == 2 || i == 7;
        // Spaces around a right answer do not matter.
        s.type(wrong ? "douze" : "  " + series[i].answer + " ");
        // A right answer shows "✦ Juste !" whatever spaces surround it. A wrong one names the
        // expected answer.
        EXPECT_EQ(s.feedback(), wrong ? "La bonne réponse était " + series[i].answer : "✦ Juste !");
        // The button stays disabled after either verdict, so the same question cannot be sent
        // twice.
        EXPECT_TRUE(s.app->get_by_role("button", "Valider").attr("disabled").has_value());
        if (wrong) {
            // The correction waits for the pupil, however long they read.
            s.app->advance(3000);
            EXPECT_EQ(question_line(s), fmt::format("Question {} / 10", i + 1));
            EXPECT_EQ(s.feedback(), "La bonne réponse était " + series[i].answer);
            s.go_on(1000);
        } else {
            // A right answer moves on by itself. Waiting 4 s here matches the 3 s plus 1 s a wrong
            // answer spends, so every question takes 4 s of virtual time.
            s.app->advance(4000);
        }
    }
    EXPECT_FALSE(s.app->query_by_test_id("lesson-board"));
    // Attempts are keyed by level, subject, the word "lesson" and the code, not by the URL path.
    auto attempts = s.notebook().attempts["cm1/maths/lesson/tables"];
    ASSERT_EQ(attempts.size(), 1u);
    EXPECT_EQ(attempts[0].errors, 2u);
    EXPECT_EQ(attempts[0].total, 10u);
    // Nine pauses of 4 s, then the end of the last 900 ms pause.
    EXPECT_EQ(attempts[0].seconds, 36u);
    EXPECT_EQ(attempts[0].at, "2026-01-01T00:00:36.900Z");
    EXPECT_TRUE(s.notebook().done.empty()) << "practice never marks a lesson done";
    auto dialog = s.app->get_by_role("dialog");
    ASSERT_TRUE(s.app->focused());
    // Focus moves to the recap element marked data-recap-main. The attribute is present with an
    // empty value.
    EXPECT_EQ(s.app->focused()->attr("data-recap-main"), "");
    // With 8 right out of 10, the mark is 20 × 8/10 = 16.
    EXPECT_NE(dialog.text().find("16/20"), std::string::npos) << dialog.text();
    EXPECT_NE(dialog.text().find("36 s"), std::string::npos) << dialog.text();
    EXPECT_NE(dialog.text().find("sur 10 questions"), std::string::npos);
}

TEST(LessonSession, FewerThanTenQuestionsAreMarkedOutOfTheirRealNumberAndChoicesRevealTheAnswer) {
    Screen s("/classe/cm1/maths/lecon/grands");
    auto series = s.start("Les grands nombres");
    // This lesson's pool holds only three questions, so the series is shorter than ten.
    ASSERT_EQ(series.size(), 3u);
    for (std::size_t i = 0; i < series.size(); ++i) {
        const auto& q = series[i];
        if (!q.choices) {
            // A stored question without choices is asked as a typed one: the group space may be left out.
            s.type("2005");
            EXPECT_EQ(s.feedback(), "✦ Juste !");
        } else {
            // Keeps the last choice that differs from the answer. Any wrong choice would serve.
            std::string wrong_choice;
            for (const auto& c : *q.choices)
                if (c != q.answer) wrong_choice = c;
            // The first choice has the keyboard focus.
            ASSERT_TRUE(s.app->focused());
            EXPECT_EQ(s.app->focused()->text(), q.choices->front());
            s.app->click(s.app->get_by_role("button", wrong_choice));
            EXPECT_EQ(s.feedback(), "La bonne réponse était " + q.answer);
            for (const auto& c : *q.choices) {
                auto b = s.app->get_by_role("button", c);
                // After a wrong pick, only the right choice gets the gold background, which shows
                // the pupil the answer.
                EXPECT_EQ(b.has_class("bg-or/30"), c == q.answer) << c;
                // Faded yet readable: no transparency, and still in the keyboard's reach.
                EXPECT_EQ(b.has_class("border-dashed"), c != q.answer) << c;
                // aria-disabled is used rather than disabled, so the buttons stay focusable while
                // clicks on them do nothing.
                EXPECT_FALSE(b.has_class("opacity-40"));
                EXPECT_EQ(b.attr("aria-disabled"), "true");
            }
            // A second click during the pause changes nothing.
            s.app->click(s.app->get_by_role("button", q.answer));
            // The verdict and the revealed answer stay as they were, because the second click was
            // ignored.
            EXPECT_EQ(s.feedback(), "La bonne réponse était " + q.answer);
            s.go_on();
            // The continue skips the 900 ms wait below, since go_on has already spent it.
            continue;
        }
        s.app->advance(900);
    }
    auto attempts = s.notebook().attempts["cm1/maths/lesson/grands"];
    ASSERT_EQ(attempts.size(), 1u);
    EXPECT_EQ(attempts[0].errors, 2u);
    EXPECT_EQ(attempts[0].total, 3u) << "the real number of questions";
    // Three pauses of 900 ms make 2.7 s, which is stored as 2 whole seconds.
    EXPECT_EQ(attempts[0].seconds, 2u);
    const auto recap = s.app->get_by_role("dialog").text();
    // One right out of three gives 20 × 1/3 ≈ 6.67, shown as 7.
    EXPECT_NE(recap.find("7/20"), std::string::npos) << recap;
    EXPECT_NE(recap.find("sur 3 questions"), std::string::npos) << recap;
    // The recap lists each mistake: the question, the pupil's answer, the right one.
    auto mistakes = s.app->get_by_test_id("recap-mistakes");
    std::size_t listed = 0;
    for (const auto& q : series) {
        if (!q.choices) continue;
        EXPECT_NE(mistakes.text().find(q.prompt), std::string::npos) << q.prompt;
        EXPECT_NE(mistakes.text().find("Bonne réponse : " + q.answer), std::string::npos);
        ++listed;
    }
    // The typed question was answered right and both choice questions were missed, so exactly two
    // mistakes are listed.
    EXPECT_EQ(listed, 2u);
}

TEST(LessonSession, BlankAnswersCannotBeSubmittedAndEnterDuringThePauseIsIgnored) {
    Screen s("/classe/cm1/maths/lecon/tables");
    auto series = s.start("Les tables de multiplication");
    auto field = s.app->get_by_label("Votre réponse");
    // The numeric input mode asks touch keyboards to offer digits.
    EXPECT_EQ(field.attr("inputmode"), "numeric");
    EXPECT_TRUE(s.app->get_by_role("button", "Valider").attr("disabled").has_value());
    // Plain spaces and a no-break space count as blank, just like an empty field.
    s.app->input(field, " \u00a0 ");
    EXPECT_TRUE(s.app->get_by_role("button", "Valider").attr("disabled").has_value());
    // Enter on a blank field sends nothing, so no verdict appears.
    s.app->keydown(s.app->get_by_label("Votre réponse"), "Enter");
    EXPECT_EQ(s.feedback(), "");
    s.app->input(s.app->get_by_label("Votre réponse"), "0");
    EXPECT_FALSE(s.app->get_by_role("button", "Valider").attr("disabled").has_value());
    s.app->keydown(s.app->get_by_label("Votre réponse"), "Enter");
    EXPECT_EQ(s.feedback(), "La bonne réponse était " + series[0].answer);
    // A second Enter during the pause, even with the right answer, leaves the first verdict in
    // place.
    s.app->input(s.app->get_by_label("Votre réponse"), series[0].answer);
    s.app->keydown(s.app->get_by_label("Votre réponse"), "Enter");
    EXPECT_EQ(s.feedback(), "La bonne réponse était " + series[0].answer);
    // Nothing to press during the pause: a double Enter cannot skip the correction.
    EXPECT_FALSE(s.app->query_by_text("Continuer"));
    // No button appears before the 900 ms pause ends.
    s.app->advance(899);
    EXPECT_FALSE(s.app->query_by_text("Continuer"));
    // 899 ms plus 1 ms reaches the end of the pause, and only then is "Continuer" there to press.
    s.go_on(1);
    EXPECT_EQ(question_line(s), "Question 2 / 10");
    // Moving to the next question clears the field.
    EXPECT_EQ(s.app->get_by_label("Votre réponse").value(), "");
    // The new question's field has the keyboard focus.
    ASSERT_TRUE(s.app->focused());
    EXPECT_EQ(s.app->focused()->id(), s.app->get_by_label("Votre réponse").id());
}

TEST(LessonSession, ReviewingTheSheetKeepsTheQuestionTheErrorsAndTheTime) {
    Screen s("/classe/cm1/maths/lecon/tables");
    auto series = s.start("Les tables de multiplication");
    s.type("douze");
    s.go_on();
    s.type(series[1].answer);
    s.app->advance(900);
    // One wrong answer and one right one leave the board on the third question.
    EXPECT_EQ(question_line(s), "Question 3 / 10");
    s.app->click(s.app->get_by_role("button", "Revoir la leçon"));
    EXPECT_TRUE(s.app->get_by_test_id("lesson-board").exists());
    // Going back to the sheet hides the board inside a div with the hidden class instead of
    // removing it, so the running question and its state stay.
    EXPECT_NE(s.app->html().find(R"(<div class="hidden">)"), std::string::npos);
    s.app->get_by_text("Ta séance t'attend — question 3 sur 10.");
    s.app->get_by_text("La leçon");
    EXPECT_FALSE(s.app->query_by_text("Commencer la leçon")) << "no second start while a session waits";
    // The minute spent reading the sheet counts toward the session time.
    s.app->advance(60'000);
    s.app->click(s.app->get_by_role("button", "Reprendre les questions"));
    // The hidden wrapper disappears once the questions come back.
    EXPECT_EQ(s.app->html().find(R"(<div class="hidden">)"), std::string::npos);
    EXPECT_EQ(question_line(s), "Question 3 / 10");
    for (std::size_t i = 2; i < series.size(); ++i) {
        s.type(series[i].answer);
        s.app->advance(900);
    }
    auto attempts = s.notebook().attempts["cm1/maths/lesson/tables"];
    ASSERT_EQ(attempts.size(), 1u);
    EXPECT_EQ(attempts[0].errors, 1u);
    // Worked through: 900 + 900 + 60 000 + 8 × 900 = 69 000 ms, which is 69 s.
    EXPECT_EQ(attempts[0].seconds, 69u);  // ten pauses and the minute spent on the sheet
    // Starting, opening the sheet and coming back each scroll the page to the top through the
    // host's script hook.
    EXPECT_EQ(std::count_if(s.scripts.begin(), s.scripts.end(),
                            [](const std::string& js) { return js == "window.scrollTo(0, 0);"; }),
              3);  // start, review, resume
}

TEST(LessonSession, LeavingMidSeriesAsksFirstAndQuittingRecordsNothing) {
    // Reaching the tables lesson by following a link leaves an earlier history entry, so "back"
    // has somewhere to go.
    Screen s("/classe/cm1/maths/lecon/moitie");
    s.app->click(s.app->get_by_role("link", "Leçon précédente"));
    auto series = s.start("Les tables de multiplication");
    s.type(series[0].answer);
    s.app->advance(900);
    const std::string here = "/classe/cm1/maths/lecon/tables";
    // The bottom bar, the trail and back all ask; staying keeps the series as it was.
    for (auto leave : std::vector<std::function<void()>>{
             [&] { s.app->click(s.app->get_by_role("link", "Leçon suivante")); },
             [&] { s.app->click(s.app->get_by_role("link", "Mathématiques")); },
             [&] {
                 // history.back reports false and the path stays, as checked below, while the
                 // dialog asks the pupil.
                 EXPECT_FALSE(s.history.back());
                 s.app->run_until_idle();
             },
         }) {
        leave();
        auto dialog = s.app->get_by_role("alertdialog");
        EXPECT_NE(dialog.text().find("Quitter la série ?"), std::string::npos);
        EXPECT_NE(dialog.text().find("Tes réponses ne seront pas gardées."), std::string::npos);
        // The path does not change while the dialog is open.
        EXPECT_EQ(s.history.path(), here);
        s.app->click(s.app->get_by_role("button", "Continuer la série"));
        EXPECT_TRUE(s.app->all_by_role("alertdialog").empty());
        EXPECT_EQ(question_line(s), "Question 2 / 10");
    }
    // The running series is kept on disk as it goes, which is what lets a closed program offer it
    // again.
    EXPECT_TRUE(fs::exists(s.state("brindel.seance.v1.json")));
    s.app->click(s.app->get_by_role("link", "Leçon suivante"));
    s.app->click(s.app->get_by_role("button", "Quitter la série"));
    // Quitting lets the held navigation go through, here to the lesson after tables.
    EXPECT_EQ(s.history.path(), "/classe/cm1/maths/lecon/moitie");
    s.app->advance(5000);
    // Waiting 5 s more shows that no attempt gets written later either.
    EXPECT_TRUE(s.notebook().attempts.empty());
    EXPECT_FALSE(fs::exists(s.state("brindel.seance.v1.json"))) << "nothing left to resume";
    s.app->get_by_role("button", "Commencer la leçon");
    // No series: leaving asks nothing.
    s.app->click(s.app->get_by_role("link", "Leçon précédente"));
    // With no series running, the link navigates at once.
    EXPECT_EQ(s.history.path(), here);
    s.app->get_by_role("button", "Commencer la leçon");
}

TEST(LessonSession, AClosedSeriesIsOfferedAgainAndResumingFinishesTheSameSeries) {
    Screen s("/classe/cm1/maths/lecon/tables");
    auto series = s.start("Les tables de multiplication");
    s.type(series[0].answer);
    s.app->advance(900);
    s.type("douze");
    s.go_on();
    s.type(series[2].answer);
    // 500 ms is shorter than the 900 ms pause, so the program closes before question four appears.
    s.app->advance(500);
    // The program is closed during the pause after the third answer, then opened again.
    s.app.reset();
    // The rebuilt application shares the old host, history and folder, so it finds the kept series
    // on disk.
    s.app = std::make_unique<TestApp>(component(App, static_cast<const Host*>(&s.service.host), &s.history), &s.history);
    s.load();
    s.app->get_by_test_id("kept-series");
    // A kept series takes the place of the start button on its own lesson.
    EXPECT_TRUE(s.app->all_by_role("button", "Commencer la leçon").empty());
    // Another lesson has nothing to offer.
    s.history.push("/classe/cm1/maths/lecon/moitie");
    // Pushing a path and then loading runs the navigation and any requests it triggers.
    s.load();
    EXPECT_FALSE(s.app->query_by_test_id("kept-series"));
    s.history.push("/classe/cm1/maths/lecon/tables");
    s.load();
    s.app->advance(60'000);  // time spent on the page before resuming does not count
    // The button names the next question: three are answered, so it offers question 4 of 10.
    s.app->click(s.app->get_by_role("button", "Reprendre ta série (question 4 sur 10)"));
    EXPECT_EQ(question_line(s), "Question 4 / 10");
    EXPECT_EQ(s.app->get_by_test_id("question-prompt").text(), series[3].prompt);
    for (std::size_t i = 3; i < series.size(); ++i) {
        s.type(series[i].answer);
        s.app->advance(900);
    }
    auto attempts = s.notebook().attempts["cm1/maths/lesson/tables"];
    ASSERT_EQ(attempts.size(), 1u);
    EXPECT_EQ(attempts[0].errors, 1u);
    EXPECT_EQ(attempts[0].total, 10u);
    // Worked through: 900 + 900 before closing plus 7 × 900 = 6 300 after makes 8 100 ms, stored
    // as 8 s. The 500 ms before closing and the minute before resuming do not count.
    EXPECT_EQ(attempts[0].seconds, 8u);  // 1.8 s before closing, seven answers of 0.9 s after
    // One error out of ten gives 20 × 9/10 = 18.
    EXPECT_NE(s.app->get_by_role("dialog").text().find("18/20"), std::string::npos);
    // Finishing removes the kept series file.
    EXPECT_FALSE(fs::exists(s.state("brindel.seance.v1.json")));
    // Each answer went to the journal, not to the notebook.
    const auto journal = read_journal(s.service.host, std::nullopt);
    // The journal holds every answer of the series in order, including the three given before the
    // program closed.
    ASSERT_EQ(journal.size(), 10u);
    for (std::size_t i = 0; i < journal.size(); ++i) {
        EXPECT_EQ(journal[i].index, i);
        EXPECT_EQ(journal[i].prompt, series[i].prompt);
        // Only the second answer, "douze", was wrong.
        EXPECT_EQ(journal[i].right, i != 1);
        EXPECT_EQ(journal[i].item, "cm1/maths/lesson/tables");
    }
    EXPECT_EQ(journal[1].given, "douze");
}

TEST(LessonSession, RestartingDropsTheKeptSeriesAndAnUnreadableOneIsSetAside) {
    Screen s("/classe/cm1/maths/lecon/tables");
    auto series = s.start("Les tables de multiplication");
    // No time passes after the first answer, so the program closes during that pause.
    s.type(series[0].answer);
    s.app.reset();
    s.app = std::make_unique<TestApp>(component(App, static_cast<const Host*>(&s.service.host), &s.history), &s.history);
    s.load();
    // Drawn just before the click, so it uses the same clock instant as the screen's new series.
    auto fresh = s.series_now("Les tables de multiplication");
    // "Recommencer" drops the kept series and draws a fresh one starting at question 1.
    s.app->click(s.app->get_by_role("button", "Recommencer"));
    EXPECT_EQ(question_line(s), "Question 1 / 10");
    EXPECT_EQ(s.app->get_by_test_id("question-prompt").text(), fresh[0].prompt);

    // A kept series that cannot be read: the lesson starts afresh and the file is kept aside.
    s.app.reset();
    // The JSON stops in the middle of a key, so it cannot be decoded.
    std::ofstream(s.state("brindel.seance.v1.json")) << R"({"item":"cm1/maths/lesson/tables","questions":[{"pro)";
    s.app = std::make_unique<TestApp>(component(App, static_cast<const Host*>(&s.service.host), &s.history), &s.history);
    s.load();
    s.app->get_by_role("button", "Commencer la leçon");
    EXPECT_FALSE(s.app->query_by_test_id("kept-series"));
    // The unreadable file no longer sits under its usual name.
    EXPECT_FALSE(fs::exists(s.state("brindel.seance.v1.json")));
    bool aside = false;
    // state("") names the folder itself. Any file whose name starts with the unreadable prefix
    // counts as set aside.
    for (const auto& e : fs::directory_iterator(s.state("")))
        aside = aside || e.path().filename().string().starts_with("brindel.seance.v1.unreadable-");
    EXPECT_TRUE(aside);
}

// The root's contexts with the lesson screen alone, so that the tutor's flag can be read.
PibouCtx* g_tutor = nullptr;
// Provides the same contexts as the full root, then a router with only the lesson screen and no
// layout. The PibouCtx reference goes into a global so tests can read the tutor's flag directly.
// app_routes supplies the real paths, and any route other than a lesson renders nothing.
Node TutorProbe(const Host* host, History* history) {
    provide_context(HostCtx{host});
    provide_contenu(*host);
    provide_carnet(*host);
    g_tutor = &provide_context(PibouCtx{});
    return router<Route>({.routes = app_routes(),
                          .screen = [](const Route& r) -> Node {
                              if (auto* l = std::get_if<route::Lecon>(&r)) return component(Lecon, l->level, l->subject, l->code);
                              return empty();
                          },
                          .layout = nullptr,
                          .history = history});
}

TEST(LessonSession, TheTutorHidesExactlyWhileTheBoardShows) {
    // load is false because the App made by the constructor is replaced by the probe before
    // anything loads.
    Screen s("/classe/cm1/maths/lecon/grands", std::nullopt, false);
    s.app = std::make_unique<TestApp>(component(TutorProbe, static_cast<const Host*>(&s.service.host), &s.history), &s.history);
    s.load();
    // seance_en_cours is read without rendering anything. The checks below expect it to be true
    // exactly while the question board is shown.
    auto shown = [] { return g_tutor->seance_en_cours.peek(); };
    EXPECT_FALSE(shown());
    auto series = s.start("Les grands nombres");
    EXPECT_TRUE(shown());
    s.app->click(s.app->get_by_role("button", "Revoir la leçon"));
    EXPECT_FALSE(shown());
    s.app->click(s.app->get_by_role("button", "Reprendre les questions"));
    EXPECT_TRUE(shown());
    s.app->click(s.app->get_by_role("link", "Leçon suivante"));
    s.app->click(s.app->get_by_role("button", "Quitter la série"));
    EXPECT_FALSE(shown()) << "leaving the screen gives the tutor back";
    s.app->click(s.app->get_by_role("link", "Leçon précédente"));
    s.start("Les grands nombres");
    EXPECT_TRUE(shown());
    // Two choice questions and then a typed one finish this lesson's series.
    s.app->click(s.app->get_by_role("button", series[0].answer));
    s.app->advance(900);
    s.app->click(s.app->get_by_role("button", series[1].answer));
    s.app->advance(900);
    s.type("2005");
    s.app->advance(900);
    s.app->get_by_text("Leçon terminée");
    EXPECT_FALSE(shown()) << "the recap is no session";
}

TEST(LessonRecap, TimeAndMarkTexts) {
    struct Case {
        std::uint64_t seconds;
        const char* text;
    };
    // Under a minute the time is plain seconds. From 60 s on it is minutes plus two-digit seconds,
    // and minutes are never folded into hours: 3725 s gives "62 min 05 s".
    for (const Case& c : {Case{1, "1 s"}, Case{42, "42 s"}, Case{59, "59 s"}, Case{60, "1 min 00 s"},
                          Case{125, "2 min 05 s"}, Case{3725, "62 min 05 s"}})
        EXPECT_EQ(recap_time_text(c.seconds), c.text) << c.seconds;
    struct Mark {
        std::uint64_t errors, total, mark;
    };
    // These cases fit 20 × right/total rounded half up. One wrong of 8 gives 17.5, shown as 18,
    // and 3 of 40 gives 18.5, shown as 19. No questions and no errors gives 20. Errors with no
    // questions, or more errors than questions, give 0.
    for (const Mark& m : {Mark{2, 10, 16}, Mark{3, 10, 14}, Mark{0, 10, 20}, Mark{1, 8, 18}, Mark{0, 0, 20},
                          Mark{1, 0, 0}, Mark{12, 10, 0}, Mark{1, 40, 20}, Mark{3, 40, 19}})
        EXPECT_EQ(session_mark(m.errors, m.total), m.mark) << m.errors << "/" << m.total;
}

// Answers every question right and makes the total time exactly the given seconds. The wait before
// the last answer is the seconds in ms minus all the 900 ms pauses. For 42 s and ten questions
// that is 9 × 900 + 33 000 + 900 = 42 000 ms.
void finish_right(Screen& s, const std::string& title, std::int64_t seconds) {
    auto series = s.start(title);
    for (std::size_t i = 0; i < series.size(); ++i) {
        if (i + 1 == series.size()) s.app->advance(seconds * 1000 - 900 * static_cast<std::int64_t>(series.size()));
        const auto& q = series[i];
        // A choice question is answered with the button for its answer, and any other question by
        // typing.
        if (q.multiple_choice && q.choices && !q.choices->empty()) s.app->click(s.app->get_by_role("button", q.answer));
        else s.type(q.answer);
        s.app->advance(900);
    }
}

// Before the series only moitie is done. The count in the recap adds the lesson just finished, so
// the chapter reads 2 / 2.
TEST(LessonRecap, ShowsTimeMarkAndChapterCountThenReviewOrNext) {
    // The other lesson of the chapter is done; this one is not, so the recap counts it too.
    Screen s("/classe/cm1/maths/lecon/tables", R"({"done":["cm1/maths/lesson/moitie"],"attempts":{}})");
    s.app->get_by_text("1 faite dans le chapitre");
    finish_right(s, "Les tables de multiplication", 42);
    auto dialog = s.app->get_by_role("dialog");
    // A full series gives 20/20, which lights the star and adds to the session score.
    for (const char* part : {"Leçon terminée", "Temps passé", "42 s", "Erreurs traquées", "sur 10 questions", "Note",
                             "20/20", "Étoile de la leçon", "allumée", "Score de la séance", "Chapitre ch-tables",
                             "2 / 2"})
        EXPECT_NE(dialog.text().find(part), std::string::npos) << part << " in " << dialog.text();
    // The lesson's title appears twice: once on the page and once on the recap card.
    EXPECT_EQ(s.app->all_by_role("heading", "Les tables de multiplication").size(), 2u);  // the page's and the card's
    s.app->click(s.app->get_by_role("button", "Revoir la leçon"));
    EXPECT_FALSE(s.app->query_by_text("Leçon terminée"));
    // Back on the lesson: the attempt and its best score are there, the lesson still to do.
    s.app->get_by_role("button", "Commencer la leçon");
    // Back on the page, the start button is still there, because practice does not mark the lesson
    // done. The new attempt shows as 20/20 with no mistakes.
    s.app->get_by_text("20/20");
    s.app->get_by_text("sans faute");
    // aria-current "step" marks the chip of the lesson on screen. Its name carries the best score,
    // 100%.
    EXPECT_EQ(s.app->get_by_role("link", "Les tables de multiplication, tables 100%").attr("aria-current"),
              "step");

    // A second series of 125 s shows "2 min 05 s", and the notebook then holds two attempts.
    finish_right(s, "Les tables de multiplication", 125);
    s.app->get_by_text("2 min 05 s");
    s.app->click(s.app->get_by_role("button", "Leçon suivante"));
    EXPECT_EQ(s.history.path(), "/classe/cm1/maths/lecon/moitie");
    EXPECT_EQ(s.notebook().attempts["cm1/maths/lesson/tables"].size(), 2u);
}

// The star rewards a good series: 16/20 lights it, 12/20 does not, and the recap says what would.
TEST(LessonRecap, TheStarNeedsAMarkOfFourteen) {
    // Two wrong answers give 16/20 and four give 12/20, one on each side of the 14/20 threshold.
    for (const std::size_t wrong : {2u, 4u}) {
        SCOPED_TRACE(wrong);
        Screen s("/classe/cm1/maths/lecon/tables");
        auto series = s.start("Les tables de multiplication");
        for (std::size_t i = 0; i < series.size(); ++i) {
            s.type(i < wrong ? "douze" : series[i].answer);
            // A wrong answer waits for "Continuer", while a right one moves on after 900 ms.
            if (i < wrong) s.go_on();
            else s.app->advance(900);
        }
        const std::string recap = s.app->get_by_role("dialog").text();
        const bool lit = wrong == 2;
        EXPECT_NE(recap.find(lit ? "16/20" : "12/20"), std::string::npos) << recap;
        EXPECT_EQ(recap.find("allumée") != std::string::npos, lit) << recap;
        EXPECT_EQ(recap.find("pas encore : 14/20 l'allume") != std::string::npos, !lit) << recap;
        // The session score rises by 10 when the star lights and by 0 when it does not.
        EXPECT_NE(recap.find(lit ? "Score de la séance+10" : "Score de la séance+0"), std::string::npos) << recap;
    }
}

TEST(LessonRecap, TheLastLessonLeadsBackToTheLessons) {
    // "double" is the last lesson and is already done, so the button reads "Refaire la leçon".
    Screen s("/classe/cm1/maths/lecon/double", R"({"done":["cm1/maths/lesson/double"],"attempts":{}})");
    s.app->get_by_text("1 faite dans le chapitre");
    auto series = s.series_now("Le double");
    s.app->click(s.app->get_by_role("button", "Refaire la leçon"));
    for (const auto& q : series) {
        // Here multiple_choice alone decides whether the answer is clicked, unlike finish_right,
        // which also checks for choices.
        if (q.multiple_choice) s.app->click(s.app->get_by_role("button", q.answer));
        else s.type(q.answer);
        s.app->advance(900);
    }
    // Already done: the count does not add it twice.
    EXPECT_NE(s.app->get_by_role("dialog").text().find("1 / 2"), std::string::npos);
    // Lessons are already done, so the chapter count stays 1 / 2. The last lesson's recap offers a
    // way back to the subject page instead of a next lesson.
    s.app->click(s.app->get_by_role("button", "Retour aux leçons"));
    EXPECT_EQ(s.history.path(), "/classe/cm1/maths");
}

// ---- the page ---------------------------------------------------------------------------------

TEST(LessonPage, HeadingTrailSheetAndNeighbours) {
    Screen s("/classe/cm1/maths/lecon/tables");
    auto trail = s.app->get_by_role("navigation", "Fil d'Ariane");
    // The trail's text joins its items with › and no spaces, since the separators are elements of
    // their own.
    EXPECT_EQ(trail.text(), "Hall›CM1›Mathématiques›Les tables de multiplication");
    EXPECT_EQ(s.app->get_by_role("link", "Hall").attr("href"), "/hall");
    EXPECT_EQ(s.app->get_by_role("link", "CM1").attr("href"), "/classe/cm1");
    EXPECT_EQ(s.app->get_by_role("link", "Mathématiques").attr("href"), "/classe/cm1/maths");
    s.app->get_by_text("Nombres et calcul");
    EXPECT_EQ(s.app->get_by_role("heading", "Les tables de multiplication").tag(), "h1");
    s.app->get_by_text("Chapitre ch-tables — Tables et calcul · leçon tables");
    // The sheet with its map and its chart.
    s.app->get_by_text("La leçon");
    // The fixture sheet contains no element with the figure role. Its map and chart come out as
    // rounded cards, at least two of them.
    EXPECT_EQ(s.app->all_by_role("figure").size(), 0u);
    EXPECT_EQ(s.app->all_by_class("prose").size(), 1u);
    EXPECT_NE(s.app->html().find("Les cinq grands fleuves"), std::string::npos);
    EXPECT_NE(s.app->html().find("Pluie tombée en un an"), std::string::npos);
    EXPECT_GE(s.app->all_by_class("rounded-2xl").size(), 2u);
    // The question count is written as a word: ten here, three for grands.
    s.app->get_by_text("Dix questions — les erreurs et le temps sont comptés, et une note d'au moins 14/20 allume l'étoile.");
    // A second Screen, with its own folder and host, shows the count for the three-question
    // lesson.
    Screen grands("/classe/cm1/maths/lecon/grands");
    grands.app->get_by_text("Trois questions — les erreurs et le temps sont comptés, et une note d'au moins 14/20 allume l'étoile.");
    // objective_text lowercases the first letter of the title and puts the result into its frame.
    s.app->get_by_text("Maîtriser : les tables de multiplication.");
    s.app->get_by_text("Aucune tentative pour l'instant.");
    s.app->get_by_text("Leçon 1 / 2");
    // The fresh notebook holds no done lesson.
    s.app->get_by_text("0 faite dans le chapitre");
    EXPECT_EQ(s.app->get_by_role("link", "Toutes les leçons").attr("href"), "/classe/cm1/maths");
    // First lesson: nothing on the left; the next one is in the same chapter.
    EXPECT_TRUE(s.app->all_by_role("link", "Leçon précédente").empty());
    // The first lesson has no previous link, and its next one is in the same chapter.
    EXPECT_EQ(s.app->get_by_role("link", "Leçon suivante").attr("href"), "/classe/cm1/maths/lecon/moitie");
}

// The sheet is heard a paragraph at a time or whole; the words being said are marked in their
// block, and the end of the reading clears the mark.
TEST(LessonPage, SheetParagraphsAndTheWholeSheetCanBeHeard) {
    Screen s("/classe/cm1/maths/lecon/tables");
    std::vector<Utterance> heard;
    SpeechReport report;
    // The voice hooks are replaced so the test keeps each utterance and the report through which
    // marks and the end of the reading are fed back.
    s.service.host.voice.speak = [&](Utterance u, SpeechReport r) {
        heard.push_back(std::move(u));
        report = std::move(r);
    };
    // stop does nothing, so a new reading can interrupt the old one without a real voice.
    s.service.host.voice.stop = [] {};
    auto& app = *s.app;
    // A button for the paragraph, none for the heading or the table; one for the whole sheet.
    const auto paragraph = [&app] { return app.all_by_role("button", "Écouter ce paragraphe"); };
    // Only the sheet's one paragraph gets its own button; the heading and the table do not.
    ASSERT_EQ(paragraph().size(), 1u);
    // The block whose data-lu value is sheet_scope(1) is the paragraph whose text is checked next.
    const auto block = app.query_by_attr("data-lu", sheet_scope(1));
    ASSERT_TRUE(block);
    EXPECT_EQ(block->text(), "Une table se récite : 3 × 4 = 12, c'est 3 paquets de 4.");
    EXPECT_NE(app.get_by_role("article").html().find("<td>12</td>"), std::string::npos);  // the table is still shown

    app.click(paragraph()[0]);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_NE(heard[0].ssml.find("paquets"), std::string::npos);
    // A paragraph's reading leaves out the sheet's title.
    EXPECT_EQ(heard[0].ssml.find("multiplication"), std::string::npos) << heard[0].ssml;
    EXPECT_EQ(paragraph()[0].attr("aria-pressed"), "true");
    // mark(2) reports the word starting at offset 2 of the reading. The highlight then names the
    // paragraph's block, starting at 2.
    report.mark(2);
    app.run_until_idle();
    ASSERT_TRUE(app.dom.highlight);
    EXPECT_EQ(app.dom.highlight->id, block->id());
    EXPECT_EQ(app.dom.highlight->first, 2);
    // A finished reading clears the highlight and releases the paragraph's button.
    report.end(SpeechEnd::Finished);
    app.run_until_idle();
    EXPECT_FALSE(app.dom.highlight);
    EXPECT_EQ(paragraph()[0].attr("aria-pressed"), "false");

    // The whole sheet starts with its title, in the heading's block.
    app.click(app.get_by_role("button", "Écouter toute la fiche"));
    ASSERT_EQ(heard.size(), 2u);
    // The whole sheet is read title first, then the paragraph.
    EXPECT_LT(heard[1].ssml.find("multiplication"), heard[1].ssml.find("paquets"));
    report.mark(0);
    app.run_until_idle();
    ASSERT_TRUE(app.dom.highlight);
    // Mark 0 of the whole reading falls inside the heading's block, on the title.
    EXPECT_EQ(Found(&app, app.dom.highlight->id).text(), "Les tables de multiplication");
}

TEST(LessonPage, NeighboursCrossChaptersAndDomains) {
    struct Case {
        const char* code;
        const char* previous;
        const char* next;
    };
    // Neighbours run across chapters and include sans-exercices, which has no questions. The last
    // lesson has no next link and offers "Retour aux leçons" instead.
    const Case cases[] = {
        {"moitie", "/classe/cm1/maths/lecon/tables", "/classe/cm1/maths/lecon/grands"},
        {"grands", "/classe/cm1/maths/lecon/moitie", "/classe/cm1/maths/lecon/sans-exercices"},
        {"double", "/classe/cm1/maths/lecon/sans-exercices", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        Screen s(fmt::format("/classe/cm1/maths/lecon/{}", c.code));
        EXPECT_EQ(s.app->get_by_role("link", "Leçon précédente").attr("href"), c.previous);
        // Only a lesson with a following one carries the next link.
        if (c.next) EXPECT_EQ(s.app->get_by_role("link", "Leçon suivante").attr("href"), c.next);
        else EXPECT_EQ(s.app->get_by_role("link", "Retour aux leçons").attr("href"), "/classe/cm1/maths");
    }
}

TEST(LessonPage, LessonWithoutExercisesHasNoStartButton) {
    Screen s("/classe/cm1/maths/lecon/sans-exercices");
    s.app->get_by_text(
        "Les exercices de cette leçon arrivent — elle sera validée par le prochain test qui la couvre.");
    EXPECT_TRUE(s.app->all_by_role("button", "Commencer la leçon").empty());
    // A lesson without exercises shows neither a sheet nor a start button, only the notice.
    EXPECT_FALSE(s.app->query_by_text("La leçon")) << "no sheet, no sheet card";
}

TEST(LessonPage, ChipsScoresAttemptsAndDoneCounts) {
    // Worked through: the best score for tables is 1 wrong of 10, which is 90%. Moitie's only
    // scored attempt is 3 of 10, which is 70%. The 0/0 attempt dated "hier" does not count toward
    // the score.
    Screen s("/classe/cm1/maths/lecon/moitie",
             R"({"done":["cm1/maths/lesson/tables","cm1/maths/lesson/moitie"],"attempts":{)"
             R"("cm1/maths/lesson/tables":[{"at":"2025-01-03T13:05:00.000Z","errors":3,"total":10,"seconds":50},)"
             R"({"at":"2025-01-04T13:05:00.000Z","errors":1,"total":10,"seconds":50}],)"
             R"("cm1/maths/lesson/moitie":[{"at":"2025-01-03T13:05:00.000Z","errors":3,"total":10,"seconds":61},)"
             R"({"at":"hier","errors":0,"total":0}]}})");
    // Chips read by their titles, not their codes.
    auto tables = s.app->get_by_role("link", "Les tables de multiplication, tables 90%");
    // A chip is named by its title, its code and its best percentage, and its title attribute
    // holds the lesson's title.
    EXPECT_EQ(tables.attr("title"), "Les tables de multiplication");
    EXPECT_EQ(tables.attr("aria-current"), "false");
    // A done chip that is not the current one gets a gold border. The current one gets the pale
    // gold background.
    EXPECT_TRUE(tables.has_class("border-or/50"));
    // The whole class string is compared, so any change of style on the score changes this
    // expectation.
    EXPECT_EQ(s.app->get_by_text("90%").attr("class"), "font-semibold text-or-sombre-survol tabular-nums dark:text-or");
    auto moitie = s.app->get_by_role("link", "La moitié, moitie 70%");
    EXPECT_EQ(moitie.attr("aria-current"), "step");
    EXPECT_TRUE(moitie.has_class("bg-or/15"));
    EXPECT_EQ(s.app->get_by_text("70%").attr("class"), "text-muted-foreground tabular-nums");
    s.app->get_by_text("2 faites dans le chapitre");
    s.app->get_by_text("Leçon 2 / 2");
    s.app->get_by_text("Refaire la leçon");
    // The attempts: a mark with its error line, and one validated by hand with its raw date.
    s.app->get_by_text("14/20");
    // Three errors out of ten give 14/20, and the error line uses the destructive colour.
    EXPECT_EQ(s.app->get_by_text("3 erreurs").attr("class"), "font-semibold text-destructive text-xs");
    // The attempt with no questions shows as validated by hand. Its date, which cannot be read, is
    // shown as written.
    s.app->get_by_text("à la main");
    s.app->get_by_text("hier");
    // Every attempt on moitie has errors or no questions, so "sans faute" never shows.
    EXPECT_FALSE(s.app->query_by_text("sans faute"));
}

TEST(LessonPage, ALessonATestPutToReviewSaysSoUntilASeriesSucceeds) {
    // The last test's record lists grands as to review. The tests file is written after the
    // constructor created the state folder.
    Screen s("/classe/cm1/maths/lecon/grands",
             R"({"done":["cm1/maths/lesson/grands"],"attempts":{"cm1/maths/test/all":[)"
             R"({"at":"2025-12-31T10:00:00.000Z","errors":3,"total":4,"seconds":50}]}})",
             false);
    std::ofstream(s.state("brindel.tests.v1.json"))
        << R"([{"at":"2025-12-31T10:00:00.000Z","item":"cm1/maths/test/all","acquired":[],"to_review":["grands"]}])";
    // Rebuilt so that the new application starts with the tests file already on disk.
    s.app = std::make_unique<TestApp>(component(App, static_cast<const Host*>(&s.service.host), &s.history), &s.history);
    s.load();
    EXPECT_EQ(s.app->get_by_test_id("to-review").text(), "À revoir : le dernier test l'a repérée");
    s.app->get_by_text("Refaire la leçon");
    auto series = s.series_now("Les grands nombres");
    s.app->click(s.app->get_by_role("button", "Refaire la leçon"));
    for (const auto& q : series) {
        if (!q.choices) s.type("2005");
        else s.app->click(s.app->get_by_role("button", q.answer));
        s.app->advance(900);
    }
    s.app->click(s.app->get_by_role("button", "Revoir la leçon"));
    // A successful series after the test clears the to-review marker.
    EXPECT_FALSE(s.app->query_by_test_id("to-review"));
    // The done list is left unchanged by practice.
    EXPECT_EQ(s.notebook().done, std::vector<std::string>{"cm1/maths/lesson/grands"}) << "the done list stays";
}

TEST(LessonPage, MissingPiecesRedirect) {
    struct Case {
        const char* path;
        const char* lands;
    };
    // Each missing piece lands on the nearest page above it: an unknown level goes to the hall, an
    // unknown subject to its level, and an unknown lesson to its subject.
    for (const Case& c : {Case{"/classe/zz/maths/lecon/tables", "/hall"}, Case{"/classe/cm1/chant/lecon/tables", "/classe/cm1"},
                          Case{"/classe/cm1/maths/lecon/nulle-part", "/classe/cm1/maths"}}) {
        Screen s(c.path);
        EXPECT_EQ(s.history.path(), c.lands) << c.path;
        // The redirect replaces the history entry instead of adding one.
        EXPECT_EQ(s.history.entries().size(), 1u) << "replaced, not pushed";
    }
}

TEST(LessonPage, LoadingStatesAndFailure) {
    Screen s("/classe/cm1/maths/lecon/tables", std::nullopt, false);
    s.app->get_by_text("Chargement — le programme…");
    // The curriculum alone arrives: the exercises are still on their way.
    for (auto it = s.service.pending.begin(); it != s.service.pending.end(); ++it) {
        // Answers only the curriculum request and leaves the others pending, to catch the state
        // between the two loads. answers.at throws if no answer is stored for that path.
        if (it->request.url.ends_with("/curriculum.json")) {
            auto p = std::move(*it);
            s.service.pending.erase(it);
            p.done(s.service.answers.at("/api/contenu/curriculum.json"));
            break;
        }
    }
    // Posted callbacks carry the answer into the application. They are run here by hand, since
    // load would answer every request at once.
    while (!s.service.posted.empty()) {
        auto f = std::move(s.service.posted.front());
        s.service.posted.pop_front();
        f();
    }
    s.app->run_until_idle();
    s.app->get_by_text("Chargement — les exercices…");
    // With no stored answer for fiches.json, load leaves the screen on its failure message, as
    // checked next.
    s.service.answers.erase("/api/contenu/fiches.json");
    s.load();
    s.app->get_by_text("Le contenu n'a pas pu être chargé.");
}

// ---- dates --------------------------------------------------------------------------------------

struct Zone {
    std::optional<std::string> saved;
    Zone() {
        // Saves TZ as found, so the destructor can restore it, or unset it if it was absent.
        if (const char* tz = std::getenv("TZ")) saved = tz;
    }
    // Overwrites TZ for the whole process. Later code in the same process sees the new value until
    // the Zone is destroyed.
    void set(const char* tz) { ::setenv("TZ", tz, 1); }
    ~Zone() {
        // The destructor calls tzset after the restore, so the C library reads TZ again.
        if (saved) ::setenv("TZ", saved->c_str(), 1);
        else ::unsetenv("TZ");
        ::tzset();
    }
};

TEST(AttemptDates, LocalTimeFollowsTheMachinesZoneAsItChanges) {
    Zone zone;
    struct Case {
        const char* tz;
        const char* at;
        const char* text;
    };
    // Worked example: 09:07 at +05:30 is 03:37 UTC, and Paris in winter is UTC+1, so it shows
    // 04:37. Lowercase t and z are accepted. Seconds and fractions are dropped, not rounded, so
    // 07:00:59.999 shows 07:00. The following texts come back unchanged: February 30, hour 24, a
    // missing offset, a dot with no digits, an empty string, and "hier".
    const Case cases[] = {
        {"Europe/Paris", "2025-01-03T13:05:00.000Z", "3 janv., 14:05"},
        {"Europe/Paris", "2025-07-03T13:05:00.000Z", "3 juil., 15:05"},  // summer time
        {"Europe/Paris", "2025-12-31T23:30:00Z", "1 janv., 00:30"},
        {"Europe/Paris", "2025-02-10T09:07:00+05:30", "10 févr., 04:37"},
        {"America/New_York", "2025-01-03T13:05:00.000Z", "3 janv., 08:05"},
        {"America/New_York", "2025-08-01t02:00:00z", "31 juil., 22:00"},
        {"UTC", "2025-05-09T07:00:59.999Z", "9 mai, 07:00"},
        {"UTC", "2025-03-01T00:00:00Z", "1 mars, 00:00"},
        {"Europe/Paris", "hier", "hier"},
        {"Europe/Paris", "2025-02-30T10:00:00Z", "2025-02-30T10:00:00Z"},
        {"Europe/Paris", "2025-01-03T24:00:00Z", "2025-01-03T24:00:00Z"},
        {"Europe/Paris", "2025-01-03T13:05:00", "2025-01-03T13:05:00"},
        {"Europe/Paris", "2025-01-03T13:05:00.Z", "2025-01-03T13:05:00.Z"},
        {"Europe/Paris", "", ""},
    };
    // The zone is set before each case, so the cases switch between zones in the same process.
    for (const auto& c : cases) {
        zone.set(c.tz);
        EXPECT_EQ(attempt_date_text(c.at), c.text) << c.tz << " " << c.at;
    }
}

TEST(LessonRules, ObjectiveAndBestScore) {
    // The first letter is lowercased, accented ones included, as É becomes é. A title starting
    // with a digit is kept as it is, and an empty title still gets the frame.
    EXPECT_EQ(objective_text("Les tables de multiplication"), "Maîtriser : les tables de multiplication.");
    EXPECT_EQ(objective_text("Écrire des fractions"), "Maîtriser : écrire des fractions.");
    EXPECT_EQ(objective_text("3 × 4"), "Maîtriser : 3 × 4.");
    EXPECT_EQ(objective_text(""), "Maîtriser : .");
    // The date and the seconds are left empty, since best_score looks only at errors and total.
    auto attempt = [](std::uint64_t errors, std::uint64_t total) { return LessonAttempt{"", errors, total, {}}; };
    // The best of 3/10 and 1/10 wrong is 90%.
    EXPECT_EQ(best_score({attempt(3, 10), attempt(1, 10)}), 90u);
    EXPECT_EQ(best_score({attempt(3, 10)}), 70u);
    // Attempts without questions are left out, and with only such attempts there is no score.
    EXPECT_EQ(best_score({attempt(0, 0)}), std::nullopt);
    EXPECT_EQ(best_score({attempt(1, 8)}), 88u);  // 87.5 rounds up
    // More errors than questions give 0.
    EXPECT_EQ(best_score({attempt(12, 10)}), 0u);
}

}  // namespace
}  // namespace brindel
