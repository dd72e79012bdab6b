// Router: matching, printing, history, and the router components in the headless DOM.

#include <gtest/gtest.h>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "ui/bridge.hpp"
#include "ui/headless.hpp"
#include "ui/router.hpp"

namespace brindel::ui {
namespace {

// Each struct is one alternative of Route. route_for fills its fields from the pattern's
// parameters in the order the member pointers are given.
struct Racine {};
struct Hall {};
struct Classe {
    std::string level;
};
struct Curriculum {
    std::string level, subject;
};
struct Lecon {
    std::string level, subject, code;
};
struct Recitation {
    std::string level, texte;
};
// Filled by the catch-all pattern with every decoded segment of a path no other pattern matches,
// so "/foo/bar" gives {"foo","bar"}.
struct Introuvable {
    std::vector<std::string> segments;
};
using Route = std::variant<Racine, Hall, Classe, Curriculum, Lecon, Recitation, Introuvable>;

// Built once, on the first call. Patterns match by segment count and static segments:
// "/classe/cm1/maths/lecon" has four segments, and its third is not "recitation", so only the
// catch-all takes it.
const Routes<Route>& table() {
    static const Routes<Route> routes{{
        route_for<Racine, Route>("/"),
        route_for<Hall, Route>("/hall"),
        route_for<Classe, Route>("/classe/:level", &Classe::level),
        route_for<Curriculum, Route>("/classe/:level/:subject", &Curriculum::level, &Curriculum::subject),
        route_for<Lecon, Route>("/classe/:level/:subject/lecon/:code", &Lecon::level, &Lecon::subject, &Lecon::code),
        route_for<Recitation, Route>("/classe/:level/recitation/:texte", &Recitation::level, &Recitation::texte),
        route_for<Introuvable, Route>("/:..segments", &Introuvable::segments),
    }};
    return routes;
}

// Turns a route into a string the tests can compare; catch-all segments are joined with commas.
std::string show(const Route& r) {
    return std::visit(
        [](const auto& v) -> std::string {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, Racine>) return "Racine";
            if constexpr (std::is_same_v<V, Hall>) return "Hall";
            if constexpr (std::is_same_v<V, Classe>) return "Classe " + v.level;
            if constexpr (std::is_same_v<V, Curriculum>) return "Curriculum " + v.level + " " + v.subject;
            if constexpr (std::is_same_v<V, Lecon>) return "Lecon " + v.level + " " + v.subject + " " + v.code;
            if constexpr (std::is_same_v<V, Recitation>) return "Recitation " + v.level + " " + v.texte;
            if constexpr (std::is_same_v<V, Introuvable>) return fmt::format("Introuvable [{}]", fmt::join(v.segments, ","));
        },
        r);
}

TEST(Routes, PathsMatchBySegmentCountAndStaticSegments) {
    struct Case {
        const char* path;
        const char* route;
    } cases[] = {
        {"/", "Racine"},
        {"", "Racine"},
        {"/hall", "Hall"},
        {"/hall/", "Hall"},
        {"/classe/cm1", "Classe cm1"},
        {"/classe/cm1/maths", "Curriculum cm1 maths"},
        {"/classe/cm1/recitation", "Curriculum cm1 recitation"},
        {"/classe/cm1/recitation/le-corbeau", "Recitation cm1 le-corbeau"},
        {"/classe/cm1/maths/lecon/N3", "Lecon cm1 maths N3"},
        {"/classe/cm1/maths/lecon", "Introuvable [classe,cm1,maths,lecon]"},
        {"/foo/bar", "Introuvable [foo,bar]"},
        {"/classe", "Introuvable [classe]"},
        {"/classe/cm1?onglet=2#haut", "Classe cm1"},
        {"/classe/c%20m%C3%A9", "Classe c mé"},
        {"/classe/a%2Fb", "Classe a/b"},
        {"/classe/100%", "Classe 100%"},
        // Decoded bytes that are not UTF-8 become U+FFFD, one per byte.
        {"/classe/%FF", "Classe \uFFFD"},
        {"/classe/a%C3", "Classe a\uFFFD"},
        {"/classe/%C3%A9%E9t%C3%A9", "Classe é\uFFFDté"},
        {"/classe/%ED%A0%80", "Classe \uFFFD\uFFFD\uFFFD"},
        {"/a%C0%AF/b", "Introuvable [a\uFFFD\uFFFD,b]"},
    };
    // The table has a catch-all, so every path must parse. ASSERT stops at the first path that
    // does not and names it.
    for (const auto& c : cases) {
        auto r = table().parse(c.path);
        ASSERT_TRUE(r) << c.path;
        EXPECT_EQ(show(*r), c.route) << c.path;
    }
}

// Each route is printed to a path and parsed back. Classe{"a/b?c#d%e"} only survives if print
// escapes the slash, question mark, hash and percent sign inside the parameter.
TEST(Routes, PrintingAndParsingRoundTrip) {
    std::vector<Route> routes = {
        Racine{},
        Hall{},
        Classe{"cm1"},
        Curriculum{"6e", "histoire-geo"},
        Lecon{"cm1", "maths", "N3.2"},
        Recitation{"ce2", "Le loup et l'agneau"},
        Classe{"a/b?c#d%e"},
        Introuvable{{"x", "y z"}},
    };
    for (const auto& r : routes) {
        std::string path = table().print(r);
        auto back = table().parse(path);
        ASSERT_TRUE(back) << path;
        EXPECT_EQ(show(*back), show(r)) << path;
    }
    EXPECT_EQ(table().print(Lecon{"cm1", "maths", "N3"}), "/classe/cm1/maths/lecon/N3");
    // A space in a parameter is printed as %20.
    EXPECT_EQ(table().print(Recitation{"ce2", "le loup"}), "/classe/ce2/recitation/le%20loup");
    EXPECT_EQ(table().print(Racine{}), "/");
}

struct Any {
    std::string x;
};
struct Fixed {};
using Small = std::variant<Any, Fixed>;

// Any is listed first, yet "/a/b" goes to Fixed; "/a/c" still goes to Any.
TEST(Routes, StaticSegmentBeatsParameterWhateverTheOrder) {
    Routes<Small> r{{route_for<Any, Small>("/a/:x", &Any::x), route_for<Fixed, Small>("/a/b")}};
    // Index 1 of Small is Fixed.
    EXPECT_EQ(r.parse("/a/b")->index(), 1u);
    EXPECT_EQ(r.parse("/a/c")->index(), 0u);
    EXPECT_FALSE(r.parse("/b"));  // no catch-all: nothing matches
}

TEST(Routes, BadPatternsAreRejected) {
    // Rejected: no leading slash, a parameter without a name, a catch-all without a name, and a
    // catch-all that is not last.
    for (const char* bad : {"hall", "/:", "/:..", "/:..rest/x"}) {
        EXPECT_THROW(parse_pattern(bad), std::invalid_argument) << bad;
    }
    // Two parameters but one member pointer: the counts must agree.
    EXPECT_THROW((route_for<Any, Small>("/a/:x/:y", &Any::x)), std::invalid_argument);
}

TEST(History, PushReplaceBack) {
    History h("/");
    // Replacing the only entry still leaves one entry, so there is nothing to go back to.
    h.replace("/hall");
    EXPECT_FALSE(h.can_go_back());
    EXPECT_FALSE(h.back());
    h.push("/classe/cm1");
    h.push("/classe/cm1/maths");
    EXPECT_TRUE(h.back());
    EXPECT_EQ(h.peek_path(), "/classe/cm1");
    // Pushing after going back drops the entry that was ahead, /classe/cm1/maths.
    h.push("/classe/ce2");  // drops the forward entry
    EXPECT_EQ(h.entries(), (std::vector<std::string>{"/hall", "/classe/cm1", "/classe/ce2"}));
    h.push("/classe/ce2");  // the address already shown: a link to it adds no entry
    EXPECT_EQ(h.entries(), (std::vector<std::string>{"/hall", "/classe/cm1", "/classe/ce2"}));
    // page_moved_to moves the index to an entry already in the list instead of adding one.
    h.page_moved_to("/classe/cm1");  // the browser's back action
    EXPECT_EQ(h.index(), 1u);
    h.page_moved_to("/classe/ce2");  // and forward again
    EXPECT_EQ(h.index(), 2u);
}

// A screen with work to lose holds the history: push, back and the page's own moves are asked,
// replace is not; going on after the answer does not ask again; a stale token clears nothing.
TEST(History, AGuardAsksBeforeLeavingAndCanLetGoLater) {
    History h("/a");
    std::vector<std::string> page;
    h.on_change([&](History::Change, const std::string& p) { page.push_back(p); });
    h.push("/b");
    std::vector<std::string> asked;
    std::function<void()> later;
    // Refusing by returning false, the guard keeps go so that it can let the move happen later.
    const auto token = h.set_guard([&](const std::string& to, std::function<void()> go) {
        asked.push_back(to);
        later = std::move(go);
        return false;
    });
    h.push("/c");
    EXPECT_FALSE(h.back());
    EXPECT_EQ(h.peek_path(), "/b");
    // The refused browser move is undone: on_change reports /b so that the page goes back there.
    h.page_moved_to("/a");  // the page went back by itself: it is put back where it was
    EXPECT_EQ(h.peek_path(), "/b");
    EXPECT_EQ(page.back(), "/b");
    // Asked by push /c, then by back and by the page's own move, both towards /a.
    EXPECT_EQ(asked, (std::vector<std::string>{"/c", "/a", "/a"}));
    h.replace("/b2");  // redirections are not asked
    EXPECT_EQ(h.peek_path(), "/b2");
    h.push("/b2");  // the address already shown: nothing to leave
    EXPECT_EQ(asked.size(), 3u);
    h.push("/d");
    ASSERT_TRUE(later);
    // Calling the kept continuation completes the push to /d and drops this guard.
    later();
    EXPECT_EQ(h.peek_path(), "/d");
    EXPECT_EQ(asked.size(), 4u) << "going on does not ask again";
    h.push("/e");
    EXPECT_EQ(asked.size(), 4u) << "the guard went with the answer";

    const auto second = h.set_guard([](const std::string&, std::function<void()>) { return false; });
    // The first token no longer names the current guard, so the second guard stays and still
    // refuses /f.
    h.clear_guard(token);  // the first screen's late cleanup
    h.push("/f");
    EXPECT_EQ(h.peek_path(), "/e");
    h.clear_guard(second);
    h.push("/f");
    EXPECT_EQ(h.peek_path(), "/f");
}

// ---- components -----------------------------------------------------------------------------

Node Screen(std::string_view name) {
    // Each mounted Screen has its own counter, shown in the button text and raised by clicking it.
    auto clicks = use_signal(0);
    return section({}, h1({}, text(std::string(name))),
                   button({on_click([clicks] { clicks.set(clicks.peek() + 1); })},
                          text(fmt::format("vu {}", clicks.get()))));
}

Node RacineScreen() {
    auto& nav = use_navigator<Route>();
    // Replaces rather than pushes, so the root path never stays in the history.
    use_effect([&nav] { nav.replace(Hall{}); });
    return empty();
}

Node HallScreen() {
    // One link is built from a route, the other is a plain anchor whose href is only a path.
    return div({}, link(Route{Classe{"cm1"}}, {cls("chip")}, "CM1"),
               a({href("/classe/ce2")}, "CE2 (ancre simple)"));
}

// Routes without a screen of their own share the "autre" screen. Unknown paths reuse RacineScreen,
// so they too are replaced by the hall.
Node screen_of(const Route& r) {
    return std::visit(
        [](const auto& v) -> Node {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, Racine>) return component(RacineScreen);
            if constexpr (std::is_same_v<V, Hall>) return component(HallScreen);
            if constexpr (std::is_same_v<V, Classe>) return component(Screen, std::string_view("Classe " + v.level));
            if constexpr (std::is_same_v<V, Introuvable>) return component(RacineScreen);
            return component(Screen, std::string_view("autre"));
        },
        r);
}

