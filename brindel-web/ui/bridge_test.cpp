// The page protocol: what the native side sends, and what it does with the page's messages.

#include <gtest/gtest.h>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>

#include "ui/bridge.hpp"
#include "ui/headless.hpp"

namespace brindel::ui {
namespace {

using nlohmann::json;

Node Count() {
    auto n = use_signal(0);
    return button({on_click([n] { n.set(n.peek() + 1); })}, text(fmt::format("{}", n.get())));
}

// A runtime wired to a bridge whose messages land in `sent`; a Dom stands for the page.
struct Page {
    VirtualLoop loop;
    History history{"/hall"};
    std::vector<json> sent;
    Dom dom;
    Bridge bridge{[this](const std::string& text) {
        json m = json::parse(text);
        if (m["type"] == "edits") {
            if (m["reset"]) dom = Dom();
            std::vector<Edit> edits;
            for (const auto& e : m["edits"]) edits.push_back(edit_from_json(e));
            dom.apply(edits);
        }
        sent.push_back(std::move(m));
    }};
    Runtime rt{loop, bridge.sink()};

    Page() { bridge.attach(rt, &history); }
};

TEST(Bridge, NothingIsSentBeforeTheWholePageOnReady) {
    Page page;
    page.rt.mount(component(Count));
    EXPECT_TRUE(page.sent.empty());

    EXPECT_EQ(page.bridge.receive(R"({"type":"ready"})"), std::nullopt);
    ASSERT_EQ(page.sent.size(), 2u);
    EXPECT_EQ(page.sent[0], json::parse(R"({"type":"location","mode":"replace","path":"/hall"})"));
    EXPECT_EQ(page.sent[1]["reset"], true);
    EXPECT_EQ(page.dom.html(), "<button>0</button>");

    // A reload of the page: it starts empty and gets everything again, same ids.
    EXPECT_EQ(page.bridge.receive(R"({"type":"ready"})"), std::nullopt);
    EXPECT_EQ(page.sent.back()["edits"], page.sent[1]["edits"]);
}

Node Titled() {
    auto heading = use_node_ref();
    use_effect([heading] { focus_node(heading); });
    return h1({ref(heading)}, "Les écoles");
}

// The first screen is rendered before the page has loaded: its focus comes with the snapshot.
TEST(Bridge, AFocusGivenBeforeThePageIsReadyComesWithTheSnapshot) {
    Page page;
    page.rt.mount(component(Titled));
    EXPECT_TRUE(page.sent.empty());
    EXPECT_EQ(page.bridge.receive(R"({"type":"ready"})"), std::nullopt);
    ASSERT_EQ(page.sent.size(), 2u);
    EXPECT_EQ(page.sent[1]["edits"].back(), json::parse(R"(["focus",1])"));
    ASSERT_TRUE(page.dom.focused);
    EXPECT_EQ(page.dom.find(*page.dom.focused)->tag, "h1");
}

Node Markup() {
    return div({}, p({}, text("</script><b>")));
}

// A page loaded with its screen says it shows it: the screen is not sent again unless it changed
// in between (or the page could not show it).
TEST(Bridge, APageLoadedWithItsScreenGetsItOnlyWhenItChangedSince) {
    struct Case {
        const char* name;
        bool change_before_ready;
        const char* ready;
        bool snapshot_sent;
    };
    for (const Case c : {Case{"unchanged", false, R"({"type":"ready","shown":true})", false},
                         Case{"changed since", true, R"({"type":"ready","shown":true})", true},
                         Case{"not shown", false, R"({"type":"ready"})", true}}) {
        SCOPED_TRACE(c.name);
        Page page;
        page.rt.mount(component(Count));
        const json carried = json::parse(page.bridge.page_snapshot());
        EXPECT_EQ(carried["reset"], true);
        Dom shown;
        std::vector<Edit> edits;
        for (const auto& e : carried["edits"]) edits.push_back(edit_from_json(e));
        shown.apply(edits);
        EXPECT_EQ(shown.html(), "<button>0</button>");
        if (c.change_before_ready) {
            page.rt.dispatch(shown.root().children.at(0)->id, Event{"click", ""});
            page.rt.flush();
        }
        page.bridge.receive(c.ready);
        ASSERT_FALSE(page.sent.empty());
        EXPECT_EQ(page.sent.front()["type"], "location");
        EXPECT_EQ(page.sent.back()["type"] == "edits", c.snapshot_sent);
        // A reload after that has not been handed the screen: it gets it.
        const std::size_t before = page.sent.size();
        page.bridge.receive(R"({"type":"ready","shown":true})");
        EXPECT_EQ(page.sent.size(), before + 2);
        EXPECT_EQ(page.sent.back()["reset"], true);
    }
    // Carried inside a script element, the text never closes it.
    Page page;
    page.rt.mount(component(Markup));
    const std::string carried = page.bridge.page_snapshot();
    EXPECT_EQ(carried.find('<'), std::string::npos) << carried;
    EXPECT_NE(json::parse(carried).dump().find("</script><b>"), std::string::npos);
}

// The window holds work until the first screen is seen: the page's report says so, and so does
// any act of the pupil; being ready does not.
TEST(Bridge, TheFirstScreenIsSeenOnThePagesReportOrTheFirstActOnIt) {
    for (const char* message : {R"({"type":"painted"})", R"({"type":"navigate","path":"/classe/cm1"})",
                                R"({"type":"popstate","path":"/hall"})", R"({"type":"event","id":1,"event":"click"})"}) {
        SCOPED_TRACE(message);
        Page page;
        int seen = 0;
        page.bridge.on_painted([&seen] { ++seen; });
        page.rt.mount(component(Count));
        page.bridge.receive(R"({"type":"ready"})");
        EXPECT_EQ(seen, 0);
        EXPECT_EQ(page.bridge.receive(message), std::nullopt);
        EXPECT_EQ(seen, 1);
    }
}

TEST(Bridge, EventsComeBackAsEditMessages) {
    Page page;
    page.rt.mount(component(Count));
    page.bridge.receive(R"({"type":"ready"})");
    NodeId button = page.dom.root().children.at(0)->id;
    auto err = page.bridge.receive(fmt::format(R"({{"type":"event","id":{},"event":"click","value":""}})", button));
    EXPECT_EQ(err, std::nullopt);
    EXPECT_EQ(page.sent.back(), json::parse(R"({"type":"edits","reset":false,"edits":[["settext",2,"1"]]})"));
    EXPECT_EQ(page.dom.html(), "<button>1</button>");

    // An event for a node that is gone by now is dropped quietly.
    EXPECT_EQ(page.bridge.receive(R"({"type":"event","id":999,"event":"click"})"), std::nullopt);
}

TEST(Bridge, NavigationFromThePageAndFromTheNativeSide) {
    Page page;
    page.rt.mount(component(Count));
    page.bridge.receive(R"({"type":"ready"})");
    std::size_t before = page.sent.size();

    page.bridge.receive(R"({"type":"navigate","path":"/classe/cm1"})");
    EXPECT_EQ(page.history.peek_path(), "/classe/cm1");
    ASSERT_EQ(page.sent.size(), before + 1);  // the page is told to push the entry
    EXPECT_EQ(page.sent.back(), json::parse(R"({"type":"location","mode":"push","path":"/classe/cm1"})"));

    page.bridge.receive(R"({"type":"popstate","path":"/hall"})");
    EXPECT_EQ(page.history.peek_path(), "/hall");
    EXPECT_EQ(page.sent.size(), before + 1);  // the page already moved: no echo

    page.history.push("/classe/ce1");
    page.history.back();
    EXPECT_EQ(page.sent.back(), json::parse(R"({"type":"location","mode":"back","path":"/hall"})"));
}

TEST(Bridge, MalformedMessagesAreRefusedWithAReason) {
    Page page;
    page.rt.mount(component(Count));
    const char* bad[] = {
        "not json",
        "[1,2]",
        R"({"kind":"ready"})",
        R"({"type":"teleport"})",
        R"({"type":"event","event":"click"})",
        R"({"type":"event","id":-3,"event":"click"})",
        R"({"type":"navigate","path":"https://ailleurs.example/x"})",
        R"({"type":"navigate"})",
        R"({"type":"navigate","path":"//ailleurs.example/x"})",
        R"({"type":"popstate","path":""})",
    };
    for (const char* m : bad) {
        auto err = page.bridge.receive(m);
        EXPECT_TRUE(err.has_value()) << m;
    }
    EXPECT_EQ(page.history.entries(), std::vector<std::string>{"/hall"});
}

TEST(PageScript, StaysWithinAStrictContentSecurityPolicy) {
    std::ifstream in(BRINDEL_UI_BRIDGE_JS);
    ASSERT_TRUE(in) << BRINDEL_UI_BRIDGE_JS;
    std::stringstream ss;
    ss << in.rdbuf();
    std::string js = ss.str();
    for (const char* banned : {"eval(", "new Function", "setAttribute(\"on", "document.write", "insertAdjacentHTML"}) {
        EXPECT_EQ(js.find(banned), std::string::npos) << banned;
    }
    // Raw HTML is written in exactly one place: the "html" edit.
    EXPECT_EQ(js.find("innerHTML"), js.rfind("innerHTML"));
    EXPECT_NE(js.find("\"use strict\""), std::string::npos);
}

}  // namespace
}  // namespace brindel::ui
