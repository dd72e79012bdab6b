// "Révisions du jour" on the hall and class screens and the mixed review series, through the whole
// application on the small lesson content with a virtual clock.

#include "screens/revision.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <chrono>
#include <fstream>
#include <map>
#include <random>

#include <fmt/format.h>

#include "screens/shell.hpp"
#include "services/carnet.hpp"
#include "services/revision.hpp"
#include "services/seance.hpp"
#include "services/scripted_host.hpp"
#include "ui/headless.hpp"

namespace brindel {
namespace {

namespace fs = std::filesystem;
using namespace ui;
using testing::ScriptedHost;

const fs::path kContent = fs::path(BRINDEL_SOURCE_DIR) / "brindel-web/testdata/lecon/api/contenu";
constexpr std::int64_t kEpoch = 1'767'268'800'000;  // 2026-01-01T12:00:00Z
constexpr std::int64_t kDayMs = 86'400'000;

std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::shared_ptr<const Engine> fixture_engine() {
    std::vector<Document> docs;
    for (const auto& e : fs::directory_iterator(kContent)) docs.push_back({e.path().filename().string(), read(e.path())});
    return std::get<std::shared_ptr<const Engine>>(build_engine(docs));
}

// "2025-11-22T12:00:00.000Z" for a day offset from the epoch of the test.
std::string days_ago(int days) {
    // Seconds since the Unix epoch; kEpoch is at noon, so removing whole days keeps noon and the
    // division by 86400 lands on that calendar day. The text always reads 12:00:00.000Z, whatever
    // the offset.
    const std::int64_t s = (kEpoch - days * kDayMs) / 1000;
    const std::chrono::year_month_day date{std::chrono::sys_days{std::chrono::days{s / 86400}}};
    return fmt::format("{:04}-{:02}-{:02}T12:00:00.000Z", static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                       static_cast<unsigned>(date.day()));
}

struct Screen {
    // The process id and a random number keep each test's folder apart, including across test
    // processes that run in parallel.
    fs::path home = fs::temp_directory_path() / fmt::format("revision-test-{}-{}", ::getpid(), std::random_device{}());
    ScriptedHost service;
    History history;
    std::unique_ptr<TestApp> app;

