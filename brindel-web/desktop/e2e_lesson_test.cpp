// The window tests of the lesson screen: a whole practice session in the real window, a lesson
// without exercises, and pictures of every state at two widths, light and dark.

#include "e2e_support.hpp"

#include <regex>

namespace {

using namespace e2e;
using nlohmann::json;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string kFixture = "file://" + std::string(BRINDEL_FIXTURE_DIR) + "/lecon";

void press(Session& s, const std::string& tag, const std::string& label) {
    s.call("POST", "/element/" + element(s, "//" + tag + "[normalize-space()=\"" + label + "\"]") + "/click");
}

// Real key presses in the answer field, then Enter.
void answer(Session& s, const std::string& text) {
    s.call("POST", "/element/" + element(s, "//input[@aria-label='Votre réponse']") + "/value",
           {{"text", text + "\xee\x80\x87"}});  // U+E007: the Enter key
}

// The page as a pupil at a desk or on a small window sees it, in the light or dark theme.
void look(Session& s, bool narrow, bool dark) {
    s.call("POST", "/window/rect", {{"width", narrow ? 390 : 1280}, {"height", narrow ? 844 : 900}});
    s.script(std::string("document.documentElement.classList.toggle('dark', ") + (dark ? "true" : "false") + "); return '';");
}

void shots(Session& s, const std::string& name) {
    for (bool narrow : {false, true}) {
        for (bool dark : {false, true}) {
            look(s, narrow, dark);
            s.screenshot(name + (narrow ? "-narrow" : "") + (dark ? "-dark" : ""));
        }
    }
    look(s, false, false);
}

void go_to(Session& s, const std::string& path) {
    s.open_internal(path);
    ASSERT_TRUE(wait_for([&] { return s.path() == path; }, 10s)) << s.path();
}

std::string prompt(Session& s) {
    return s.script("const p = document.querySelector('[data-testid=question-prompt]'); return p ? p.textContent : '';");
}

TEST_F(Window, WholeTypedSessionWithAReviewEndsInTheRecapThePageAndTheNotebook) {
    Session s(kFixture);
    ASSERT_TRUE(s.wait_text("CM1")) << s.body_text();
    go_to(s, "/classe/cm1/maths/lecon/tables");
    ASSERT_TRUE(s.wait_text("Commencer la leçon")) << s.body_text();
    // The sheet shows its map and its chart as drawings.
    EXPECT_TRUE(wait_for([&] { return s.script("return String(document.querySelectorAll('figure svg').length);") == "2"; }, 10s));
    EXPECT_EQ(s.script("return document.querySelector('figure svg').getBoundingClientRect().width > 200 ? 'drawn' : 'flat';"),
              "drawn");
    shots(s, "lecon-idle-sheet");

    press(s, "button", "Commencer la leçon");
    const std::regex product(R"((\d+) × (\d+) = \?)");
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(s.wait_text("Question " + std::to_string(i + 1) + " / 10")) << s.body_text();
        std::smatch m;
        std::string text = prompt(s);
        ASSERT_TRUE(std::regex_match(text, m, product)) << text;
        const long right = std::stol(m[1]) * std::stol(m[2]);
        if (i == 0) shots(s, "lecon-typed");
        const bool wrong = i == 1 || i == 6;
        // Each verdict is pictured in one of the four looks: it lasts 900 ms.
        if (i >= 2 && i <= 5) look(s, i % 2 == 1, i >= 4);
        answer(s, wrong ? "0" : std::to_string(right));
        ASSERT_TRUE(s.wait_text(wrong ? "La bonne réponse était " + std::to_string(right) : "✦ Juste !")) << s.body_text();
        if (i == 1) s.screenshot("lecon-wrong");
        if (wrong) {
            // The correction stays until the pupil goes on.
            ASSERT_TRUE(s.wait_text("Continuer")) << s.body_text();
            press(s, "button", "Continuer");
        }
        if (i >= 2 && i <= 5) {
            s.screenshot(std::string("lecon-right") + (i % 2 == 1 ? "-narrow" : "") + (i >= 4 ? "-dark" : ""));
            look(s, false, false);
        }
        if (i == 3) {
            ASSERT_TRUE(s.wait_text("Question 5 / 10"));
            press(s, "button", "Revoir la leçon");
            ASSERT_TRUE(s.wait_text("Ta séance t'attend — question 5 sur 10.")) << s.body_text();
            EXPECT_EQ(s.script("return document.getElementById('sheet-title') ? 'sheet' : 'none';"), "sheet");
            shots(s, "lecon-reviewing");
            press(s, "button", "Reprendre les questions");
        }
    }
    ASSERT_TRUE(s.wait_text("Score de la séance")) << s.body_text();
    std::string recap = s.body_text();
    EXPECT_NE(recap.find("16/20"), std::string::npos) << recap;
    EXPECT_NE(recap.find("Leçon suivante"), std::string::npos);
    shots(s, "lecon-recap");

