#include "shell.hpp"

#include <fmt/format.h>

#include "platform/startup.hpp"
#include "screens/classe.hpp"
#include "screens/curriculum.hpp"
#include "screens/eleves.hpp"
#include "screens/parents.hpp"
#include "screens/hall.hpp"
#include "screens/lecon.hpp"
#include "screens/recitation.hpp"
#include "screens/reprise.hpp"
#include "screens/revision.hpp"
#include "services/carnet.hpp"
#include "services/content.hpp"
#include "services/foyer.hpp"
#include "services/lecture.hpp"
#include "services/pibou.hpp"
#include "ui/runtime.hpp"

namespace brindel {

using namespace ui;

const Routes<Route>& app_routes() {
    static const Routes<Route> routes{{
        route_for<route::Racine, Route>("/"),
        route_for<route::Hall, Route>("/hall"),
        route_for<route::Classe, Route>("/classe/:level", &route::Classe::level),
        route_for<route::Curriculum, Route>("/classe/:level/:subject", &route::Curriculum::level,
                                            &route::Curriculum::subject),
        route_for<route::Lecon, Route>("/classe/:level/:subject/lecon/:code", &route::Lecon::level,
                                       &route::Lecon::subject, &route::Lecon::code),
        route_for<route::Recitation, Route>("/classe/:level/recitation/:texte", &route::Recitation::level,
                                            &route::Recitation::texte),
        route_for<route::Revisions, Route>("/classe/:level/revisions", &route::Revisions::level),
        route_for<route::Eleves, Route>("/eleves"),
        route_for<route::Parents, Route>("/parents"),
        route_for<route::Introuvable, Route>("/:..segments", &route::Introuvable::segments),
    }};
    return routes;
}

Node Patience(std::string what) {
    return div({cls("mx-auto flex w-full max-w-4xl flex-col items-center gap-3 px-6 py-24")},
               p({cls("text-sm text-muted-foreground")}, text(fmt::format("Chargement — {}…", what))));
}

Node Panne(std::string message) {
    // The anchor goes to the hall and loads the content again; without a retry the failure
    // would stay until the program is restarted.
    auto* retry = try_use_context<ContentRetry>();
    auto again = [retry, nav = try_use_navigator<Route>()] {
        if (nav) nav->push(route::Hall{});
        if (retry) retry->retry();
    };
    return div({cls("mx-auto flex w-full max-w-2xl flex-col items-center gap-3 px-6 py-24 text-center")},
               h1({cls("font-semibold")}, text("Le contenu n'a pas pu être chargé.")),
               p({cls("text-sm text-muted-foreground")}, text(message)),
               a({href("/hall"), cls("text-sm underline underline-offset-4"), on_click(again)}, text("Réessayer")));
}

std::string page_title(const std::string& heading) {
    if (heading.empty()) return "Marvelin Brindel";
    return heading + " — Marvelin Brindel";
}

namespace {

// Kept in the page from the start: a live region added with its message is not read out.
// The same message said twice alternates a trailing no-break space, so that it is read again.
Node LiveRegion(const Annonces* annonces) {
    std::string said = annonces->message.get();
    if (annonces->count.get() % 2 == 0 && !said.empty()) said += "\u00a0";
    return div({cls("sr-only"), role("status"), aria("live", "polite"), aria("atomic", "true"), test_id("annonces")},
               text(std::move(said)));
}

// The first screen: the children's chooser when a child is to be picked (two or more on this
// computer) or the first one to be added, else the hall.
Node ToStart() {
    auto& nav = use_navigator<Route>();
    auto& foyer = use_context<FoyerCtx>();
    const auto count = foyer.eleves().size();
    // Without a state folder nothing could be kept: no point asking.
    const bool can_keep = foyer.host->roaming_dir.has_value();
    const bool chooser =
        foyer.local.peek() && can_keep && (count >= 2 || (count == 0 && !foyer.sans_enfant.peek()));
    use_effect([&nav, chooser] {
        if (chooser) nav.replace(Route{route::Eleves{}});
    });
    // Otherwise the pupil finds the screen left last time (or the hall).
    return chooser ? empty() : component(ReopenLastScreen);
}

Node screen_of(const Route& r) {
    if (std::holds_alternative<route::Introuvable>(r)) return component(Introuvable);
    return std::visit(
        [](const auto& v) -> Node {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, route::Racine>) {
                return component(ToStart);
            } else if constexpr (std::is_same_v<V, route::Eleves>) {
                return component(ChoixEleve);
            } else if constexpr (std::is_same_v<V, route::Parents>) {
                return component(EspaceParents);
            } else if constexpr (std::is_same_v<V, route::Hall>) {
                return component(Hall);
            } else if constexpr (std::is_same_v<V, route::Classe>) {
                return component(Classe, v.level);
            } else if constexpr (std::is_same_v<V, route::Recitation>) {
                return component(Recitation, v.level, v.texte);
            } else if constexpr (std::is_same_v<V, route::Lecon>) {
                return component(Lecon, v.level, v.subject, v.code);
            } else if constexpr (std::is_same_v<V, route::Revisions>) {
                return component(Revisions, v.level);
            } else if constexpr (std::is_same_v<V, route::Curriculum>) {
                return component(Curriculum, v.level, v.subject);
            } else {
                // Screens still to come fall back on the hall.
                return component(Hall);
            }
        },
        r);
}

// Everything kept per child (notebook, tutor): mounted afresh when the current pupil changes, so
// two children never see each other's work.
Node EspaceEleve(const Host* host, History* history, std::optional<std::string> pupil) {
    auto& foyer = use_context<FoyerCtx>();
    auto& contenu = use_context<Contenu>();
    auto& carnet = provide_carnet(*host, pupil);
    use_effect([&contenu, carnet] { follow_pack_renames(contenu, carnet); });
    provide_pibou(*host);
    provide_lecture(*host);
    // Pull the notebook of a pupil of the member service; this computer's pupils have none.
    use_effect([&foyer, carnet] {
        if (!foyer.local.get()) carnet.follow_member(foyer.eleve_courant());
    });
    return router<Route>({.routes = app_routes(),
                          .screen = screen_of,
                          .layout = Coquille,
                          .history = history,
                          .unmatched = {},
                          .title = page_title});
}

// Everything that depends on the loaded content: mounted afresh at each retry.
Node Loaded(const Host* host, History* history) {
    provide_contenu(*host);
    auto& foyer = provide_foyer(*host);
    // Only this computer's pupils key the child's space: a member service's pupils share the
    // notebook that is exchanged with the service.
    std::optional<std::string> pupil = foyer.local.get() ? foyer.eleve_courant() : std::nullopt;
    return keyed(pupil.value_or(""), component(EspaceEleve, host, history, pupil));
}

}  // namespace

