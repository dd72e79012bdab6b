// The window tests of accessibility: axe-core run on every screen a pupil reaches, light and
// dark, and the road from the hall to a lesson's recap driven by key presses alone, with the
// keyboard focus checked at each step.

#include "e2e_support.hpp"

namespace {

using namespace e2e;
using nlohmann::json;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Test roots as file URLs: two fixture folders and the bundled content. Each Session starts from
// one of them.
const std::string kLecon = "file://" + std::string(BRINDEL_FIXTURE_DIR) + "/lecon";
const std::string kHall = "file://" + std::string(BRINDEL_FIXTURE_DIR) + "/hall";
const std::string kBundled = "file://" + std::string(BRINDEL_CONTENT_DIR);
// WebDriver's key codes for Tab, Enter and Escape, sent as key values by key().
const std::string kTab = "\uE004", kEnter = "\uE007", kEscape = "\uE00C";

// Dark mode is the "dark" class on the root element, toggled in place without a reload. The script
// returns an empty string so the call always yields a string.
void set_dark(Session& s, bool dark) {
    s.script(std::string("document.documentElement.classList.toggle('dark', ") + (dark ? "true" : "false") +
             "); return '';");
}

// Runs axe-core in the page (injected by the test, never shipped) on the WCAG 2.x A and AA
// rules; keeps the whole result as an artefact and returns the critical and serious
// violations, one line each.
std::vector<std::string> axe_violations(Session& s, const std::string& name, const std::string& context = "document") {
    // Read once for the whole run. An empty read is treated as a missing file and reported as a
    // single failure line instead of throwing.
    static const std::string source = read_file(BRINDEL_AXE_SCRIPT);
    if (source.empty()) return {"axe-core is missing: " + std::string(BRINDEL_AXE_SCRIPT)};
    // Injected only when window.axe is not already an object, so a page that keeps its globals is
    // injected once, not once per check.
    if (s.script("return typeof window.axe;") != "object") s.script(source + "\n;return '';");
    // An async WebDriver script gets its callback as the last argument. `context` is pasted in as
    // JavaScript, so a selector must arrive already quoted, e.g. "'[data-testid=lesson-board]'".
    const json result = s.call(
        "POST", "/execute/async",
        {{"script",
          "const done = arguments[arguments.length - 1];"
          "axe.run(" + context + ", {runOnly: {type: 'tag', values: ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa', "
          "'wcag22aa']}, resultTypes: ['violations']})"
          ".then(r => done(JSON.stringify(r.violations)), e => done('failed: ' + e));"},
         {"args", json::array()}});
    if (!result.is_string()) return {"axe gave no result: " + result.dump()};
    const std::string text = result.get<std::string>();
    fs::create_directories(BRINDEL_ARTIFACT_DIR);
    std::ofstream(fs::path(BRINDEL_ARTIFACT_DIR) / ("axe-" + name + ".json")) << text;
    // Parsed without exceptions. A "failed: ..." text from the rejection branch is not an array
    // and comes back as one failure line.
    const json violations = json::parse(text, nullptr, false);
    if (!violations.is_array()) return {"axe " + text};
    std::vector<std::string> out;
    for (const json& v : violations) {
        const std::string impact = v.value("impact", "");
        if (impact != "critical" && impact != "serious") continue;
        std::string line = name + ": " + v.value("id", "") + " (" + impact + ")";
        // Each offending node adds an indented line with its target selectors and axe's failure
        // summary, so one violation can span several lines.
        for (const json& node : v["nodes"]) {
            line += "\n    " + node["target"].dump() + " " + node.value("failureSummary", "");
        }
        out.push_back(line);
    }
    return out;
}

// Both themes of the screen on display: no critical or serious violation.
void check_screen(Session& s, const std::string& name) {
    // Light is checked first, then dark. Each theme writes its own artefact, e.g.
    // "axe-hall-light.json" and "axe-hall-dark.json".
    for (bool dark : {false, true}) {
        set_dark(s, dark);
        for (const auto& v : axe_violations(s, name + (dark ? "-dark" : "-light"))) ADD_FAILURE() << v;
    }
    // The screen is left light, so the checks and screenshots that follow start from the same
    // theme.
    set_dark(s, false);
}

// Four screenshots: 1280×900 and 390×844, each light and dark. The window is then put back to
// 1280×900 in light theme.
void shots(Session& s, const std::string& name) {
    for (bool narrow : {false, true}) {
        s.call("POST", "/window/rect", {{"width", narrow ? 390 : 1280}, {"height", narrow ? 844 : 900}});
        for (bool dark : {false, true}) {
            set_dark(s, dark);
            s.screenshot(name + (narrow ? "-390" : "-1280") + (dark ? "-dark" : "-light"));
        }
    }
    s.call("POST", "/window/rect", {{"width", 1280}, {"height", 900}});
    set_dark(s, false);
}

void go_to(Session& s, const std::string& path) {
    s.open_internal(path);
    // A failed ASSERT here returns only from this helper. The calling test continues and then
    // fails on its next wait for that screen's text.
    ASSERT_TRUE(wait_for([&] { return s.path() == path; }, 10s)) << s.path();
}

void key(Session& s, const std::string& k) {
    // One keyboard input source presses and releases the key, so each call is a full keystroke and
    // not a held key.
    s.call("POST", "/actions",
           {{"actions", json::array({{{"type", "key"},
                                      {"id", "keyboard"},
                                      {"actions", json::array({{{"type", "keyDown"}, {"value", k}},
                                                               {{"type", "keyUp"}, {"value", k}}})}}})}});
}

// What has the keyboard focus: "TAG text" (or "TAG href" for a link), empty for the page.
std::string focused(Session& s) {
    return s.script(
        "const e = document.activeElement; if (!e || e === document.body) return '';"
        "return e.tagName + ' ' + (e.tagName === 'A' ? e.getAttribute('href') : e.textContent.trim());");
}

// Tabs forward until the focus is on what `wanted` says (a prefix of focused()); at most 40 keys.
bool tab_to(Session& s, const std::string& wanted) {
    // The focus is checked before each press, so a target already focused costs no key. After 40
    // presses a last check covers the final Tab.
    for (int i = 0; i < 40; ++i) {
        if (focused(s).rfind(wanted, 0) == 0) return true;
        key(s, kTab);
    }
    return focused(s).rfind(wanted, 0) == 0;
}

bool focus_becomes(Session& s, const std::string& wanted) {
    // Matches by prefix, so "BUTTON" accepts any button and "H1 Classe de CM1" accepts that
    // heading whatever text follows.
    return wait_for([&] { return focused(s).rfind(wanted, 0) == 0; }, 10s);
}

std::string title(Session& s) { return s.script("return document.title;"); }

TEST_F(Window, ScreensOfTheRoadHaveNoSeriousAxeViolationLightOrDark) {
    Session s(kBundled);
    ASSERT_TRUE(s.wait_text("CM1")) << s.body_text();
    check_screen(s, "hall");
    go_to(s, "/classe/cm1");
    ASSERT_TRUE(s.wait_text("Classe de CM1")) << s.body_text();
    check_screen(s, "classe");
    go_to(s, "/classe/cm1/maths");
    ASSERT_TRUE(s.wait_text("Mathématiques — les ")) << s.body_text();
    check_screen(s, "curriculum");

    // The knowledge test: a question, then the result.
    s.script("[...document.querySelectorAll('button')].find(b => b.textContent.includes('Test de connaissances')).click();"
             "return '';");
    ASSERT_TRUE(s.wait_text("Je ne sais pas")) << s.body_text();
    check_screen(s, "test-question");
    // Each "Je ne sais pas" click answers one question. Up to 40 clicks, 150 ms apart, stop as
    // soon as the result's "Revenir au programme" shows.
    for (int i = 0; i < 40 && s.body_text().find("Revenir au programme") == std::string::npos; ++i) {
        s.script("const b = [...document.querySelectorAll('button')].find(b => b.textContent.includes('Je ne sais pas'));"
                 "if (b) b.click(); return '';");
        std::this_thread::sleep_for(150ms);
    }
    ASSERT_TRUE(s.wait_text("Revenir au programme")) << s.body_text();
    // On the result screen the focus is expected on its heading.
    EXPECT_TRUE(focus_becomes(s, "H1")) << focused(s);
    check_screen(s, "test-result");

    // The tutor's panel, open over the curriculum.
    s.script("document.querySelector('.pibou-ticket-coin').click(); return '';");
    ASSERT_TRUE(wait_for([&] { return s.script("return String(!!document.getElementById('pibou-panneau'));") == "true"; },
                         10s));
    check_screen(s, "tutor-panel");
    EXPECT_TRUE(focus_becomes(s, "INPUT")) << focused(s);
    key(s, kEscape);
    EXPECT_TRUE(wait_for([&] { return s.script("return String(!!document.getElementById('pibou-panneau'));") == "false"; },
                         5s));

    // An unknown path shows the not-found screen with its own heading focus and title. Only this
    // screen is also photographed.
    go_to(s, "/nulle/part");
    ASSERT_TRUE(s.wait_text("Page introuvable")) << s.body_text();
    EXPECT_TRUE(focus_becomes(s, "H1 Page introuvable")) << focused(s);
    EXPECT_EQ(title(s), "Page introuvable — Marvelin Brindel");
    check_screen(s, "introuvable");
    shots(s, "introuvable");
}

TEST_F(Window, LessonSessionAndRecapHaveNoSeriousAxeViolationLightOrDark) {
    Session s(kLecon);
    ASSERT_TRUE(s.wait_text("CM1"));
    go_to(s, "/classe/cm1/maths/lecon/grands");
    ASSERT_TRUE(s.wait_text("Commencer la leçon"));
    check_screen(s, "lecon");
    s.script("[...document.querySelectorAll('button')].find(b => b.textContent === 'Commencer la leçon').click(); return '';");
    ASSERT_TRUE(s.wait_text("Question 1 / 3"));
    check_screen(s, "session-question");
    // The chosen-wrong state while its correction shows: the faded choices stay readable.
    for (int i = 0; i < 3 && s.body_text().find("Score de la séance") == std::string::npos; ++i) {
        ASSERT_TRUE(s.wait_text("Question " + std::to_string(i + 1) + " / 3")) << s.body_text();
        // A count of "0" means the question has no choice buttons and takes a typed answer in a
        // field.
        const bool choices = s.script("return String(document.querySelectorAll('[role=group] button').length);") != "0";
        if (choices) {
            EXPECT_TRUE(focus_becomes(s, "BUTTON")) << focused(s);
            EXPECT_EQ(s.script("return String(document.activeElement === document.querySelector('[role=group] button'));"),
                      "true");
            s.script("const all = [...document.querySelectorAll('[role=group] button')];"
                     "const wrong = all.find(b => b.textContent === '5' || b.textContent === '100 000') || all[0];"
                     "wrong.click(); return '';");
            if (s.wait_text("La bonne réponse était")) {
                // Only the lesson board is checked here, so the faded choices are tested in both
                // themes without rechecking the rest of the page.
                for (const auto& v : axe_violations(s, "session-wrong-choices", "'[data-testid=lesson-board]'")) ADD_FAILURE() << v;
            }
        } else {
            EXPECT_TRUE(focus_becomes(s, "INPUT")) << focused(s);
            // "0" then Enter submits a typed answer without touching the mouse.
            key(s, "0");
            key(s, kEnter);
        }
        // A wrong answer's correction stays until the pupil goes on.
        if (s.wait_text("La bonne réponse était")) {
            ASSERT_TRUE(focus_becomes(s, "BUTTON Continuer")) << focused(s);
            key(s, kEnter);
        }
        // The result is not asserted; the next round's wait for "Question N / 3", or the recap
        // assertion after the loop, catches a screen that never moved on.
        wait_for([&] {
            return s.body_text().find("Question " + std::to_string(i + 2) + " / 3") != std::string::npos ||
                   s.body_text().find("Score de la séance") != std::string::npos;
        }, 10s);
    }
    ASSERT_TRUE(s.wait_text("Score de la séance")) << s.body_text();
    check_screen(s, "recap");
}

TEST_F(Window, RecitationHasNoSeriousAxeViolationLightOrDark) {
    Session s(kHall);
    ASSERT_TRUE(s.wait_text("CP")) << s.body_text();
    go_to(s, "/classe/cp/recitation/la-pluie");
    // (the passage headings are upper-cased by the style: their written text is looked for)
    ASSERT_TRUE(wait_for([&] { return s.script("return document.body.textContent;").find("Passage 1") != std::string::npos; },
                         30s))
        << s.body_text();
    check_screen(s, "recitation");
}

// Hall → class → curriculum → lesson → session → wrong answers → recap, by key presses only.
TEST_F(Window, KeyboardRoadFromTheHallToTheRecap) {
    Session s(kLecon);
    ASSERT_TRUE(s.wait_text("CM1"));
    // On start the hall's heading has the focus, and the title follows the "<heading> — Marvelin
    // Brindel" pattern checked on each screen.
    ASSERT_TRUE(focus_becomes(s, "H1 Les écoles")) << focused(s);
    EXPECT_EQ(title(s), "Les écoles — Marvelin Brindel");

    // Links are matched by their href, e.g. "A /classe/cm1", because focused() reports a link's
    // href rather than its text.
    ASSERT_TRUE(tab_to(s, "A /classe/cm1")) << focused(s);
    key(s, kEnter);
    ASSERT_TRUE(focus_becomes(s, "H1 Classe de CM1")) << focused(s);
    EXPECT_EQ(title(s), "Classe de CM1 — Marvelin Brindel");
    // After a keyboard navigation the new page starts at the top.
    EXPECT_EQ(s.script("return String(window.scrollY);"), "0");

    // The subject's card opens on Enter and holds the way to its lessons.
    ASSERT_TRUE(tab_to(s, "BUTTON Mathématiques")) << focused(s);
    key(s, kEnter);
    ASSERT_TRUE(tab_to(s, "A /classe/cm1/maths")) << focused(s);
    key(s, kEnter);
    ASSERT_TRUE(focus_becomes(s, "H1 Mathématiques")) << focused(s);

    ASSERT_TRUE(tab_to(s, "A /classe/cm1/maths/lecon/tables")) << focused(s);
    key(s, kEnter);
    ASSERT_TRUE(focus_becomes(s, "H1 Les tables de multiplication")) << focused(s);
    EXPECT_EQ(title(s), "Les tables de multiplication — Marvelin Brindel");
    // A lesson chip reads as its title.
    EXPECT_NE(s.script("return document.querySelector('a[aria-current=step]').getAttribute('aria-label');")
                  .find("Les tables de multiplication"),
              std::string::npos);

    ASSERT_TRUE(tab_to(s, "BUTTON Commencer la leçon")) << focused(s);
    key(s, kEnter);
    // Ten questions, each answered "0" and taken as wrong, so every round goes through the
    // correction and its "Continuer" button.
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(s.wait_text("Question " + std::to_string(i + 1) + " / 10")) << s.body_text();
        // The field has the focus, and the question was said in the live region.
        ASSERT_TRUE(focus_becomes(s, "INPUT")) << focused(s);
        // The live region must begin with the announcement "Question N sur 10. " for the current
        // N.
        EXPECT_TRUE(wait_for([&] {
            return s.script("return document.querySelector('[data-testid=annonces]').textContent;")
                       .rfind("Question " + std::to_string(i + 1) + " sur 10. ", 0) == 0;
        }, 5s));
        for (const char* k : {"0", kEnter.c_str()}) key(s, k);
        ASSERT_TRUE(s.wait_text("La bonne réponse était")) << s.body_text();
        // The correction stays until "Continuer", which takes the focus.
        ASSERT_TRUE(focus_becomes(s, "BUTTON Continuer")) << focused(s);
        key(s, kEnter);
    }
    ASSERT_TRUE(s.wait_text("Score de la séance")) << s.body_text();
    // The recap's main button has the focus, and Tab never leaves the dialog.
    ASSERT_TRUE(focus_becomes(s, "BUTTON Retour aux leçons") || focus_becomes(s, "BUTTON Leçon suivante")) << focused(s);
    // Six Tab presses must each land inside the dialog, whichever buttons it holds.
    for (int i = 0; i < 6; ++i) {
        key(s, kTab);
        EXPECT_EQ(s.script("return String(!!document.activeElement.closest('[role=dialog]'));"), "true") << focused(s);
    }
    s.screenshot("keyboard-recap");
    // Escape closes the recap, and the focus goes back to the lesson's heading.
    key(s, kEscape);
    ASSERT_TRUE(wait_for([&] { return s.script("return String(!!document.querySelector('[role=dialog]'));") == "false"; },
                         5s));
    EXPECT_TRUE(focus_becomes(s, "H1 Les tables de multiplication")) << focused(s);
}