    press(s, "button", "Revoir la leçon");
    ASSERT_TRUE(s.wait_text("2 erreurs")) << s.body_text();
    EXPECT_NE(s.body_text().find("16/20"), std::string::npos);
    EXPECT_EQ(s.script("return document.querySelector('a[aria-current=step]').textContent;"), "tables 80%");
    shots(s, "lecon-after");

    const fs::path notebook = s.home.path / "data/marvelin-brindel/etat/brindel.carnet.v1.json";
    auto stored = json::parse(read_file(notebook));
    ASSERT_EQ(stored["attempts"]["cm1/maths/lesson/tables"].size(), 1u) << stored.dump();
    auto attempt = stored["attempts"]["cm1/maths/lesson/tables"][0];
    EXPECT_EQ(attempt["errors"], 2);
    EXPECT_EQ(attempt["total"], 10);
    EXPECT_GE(attempt["seconds"].get<int>(), 9);
    EXPECT_EQ(stored["done"], json::array());
}

TEST_F(Window, ChoicesAndALessonWithoutExercises) {
    Session s(kFixture);
    ASSERT_TRUE(s.wait_text("CM1"));
    go_to(s, "/classe/cm1/maths/lecon/grands");
    ASSERT_TRUE(s.wait_text("Commencer la leçon"));
    shots(s, "lecon-idle-nosheet");
    press(s, "button", "Commencer la leçon");
    ASSERT_TRUE(s.wait_text("Question 1 / 3"));
    // Start with a question that offers choices.
    for (int tries = 0; tries < 3 && s.script("return String(document.querySelectorAll('[role=group] button').length);") == "0"; ++tries) {
        answer(s, "1");
        // A wrong answer's correction stays until the pupil goes on.
        if (s.wait_text("Continuer")) press(s, "button", "Continuer");
        ASSERT_TRUE(s.wait_text("Question " + std::to_string(tries + 2) + " / 3"));
    }
    shots(s, "lecon-choices");
    // A wrong choice: the right one turns gold, the others fade (readable, no transparency).
    s.script("const b = [...document.querySelectorAll('[role=group] button')].find(b => b.textContent === '5' || "
             "b.textContent === '100 000'); b.click(); return '';");
    ASSERT_TRUE(s.wait_text("La bonne réponse était")) << s.body_text();
    EXPECT_EQ(s.script("return String(document.querySelectorAll('[role=group] .border-dashed[aria-disabled=true]').length);"),
              "2");
    s.screenshot("lecon-choices-wrong");
    ASSERT_TRUE(s.wait_text("Continuer")) << s.body_text();
    press(s, "button", "Continuer");

    // Leaving a series still running asks first.
    s.open_internal("/classe/cm1/maths/lecon/sans-exercices");
    if (s.wait_text("Quitter la série ?")) press(s, "button", "Quitter la série");
    ASSERT_TRUE(wait_for([&] { return s.path() == "/classe/cm1/maths/lecon/sans-exercices"; }, 10s)) << s.path();
    ASSERT_TRUE(s.wait_text("Les exercices de cette leçon arrivent")) << s.body_text();
    EXPECT_EQ(s.body_text().find("Commencer la leçon"), std::string::npos);
    shots(s, "lecon-sans-exercices");
}

}  // namespace