    Screen(std::string path, const Carnet& notebook) : history(std::move(path)) {
        service.serve_folder(kContent);
        service.host.roaming_dir = home;
        // The application's virtual loop time is added to the test epoch. While `app` is still
        // null during construction, the clock reads kEpoch itself. The lambda captures `this`, so
        // the Screen must stay where it was built.
        service.host.clock_ms = [this] { return kEpoch + (app ? app->loop.now_ms() : 0); };
        // The notebook file is written before the application mounts, so the first render already
        // counts the seeded attempts.
        fs::create_directories(home / "marvelin-brindel/etat");
        std::ofstream(home / "marvelin-brindel/etat/brindel.carnet.v1.json") << encode_carnet(notebook);
        app = std::make_unique<TestApp>(component(App, static_cast<const Host*>(&service.host), &history), &history);
        settle();
    }
    ~Screen() {
        // The application is destroyed before its folder is removed, since it still refers to
        // `service.host`.
        app.reset();
        std::error_code ec;
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        fs::remove_all(home, ec);
    }
    // Answering requests can make the page issue new ones, and running it can post callbacks. The
    // loop repeats until both queues are empty.
    void settle() {
        do {
            service.answer_all();
            app->run_until_idle();
        } while (!service.pending.empty() || !service.posted.empty());
    }
    Carnet notebook() const {
        // A missing or undecodable file reads as an empty notebook.
        return decode_carnet(read(home / "marvelin-brindel/etat/brindel.carnet.v1.json")).value_or(Carnet{});
    }
    std::string card(const std::string& level) const { return app->get_by_test_id("revisions-" + level).text(); }
};

// Two lessons practised 40 days ago and one failed yesterday: all three are due.
Carnet three_due() {
    Carnet c;
    c.attempts["cm1/maths/lesson/tables"] = {{days_ago(40), 0, 10, 120}};
    c.attempts["cm1/maths/lesson/moitie"] = {{days_ago(40), 1, 10, 90}};
    c.attempts["cm1/maths/lesson/double"] = {{days_ago(1), 7, 10, 60}};
    return c;
}

TEST(RevisionCard, ClassAndHallCountTheDueLessons) {
    // Starting on the class route mounts the class screen directly with the seeded notebook.
    Screen s("/classe/cm1", three_due());
    const auto card = s.card("cm1");
    EXPECT_NE(card.find("Révisions du jour"), std::string::npos) << card;
    EXPECT_NE(card.find("3 leçons à revoir aujourd'hui"), std::string::npos) << card;
    // Nine questions for three due lessons: the series test below checks that one lesson
    // contributes three.
    const auto button = s.app->get_by_role("link", "Réviser · 9 questions");
    EXPECT_EQ(button.attr("href"), "/classe/cm1/revisions");

    // No pupil's class is known here: the hall shows the classes the notebook has lessons of.
    s.history.push("/hall");
    s.settle();
    EXPECT_NE(s.card("cm1").find("3 leçons à revoir"), std::string::npos);
    EXPECT_EQ(s.app->get_by_role("link", "Réviser · 9 questions").attr("href"), "/classe/cm1/revisions");
}

TEST(RevisionCard, NothingDueTellsWhenAndNothingPractisedShowsNothing) {
    Carnet c;
    c.attempts["cm1/maths/lesson/tables"] = {{days_ago(0), 0, 10, 120}};
    Screen s("/classe/cm1", c);
    EXPECT_NE(s.card("cm1").find("Rien à revoir aujourd'hui — prochaine révision après-demain."), std::string::npos)
        << s.card("cm1");
    EXPECT_EQ(s.card("cm1").find("Réviser"), std::string::npos);

    Screen fresh("/classe/cm1", Carnet{});
    // With no attempts at all, the card is absent rather than empty, on the class screen and on
    // the hall alike.
    EXPECT_FALSE(fresh.app->query_by_test_id("revisions-cm1"));
    fresh.history.push("/hall");
    fresh.settle();
    EXPECT_FALSE(fresh.app->query_by_test_id("revisions-cm1"));
}

TEST(RevisionCard, NextReviewTexts) {
    const std::int64_t today = 20454;  // 2026-01-01
    EXPECT_EQ(next_review_text(today + 1, today), "demain");
    EXPECT_EQ(next_review_text(today + 2, today), "après-demain");
    // 1 January plus 13 days is 14 January of the same year, so no year is added.
    EXPECT_EQ(next_review_text(today + 13, today), "le 14 janvier");
    // 365 days reach 1 January 2027 and 35 more reach 5 February; the year differs from today's,
    // so it is appended.
    EXPECT_EQ(next_review_text(today + 400, today), "le 5 février 2027");
}

TEST(RevisionSeries, RunsToItsRecapAndRecordsOneAttemptPerLesson) {
    Screen s("/classe/cm1", three_due());
    // The series the screen draws at this moment.
    const auto engine = fixture_engine();
    // The test relies on rebuilding the plan and series from the same notebook, content and
    // instant the screen drew them with. Advancing the loop before this point would change `now`
    // and so the seed and question order.
    const auto now = kEpoch + s.app->loop.now_ms();
    const auto doc = std::get<CurriculumDoc>(decode_curriculum(read(kContent / "curriculum.json")));
    const auto plan = revision_plan(s.notebook(), doc, engine.get(), "cm1", now / 1000, local_calendar(now / 1000));
    // The millisecond clock reduced modulo 2147483647 gives the seed, which fits in 32 bits.
    const auto expected = revision_series(*engine, "cm1", plan.due, static_cast<std::uint32_t>(now % 2147483647));
    ASSERT_EQ(expected.questions.size(), 9u);

    EXPECT_TRUE(s.app->query_by_text("Pibou"));
    s.app->click(s.app->get_by_role("link", "Réviser · 9 questions"));
    s.settle();
    EXPECT_EQ(s.history.path(), "/classe/cm1/revisions");
    EXPECT_FALSE(s.app->query_by_text("Pibou")) << "the tutor stays away while the board shows";
    EXPECT_TRUE(s.app->query_by_text("9 questions tirées de 3 leçons à revoir."));

    // Wrong on the first question, right on the others; 2 s to answer, then the 900 ms verdict.
    struct Tally {
        std::uint64_t errors = 0, total = 0, millis = 0;
    };
    // Expected errors, question count and time, per lesson key, to compare with the attempt each
    // lesson gets.
    std::map<std::string, Tally> by_key;
    for (std::size_t i = 0; i < expected.questions.size(); ++i) {
        ASSERT_TRUE(s.app->query_by_text(fmt::format("Question {} / 9", i + 1))) << i;
        const auto& q = expected.questions[i].question;
        const bool wrong = i == 0;
        auto& tally = by_key[expected.lessons[expected.questions[i].lesson].key];
        ++tally.total;
        if (wrong) ++tally.errors;
        // A right answer counts its 2 s plus the 900 ms verdict before the next question. The
        // wrong first one counts only its 2 s, as the assertions below expect.
        tally.millis += i == 0 ? 2000 : 2900;
        s.app->advance(2000);
        if (q.multiple_choice && q.choices && !q.choices->empty()) {
            std::string pick = q.answer;
            // The wrong pick is the last choice that differs from the expected answer.
            if (wrong)
                for (const auto& c : *q.choices)
                    if (c != q.answer) pick = c;
            s.app->click(s.app->get_by_role("button", pick));
        } else {
            // Free-text questions take "faux" as the wrong answer.
            s.app->input(s.app->get_by_label("Votre réponse"), wrong ? "faux" : q.answer);
            s.app->click(s.app->get_by_role("button", "Valider"));
        }
        s.app->advance(900);
        s.settle();
        // A wrong answer's correction stays until the pupil goes on.
        if (wrong) {
            s.app->click(s.app->get_by_role("button", "Continuer"));
            s.settle();
        }
    }

    // The recap, over the page.
    ASSERT_TRUE(s.app->query_by_text("Révisions terminées"));
    EXPECT_TRUE(s.app->query_by_text("Pibou")) << "the recap is no session";
    EXPECT_TRUE(s.app->query_by_text("3 leçons revues"));
    const Carnet after = s.notebook();
    for (const auto& [key, tally] : by_key) {
        const auto& attempts = after.attempts.at(key);
        // The attempt seeded in the notebook plus the single one the series appends for this
        // lesson.
        ASSERT_EQ(attempts.size(), 2u) << key;
        EXPECT_EQ(attempts[1].errors, tally.errors) << key;
        EXPECT_EQ(attempts[1].total, tally.total) << key;
        // Milliseconds round to the nearest second. The missed lesson's three questions give 2000
        // + 2900 + 2900 = 7800 ms, and (7800 + 500) / 1000 = 8 s.
        EXPECT_EQ(attempts[1].seconds, (tally.millis + 500) / 1000) << key;
        EXPECT_FALSE(attempts[1].at.empty());
    }
    // A review series records attempts only; the `done` set stays empty.
    EXPECT_TRUE(after.done.empty());
    // Each answer is in the journal under its own lesson, for the parents' list of mistakes.
    const auto journal = read_journal(s.service.host, std::nullopt);
    ASSERT_EQ(journal.size(), expected.questions.size());
    for (std::size_t i = 0; i < journal.size(); ++i) {
        EXPECT_EQ(journal[i].item, expected.lessons[expected.questions[i].lesson].key) << i;
        // The index runs over the whole series, 0 to 8, not per lesson.
        EXPECT_EQ(journal[i].index, i);
        EXPECT_EQ(journal[i].prompt, expected.questions[i].question.prompt) << i;
        EXPECT_EQ(journal[i].expected, expected.questions[i].question.answer) << i;
        EXPECT_EQ(journal[i].right, i != 0) << i;
    }
    // One error out of three questions is 13/20, a failure: that lesson comes back tomorrow.
    const auto& missed = by_key[expected.lessons[expected.questions[0].lesson].key];
    ASSERT_EQ(missed.total, 3u);
    // The recap names the earliest next review among the three lessons, which is the failed one's.
    EXPECT_TRUE(s.app->query_by_text("Prochaine révision demain."));

    s.app->click(s.app->get_by_role("link", "Retour à la classe"));
    s.settle();
    EXPECT_EQ(s.history.path(), "/classe/cm1");
    // Back on the class screen, the card reflects the new attempts: nothing due, next review
    // tomorrow.
    EXPECT_NE(s.card("cm1").find("Rien à revoir aujourd'hui — prochaine révision demain."), std::string::npos)
        << s.card("cm1");
}

TEST(RevisionSeries, NothingDueOnTheSeriesScreenLeadsBack) {
    Carnet c;
    c.attempts["cm1/maths/lesson/tables"] = {{days_ago(0), 0, 10, 120}};
    // Opening the series route directly with nothing due shows the next-review text instead of a
    // board.
    Screen s("/classe/cm1/revisions", c);
    EXPECT_TRUE(s.app->query_by_text("Rien à revoir aujourd'hui — prochaine révision après-demain."));
    EXPECT_FALSE(s.app->query_by_test_id("lesson-board"));
    // The way back points to the class of the route's level.
    EXPECT_EQ(s.app->get_by_role("link", "Retour à la classe").attr("href"), "/classe/cm1");
}

}  // namespace
}  // namespace brindel