Node Layout() {
    auto kept = use_signal(0);
    // outlet marks where the current route's screen goes; the badge lives outside it and survives
    // route changes.
    return div({cls("coquille")}, outlet<Route>(),
               button({test_id("badge"), on_click([kept] { kept.set(kept.peek() + 1); })},
                      text(fmt::format("badge {}", kept.get()))));
}

Node App(History* h) { return router<Route>({.routes = table(), .screen = screen_of, .layout = Layout, .history = h}); }

TEST(Router, RootRedirectIsAReplacementAndLinksPush) {
    History h("/");
    TestApp app(component(App, &h), &h);
    EXPECT_EQ(h.peek_path(), "/hall");
    EXPECT_FALSE(h.can_go_back());  // back does not lead to the empty root screen

    Found link_cm1 = app.get_by_role("link", "CM1");
    EXPECT_EQ(link_cm1.attr("href"), "/classe/cm1");
    // Raising the badge first gives the layout state that must outlive the change of screen.
    app.click(app.get_by_test_id("badge"));
    app.click(link_cm1);
    EXPECT_EQ(h.entries(), (std::vector<std::string>{"/hall", "/classe/cm1"}));
    EXPECT_EQ(app.get_by_role("heading").text(), "Classe cm1");
    EXPECT_EQ(app.get_by_test_id("badge").text(), "badge 1");  // the layout stayed mounted

    h.back();
    app.run_until_idle();
    // After going back, the hall's link is present again with the same href.
    EXPECT_EQ(app.get_by_role("link", "CM1").attr("href"), "/classe/cm1");
}

