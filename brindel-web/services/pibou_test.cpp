/*
 * Drives the tutor's ticket and panel through a headless app and checks what reaches the tutor's
 * service. Tutor builds a scripted host that answers only the curriculum by itself. It mounts a
 * root that provides the host, content, household and tutor contexts under the app's router and
 * shell, then lets each test click the ticket, type questions and settle pending /api/pibou
 * requests one at a time. Requests stay in service.pending until answer() resolves them, so a test
 * chooses when the probe (GET) and each question (POST) get their replies. Reach exposes the
 * household and tutor contexts so that tests can switch pupils or set seance_en_cours, and the
 * prepare hook adds a state folder or a local tutor before the window starts.
 */
#include "services/pibou.hpp"

#include <gtest/gtest.h>

#include <random>
#include <unistd.h>

#include <fmt/format.h>

#include "screens/shell.hpp"
#include "services/content.hpp"
#include "services/foyer.hpp"
#include "services/scripted_host.hpp"
#include "ui/headless.hpp"

namespace brindel {
namespace {

using namespace ui;
using testing::ScriptedHost;

// One level, cm1, and one curriculum, cm1/sciences, whose only lesson "cycle" has the title "Le
// cycle de l'eau". The lesson test relies on "cycle" having a title here and on "absente" having
// none.
constexpr const char* kCurriculum =
    R"({"levels":[{"key":"cm1","label":"CM1","stage":"primaire","cycle":"3","age":"9 ans",)"
    R"("teacher":{"name":"M. Bel","role":"Maître"},"fresco":"","subjects":[]}],)"
    R"("curricula":{"cm1/sciences":[{"title":"Le monde","chapters":[{"code":"ch","title":"L'eau",)"
    R"("lessons":[{"code":"cycle","title":"Le cycle de l'eau"}]}]}]}})";

// What the test reaches into: the contexts the root would provide.
struct Reach {
    // Filled by TutorRoot during the first render, so both stay null until the Tutor constructor
    // has built the app.
    PibouCtx* pibou = nullptr;
    FoyerCtx* foyer = nullptr;
};

// Keeps the addresses of the contexts it provides in reach, so tests can read and set their
// signals. Every route shows the same "écran" paragraph, so only the Coquille layout and the tutor
// ticket differ from one screen to another.
Node TutorRoot(const Host* host, History* history, Reach* reach) {
    provide_context(HostCtx{host});
    provide_contenu(*host);
    reach->foyer = &provide_foyer(*host);
    reach->pibou = &provide_pibou(*host);
    return router<Route>({.routes = app_routes(),
                          .screen = [](const Route&) { return p({}, text("écran")); },
                          .layout = Coquille,
                          .history = history,
                          .unmatched = {}});
}

// The folder name joins the process id and a random number, so test processes running at the same
// time get separate folders. Removal takes an error_code so that the destructor cannot throw.
struct TempDir {
    std::filesystem::path path;
    TempDir() {
        path = std::filesystem::temp_directory_path() /
               fmt::format("pibou-test-{}-{}", ::getpid(), std::random_device{}());
        std::filesystem::create_directories(path);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

// One window on a scripted host, together with the history and the reach that the tests query and
// drive.
struct Tutor {
    ScriptedHost service;
    History history;
    Reach reach;
    std::unique_ptr<TestApp> app;

    // `prepare` adjusts the host before the window starts (a state folder, a local tutor).
    explicit Tutor(std::string path = "/hall", const std::function<void(Host&)>& prepare = {})
        : history(std::move(path)) {
        // Runs before the app is built, so a roaming folder or a local tutor is already on the
        // host when provide_pibou reads it.
        if (prepare) prepare(service.host);
        // Only the curriculum is answered automatically. Tutor requests are settled by hand
        // through answer(), and the first test shows that no probe is sent before the ticket is
        // opened.
        service.answers["/api/contenu/curriculum.json"] = HttpResponse{200, kCurriculum};
        // The cast gives component the exact const Host* parameter type that TutorRoot declares.
        app = std::make_unique<TestApp>(component(TutorRoot, static_cast<const Host*>(&service.host), &history, &reach),
                                        &history);
        // Releases the requests made while mounting, such as the curriculum load, before the first
        // idle run.
        service.answer_all();
        app->run_until_idle();
    }

    Found ticket() const { return app->get_by_class("pibou-ticket-coin"); }
    Found send_button() const { return app->get_by_role("button", "Envoyer"); }
    Found field() const { return app->get_by_label("Ta question à Pibou"); }
    // Uses all_by_role rather than a get_by lookup, so a missing dialog just yields false.
    bool panel_shown() const { return !app->all_by_role("dialog", "Pibou").empty(); }
    void toggle() { app->click(ticket()); }
    void type_and_send(std::string text) {
        app->input(field(), std::move(text));
        app->submit(field());
    }

    // Requests to the tutor's address still waiting for an answer.
    std::vector<ScriptedHost::Pending*> waiting(const std::string& method) {
        std::vector<ScriptedHost::Pending*> out;
        for (auto& p : service.pending)
            if (p.request.method == method && p.request.url.ends_with("/api/pibou")) out.push_back(&p);
        return out;
    }
    // Answers the oldest waiting request of that method.
    void answer(const std::string& method, HttpResult result) {
        // Oldest first: the scan walks pending in order and stops at the first entry whose method
        // and URL both match.
        for (auto it = service.pending.begin(); it != service.pending.end(); ++it) {
            if (it->request.method != method || !it->request.url.ends_with("/api/pibou")) continue;
            // The callback is moved out before the entry is erased, because erasing destroys it.
            // Only then is it called, and run_until_idle lets the panel react to the answer.
            auto done = std::move(it->done);
            service.pending.erase(it);
            done(std::move(result));
            app->run_until_idle();
            return;
        }
        // Reached only when no entry matches. FAIL records the failure and returns from this void
        // function.
        FAIL() << "no waiting " << method;
    }
    void pupils(std::vector<Eleve> list, std::string selected) {
        reach.foyer->pupils.set(std::move(list));
        reach.foyer->selected.set(std::move(selected));
        app->run_until_idle();
    }
    // The message bubbles are the p elements carrying rounded-2xl, as the class checks in
    // SendRules show. The tag filter keeps out other rounded elements.
    std::vector<std::string> bubbles() const {
        std::vector<std::string> out;
        for (const auto& f : app->all_by_class("rounded-2xl"))
            if (f.tag() == "p") out.push_back(f.text());
        return out;
    }
};

// The probe waits for the first opening and is sent only once: neither reopening while it is out
// nor reopening after its answer sends another.
TEST(PibouTicket, OpensTheDialogAndProbesOnlyOnce) {
    Tutor t;
    EXPECT_EQ(t.ticket().attr("aria-label"), "Demander à Pibou");
    EXPECT_EQ(t.ticket().attr("aria-expanded"), "false");
    EXPECT_EQ(t.ticket().attr("type"), "button");
    EXPECT_EQ(t.app->get_by_class("pibou-ticket-nom").text(), "Pibou");
    EXPECT_EQ(t.app->get_by_class("pibou-ticket-avatar").attr("src"), "/pibou.png");
    EXPECT_TRUE(t.app->get_by_class("ticket-card").has_class("pibou-ticket"));
    EXPECT_FALSE(t.app->get_by_class("pibou-ticket-pastille").has_class("pibou-ticket-pastille--sommeil"));
    EXPECT_FALSE(t.panel_shown());
    EXPECT_TRUE(t.waiting("GET").empty());

    t.toggle();
    EXPECT_TRUE(t.panel_shown());
    EXPECT_EQ(t.ticket().attr("aria-label"), "Fermer Pibou");
    EXPECT_EQ(t.ticket().attr("aria-expanded"), "true");
    t.app->get_by_text("Bonjour !");
    t.app->get_by_text("Une question sur ta leçon ? Demande-lui. Il ne te donnera pas la réponse des exercices — il "
                       "t'aide à la trouver.");
    t.app->get_by_text("Ouvre une leçon pour qu'il puisse t'aider dessus.");
    EXPECT_EQ(t.waiting("GET").size(), 1u);

    // Closed and opened again while the probe is out: still one probe.
    t.toggle();
    EXPECT_FALSE(t.panel_shown());
    t.toggle();
    EXPECT_EQ(t.waiting("GET").size(), 1u);
    t.answer("GET", HttpResponse{200, R"({"awake":false})"});
    t.app->get_by_text("Il se réveille…");
    EXPECT_TRUE(t.app->get_by_class("pibou-ticket-pastille").has_class("pibou-ticket-pastille--sommeil"));
    t.toggle();
    t.toggle();
    EXPECT_TRUE(t.waiting("GET").empty());
    t.app->get_by_text("Il se réveille…");
}

// Only a 200 answer with awake true gives "Il t'écoute". A 503, even with awake true, and a
// transport error both count as still waking.
TEST(PibouTicket, ProbeAnswersSetTheStatus) {
    struct Case {
        HttpResult answer;
        const char* status;
    };
    const Case cases[] = {
        {HttpResponse{200, R"({"awake":true})"}, "Il t'écoute"},
        {HttpResponse{200, R"({"awake":false})"}, "Il se réveille…"},
        {HttpResponse{503, R"({"awake":true})"}, "Il se réveille…"},
        {TransportError{"Could not connect"}, "Il se réveille…"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        Tutor t;
        t.toggle();
        t.answer("GET", c.answer);
        t.app->get_by_text(c.status);
    }
}

// The limit counts characters, not bytes. 599 'e' plus 'é' is 600 characters in 601 bytes and is
// allowed, while 600 'e' plus 'é' is 601 characters and is refused.
TEST(PibouPanel, SendRules) {
    Tutor t;
    t.toggle();
    EXPECT_TRUE(t.send_button().attr("disabled").has_value()) << "empty";
    EXPECT_EQ(t.field().attr("maxlength"), "600");

    // Spaces and the ideographic space U+3000 both count as blank, so the button stays disabled
    // and Enter sends nothing.
    t.app->input(t.field(), "   \u3000 ");
    EXPECT_TRUE(t.send_button().attr("disabled").has_value()) << "blank";
    t.app->keydown(t.field(), "Enter");
    EXPECT_TRUE(t.waiting("POST").empty());

    std::string longest(600, 'e');
    t.app->input(t.field(), longest);
    EXPECT_FALSE(t.send_button().attr("disabled").has_value()) << "600 characters";
    t.app->input(t.field(), longest + "é");
    EXPECT_TRUE(t.send_button().attr("disabled").has_value()) << "601 characters";
    t.app->input(t.field(), std::string(599, 'e') + "é");
    EXPECT_FALSE(t.send_button().attr("disabled").has_value()) << "600 characters, 601 bytes";

    // The surrounding spaces are trimmed from both the bubble and the request body, and the field
    // is emptied once the question is sent.
    t.type_and_send("  Pourquoi il pleut ?  ");
    EXPECT_EQ(t.field().value(), "");
    EXPECT_EQ(t.bubbles(), std::vector<std::string>{"Pourquoi il pleut ?"});
    t.app->get_by_text("Pibou réfléchit…");
    ASSERT_EQ(t.waiting("POST").size(), 1u);
    EXPECT_EQ(t.waiting("POST")[0]->request.json_body,
              R"({"messages":[{"role":"user","text":"Pourquoi il pleut ?"}]})");

    // A question typed while one is pending is dropped.
    t.app->input(t.field(), "Et la neige ?");
    EXPECT_TRUE(t.send_button().attr("disabled").has_value()) << "pending";
    t.app->submit(t.field());
    EXPECT_EQ(t.field().value(), "");
    EXPECT_EQ(t.waiting("POST").size(), 1u);
    EXPECT_EQ(t.bubbles().size(), 1u);

    // The reply contains a line break. Its bubble carries whitespace-pre-wrap, and the text lookup
    // finds it with a space in place of the break.
    t.answer("POST", HttpResponse{200, "L'eau des nuages tombe.\nRelis ta fiche."});
    EXPECT_FALSE(t.app->query_by_text("Pibou réfléchit…").has_value());
    auto reply = t.app->get_by_text("L'eau des nuages tombe. Relis ta fiche.");
    EXPECT_EQ(reply.attr("class"), "mb-3 mr-8 whitespace-pre-wrap rounded-2xl rounded-bl-sm bg-muted px-3 py-2 text-sm leading-relaxed");
    EXPECT_EQ(t.app->get_by_text("Pourquoi il pleut ?").attr("class"),
              "mb-3 ml-8 rounded-2xl rounded-br-sm bg-nuit px-3 py-2 text-sm text-white");
    // The introduction shows only while the conversation is empty.
    EXPECT_FALSE(t.app->query_by_text("Une question sur ta leçon ? Demande-lui. Il ne te donnera pas la réponse des "
                                      "exercices — il t'aide à la trouver.").has_value());
}

// A 503 whose body holds the pibou-endormi marker is the only case that gives the asleep notice
// and turns the status to waking. Any other failure gives the unreachable notice and leaves the
// status alone. A 201 still counts as a reply, and an unreadable 200 body gives an empty reply
// bubble.
TEST(PibouPanel, AnswerOutcomes) {
    const std::string asleep = "Pibou se réveille — il dort la nuit et met quelques minutes à ouvrir les yeux. Réessaie dans un moment.";
    const std::string unreachable = "Pibou n'est pas joignable pour l'instant. Ta leçon, elle, t'attend.";
    struct Case {
        const char* what;
        HttpResult answer;
        std::optional<std::string> notice;
        std::optional<std::string> reply;
        const char* status;  // the probe said awake
    };
    const Case cases[] = {
        {"reply", HttpResponse{201, "Bien vu."}, std::nullopt, "Bien vu.", "Il t'écoute"},
        {"asleep", HttpResponse{503, R"({"error":"pibou-endormi"})"}, asleep, std::nullopt, "Il se réveille…"},
        {"503 without the marker", HttpResponse{503, "maintenance"}, unreachable, std::nullopt, "Il t'écoute"},
        {"other status", HttpResponse{500, "pibou-endormi"}, unreachable, std::nullopt, "Il t'écoute"},
        {"no answer", TransportError{"Connection refused"}, unreachable, std::nullopt, "Il t'écoute"},
        {"unreadable body", HttpResponse{200, "\xff\xfe"}, std::nullopt, "", "Il t'écoute"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Tutor t;
        t.toggle();
        t.answer("GET", HttpResponse{200, R"({"awake":true})"});
        t.type_and_send("Question");
        t.answer("POST", c.answer);
        t.app->get_by_text(c.status);
        EXPECT_FALSE(t.app->query_by_text("Pibou réfléchit…").has_value());
        if (c.notice) t.app->get_by_text(*c.notice);
        std::vector<std::string> expected{"Question"};
        if (c.reply) expected.push_back(*c.reply);
        EXPECT_EQ(t.bubbles(), expected);
        // No outcome, including a failure, sends the question again on its own.
        EXPECT_TRUE(t.waiting("POST").empty()) << "never resent";
    }
}

// A failed question stays in the conversation and travels in the next body. Once the status is
// waking, a later successful reply does not bring back "Il t'écoute".
TEST(PibouPanel, FailedQuestionStaysAndAwakeDoesNotComeBack) {
    Tutor t;
    t.toggle();
    t.answer("GET", HttpResponse{200, R"({"awake":true})"});
    t.type_and_send("Première");
    t.answer("POST", HttpResponse{503, "pibou-endormi"});
    t.app->get_by_text("Il se réveille…");
    t.type_and_send("Deuxième");
    // The notice clears on a new question, and the failed one travels with the conversation.
    EXPECT_FALSE(t.app->query_by_text("Pibou se réveille — il dort la nuit et met quelques minutes à ouvrir les yeux. "
                                      "Réessaie dans un moment.").has_value());
    ASSERT_EQ(t.waiting("POST").size(), 1u);
    EXPECT_EQ(t.waiting("POST")[0]->request.json_body,
              R"({"messages":[{"role":"user","text":"Première"},{"role":"user","text":"Deuxième"}]})");
    t.answer("POST", HttpResponse{200, "Me voilà."});
    t.app->get_by_text("Il se réveille…");
    EXPECT_EQ(t.bubbles(), (std::vector<std::string>{"Première", "Deuxième", "Me voilà."}));
}

// The level, subject and code are sent only on a /lecon/ route, and a lesson code the curriculum
// does not know is still sent. The pupil goes in membre on every route.
TEST(PibouPanel, QuestionCarriesTheLessonAndThePupil) {
    struct Case {
        const char* path;
        const char* line;
        std::optional<std::string> title;
        const char* body;
    };
    const Case cases[] = {
        {"/classe/cm1/sciences/lecon/cycle", "Il regarde ta leçon : Le cycle de l'eau", "Le cycle de l'eau",
         R"({"messages":[{"role":"user","text":"Q"}],"level":"cm1","subject":"sciences","code":"cycle","membre":"el-1"})"},
        {"/classe/cm1/sciences/lecon/absente", "Il regarde la leçon ouverte.", std::nullopt,
         R"({"messages":[{"role":"user","text":"Q"}],"level":"cm1","subject":"sciences","code":"absente","membre":"el-1"})"},
        {"/classe/cm1/sciences", "Ouvre une leçon pour qu'il puisse t'aider dessus.", std::nullopt,
         R"({"messages":[{"role":"user","text":"Q"}],"membre":"el-1"})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        Tutor t(c.path);
        // The pupil is selected before the panel opens, so that the question carries membre el-1.
        t.reach.foyer->pupils.set(std::vector<Eleve>{{"el-1", "Léa", std::nullopt, std::nullopt, std::nullopt, std::nullopt}});
        t.reach.foyer->selected.set("el-1");
        t.app->run_until_idle();
        t.toggle();
        auto line = t.app->get_by_text(c.line);
        if (c.title) {
            EXPECT_EQ(t.app->get_by_text(*c.title).tag(), "strong");
        }
        EXPECT_EQ(line.attr("class"), "border-b bg-muted px-4 py-2 text-xs text-muted-foreground");
        t.type_and_send("Q");
        ASSERT_EQ(t.waiting("POST").size(), 1u);
        EXPECT_EQ(t.waiting("POST")[0]->request.json_body, c.body);
    }
}

// The session flag hides the ticket only on a lesson screen. Hiding it closes the panel, but the
// conversation is kept, and the ticket comes back closed.
TEST(PibouTicket, HidesDuringASessionAndComesBackClosedWithTheConversation) {
    Tutor t("/classe/cm1/sciences/lecon/cycle");
    t.toggle();
    t.answer("GET", HttpResponse{200, R"({"awake":true})"});
    t.type_and_send("Avant la séance");
    t.answer("POST", HttpResponse{200, "Réponse"});

    t.reach.pibou->seance_en_cours.set(true);
    t.app->run_until_idle();
    EXPECT_TRUE(t.app->all_by_class("pibou-ticket-coin").empty());
    EXPECT_FALSE(t.panel_shown());

    t.reach.pibou->seance_en_cours.set(false);
    t.app->run_until_idle();
    EXPECT_EQ(t.ticket().attr("aria-expanded"), "false");
    EXPECT_FALSE(t.panel_shown());
    t.toggle();
    EXPECT_EQ(t.bubbles(), (std::vector<std::string>{"Avant la séance", "Réponse"}));
    t.app->get_by_text("Il t'écoute");

    // Elsewhere the flag is not consulted, and the conversation follows the pupil across screens.
    t.history.push("/hall");
    t.reach.pibou->seance_en_cours.set(true);
    t.app->run_until_idle();
    EXPECT_TRUE(t.panel_shown());
    EXPECT_EQ(t.bubbles(), (std::vector<std::string>{"Avant la séance", "Réponse"}));
    t.app->get_by_text("Ouvre une leçon pour qu'il puisse t'aider dessus.");
}

// The panel's own close button and the ticket both carry the label "Fermer Pibou" while the panel
// is open.
TEST(PibouPanel, CloseButtonAndEscapeClose) {
    Tutor t;
    t.toggle();
    auto close = t.app->all_by_role("button", "Fermer Pibou");
    ASSERT_EQ(close.size(), 2u) << "the panel's close button and the open ticket";
    t.app->click(close.front());
    EXPECT_FALSE(t.panel_shown());
    t.toggle();
    // Opening puts the keyboard in the question field; closing gives it back to the ticket.
    ASSERT_TRUE(t.app->focused());
    EXPECT_EQ(t.app->focused()->id(), t.field().id());
    t.app->press("Escape");
    EXPECT_FALSE(t.panel_shown());
    EXPECT_EQ(t.ticket().attr("aria-expanded"), "false");
    ASSERT_TRUE(t.app->focused());
    EXPECT_EQ(t.app->focused()->id(), t.ticket().id());
    // Escape on the ticket itself closes the open panel too.
    t.toggle();
    t.app->keydown(t.ticket(), "Escape");
    EXPECT_FALSE(t.panel_shown());
}

}  // namespace
}  // namespace brindel

namespace brindel {
namespace {

// Fills an Eleve with the class in its fifth field and leaves the other optional fields empty.
Eleve pupil(std::string id, std::string name, std::optional<std::string> classe = std::nullopt) {
    return {std::move(id), std::move(name), std::nullopt, std::nullopt, std::move(classe), std::nullopt};
}

// Each pupil's conversation is stored in roaming_dir under per_pupil_key(kPibouConversationKey,
// id). The inner block destroys the first window before the second one starts, so the second can
// only find the messages through the store.
TEST(PibouConversation, BelongsToTheCurrentPupilAndSurvivesARestart) {
    TempDir dir;
    auto in_dir = [&](Host& h) { h.roaming_dir = dir.path; };
    {
        Tutor t("/hall", in_dir);
        t.pupils({pupil("lea", "Léa"), pupil("tom", "Tom")}, "lea");
        t.toggle();
        t.answer("GET", HttpResponse{200, R"({"awake":true})"});
        t.type_and_send("Question de Léa");
        t.answer("POST", HttpResponse{200, "Réponse à Léa"});
        EXPECT_EQ(t.bubbles(), (std::vector<std::string>{"Question de Léa", "Réponse à Léa"}));

        // Tom finds an empty conversation, with the introduction.
        t.reach.foyer->selected.set("tom");
        t.app->run_until_idle();
        EXPECT_TRUE(t.bubbles().empty());
        t.app->get_by_text("Une question sur ta leçon ? Demande-lui. Il ne te donnera pas la réponse des exercices — il "
                           "t'aide à la trouver.");

        // Tom asks, Léa takes the computer back before the reply: it goes to Tom, not to her.
        t.type_and_send("Question de Tom");
        t.reach.foyer->selected.set("lea");
        t.app->run_until_idle();
        t.answer("POST", HttpResponse{200, "Réponse à Tom"});
        EXPECT_EQ(t.bubbles(), (std::vector<std::string>{"Question de Léa", "Réponse à Léa"}));
        t.reach.foyer->selected.set("tom");
        t.app->run_until_idle();
        EXPECT_EQ(t.bubbles(), (std::vector<std::string>{"Question de Tom", "Réponse à Tom"}));
    }
    // A new window: each pupil finds his own conversation again.
    Tutor again("/hall", in_dir);
    again.pupils({pupil("lea", "Léa"), pupil("tom", "Tom")}, "lea");
    again.toggle();
    EXPECT_EQ(again.bubbles(), (std::vector<std::string>{"Question de Léa", "Réponse à Léa"}));
    EXPECT_TRUE(read_state(again.service.host, per_pupil_key(kPibouConversationKey, std::string("lea"))).has_value());
}

// Decoding needs an object whose messages field is an array, with a text on every entry. The empty
// string, a bare array, an entry without text and an object in place of the array are all
// rejected.
TEST(PibouConversation, StoredFormIsReadStrictlyAndKeptBounded) {
    EXPECT_EQ(decode_pibou_conversation(R"({"messages":[{"role":"user","text":"a"}]})"),
              (std::vector<PibouMessage>{{"user", "a"}}));
    for (const char* bad : {"", "[]", R"({"messages":[{"role":"user"}]})", R"({"messages":{}})"})
        EXPECT_FALSE(decode_pibou_conversation(bad).has_value()) << bad;
    std::vector<PibouMessage> many;
    // 205 messages go in and the round trip keeps the last 200, so the first one kept is "5",
    // covering indices 5 to 204.
    for (std::size_t i = 0; i < kPibouKeptMessages + 5; ++i) many.push_back({"user", std::to_string(i)});
    const auto kept = decode_pibou_conversation(encode_pibou_conversation(many));
    ASSERT_TRUE(kept.has_value());
    ASSERT_EQ(kept->size(), kPibouKeptMessages);
    EXPECT_EQ(kept->front().text, "5");
}

// The tutor that reads the pack is told the class of the screen, or the pupil's own class.
TEST(PibouConversation, LocalTutorIsToldWhereThePupilIs) {
    struct Case {
        const char* path;
        std::optional<std::string> classe;
        const char* body;
    };
    const Case cases[] = {
        {"/classe/ce1/recitation/la-cabane", std::nullopt,
         R"({"messages":[{"role":"user","text":"Q"}],"level":"ce1","subject":"francais","membre":"lea"})"},
        {"/classe/cm2/maths", std::nullopt,
         R"({"messages":[{"role":"user","text":"Q"}],"level":"cm2","subject":"maths","membre":"lea"})"},
        {"/classe/4e", "ce1", R"({"messages":[{"role":"user","text":"Q"}],"level":"4e","membre":"lea"})"},
        {"/hall", "ce1", R"({"messages":[{"role":"user","text":"Q"}],"level":"ce1","membre":"lea"})"},
        {"/hall", std::nullopt, R"({"messages":[{"role":"user","text":"Q"}],"membre":"lea"})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        std::vector<std::string> asked;
        auto local = [&](Host& h) {
            // The file base address is what makes provide_pibou hand the local tutor the pack's
            // sheets.
            h.default_base_url = "file:///pack";
            h.local_tutor = std::make_shared<LocalTutor>();
        };
        Tutor t(c.path, local);
        // The handler runs on the host's loop, records every body it receives and always answers
        // "ok".
        t.service.host.local_tutor->install(t.service.host.loop, [&](std::string_view body) {
            asked.emplace_back(body);
            return std::string("ok");
        });
        t.pupils({pupil("lea", "Léa", c.classe)}, "lea");
        t.toggle();
        t.type_and_send("Q");
        // Releases the pending requests, then lets the queued work settle before the test counts
        // what the local tutor was asked.
        t.service.answer_all();
        t.app->run_until_idle();
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0], c.body);
    }
}

}  // namespace
}  // namespace brindel
