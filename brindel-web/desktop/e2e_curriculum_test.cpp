// The window tests of the curriculum screen and its knowledge tests.

#include "e2e_support.hpp"

namespace {

using namespace e2e;
using nlohmann::json;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string kPack = "file://" + std::string(BRINDEL_FIXTURE_DIR) + "/knowledge-test-pack";

// Goes to a path of the application the way an internal link does.
void go(Session& s, const std::string& path) {
    s.open_internal(path);
}

// A real click on the first button whose text contains the given text.
void click_button(Session& s, const std::string& label) {
    auto found = s.call("POST", "/element", {{"using", "xpath"}, {"value", "//button[contains(., '" + label + "')]"}});
    auto element = found.is_object() && !found.empty() ? found.begin().value() : json();
    if (!element.is_string()) throw std::runtime_error("no button " + label + ": " + found.dump());
    s.call("POST", "/element/" + element.get<std::string>() + "/click");
}

bool has_button(Session& s, const std::string& label) {
    return s.script("return String([...document.querySelectorAll('button')].some(b => b.textContent.includes('" + label +
                    "')));") == "true";
}

// The counter of the question on screen ("3 / 15"), empty when none is.
std::string counter(Session& s) {
    return s.script("const e = [...document.querySelectorAll('span')].find(x => / \\/ \\d+$/.test(x.textContent));"
                    "return e ? e.textContent : '';");
}

// The state at the default size, then narrow, each light and dark.
void shots(Session& s, const std::string& name) {
    auto size = [&](int w, int h) { s.call("POST", "/window/rect", {{"width", w}, {"height", h}}); };
    auto dark = [&](bool on) {
        s.script(std::string("document.documentElement.classList.toggle('dark', ") + (on ? "true" : "false") + "); return '';");
    };
    s.screenshot(name);
    dark(true);
    s.screenshot(name + "-dark");
    size(400, 860);
    s.screenshot(name + "-narrow-dark");
    dark(false);
    s.screenshot(name + "-narrow");
    size(1280, 900);
}

// Presses one key (a WebDriver key code such as "\uE004" for Tab) in the page.
void press(Session& s, const std::string& key) {
    s.call("POST", "/actions",
           {{"actions", json::array({{{"type", "key"},
                                      {"id", "keyboard"},
                                      {"actions", json::array({{{"type", "keyDown"}, {"value", key}},
                                                               {{"type", "keyUp"}, {"value", key}}})}}})}});
}
const std::string kTab = "\uE004", kEnter = "\uE007";

// The text of the focused control; empty when nothing but the page has the focus.
std::string focused_text(Session& s) {
    return s.script("const e = document.activeElement;"
                    "return e && e !== document.body ? e.tagName + ' ' + e.textContent : '';");
}

json notebook(Session& s) {
    const fs::path file = s.home.path / "data" / "marvelin-brindel" / "etat" / "brindel.carnet.v1.json";
    if (!fs::exists(file)) return json();
    return json::parse(read_file(file), nullptr, false);
}

TEST_F(Window, WholeSubjectTestSkippedIsRecordedAndLeadsBackToTheList) {
    Session s("file://" + std::string(BRINDEL_CONTENT_DIR));
    ASSERT_TRUE(s.wait_text("CM1"));
    go(s, "/classe/cm1/maths");
    ASSERT_TRUE(s.wait_text("Mathématiques — les ")) << s.body_text();
    EXPECT_NE(s.body_text().find("Classe de CM1"), std::string::npos);
    // The test comes with the lessons' questions, which may still be on their way.
    ASSERT_TRUE(wait_for([&] { return has_button(s, "Test de connaissances"); }, 10s)) << s.body_text();
    shots(s, "curriculum");

    // From the keyboard: tab to the test button (its focus ring shows on the night blue) and start.
    for (int i = 0; i < 6 && focused_text(s).find("Test de connaissances") == std::string::npos; ++i) press(s, kTab);
    ASSERT_NE(focused_text(s).find("Test de connaissances"), std::string::npos) << focused_text(s);
    EXPECT_EQ(s.script("return String(document.activeElement.matches(':focus-visible')) + ' ' +"
                       " getComputedStyle(document.activeElement).outlineColor;"),
              "true rgb(232, 200, 122)");
    s.screenshot("curriculum-keyboard-focus");
    auto active = s.call("GET", "/element/active");
    ASSERT_TRUE(active.is_object() && !active.empty()) << active.dump();
    s.call("POST", "/element/" + active.begin().value().get<std::string>() + "/value", {{"text", kEnter}});
    ASSERT_TRUE(s.wait_text("Mathématiques — toute la matière")) << s.body_text();
    // The first answer control has the focus.
    EXPECT_TRUE(wait_for([&] {
        return s.script("const e = document.activeElement; return String(!!e && (e.tagName === 'INPUT' ||"
                        " !!e.closest('[aria-label=\"Choix de réponses\"]')));") == "true";
    }, 5s));
    EXPECT_EQ(s.script("return String(window.scrollY);"), "0");
    // Every question skipped; the first drawn one and the first typed one are looked at.
    bool figure_seen = false, typed_seen = false;
    for (int i = 0; i < 15 && s.body_text().find("Revenir au programme") == std::string::npos; ++i) {
        ASSERT_EQ(counter(s).rfind(std::to_string(i + 1) + " / ", 0), 0u) << counter(s);
        if (!figure_seen && s.script("return String(!!document.querySelector('figure'));") == "true") {
            figure_seen = true;
            shots(s, "test-question-figure");
        }
        if (!typed_seen && s.script("return String(!!document.querySelector('input[aria-label=\"Votre réponse\"]'));") == "true") {
            typed_seen = true;
            shots(s, "test-question-typed");
        }
        click_button(s, "Je ne sais pas");
        const std::string next = std::to_string(i + 2) + " / ";
        wait_for([&] { return counter(s).rfind(next, 0) == 0 || s.body_text().find("Revenir au programme") != std::string::npos; }, 10s);
    }
    ASSERT_TRUE(s.wait_text("Revenir au programme"));
    EXPECT_NE(s.body_text().find("0 bonne réponse sur "), std::string::npos) << s.body_text();
    EXPECT_NE(s.body_text().find("À revoir — "), std::string::npos);
    shots(s, "test-result-to-review");

    const json carnet = notebook(s);
    ASSERT_TRUE(carnet.is_object()) << carnet.dump();
    const json& attempts = carnet["attempts"]["cm1/maths/test/all"];
    ASSERT_EQ(attempts.size(), 1u) << carnet.dump();
    EXPECT_GE(attempts[0]["total"].get<int>(), 4);
    EXPECT_EQ(attempts[0]["errors"], attempts[0]["total"]);
    EXPECT_GE(attempts[0]["seconds"].get<int>(), 1);
    EXPECT_TRUE(carnet["done"].empty());

    click_button(s, "Revenir au programme");
    EXPECT_TRUE(s.wait_text("Mathématiques — les ")) << s.body_text();
    EXPECT_EQ(s.path(), "/classe/cm1/maths");
}

TEST_F(Window, PassedTestMarksItsLessonsDoneAndASmallSubjectHasNoTest) {
    Session s(kPack);
    ASSERT_TRUE(s.wait_text("CM1"));
    go(s, "/classe/cm1/maths");
    ASSERT_TRUE(s.wait_text("Mathématiques — les 5 leçons")) << s.body_text();
    EXPECT_NE(s.body_text().find("0 acquise · 0 pratiquée sur 5"), std::string::npos);
    ASSERT_TRUE(wait_for([&] { return has_button(s, "Test de connaissances"); }, 10s)) << s.body_text();
    click_button(s, "Test de connaissances");
    ASSERT_TRUE(s.wait_text("1 / 5")) << s.body_text();
    // Each question has its answer as its only choice.
    for (int i = 1; i <= 5; ++i) {
        ASSERT_TRUE(wait_for([&] { return counter(s) == std::to_string(i) + " / 5"; }, 10s)) << counter(s);
        s.click("[aria-label=\"Choix de réponses\"] button");
    }
    ASSERT_TRUE(s.wait_text("Tout est su. Il n'y a rien à revoir — passe à la suite.")) << s.body_text();
    EXPECT_NE(s.body_text().find("5 bonnes réponses sur 5"), std::string::npos);
    s.click("summary");
    shots(s, "test-result-all-known");

    const json carnet = notebook(s);
    ASSERT_TRUE(carnet.is_object());
    EXPECT_EQ(carnet["done"].size(), 5u) << carnet.dump();
    EXPECT_EQ(carnet["attempts"]["cm1/maths/test/all"][0]["errors"], 0);

    click_button(s, "Revenir au programme");
    ASSERT_TRUE(s.wait_text("5 acquises · 0 pratiquée sur 5")) << s.body_text();
    shots(s, "curriculum-all-done");

    go(s, "/classe/cm1/anglais");
    ASSERT_TRUE(s.wait_text("Anglais — les 3 leçons")) << s.body_text();
    EXPECT_FALSE(has_button(s, "Test de connaissances"));
    EXPECT_FALSE(has_button(s, "Test"));
}

}  // namespace