TEST(Router, UnmatchedPathsLandWhereTheScreenSends) {
    History h("/foo/bar");
    TestApp app(component(App, &h), &h);
    // /foo/bar becomes Introuvable, whose screen replaces it with /hall, so a single entry
    // remains.
    EXPECT_EQ(h.peek_path(), "/hall");
    EXPECT_EQ(h.entries().size(), 1u);
}

TEST(Router, PlainInternalAnchorsNavigateThroughTheHistory) {
    History h("/hall");
    TestApp app(component(App, &h), &h);
    app.click(app.get_by_text("CE2 (ancre simple)"));
    EXPECT_EQ(h.peek_path(), "/classe/ce2");
    EXPECT_EQ(app.get_by_role("heading").text(), "Classe ce2");
}

TEST(Router, EachPathGetsAFreshScreen) {
    History h("/classe/cm1");
    TestApp app(component(App, &h), &h);
    app.click(app.get_by_text("vu 0"));
    // Both paths render Screen, so the count starting again at 0 on cm2 shows a new screen
    // instance.
    EXPECT_EQ(app.get_by_role("button", "vu 1").tag(), "button");
    h.push("/classe/cm2");
    app.run_until_idle();
    EXPECT_EQ(app.get_by_role("heading").text(), "Classe cm2");
    EXPECT_TRUE(app.query_by_text("vu 0"));  // state did not carry over from cm1
}

