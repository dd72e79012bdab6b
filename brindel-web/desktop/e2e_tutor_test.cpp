// The window tests of the tutor: the ticket, its panel, questions to a service that answers and
// then sleeps, the tutor of the bundled pack, the keyboard, narrow and dark windows.

#include <mutex>

#include "e2e_support.hpp"

namespace {

using namespace e2e;
using nlohmann::json;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Level cm1, subject sciences and code CM1-SCI-01 from this path are the fields the tutor request
// is expected to carry.
constexpr const char* kLessonPath = "/classe/cm1/sciences/lecon/CM1-SCI-01";

// Follows an internal address the way a link of a screen would (the lesson screen may not link
// there yet).
void go_to(Session& s, const std::string& path) {
    // The result of wait_for is ignored, so callers confirm the screen by waiting for its text.
    s.open_internal(path);
    wait_for([&] { return s.path() == path; }, 10s);
}

std::string element_css(Session& s, const std::string& selector) {
    // The reply to POST /element is an object whose single value is the element reference, so its
    // first value is taken whatever its key.
    auto found = s.call("POST", "/element", {{"using", "css selector"}, {"value", selector}});
    auto id = found.is_object() && !found.empty() ? found.begin().value() : json();
    // Throwing on an empty or non-object reply makes the failure name the selector instead of
    // crashing on a null reference.
    if (!id.is_string()) throw std::runtime_error("no element " + selector);
    return id.get<std::string>();
}

// Real key presses on the focused element ("\uE004" Tab, "\uE007" Enter, "\uE00C" Escape).
void press(Session& s, const std::string& keys) {
    // Every key goes into one key input source named "clavier", and each character is pressed and
    // released before the next.
    json actions = json::array();
    for (std::size_t i = 0; i < keys.size();) {
        // One UTF-8 character at a time.
        std::size_t n = 1;
        const auto c = static_cast<unsigned char>(keys[i]);
        if (c >= 0xF0) n = 4;
        else if (c >= 0xE0) n = 3;
        else if (c >= 0xC0) n = 2;
        const std::string key = keys.substr(i, n);
        actions.push_back({{"type", "keyDown"}, {"value", key}});
        actions.push_back({{"type", "keyUp"}, {"value", key}});
        i += n;
    }
    s.call("POST", "/actions", {{"actions", json::array({{{"type", "key"}, {"id", "clavier"}, {"actions", actions}}})}});
}

void ask(Session& s, const std::string& question) {
    // The question is typed through the element value command, then sent with the button labelled
    // Envoyer.
    s.call("POST", "/element/" + element_css(s, "#pibou-question") + "/value", {{"text", question}});
    s.click("button[aria-label='Envoyer']");
}

std::string active(Session& s) {
    // The script falls back from id to className to tagName, so callers can compare with
    // "pibou-question" or "pibou-ticket-coin".
    return s.script("const e = document.activeElement; return e ? (e.id || e.className || e.tagName) : '';");
}

// A service that serves the bundled pack and a tutor that answers until it is put to sleep.
struct TutorService {
    httplib::Server server;
    std::thread thread;
    int port = 0;
    // asleep is atomic because the test thread sets it and the server threads read it.
    std::atomic<bool> asleep{false};
    // The mutex guards questions between the handler appending and seen() copying.
    std::mutex mutex;
    std::vector<std::string> questions;

    TutorService() {
        server.Get("/api/pibou", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(R"({"awake":true})", "application/json");
        });
        server.Post("/api/pibou", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex);
            questions.push_back(req.body);
            if (asleep) {
                res.status = 503;
                res.set_content(R"({"error":"pibou-endormi"})", "application/json");
                return;
            }
            // The count includes the body just pushed, so the first question gets "Réponse 1
            // :\nrelis ta fiche.".
            res.set_content("Réponse " + std::to_string(questions.size()) + " :\nrelis ta fiche.", "text/plain");
        });
        server.Get("/api/contenu/(.*)", [](const httplib::Request& req, httplib::Response& res) {
            // matches[1] is whatever follows /api/contenu/ in the path.
            const fs::path file = fs::path(BRINDEL_CONTENT_DIR) / "api" / "contenu" / req.matches[1].str();
            if (!fs::is_regular_file(file)) {
                res.status = 404;
                return;
            }
            res.set_content(read_file(file), "application/json");
        });
        // The port is bound in the constructor, so origin() is valid as soon as the object exists.
        port = server.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server.listen_after_bind(); });
    }
    // stop() must come before join(), since listen_after_bind only returns once stopped.
    ~TutorService() {
        server.stop();
        thread.join();
    }
    std::string origin() const { return "http://127.0.0.1:" + std::to_string(port); }
    // It returns a copy taken under the lock, so callers never hold a reference into the list the
    // server thread is appending to.
    std::vector<std::string> seen() {
        std::lock_guard lock(mutex);
        return questions;
    }
};

