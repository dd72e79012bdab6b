// The window tests of the hall, the class screen and the recitation, on a small content folder
// of their own: the road a pupil takes, the notebook on disk across restarts, the dark theme.

#include <cstdlib>

#include "e2e_support.hpp"

namespace {

using namespace e2e;
using nlohmann::json;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string fixture() { return "file://" + std::string(BRINDEL_FIXTURE_DIR) + "/hall"; }

fs::path state_dir(Session& s) { return s.home.path / "data" / "marvelin-brindel" / "etat"; }
fs::path notebook(Session& s) { return state_dir(s) / "brindel.carnet.v1.json"; }

// A real click on the first element of the kind whose text begins with `text`.
void click_on(Session& s, const std::string& selector, const std::string& text) {
    static int n = 0;
    std::string mark = std::to_string(++n);
    std::string found = s.script("const e = [...document.querySelectorAll(" + json(selector).dump() +
                                 ")].find(x => x.textContent.trim().startsWith(" + json(text).dump() +
                                 ")); if (!e) return 'none'; e.dataset.e2e = " + json(mark).dump() + "; return 'ok';");
    ASSERT_EQ(found, "ok") << selector << " " << text << "\n" << s.body_text();
    s.click("[data-e2e=\"" + mark + "\"]");
}

// Closes the program and starts it again on the same folders, as the pupil would tomorrow.
void restart(Session& s) {
    s.http->Delete("/session/" + s.id);
    json caps = {{"capabilities",
                  {{"alwaysMatch", {{"webkitgtk:browserOptions", {{"binary", BRINDEL_EXE}, {"args", json::array()}}}}}}}};
    auto res = s.http->Post("/session", caps.dump(), "application/json");
    ASSERT_TRUE(res);
    auto body = json::parse(res->body);
    ASSERT_TRUE(body["value"].contains("sessionId")) << res->body;
    s.id = body["value"]["sessionId"];
}

// Starts the program again on a notebook file of the test's own.
void restart_on_notebook(Session& s, const std::string& text) {
    ASSERT_TRUE(s.wait_text("Les écoles"));
    fs::create_directories(state_dir(s));
    std::ofstream(notebook(s)) << text;
    restart(s);
    ASSERT_TRUE(s.wait_text("Les écoles"));
}

// The screen at the window's default size, then at a phone-like width.
void shots(Session& s, const std::string& name) {
    s.screenshot(name);
    s.call("POST", "/window/rect", {{"width", 420}, {"height", 860}});
    std::this_thread::sleep_for(300ms);
    s.screenshot(name + "-narrow");
    s.call("POST", "/window/rect", {{"width", 1200}, {"height", 800}});
    std::this_thread::sleep_for(300ms);
}

// Waits for a text of the page as written (the shown text may be upper-cased by the style).
bool wait_content(Session& s, const std::string& needle) {
    return wait_for([&] { return s.script("return document.body.textContent;").find(needle) != std::string::npos; }, 30s);
}

bool picture_shows(Session& s, const std::string& src) {
    return wait_for(
        [&] {
            return s.script("const i = document.querySelector('img[src=" + json(src).dump() +
                            "]'); return i && i.complete && i.naturalWidth > 0 ? 'yes' : 'no';") == "yes";
        },
        10s);
}

// Walks the road from the hall to a recited text, taking pictures on the way.
void walk_the_road(Session& s, const std::string& theme) {
    ASSERT_TRUE(s.wait_text("Les écoles")) << s.body_text();
    EXPECT_TRUE(picture_shows(s, "fresques/cp.svg"));
    shots(s, "hall-" + theme);
    click_on(s, "nav button", "Collège");
    EXPECT_TRUE(s.wait_text("6e → 3e"));
    click_on(s, "nav button", "École supérieure");
    EXPECT_TRUE(s.wait_text("Le programme de l'école supérieure arrive."));
    if (theme == "light") s.screenshot("hall-superieure");
    click_on(s, "nav button", "École primaire");
    s.click("a[href=\"/classe/cp\"]");
    ASSERT_TRUE(s.wait_text("Classe de CP")) << s.body_text();
    EXPECT_TRUE(picture_shows(s, "fresques/cp.svg"));
    EXPECT_EQ(s.script("return getComputedStyle(document.querySelector('a[aria-current=page]')).color;"),
              "rgb(29, 58, 87)");
    click_on(s, "button[aria-expanded]", "Français");
    EXPECT_TRUE(s.wait_text("Ce qu'on vise cette année"));
    click_on(s, "button[aria-pressed]", "Mme Lune");
    EXPECT_TRUE(wait_content(s, "La classe en chiffres"));
    shots(s, "classe-missions-" + theme);
    s.click("a[href=\"/classe/cp/recitation/la-pluie\"]");
    ASSERT_TRUE(wait_content(s, "Passage 1 — Le nuage")) << s.body_text();
    click_on(s, "button", "Je le cache");
    EXPECT_TRUE(s.wait_text("Le revoir"));
    if (theme == "light") s.screenshot("recitation-hidden");
    for (int i = 0; i < 3; ++i) click_on(s, "button", "Je le sais");
    ASSERT_TRUE(s.wait_text("Tout le texte est à toi.")) << s.body_text();
    shots(s, "recitation-done-" + theme);
}

TEST_F(Window, RoadFromTheHallToARecitationKeptInTheNotebook) {
    ::unsetenv("GTK_THEME");
    Session s(fixture());
    walk_the_road(s, "light");
    EXPECT_EQ(s.script("return document.documentElement.classList.contains('dark') ? 'dark' : 'light';"), "light");
    ASSERT_TRUE(wait_for([&] { return fs::exists(notebook(s)); }, 5s));
    auto saved = json::parse(read_file(notebook(s)));
    EXPECT_EQ(saved["done"], json::array({"cp/francais/recitation/la-pluie"}));
    auto attempts = saved["attempts"]["cp/francais/recitation/la-pluie"];
    ASSERT_EQ(attempts.size(), 1u);
    EXPECT_EQ(attempts[0]["errors"], 0);
    EXPECT_EQ(attempts[0]["total"], 3);
    EXPECT_FALSE(attempts[0].contains("seconds"));
}

// The bundled pack's frescoes, named relative to its content folder, show as they are.
TEST_F(Window, BundledClassShowsItsFresco) {
    ::unsetenv("GTK_THEME");
    Session s("file://" + std::string(BRINDEL_CONTENT_DIR));
    ASSERT_TRUE(s.wait_text("Les écoles"));
    EXPECT_TRUE(picture_shows(s, "fresques/cm1.svg"));
    s.click("a[href=\"/classe/cm1\"]");
    ASSERT_TRUE(s.wait_text("Classe de CM1"));
    EXPECT_TRUE(picture_shows(s, "fresques/cm1.svg"));
    s.screenshot("classe-pack-cm1");
}

TEST_F(Window, ClassShowsTheProgressOfASeededNotebook) {
    ::unsetenv("GTK_THEME");
    Session s(fixture());
    restart_on_notebook(s, R"({"done":["cp/francais/lesson/fr-1","cp/francais/lesson/fr-2",)"
                           R"("cp/francais/lesson/fr-3","cp/maths/lesson/ma-1","cp/maths/lesson/retiree"],)"
                           R"("attempts":{"cp/maths/lesson/ma-1":[{"at":"2026-03-02T10:00:00.000Z","errors":2,)"
                           R"("total":10,"seconds":95}]}})");
    s.click("a[href=\"/classe/cp\"]");
    ASSERT_TRUE(s.wait_text("4 acquises · 0 pratiquée sur 5")) << s.body_text();
    EXPECT_NE(s.body_text().find("3 acquises · 0 pratiquée sur 3"), std::string::npos);
    EXPECT_NE(s.body_text().find("1 acquise · 0 pratiquée sur 2"), std::string::npos);
    s.screenshot("classe-progress");
}

TEST_F(Window, UnreadableNotebookIsKeptAsideAndANewOneStarts) {
    ::unsetenv("GTK_THEME");
    Session s(fixture());
    const std::string garbage = R"({"done":["cp/francais/lesson/fr-1"],"attempts":{"x":[{"at":)";
    restart_on_notebook(s, garbage);
    auto kept = [&] {
        std::vector<fs::path> out;
        for (const auto& e : fs::directory_iterator(state_dir(s)))
            if (e.path().filename().string().starts_with("brindel.carnet.v1.unreadable-")) out.push_back(e.path());
        return out;
    };
    ASSERT_TRUE(wait_for([&] { return kept().size() == 1; }, 10s));
    EXPECT_EQ(read_file(kept()[0]), garbage);
    // Work goes on in a new notebook; the old file stays as it was.
    s.click("a[href=\"/classe/cp\"]");
    ASSERT_TRUE(s.wait_text("0 acquise · 0 pratiquée sur 5")) << s.body_text();
    s.click("a[href=\"/classe/cp/recitation/la-pluie\"]");
    ASSERT_TRUE(wait_content(s, "Passage 1 — Le nuage"));
    for (int i = 0; i < 3; ++i) click_on(s, "button", "Je le sais");
    ASSERT_TRUE(s.wait_text("Tout le texte est à toi."));
    EXPECT_EQ(json::parse(read_file(notebook(s)))["done"], json::array({"cp/francais/recitation/la-pluie"}));
    EXPECT_EQ(read_file(kept()[0]), garbage);
}

TEST_F(Window, PageFollowsTheDesktopsDarkPreference) {
    ::setenv("GTK_THEME", "Adwaita:dark", 1);
    Session s(fixture());
    ::unsetenv("GTK_THEME");
    ASSERT_TRUE(s.wait_text("Les écoles"));
    EXPECT_EQ(s.script("return document.documentElement.classList.contains('dark') ? 'dark' : 'light';"), "dark");
    walk_the_road(s, "dark");
}

void press(Session& s, const std::string& key) {
    s.call("POST", "/actions",
           {{"actions", json::array({{{"type", "key"}, {"id", "clavier"},
                                      {"actions", json::array({{{"type", "keyDown"}, {"value", key}},
                                                               {{"type", "keyUp"}, {"value", key}}})}}})}});
}
const std::string kTab = "\uE004";
const std::string kEnter = "\uE007";

// Tabs through the page: the text of each control reached, "!" marking one drawn without a
// focus ring.
std::vector<std::string> tab_through(Session& s, int presses) {
    std::vector<std::string> seen;
    for (int i = 0; i < presses; ++i) {
        press(s, kTab);
        seen.push_back(s.script(
            "const e = document.activeElement; if (!e || e === document.body) return '';"
            "const st = getComputedStyle(e);"
            "const ring = st.outlineStyle !== 'none' && parseFloat(st.outlineWidth) > 0;"
            "return (ring ? '' : '!') + e.textContent.trim().slice(0, 20);"));
    }
    return seen;
}

// Every control of the road is reached with the keyboard, shows where the focus is, and works.
TEST_F(Window, ControlsWorkFromTheKeyboardWithAVisibleFocus) {
    ::unsetenv("GTK_THEME");
    Session s(fixture());
    ASSERT_TRUE(s.wait_text("Les écoles"));
    auto hall = tab_through(s, 6);
    for (const auto& c : hall) EXPECT_FALSE(c.starts_with("!")) << c;
    EXPECT_EQ(hall[0], "Espace parents");
    EXPECT_EQ(hall[1], "École primaireLes fo");
    EXPECT_EQ(hall[5].substr(0, 2), "CP");
    s.screenshot("hall-focus");
    press(s, kEnter);
    ASSERT_TRUE(s.wait_text("Classe de CP"));
    auto classe = tab_through(s, 12);
    for (const auto& c : classe) EXPECT_FALSE(c.starts_with("!")) << c;
    // The focus starts from the screen's heading, where the router put it.
    EXPECT_FALSE(classe[0].empty());
    s.screenshot("classe-focus");
    // Down to the first subject, opened with the keyboard.
    while (s.script("return document.activeElement.getAttribute('aria-expanded') || '';").empty() &&
           classe.size() < 40) {
        press(s, kTab);
        classe.push_back(s.script("return document.activeElement.textContent.trim().slice(0, 20);"));
    }
    press(s, kEnter);
    EXPECT_TRUE(s.wait_text("Ce qu'on vise cette année"));
    s.screenshot("classe-focus-missions");
}

}  // namespace