Node TitledApp(History* h) {
    return router<Route>({.routes = table(),
                          .screen = screen_of,
                          .layout = Layout,
                          .history = h,
                          .title = [](const std::string& heading) { return heading + " — Essai"; }});
}

// Every change of location moves the keyboard focus to the new screen's heading, names the
// page after it and scrolls to the top; the layout's parts are not headings and keep nothing.
TEST(Router, FocusAndTitleFollowTheScreensHeading) {
    History h("/classe/cm1");
    TestApp app(component(TitledApp, &h), &h);
    ASSERT_TRUE(app.focused());
    EXPECT_EQ(app.focused()->id(), app.get_by_role("heading").id());
    EXPECT_EQ(app.dom.title, "Classe cm1 — Essai");

    // The focus is put on the badge first, so the test shows that navigation takes it away.
    app.focus(app.get_by_test_id("badge"));
    // Only the difference in scroll count is checked, whatever happened before.
    const int scrolls = app.dom.scrolls_to_top;
    h.push("/classe/cm2");
    app.run_until_idle();
    EXPECT_EQ(app.focused()->text(), "Classe cm2");
    EXPECT_EQ(app.dom.title, "Classe cm2 — Essai");
    EXPECT_EQ(app.dom.scrolls_to_top, scrolls + 1);

    // Going back is a change of location too.
    h.back();
    app.run_until_idle();
    EXPECT_EQ(app.focused()->text(), "Classe cm1");
}

