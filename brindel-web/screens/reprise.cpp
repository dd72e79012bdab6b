/*
 * Keeps the current screen's path per pupil in host state, and reopens it when the program starts
 * at the root. RememberScreen stores every reopenable path as a JSON string and scrolls to the top
 * on each change; ReopenLastScreen reads that string back or falls back to the hall.
 */
#include "reprise.hpp"

#include <nlohmann/json.hpp>

#include "screens/shell.hpp"
#include "services/foyer.hpp"
#include "ui/runtime.hpp"

namespace brindel {

using namespace ui;

bool is_reopenable(std::string_view path) {
    auto r = app_routes().parse(path);
    return r && !std::holds_alternative<route::Racine>(*r) && !std::holds_alternative<route::Introuvable>(*r);
}

namespace {

// The pupil selected on this computer: known from the start (the selection is stored), before the
// household's list arrives.
std::optional<std::string> selected_pupil(const FoyerCtx* foyer) {
    // No household context or an empty stored id both mean no pupil, so the key is not made per
    // pupil.
    if (!foyer) return std::nullopt;
    const auto& id = foyer->selected.get();
    return id && !id->empty() ? id : std::nullopt;
}

}  // namespace

Node RememberScreen() {
    const Host* host = use_context<HostCtx>().host;
    const FoyerCtx* foyer = try_use_context<FoyerCtx>();
    History* history = &use_navigator<Route>().history();
    auto last = use_signal(std::string());
    use_effect([host, foyer, history, last] {
        const std::string& path = history->path();
        // The first run finds last empty and does not scroll; later runs scroll only when the path
        // really changed.
        if (!last.peek().empty() && last.peek() != path) scroll_to_top(*host);
        last.set(path);
        if (!is_reopenable(path)) return;
        // The replace handler keeps dump from throwing on invalid UTF-8 in the path.
        write_state(*host, per_pupil_key(kEcranKey, selected_pupil(foyer)),
                    nlohmann::json(path).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    });
    return empty();
}

Node ReopenLastScreen() {
    const Host* host = use_context<HostCtx>().host;
    const FoyerCtx* foyer = try_use_context<FoyerCtx>();
    auto& nav = use_navigator<Route>();
    use_effect([host, foyer, &nav] {
        if (auto text = read_state(*host, per_pupil_key(kEcranKey, selected_pupil(foyer)))) {
            // Parsing without exceptions turns a corrupt stored value into a non-string, which
            // then falls through to the hall.
            auto j = nlohmann::json::parse(*text, nullptr, false);
            if (j.is_string() && is_reopenable(j.get<std::string>())) {
                nav.history().replace(j.get<std::string>());
                return;
            }
        }
        nav.replace(route::Hall{});
    });
    return empty();
}

}  // namespace brindel
