#pragma once
// The application shell: shared contexts, the route table, the layout and the shared states.

#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "host.hpp"
#include "ui/node.hpp"
#include "ui/router.hpp"
#include "ui/signal.hpp"

namespace brindel {

namespace route {
struct Racine {
    bool operator==(const Racine&) const = default;
};
struct Hall {
    bool operator==(const Hall&) const = default;
};
struct Classe {
    std::string level;
    bool operator==(const Classe&) const = default;
};
struct Curriculum {
    std::string level;
    std::string subject;
    bool operator==(const Curriculum&) const = default;
};
struct Lecon {
    std::string level;
    std::string subject;
    std::string code;
    bool operator==(const Lecon&) const = default;
};
struct Revisions {
    std::string level;
    bool operator==(const Revisions&) const = default;
};
struct Recitation {
    std::string level;
    std::string texte;
    bool operator==(const Recitation&) const = default;
};
struct Eleves {
    bool operator==(const Eleves&) const = default;
};
struct Parents {
    bool operator==(const Parents&) const = default;
};
struct Introuvable {
    std::vector<std::string> segments;
    bool operator==(const Introuvable&) const = default;
};
}  // namespace route

using Route = std::variant<route::Racine, route::Hall, route::Classe, route::Curriculum, route::Lecon,
                           route::Recitation, route::Revisions, route::Eleves, route::Parents,
                           route::Introuvable>;

const ui::Routes<Route>& app_routes();

// The host, shared with every screen below the root.
struct HostCtx {
    const Host* host;
};

// Starts the content loads again from scratch, as a restart of the application would: the
// failure screen's retry.
struct ContentRetry {
    std::function<void()> retry;
};

// The page's polite live region: what is said there is read out by screen readers without
// moving the focus (a new question, say).
struct Annonces {
    ui::Signal<std::string> message;
    ui::Signal<unsigned> count;
    void annoncer(std::string text) const {
        message.set(std::move(text));
        count.update([](unsigned& n) { ++n; });
    }
};

// The root: contexts, router and version badge. The history is the one the page follows.
ui::Node App(const Host* host, ui::History* history);

// The window's title for a screen whose main heading reads `heading`.
std::string page_title(const std::string& heading);

ui::Node Coquille();
ui::Node Patience(std::string what);
ui::Node Panne(std::string message);
// An address that names no page: says so, with the way back to the hall.
ui::Node Introuvable();

}  // namespace brindel