// The panel opens on the hall and sends a question with no lesson. It then follows to a lesson,
// where the request carries the history and the lesson fields, and ends with a service that
// answers 503.
TEST_F(Window, TutorTalksWithTheServiceOnTheHallThenOnALessonThenSleeps) {
    TutorService service;
    Session s(service.origin());
    ASSERT_TRUE(s.wait_text("CM1")) << s.body_text();
    EXPECT_EQ(s.script("return document.querySelector('.pibou-ticket-coin').getAttribute('aria-expanded');"), "false");
    s.screenshot("pibou-ticket");

    s.click(".pibou-ticket-coin");
    ASSERT_TRUE(s.wait_text("Il t'écoute")) << s.body_text();
    EXPECT_TRUE(s.wait_text("Ouvre une leçon pour qu'il puisse t'aider dessus."));
    ask(s, "Bonjour Pibou");
    ASSERT_TRUE(s.wait_text("Réponse 1 :")) << s.body_text();
    ASSERT_EQ(service.seen().size(), 1u);
    // On the hall, the body holds only the messages and no level, subject or code.
    EXPECT_EQ(service.seen()[0], R"({"messages":[{"role":"user","text":"Bonjour Pibou"}]})");

    // The conversation stays open across screens and now carries the lesson.
    go_to(s, kLessonPath);
    ASSERT_TRUE(s.wait_text("Il regarde ta leçon : Le cycle de l'eau")) << s.body_text();
    ask(s, "Pourquoi il pleut ?");
    ASSERT_TRUE(s.wait_text("Réponse 2 :")) << s.body_text();
    ASSERT_EQ(service.seen().size(), 2u);
    // Parsed JSON is compared so that key order does not matter. The second request resends the
    // whole exchange, including the assistant's reply, plus the lesson taken from kLessonPath.
    EXPECT_EQ(json::parse(service.seen()[1]),
              json::parse(R"({"messages":[{"role":"user","text":"Bonjour Pibou"},)"
                          R"({"role":"assistant","text":"Réponse 1 :\nrelis ta fiche."},)"
                          R"({"role":"user","text":"Pourquoi il pleut ?"}],)"
                          R"("level":"cm1","subject":"sciences","code":"CM1-SCI-01"})"));
    s.screenshot("pibou-panel-lesson");

    // From here on, every POST is still recorded but answered with 503 pibou-endormi.
    service.asleep = true;
    ask(s, "Tu es là ?");
    ASSERT_TRUE(s.wait_text("Pibou se réveille — il dort la nuit")) << s.body_text();
    EXPECT_TRUE(s.wait_text("Il se réveille…"));
    EXPECT_EQ(s.script("return String(document.querySelector('.pibou-ticket-pastille')"
                       ".classList.contains('pibou-ticket-pastille--sommeil'));"),
              "true");
    s.screenshot("pibou-panel-asleep");
}

TEST_F(Window, BundledPackTutorAnswersFromTheLessonSheet) {
    Session s("file://" + std::string(BRINDEL_CONTENT_DIR));
    ASSERT_TRUE(s.wait_text("CM1"));
    go_to(s, kLessonPath);
    s.click(".pibou-ticket-coin");
    ASSERT_TRUE(s.wait_text("Il t'écoute")) << s.body_text();
    ask(s, "ça veut dire quoi la condensation ?");
    ASSERT_TRUE(s.wait_text("Regarde ce que dit ta fiche « Le cycle de l'eau » :")) << s.body_text();
    const std::string reply = s.script(
        "const b = [...document.querySelectorAll('#pibou-fil p.whitespace-pre-wrap')]; return b.length ? b[0].textContent : '';");
    EXPECT_NE(reply.find("condensation"), std::string::npos) << reply;
    EXPECT_NE(reply.find("À toi"), std::string::npos) << reply;
    s.screenshot("pibou-local-tutor");
}

