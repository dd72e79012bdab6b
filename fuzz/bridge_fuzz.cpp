// The page bridge: each line of the input is one message from the page, sent to a mounted tree
// with a router, a text field and a button. Whatever arrives, the native side answers with strict
// JSON (an exception here is a finding) and the tree stays consistent.

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "ui/bridge.hpp"
#include "ui/headless.hpp"
#include "ui/router.hpp"

namespace {

using namespace brindel::ui;

struct Hall {};
struct Classe {
    std::string level;
};
struct Ailleurs {
    std::vector<std::string> segments;
};
using Route = std::variant<Hall, Classe, Ailleurs>;

const Routes<Route>& routes() {
    static const Routes<Route> table{{
        route_for<Hall, Route>("/hall"),
        route_for<Classe, Route>("/classe/:level", &Classe::level),
        route_for<Ailleurs, Route>("/:..segments", &Ailleurs::segments),
    }};
    return table;
}

Node Field() {
    auto value = use_signal(std::string());
    auto clicks = use_signal(0);
    return div({}, input({on_input([value](const std::string& v) { value.set(v); })}),
               p({}, text(value.get())),
               button({on_click([clicks] { clicks.set(clicks.peek() + 1); })}, text(fmt::format("{}", clicks.get()))),
               link(Route{Classe{"cm1"}}, {}, "CM1"));
}

Node screen_of(const Route& r) {
    return std::visit(
        [](const auto& v) -> Node {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, Classe>) {
                return div({}, h1({}, text("Classe de " + v.level)), component(Field));
            } else if constexpr (std::is_same_v<V, Ailleurs>) {
                return p({}, text(fmt::format("{}", fmt::join(v.segments, "/"))));
            } else {
                return component(Field);
            }
        },
        r);
}

Node App(History* h) { return router<Route>({.routes = routes(), .screen = screen_of, .layout = {}, .history = h}); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    VirtualLoop loop;
    History history("/hall");
    Dom page;
    Bridge bridge{[&](const std::string& message) {
        // The page applies what it is sent; the message must be JSON it can read.
        const auto m = nlohmann::json::parse(message);
        if (m.at("type") == "edits") {
            if (m.at("reset").get<bool>()) page = Dom();
            std::vector<Edit> edits;
            for (const auto& e : m.at("edits")) edits.push_back(edit_from_json(e));
            page.apply(edits);
        }
    }};
    Runtime rt{loop, bridge.sink()};
    bridge.attach(rt, &history);
    rt.mount(component(App, &history));
    while (!rest.empty()) {
        const std::size_t cut = rest.find('\n');
        (void)bridge.receive(rest.substr(0, cut));
        loop.run_until_idle();
        rest.remove_prefix(cut == std::string_view::npos ? rest.size() : cut + 1);
    }
    return 0;
}