// ---- the parents' space of a child with some work and some mistakes ---------------------------

// The stored time `days` days and `minutes` minutes before now.
std::string ago(int days, int minutes = 0) {
    // For example, ago(1, 30) is 24 h 30 min before now. The time is written in UTC with the
    // milliseconds fixed at ".000Z", e.g. "…T08:15:00.000Z".
    const auto t = std::chrono::system_clock::now() - std::chrono::hours(24 * days) - std::chrono::minutes(minutes);
    const std::time_t secs = std::chrono::system_clock::to_time_t(t);
    std::tm tm{};
    ::gmtime_r(&secs, &tm);
    char text[32];
    // The formatted text is 24 characters, well within the 32-byte buffer.
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S.000Z", &tm);
    return text;
}

// Two children of CM1; Léa practised the tables and the large numbers over three weeks, missing
// some questions again and again, and took a test that put two lessons to review.
void seed_family(const fs::path& etat) {
    std::ofstream(etat / "brindel.eleves-locaux.v1.json")
        << R"({"eleves":[{"id":"eleve-lea","firstName":"Léa","classe":"cm1","avatar":"renard","createdAt":"2026-09-01T08:00:00.000Z"},)"
           R"({"id":"eleve-tom","firstName":"Tom","classe":"cm1","avatar":"ours","createdAt":"2026-09-01T08:01:00.000Z"}]})";
    struct Series {
        const char* code;
        int days_ago;
        std::vector<std::tuple<const char*, const char*, bool>> answers;  // prompt, expected, right
    };
    // Each series is one session of a lesson, with its age in days and its answers in order. "7 ×
    // 8 = ?" is missed in three of its five tables sessions (13, 10 and 1 days ago), which the
    // parents' page is expected to report.
    const std::vector<Series> work = {
        {"tables", 13, {{"7 × 8 = ?", "56", false}, {"6 × 9 = ?", "54", false}, {"3 × 4 = ?", "12", true}, {"5 × 5 = ?", "25", true}}},
        {"tables", 10, {{"7 × 8 = ?", "56", false}, {"9 × 7 = ?", "63", true}, {"6 × 9 = ?", "54", true}, {"2 × 8 = ?", "16", true}}},
        {"grands", 8, {{"Écris en chiffres : deux millions trente.", "2 000 030", false}, {"Combien de milliers dans 45 000 ?", "45", true}}},
        {"tables", 6, {{"7 × 8 = ?", "56", true}, {"6 × 9 = ?", "54", false}, {"8 × 6 = ?", "48", false}, {"4 × 7 = ?", "28", true}}},
        {"tables", 1, {{"7 × 8 = ?", "56", false}, {"9 × 6 = ?", "54", true}, {"8 × 6 = ?", "48", true}, {"3 × 9 = ?", "27", true}}},
        {"grands", 3, {{"Écris en chiffres : deux millions trente.", "2 000 030", false}, {"Combien de milliers dans 45 000 ?", "45", false},
                       {"Range : 1 200 000 ; 120 000 ; 12 000 000.", "120 000 ; 1 200 000 ; 12 000 000", true}}},
        {"tables", 0, {{"7 × 8 = ?", "56", true}, {"6 × 9 = ?", "54", true}, {"8 × 6 = ?", "48", true}, {"9 × 9 = ?", "81", true}}},
    };
    json attempts = json::object();
    std::ofstream journal(etat / "brindel.journal.v1.eleve-lea.jsonl");
    for (const auto& series : work) {
        const std::string key = std::string("cm1/maths/lesson/") + series.code;
        int errors = 0, index = 0;
        for (const auto& [prompt, expected, right] : series.answers) {
            // Answer `index` is stamped 30 − index minutes before its day, so the answers of a
            // series run in order. The attempt, stamped at 20 minutes, comes after them. A wrong
            // answer records "?" as given.
            journal << json{{"at", ago(series.days_ago, 30 - index)}, {"item", key}, {"seed", 100 + series.days_ago},
                            {"index", index}, {"prompt", prompt}, {"expected", expected},
                            {"given", right ? expected : "?"}, {"right", right}}
                           .dump()
                    << "\n";
            errors += right ? 0 : 1;
            ++index;
        }
        // One attempt per series, with its error count. For example, the series 13 days ago gives
        // 2 errors of 4 in 240 + 60 × 13 = 1020 seconds.
        attempts[key].push_back({{"at", ago(series.days_ago, 20)}, {"errors", errors},
                                 {"total", series.answers.size()}, {"seconds", 240 + 60 * series.days_ago}});
    }
    // Older work, from before the journal: only the lesson's error count is known.
    attempts["cm1/maths/lesson/moitie"] = json::array({{{"at", ago(20)}, {"errors", 3}, {"total", 8}, {"seconds", 420}}});
    // The test taken 5 days ago matches the tests file below, which marks "tables" acquired and
    // puts "grands" and "moitie" to review.
    attempts["cm1/maths/test/all"] = json::array({{{"at", ago(5)}, {"errors", 4}, {"total", 12}, {"seconds", 600}}});
    // Only the tables lesson is marked done. The other lessons appear in the attempts alone.
    std::ofstream(etat / "brindel.carnet.v1.eleve-lea.json")
        << json{{"done", {"cm1/maths/lesson/tables"}}, {"attempts", attempts}}.dump();
    std::ofstream(etat / "brindel.tests.v1.eleve-lea.json")
        << json::array({{{"at", ago(5)}, {"item", "cm1/maths/test/all"}, {"acquired", {"tables"}},
                         {"to_review", {"grands", "moitie"}}}})
               .dump();
}