Node Introuvable() {
    auto& nav = use_navigator<Route>();
    std::vector<Node> ways;
    ways.push_back(link(Route{route::Hall{}}, {cls("inline-flex h-11 items-center rounded-md bg-nuit px-5 font-semibold "
                                                   "text-white hover:bg-nuit-survol dark:bg-ciel dark:text-nuit-profonde")},
                        text("Retour au hall")));
    if (nav.can_go_back()) {
        ways.push_back(button({type("button"), on_click([&nav] { nav.back(); }),
                               cls("inline-flex h-11 items-center rounded-md border border-input px-5 font-medium "
                                   "hover:bg-muted")},
                              text("Page précédente")));
    }
    return main_({cls("mx-auto flex w-full max-w-2xl flex-col items-center gap-4 px-6 py-24 text-center")},
                 h1({cls("font-heading text-4xl font-bold text-nuit dark:text-ciel")}, text("Page introuvable")),
                 p({cls("text-muted-foreground")},
                   text("Cette adresse ne mène à aucune page de Marvelin Brindel. Elle a peut-être changé.")),
                 div({cls("mt-2 flex flex-wrap justify-center gap-3")}, std::move(ways)));
}

Node Coquille() {
    return fragment(component(PuceEleve), outlet<Route>(), component(PibouCoin), component(RememberScreen));
}

Node App(const Host* host, History* history) {
    auto attempt = use_signal(0);
    provide_context(HostCtx{host});
    provide_context(ContentRetry{[attempt] { attempt.update([](int& n) { ++n; }); }});
    auto& annonces = provide_context(Annonces{Signal<std::string>(std::string()), Signal<unsigned>(0u)});
    return fragment(keyed(std::to_string(attempt.get()), component(Loaded, host, history)),
                    component(LiveRegion, &annonces),
                    p({cls("pointer-events-none fixed bottom-2 left-3 z-50 select-none text-[11px] "
                           "text-muted-foreground tabular-nums")},
                      text(fmt::format("Marvelin Brindel · {}", kVersion))));
}

}  // namespace brindel