Node SlowScreen() {
    auto shown = use_signal(false);
    // The effect runs once, after the first render, and schedules the heading 500 ms later.
    use_effect([shown] { current_runtime().loop().schedule(500, [shown] { shown.set(true); }); });
    return div({}, shown.get() ? h1({}, "Arrivé") : p({}, "Chargement…"), button({test_id("tot")}, "Tôt"));
}

Node SlowApp(History* h) {
    return router<Route>({.routes = table(),
                          .screen = [](const Route&) { return component(SlowScreen); },
                          .layout = nullptr,
                          .history = h});
}

// A screen that loads first gets the focus when its heading shows, unless the user acted before.
TEST(Router, AHeadingShownLaterTakesTheFocusUnlessTheUserMovedFirst) {
    History h("/hall");
    TestApp app(component(SlowApp, &h), &h);
    EXPECT_FALSE(app.focused());
    // With no h1 yet, the request to focus the heading stays pending.
    EXPECT_TRUE(app.runtime.heading_pending());
    app.advance(500);
    ASSERT_TRUE(app.focused());
    EXPECT_EQ(app.focused()->text(), "Arrivé");
    // SlowApp gives no title function, so the title is the heading's text as it is.
    EXPECT_EQ(app.dom.title, "Arrivé");

    h.push("/classe/cm1");
    app.run_until_idle();
    app.focus(app.get_by_test_id("tot"));
    // A key press is an event other than focus or blur, and it drops the pending heading request,
    // so the later h1 does not take the focus.
    app.press("Tab");
    app.advance(500);
    ASSERT_TRUE(app.focused());
    EXPECT_EQ(app.focused()->id(), app.get_by_test_id("tot").id());
    EXPECT_FALSE(app.runtime.heading_pending());
}

Node Lost() { return link(Route{Hall{}}, {}, "Hall"); }

// A link needs the router's context; mounting it without a router throws during the first render.
TEST(Router, LinksOutsideARouterFailLoudly) { EXPECT_THROW(TestApp app(component(Lost)), MissingContext); }


// A screen showing a parameter decoded from bytes that are not UTF-8: the page gets text it can
// take (the bridge writes strict JSON and would refuse anything else).
TEST(Router, ParametersThatAreNotUtf8ReachThePageAsReplacementCharacters) {
    // Both %FF and %C3 are bytes that do not form UTF-8, so each becomes its own U+FFFD.
    History h("/classe/%FF%C3");
    VirtualLoop loop;
    std::vector<std::string> sent;
    Bridge bridge{[&](const std::string& message) { sent.push_back(message); }};
    Runtime rt{loop, bridge.sink()};
    bridge.attach(rt, &h);
    rt.mount(component(App, &h));
    loop.run_until_idle();
    // Once the ready message has been handled, two messages have been sent, and the second carries
    // the edits that build the page.
    ASSERT_EQ(bridge.receive(R"({"type":"ready"})"), std::nullopt);
    ASSERT_EQ(sent.size(), 2u);
    Dom page;
    std::vector<Edit> edits;
    const auto message = nlohmann::json::parse(sent[1]);
    for (const auto& e : message.at("edits")) edits.push_back(edit_from_json(e));
    // The page is rebuilt only from the JSON edits, so its HTML holds exactly what the bridge
    // sent.
    page.apply(edits);
    EXPECT_NE(page.html().find("<h1>Classe \uFFFD\uFFFD</h1>"), std::string::npos) << page.html();
}

}  // namespace
}  // namespace brindel::ui