// The whole page in views of the window's height, for looking at it.
void page_shots(Session& s, const std::string& name) {
    // Both sizes and both themes, as in shots(), but the full page height is covered in several
    // screenshots.
    for (bool narrow : {false, true}) {
        s.call("POST", "/window/rect", {{"width", narrow ? 390 : 1280}, {"height", narrow ? 844 : 900}});
        for (bool dark : {false, true}) {
            set_dark(s, dark);
            const int height = std::stoi(s.script("return String(document.documentElement.scrollHeight);"));
            const int view = std::stoi(s.script("return String(window.innerHeight);"));
            // Each step is the view's height less 60 px, so consecutive shots overlap by 60 px.
            // There are at most 8 per theme: a 2000 px page in a 900 px view is shot at y = 0, 840
            // and 1680.
            for (int y = 0, i = 0; y < height && i < 8; y += view - 60, ++i) {
                s.script("window.scrollTo(0, " + std::to_string(y) + "); return '';");
                s.screenshot(name + (narrow ? "-390" : "-1280") + (dark ? "-dark-" : "-light-") + std::to_string(i));
            }
        }
        // Scrolled to its end, the page's last block lies clear of the tutor's corner ticket.
        EXPECT_EQ(s.script("window.scrollTo(0, document.documentElement.scrollHeight);"
                           "const t = document.querySelector('.pibou-ticket-coin');"
                           "const last = document.querySelector('#app main > :last-child');"
                           "if (!t || !last) return 'no ticket or page';"
                           "const a = t.getBoundingClientRect(), b = last.getBoundingClientRect();"
                           "return String(b.bottom <= a.top || b.right <= a.left);"),
                  "true")
            << name << (narrow ? " narrow" : " wide");
    }
    s.script("window.scrollTo(0, 0); return '';");
    s.call("POST", "/window/rect", {{"width", 1280}, {"height", 900}});
    set_dark(s, false);
}

