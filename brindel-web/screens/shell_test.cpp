/*
 * Tests for the application shell, driven through a headless app whose network answers are
 * scripted. They cover three things: the route table's round trip between paths and Route values,
 * what the shell does on start (landing on the hall, reopening a kept screen, unknown addresses),
 * and how content loads, fails and retries. The Shell fixture ties one ScriptedHost, one History
 * and one TestApp together. Its load() then answers whatever requests are pending and lets the app
 * settle.
 */
#include "screens/shell.hpp"
#include "screens/screen_testing.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "services/scripted_host.hpp"
#include "ui/headless.hpp"

namespace brindel {
namespace {

using namespace ui;
using testing::ScriptedHost;

// Each path must parse to its Route and print back to the same path. Unmatched paths still parse,
// to Introuvable carrying their segments, so the round trip holds for them too.
// "/classe/cm1/maths/lecon" has four segments, but only "recitation" as the third of four matches
// a route, so it falls through.
TEST(Routes, MatchBySegmentCountAndStaticSegments) {
    struct Case {
        const char* path;
        Route route;
    };
    const Case cases[] = {
        {"/", route::Racine{}},
        {"/hall", route::Hall{}},
        {"/classe/cm1", route::Classe{"cm1"}},
        {"/classe/cm1/maths", route::Curriculum{"cm1", "maths"}},
        {"/classe/cm1/recitation", route::Curriculum{"cm1", "recitation"}},
        {"/classe/cm1/recitation/le-loup", route::Recitation{"cm1", "le-loup"}},
        {"/classe/cm1/maths/lecon/M1", route::Lecon{"cm1", "maths", "M1"}},
        {"/foo/bar", route::Introuvable{{"foo", "bar"}}},
        {"/classe", route::Introuvable{{"classe"}}},
        {"/classe/cm1/maths/lecon", route::Introuvable{{"classe", "cm1", "maths", "lecon"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        auto parsed = app_routes().parse(c.path);
        ASSERT_TRUE(parsed.has_value());
        EXPECT_EQ(*parsed, c.route);
        EXPECT_EQ(app_routes().print(c.route), c.path);
    }
}

// Members are built in declaration order and destroyed in reverse. So the app is destroyed before
// the history and host it points to.
struct Shell {
    ScriptedHost service;
    History history{"/"};
    std::unique_ptr<TestApp> app;
    // The constructor's initializer replaces the default "/" with the given start path before the
    // app is created.
    explicit Shell(std::string start = "/") : history(std::move(start)) {
        app = std::make_unique<TestApp>(component(App, static_cast<const Host*>(&service.host), &history), &history);
    }
    // Requests with no scripted answer fail here. The failure tests rely on this, since they never
    // script the curriculum and get a connection error.
    void load() {
        service.answer_all();
        app->run_until_idle();
    }
};

// No load() call, so the loading line is still showing. The start "/" was replaced by "/hall",
// which leaves nothing to go back to.
TEST(Shell, StartsOnTheHallByReplacementWithTheVersionBadge) {
    Shell s;
    EXPECT_EQ(s.history.path(), "/hall");
    EXPECT_FALSE(s.history.can_go_back());
    EXPECT_EQ(s.app->get_by_text("Chargement — le programme…").attr("class"), "text-sm text-muted-foreground");
    auto badge = s.app->get_by_text("Marvelin Brindel · 1.0.15");
    EXPECT_TRUE(badge.has_class("pointer-events-none"));
    EXPECT_TRUE(badge.has_class("text-[11px]"));
}

TEST(Shell, TheRootLandsOnTheHall) {
    Shell s("/");
    EXPECT_EQ(s.history.path(), "/hall");
    // A single entry shows the redirect replaced the root entry instead of pushing a new one.
    EXPECT_EQ(s.history.entries().size(), 1u);
}

// An unknown address says so (focus and title on its heading) and leads back to the hall.
TEST(Shell, UnknownPathsShowThePageNotFoundWithAWayBack) {
    for (const char* start : {"/foo/bar", "/classe"}) {
        SCOPED_TRACE(start);
        Shell s(start);
        s.load();
        // The unknown address stays in the history as typed; the shell does not redirect it.
        EXPECT_EQ(s.history.path(), start);
        auto heading = s.app->get_by_role("heading", "Page introuvable");
        ASSERT_TRUE(s.app->focused());
        EXPECT_EQ(s.app->focused()->id(), heading.id());
        EXPECT_EQ(s.app->dom.title, "Page introuvable — Marvelin Brindel");
        EXPECT_FALSE(s.app->query_by_text("Page précédente"));  // nothing to go back to
        s.app->click(s.app->get_by_role("link", "Retour au hall"));
        EXPECT_EQ(s.history.path(), "/hall");
    }
    // Reaching an unknown page by a push leaves an entry behind it, so the back button appears and
    // returns to the hall.
    Shell s("/hall");
    s.history.push("/nulle/part");
    s.app->run_until_idle();
    s.app->click(s.app->get_by_role("button", "Page précédente"));
    EXPECT_EQ(s.history.path(), "/hall");
}

// Every change of screen is announced by its heading: focus and window title.
TEST(Shell, TheLiveRegionIsInThePageFromTheStart) {
    Shell s;
    auto region = s.app->get_by_test_id("annonces");
    EXPECT_EQ(region.attr("aria-live"), "polite");
    EXPECT_EQ(region.attr("role"), "status");
    EXPECT_EQ(region.text(), "");
}

// The program opens where the pupil was, per pupil; a kept path that names no screen opens the hall.
TEST(Shell, ReopensOnTheLastScreenOfTheSelectedPupil) {
    namespace fs = std::filesystem;
    // The process id keeps the kept state of concurrent test runs apart.
    const fs::path dir = fs::temp_directory_path() / ("shell-reopen-" + std::to_string(::getpid()));
    // Each run builds a fresh host, history and app over the same roaming directory and tears them
    // down at the end, like a restart of the program.
    auto run = [&](const std::string& start, const std::function<void(History&, TestApp&)>& body) {
        ScriptedHost service;
        service.host.roaming_dir = dir;
        History history(start);
        TestApp app(component(App, static_cast<const Host*>(&service.host), &history), &history);
        body(history, app);
    };
    const fs::path etat = dir / "marvelin-brindel/etat";
    // A household that carries on without a child: no chooser first.
    fs::create_directories(etat);
    // A household without a child skips the pupil chooser, so the start path is not taken over by
    // it.
    std::ofstream(etat / "brindel.eleves-locaux.v1.json") << R"({"eleves":[],"sansEnfant":true})";
    run("/", [](History& h, TestApp&) { EXPECT_EQ(h.path(), "/hall"); });
    // The screen pushed during this run is what the next start should reopen.
    run("/classe/cm1", [](History& h, TestApp& app) {
        h.push("/classe/cm1/maths/lecon/tables");
        app.run_until_idle();
    });
    run("/", [](History& h, TestApp&) {
        EXPECT_EQ(h.path(), "/classe/cm1/maths/lecon/tables");
        EXPECT_EQ(h.entries().size(), 1u) << "replaced, not pushed";
    });
    // Another pupil selected: their own last screen.
    std::ofstream(etat / "brindel.eleve.v1.json") << R"("lea")";
    run("/", [](History& h, TestApp&) { EXPECT_EQ(h.path(), "/hall"); });
    run("/classe/ce1", [](History&, TestApp&) {});
    run("/", [](History& h, TestApp&) { EXPECT_EQ(h.path(), "/classe/ce1"); });
    // Once the selection is gone, the household's own kept lesson path is used again.
    fs::remove(etat / "brindel.eleve.v1.json");
    run("/", [](History& h, TestApp&) { EXPECT_EQ(h.path(), "/classe/cm1/maths/lecon/tables"); });
    // A kept path that is no screen, or no path at all.
    for (const char* kept : {R"("/nulle/part/ici/non/plus")", R"("/")", "42", "{"}) {
        std::ofstream(etat / "brindel.ecran.v1.json") << kept;
        run("/", [&](History& h, TestApp&) { EXPECT_EQ(h.path(), "/hall") << kept; });
    }
    // The error_code overload keeps cleanup from throwing if removal fails.
    std::error_code ec;
    fs::remove_all(dir, ec);
}

// Route parameters arrive as Unicode text, whatever bytes the path held.
TEST(Shell, PathBytesThatAreNotUtf8BecomeReplacementCharacters) {
    // Percent-decoding turns bytes that are not valid UTF-8 into U+FFFD; "%20" decodes to a space.
    EXPECT_EQ(app_routes().parse("/classe/%FF"), Route{route::Classe{"\uFFFD"}});
    EXPECT_EQ(app_routes().parse("/classe/cm%E9/recitation/le%20loup"), (Route{route::Recitation{"cm\uFFFD", "le loup"}}));
    // The raw path stays in the history. The class screen renders for the decoded level and shows
    // the load failure, since nothing was scripted.
    Shell s("/classe/%FF");
    s.load();
    EXPECT_EQ(s.history.path(), "/classe/%FF");
    EXPECT_TRUE(s.app->query_by_text("Le contenu n'a pas pu être chargé."));  // the screen under that path
}

TEST(Shell, HallListsTheLevelsOnceTheCurriculumIsReady) {
    Shell s;
    s.service.answers["/api/contenu/curriculum.json"] = HttpResponse{
        200, R"({"levels":[{"key":"cp","label":"CP","stage":"primaire","cycle":"2","age":"6 ans",)"
             R"("teacher":{"name":"M. Bel","role":"Maître"},"fresco":"","subjects":[]},)"
             R"({"key":"ce1","label":"CE1","stage":"primaire","cycle":"2","age":"7 ans",)"
             R"("teacher":{"name":"M. Bel","role":"Maître"},"fresco":"","subjects":[]}],"curricula":{}})"};
    s.load();
    std::vector<std::string> cards;
    // Only level-card links are kept, in page order, which follows the order of the levels array.
    for (const auto& a : s.app->all_by_role("link"))
        if (a.attr("href")->starts_with("/classe/")) cards.push_back(*a.attr("href"));
    EXPECT_EQ(cards, (std::vector<std::string>{"/classe/cp", "/classe/ce1"}));
}

TEST(Shell, FailureShowsPanneWithARetryAnchorToTheHall) {
    Shell s;
    s.load();
    // The failure message is prefixed with the name of the file that failed to load.
    auto message = s.app->get_by_text("curriculum.json: Could not connect to server");
    EXPECT_EQ(message.attr("class"), "text-sm text-muted-foreground");
    s.app->get_by_text("Le contenu n'a pas pu être chargé.");
    auto retry = s.app->get_by_role("link", "Réessayer");
    EXPECT_EQ(retry.attr("href"), "/hall");
    EXPECT_EQ(retry.attr("class"), "text-sm underline underline-offset-4");
}

TEST(Shell, RetryLoadsTheContentAgain) {
    Shell s;
    s.load();
    s.service.answers["/api/contenu/curriculum.json"] = HttpResponse{
        200, R"({"levels":[{"key":"cp","label":"CP","stage":"primaire","cycle":"2","age":"6 ans",)"
             R"("teacher":{"name":"M. Bel","role":"Maître"},"fresco":"","subjects":[]}],"curricula":{}})"};
    // The retry restarts the loads, so the loading line shows again until the new answer arrives.
    s.app->click(s.app->get_by_role("link", "Réessayer"));
    s.app->get_by_text("Chargement — le programme…");
    s.load();
    EXPECT_EQ(testing::link_to(*s.app, "/classe/cp").attr("href"), "/classe/cp");
    // Retrying adds no history entry.
    EXPECT_EQ(s.history.entries(), std::vector<std::string>{"/hall"});
}

}  // namespace
}  // namespace brindel