// The CE1 road: a recitation screen of CE1 gives a CE1 answer, and a worry a kind word.
TEST_F(Window, BundledPackTutorAnswersAtTheClassLevelAndKindly) {
    Session s("file://" + std::string(BRINDEL_CONTENT_DIR));
    ASSERT_TRUE(s.wait_text("CE1"));
    go_to(s, "/classe/ce1/recitation/la-cabane-du-bois");
    s.click(".pibou-ticket-coin");
    ASSERT_TRUE(s.wait_text("Il t'écoute")) << s.body_text();
    // All reply bubbles are joined with "\n----\n" so the newest one can be cut out later.
    auto replies = [&] {
        return s.script("return [...document.querySelectorAll('#pibou-fil p.whitespace-pre-wrap')]"
                        ".map(b => b.textContent).join('\\n----\\n');");
    };
    ask(s, "c'est quoi un nom ?");
    ASSERT_TRUE(s.wait_text("Regarde ce que dit ta leçon")) << s.body_text();
    const std::string first = replies();
    EXPECT_NE(first.find("nom"), std::string::npos) << first;
    // The CM1 sheets on the same words stay out, and quotation marks are never doubled.
    EXPECT_EQ(first.find("complément du nom"), std::string::npos) << first;
    EXPECT_EQ(first.find("« «"), std::string::npos) << first;
    s.screenshot("pibou-ce1-definition");

    ask(s, "jai peur de me tromper");
    ASSERT_TRUE(s.wait_text("C'est normal d'avoir un peu peur de se tromper")) << s.body_text();
    const std::string second = replies();
    // Everything after the last "----" is kept: "A\n----\nB" gives "\nB", the kind reply alone.
    const std::string kind = second.substr(second.rfind("----") + 4);
    EXPECT_EQ(kind.find("«"), std::string::npos) << kind;
    s.screenshot("pibou-kind-reply");
}

TEST_F(Window, TutorWorksFromTheKeyboardInNarrowAndDarkWindows) {
    Session s("file://" + std::string(BRINDEL_CONTENT_DIR));
    ASSERT_TRUE(s.wait_text("CM1"));
    // Tab reaches the ticket, with its focus ring.
    bool reached = false;
    // The loop stops at the first Tab that focuses the ticket, with at most 40 presses before
    // giving up.
    for (int i = 0; i < 40 && !reached; ++i) {
        press(s, "\uE004");
        reached = s.script("return String(document.activeElement.classList.contains('pibou-ticket-coin'));") == "true";
    }
    ASSERT_TRUE(reached);
    EXPECT_EQ(s.script("return getComputedStyle(document.activeElement).outlineStyle;"), "solid");
    s.screenshot("pibou-ticket-focus");

    press(s, "\uE007");
    ASSERT_TRUE(s.wait_text("Il t'écoute"));
    // Opening the panel with Enter must move the focus into the question field.
    EXPECT_TRUE(wait_for([&] { return active(s) == "pibou-question"; }, 5s)) << active(s);
    // press sends each character as a key, so this types into the focused field.
    press(s, "les nuages");
    press(s, "\uE007");
    ASSERT_TRUE(s.wait_text("les nuages")) << s.body_text();
    // The screenshot waits until the thinking message is gone, so it shows the answer.
    ASSERT_TRUE(wait_for([&] { return s.body_text().find("Pibou réfléchit…") == std::string::npos; }, 10s));
    s.screenshot("pibou-panel-light");

    s.script("document.documentElement.classList.add('dark'); return '';");
    s.screenshot("pibou-panel-dark");
    // The 300 ms pause lets the layout settle after the resize before the panel is measured.
    s.call("POST", "/window/rect", {{"width", 400}, {"height", 760}});
    std::this_thread::sleep_for(300ms);
    // Only the left, right and top edges are checked, not the bottom.
    const std::string fits = s.script(
        "const r = document.getElementById('pibou-panneau').getBoundingClientRect();"
        "return String(r.left >= 0 && r.right <= window.innerWidth && r.top >= 0);");
    EXPECT_EQ(fits, "true");
    s.screenshot("pibou-panel-narrow-dark");
    s.script("document.documentElement.classList.remove('dark'); return '';");
    s.screenshot("pibou-panel-narrow-light");

    // Escape closes the dialog and gives the focus back to the ticket.
    press(s, "\uE00C");
    // Closing removes the panel from the DOM, which is why its absence is what the check looks
    // for.
    EXPECT_TRUE(wait_for([&] { return s.script("return String(!document.getElementById('pibou-panneau'));") == "true"; }, 5s));
    EXPECT_TRUE(wait_for([&] { return active(s) == "pibou-ticket-coin"; }, 5s)) << active(s);
}

}  // namespace
