// The window tests of marks and unfinished series, on the bundled content: a five-question lesson
// marked out of five, its best mark on the lessons' list, leaving a series asks, and a program
// killed mid-series reopens on the lesson and finishes the same series.

#include "e2e_support.hpp"

#include <csignal>
#include <fstream>
#include <map>
#include <sstream>

namespace {

using namespace e2e;
using nlohmann::json;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string kContent = "file://" + std::string(BRINDEL_CONTENT_DIR);
const std::string kLesson = "/classe/ce1/francais/lecon/CE1-FRA-03";
const std::string kLessonTitle = "Synonymes et contraires";

// The bank's questions of the lesson: prompt → expected answer and choices.
struct BankQuestion {
    std::string answer;
    std::vector<std::string> choices;
};
std::map<std::string, BankQuestion> bank() {
    auto doc = json::parse(read_file(fs::path(BRINDEL_CONTENT_DIR) / "api/contenu/ce1Exercises.json"));
    std::map<std::string, BankQuestion> out;
    for (const auto& q : doc["CE1_FRANCAIS"][kLessonTitle]) {
        BankQuestion b{q["answer"].get<std::string>(), {}};
        for (const auto& c : q["choices"]) b.choices.push_back(c.get<std::string>());
        out[q["prompt"].get<std::string>()] = b;
    }
    return out;
}

std::string prompt(Session& s) {
    return s.script("const p = document.querySelector('[data-testid=question-prompt]'); return p ? p.textContent : '';");
}

void press(Session& s, const std::string& tag, const std::string& label) {
    auto found = s.call("POST", "/element", {{"using", "xpath"}, {"value", "//" + tag + "[normalize-space()=\"" + label + "\"]"}});
    auto e = found.is_object() && !found.empty() ? found.begin().value() : json();
    if (!e.is_string()) throw std::runtime_error("no " + tag + " " + label + ": " + found.dump());
    s.call("POST", "/element/" + e.get<std::string>() + "/click");
}

// Clicks the right choice or a wrong one of the question on the board; after a wrong one, waits
// for "Continuer" and presses it.
void answer(Session& s, const std::map<std::string, BankQuestion>& questions, int number, bool right) {
    ASSERT_TRUE(s.wait_text("Question " + std::to_string(number) + " / 5")) << s.body_text();
    const std::string text = prompt(s);
    auto q = questions.find(text);
    ASSERT_NE(q, questions.end()) << text;
    std::string pick = q->second.answer;
    if (!right)
        for (const auto& c : q->second.choices)
            if (c != q->second.answer) pick = c;
    press(s, "button", pick);
    if (!right) {
        ASSERT_TRUE(s.wait_text("La bonne réponse était " + q->second.answer)) << s.body_text();
        ASSERT_TRUE(s.wait_text("Continuer")) << s.body_text();
        press(s, "button", "Continuer");
    }
}

void go_to(Session& s, const std::string& path) {
    s.open_internal(path);
    ASSERT_TRUE(wait_for([&] { return s.path() == path; }, 10s)) << s.path();
}

fs::path state_dir(Session& s) { return s.home.path / "data/marvelin-brindel/etat"; }

TEST_F(Window, FiveQuestionsWithThreeWrongAreMarkedOutOfFiveAndLeavingAsks) {
    const auto questions = bank();
    ASSERT_EQ(questions.size(), 5u);
    Session s(kContent);
    ASSERT_TRUE(s.wait_text("CE1")) << s.body_text();
    go_to(s, kLesson);
    ASSERT_TRUE(s.wait_text("Cinq questions — ")) << s.body_text();
    s.screenshot("marks-lesson-page");

    press(s, "button", "Commencer la leçon");
    answer(s, questions, 1, true);
    // Leaving by the bottom bar asks; staying keeps the series where it was.
    ASSERT_TRUE(s.wait_text("Question 2 / 5"));
    s.click("a[aria-label='Leçon suivante']");
    ASSERT_TRUE(s.wait_text("Quitter la série ?")) << s.body_text();
    EXPECT_NE(s.body_text().find("Tes réponses ne seront pas gardées."), std::string::npos);
    s.screenshot("marks-leave-dialog");
    press(s, "button", "Continuer la série");
    EXPECT_EQ(s.path(), kLesson);
    answer(s, questions, 2, false);
    answer(s, questions, 3, false);
    answer(s, questions, 4, true);
    answer(s, questions, 5, false);

    ASSERT_TRUE(s.wait_text("Score de la séance")) << s.body_text();
    const std::string recap = s.body_text();
    EXPECT_NE(recap.find("8/20"), std::string::npos) << recap;
    EXPECT_NE(recap.find("SUR 5 QUESTIONS"), std::string::npos) << recap;
    EXPECT_NE(recap.find("Bonne réponse"), std::string::npos) << recap;
    s.screenshot("marks-finished-series");

    auto stored = json::parse(read_file(state_dir(s) / "brindel.carnet.v1.json"));
    auto attempts = stored["attempts"]["ce1/francais/lesson/CE1-FRA-03"];
    ASSERT_EQ(attempts.size(), 1u) << stored.dump();
    EXPECT_EQ(attempts[0]["errors"], 3);
    EXPECT_EQ(attempts[0]["total"], 5);

    // The lessons' list: the best mark on the row, practised but not acquired in the figures.
    press(s, "button", "Revoir la leçon");
    go_to(s, "/classe/ce1/francais");
    ASSERT_TRUE(s.wait_text("1 pratiquée sur")) << s.body_text();
    EXPECT_EQ(s.script("const a = document.querySelector(\"a[href='" + kLesson + "']\"); return a ? a.innerText : '';")
                  .find("8/20") != std::string::npos,
              true);
    s.screenshot("marks-curriculum");
}

// The program the driver started: the process of the program's binary among its own.
pid_t program_of(pid_t driver) {
    for (const auto& e : fs::directory_iterator("/proc")) {
        const std::string name = e.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat(e.path() / "stat");
        std::string line;
        std::getline(stat, line);
        const auto close = line.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(line.substr(close + 2));
        char state = 0;
        pid_t parent = 0, group = 0;
        rest >> state >> parent >> group;
        std::error_code ec;
        if ((parent == driver || group == driver) && fs::equivalent(fs::read_symlink(e.path() / "exe", ec), BRINDEL_EXE, ec))
            return static_cast<pid_t>(std::stol(name));
    }
    return -1;
}

// A new window of the program on the same folders, as the pupil would open it again.
void reopen(Session& s) {
    s.http->Delete("/session/" + s.id);
    json caps = {{"capabilities",
                  {{"alwaysMatch", {{"webkitgtk:browserOptions", {{"binary", BRINDEL_EXE}, {"args", json::array()}}}}}}}};
    auto res = s.http->Post("/session", caps.dump(), "application/json");
    ASSERT_TRUE(res);
    auto body = json::parse(res->body);
    ASSERT_TRUE(body["value"].contains("sessionId")) << res->body;
    s.id = body["value"]["sessionId"];
}

TEST_F(Window, AKilledProgramReopensOnTheLessonAndResumesTheSameSeries) {
    const auto questions = bank();
    Session s(kContent);
    ASSERT_TRUE(s.wait_text("CE1")) << s.body_text();
    go_to(s, kLesson);
    ASSERT_TRUE(s.wait_text("Commencer la leçon")) << s.body_text();
    press(s, "button", "Commencer la leçon");
    answer(s, questions, 1, false);
    answer(s, questions, 2, true);
    ASSERT_TRUE(s.wait_text("Question 3 / 5"));
    const std::string third = prompt(s);
    // No goodbye: the program is killed, then opened again on the same folders.
    const pid_t program = program_of(s.driver->pid);
    ASSERT_GT(program, 0);
    ::kill(program, SIGKILL);
    ASSERT_TRUE(wait_for([&] { return ::kill(program, 0) != 0; }, 10s));
    reopen(s);
    ASSERT_TRUE(s.wait_text("Reprendre ta série (question 3 sur 5)")) << s.body_text();
    EXPECT_EQ(s.path(), kLesson) << "reopened where the pupil was";
    s.screenshot("marks-resume-offer");
    press(s, "button", "Reprendre ta série (question 3 sur 5)");
    ASSERT_TRUE(s.wait_text("Question 3 / 5"));
    EXPECT_EQ(prompt(s), third) << "the same series";
    answer(s, questions, 3, true);
    answer(s, questions, 4, true);
    answer(s, questions, 5, true);
    ASSERT_TRUE(s.wait_text("Score de la séance")) << s.body_text();
    EXPECT_NE(s.body_text().find("16/20"), std::string::npos) << s.body_text();
    auto stored = json::parse(read_file(state_dir(s) / "brindel.carnet.v1.json"));
    auto attempts = stored["attempts"]["ce1/francais/lesson/CE1-FRA-03"];
    ASSERT_EQ(attempts.size(), 1u) << stored.dump();
    EXPECT_EQ(attempts[0]["errors"], 1);
    EXPECT_EQ(attempts[0]["total"], 5);
    EXPECT_FALSE(fs::exists(state_dir(s) / "brindel.seance.v1.json")) << "a finished series is not offered again";
}

}  // namespace