TEST_F(Window, ParentsViewOfAChildWithMistakesReadsWellByEyeKeyboardAndScreenReader) {
    // The family's files are written by seed_family before the window starts, so the child picker
    // shows Léa and Tom.
    Session s(kLecon, seed_family);
    ASSERT_TRUE(s.wait_text("Qui travaille aujourd'hui ?")) << s.body_text();
    // Léa's button is found by the text of a span inside it. Choosing her leads to "/hall" before
    // the parents' page is opened.
    s.call("POST", "/element/" + element(s, "//button[.//span[normalize-space()='Léa']]") + "/click");
    ASSERT_TRUE(wait_for([&] { return s.path() == "/hall"; }, 10s)) << s.body_text();
    go_to(s, "/parents");
    ASSERT_TRUE(s.wait_text("Les erreurs qui reviennent")) << s.body_text();
    const std::string text = s.body_text();
    for (const char* part : {"7 × 8 = ?", "Les tables de multiplication · manquée 3\u00a0fois sur\u00a05", "Réponse attendue : 56",
                             "Écris en chiffres : deux millions trente.", "La moitié", "3 erreurs sur 8 questions (1 séance)",
                             "Les grands nombres", "dernier essai : 7/20"})
        EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
    EXPECT_TRUE(focus_becomes(s, "H1 Espace parents")) << focused(s);
    EXPECT_EQ(title(s), "Espace parents — Marvelin Brindel");
    page_shots(s, "parents");
    check_screen(s, "parents");

    // A screen reader hears the charts' figures, not only their captions.
    const std::string chart = s.script(
        "const f = document.querySelector('figure [role=img]'); return f ? f.getAttribute('aria-label') : '';");
    // The chart's label must carry figures with a " min" unit, not just a caption.
    EXPECT_NE(chart.find(" min"), std::string::npos) << chart;

    // Every stop of the keyboard shows where it is.
    std::vector<std::string> stops;
    // The walk stops at 30 Tab presses, when the focus falls back to the page, or when it comes
    // round to the first stop again. Every stop must show an outline that is not "none" and is at
    // least 2 px wide.
    for (int i = 0; i < 30; ++i) {
        key(s, kTab);
        const std::string now = focused(s);
        if (now.empty() || (!stops.empty() && now == stops.front())) break;
        stops.push_back(now);
        EXPECT_EQ(s.script("const c = getComputedStyle(document.activeElement);"
                           "return String(c.outlineStyle !== 'none' && parseFloat(c.outlineWidth) >= 2);"),
                  "true")
            << "no visible focus on " << now;
    }
    // A stop counts as reached by prefix, so "SELECT" and "INPUT" accept any such control.
    auto reached = [&](const std::string& prefix) {
        return std::any_of(stops.begin(), stops.end(), [&](const std::string& x) { return x.rfind(prefix, 0) == 0; });
    };
    for (const char* wanted : {"BUTTON Tom", "SELECT", "BUTTON Imprimer le bilan", "INPUT"})
        EXPECT_TRUE(reached(wanted)) << wanted;
}

}  // namespace
