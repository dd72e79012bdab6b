#pragma once
// Paths ↔ route values, the history stack, and the router components.
//
//   using Route = std::variant<Hall, Classe, Introuvable>;
//   Routes<Route> routes{{
//       route_for<Hall, Route>("/hall"),
//       route_for<Classe, Route>("/classe/:level", &Classe::level),
//       route_for<Introuvable, Route>("/:..segments", &Introuvable::segments),
//   }};
//   router<Route>({.routes = routes, .screen = screen_of, .layout = Coquille, .history = &h});
//
// Pattern segments: "name" (static), ":name" (one segment, a std::string member) and
// ":..name" (all remaining segments, zero or more; a std::vector<std::string> member; last).

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "ui/node.hpp"
#include "ui/runtime.hpp"
#include "ui/signal.hpp"

namespace brindel::ui {

// ---- paths ----------------------------------------------------------------------------------

// Segments of a path, percent-decoded; the query and fragment are dropped, and so are empty
// segments ("/a//b/" has the segments a, b).
std::vector<std::string> split_path(std::string_view path);
// Percent-encodes what would change the meaning of a segment ("/", "%", "?", "#", spaces,
// controls and non-ASCII bytes are encoded).
std::string encode_segment(std::string_view segment);

struct Pattern {
    struct Segment {
        enum class Kind : std::uint8_t { Static, Param, Rest } kind;
        std::string text;  // static text or parameter name
    };
    std::vector<Segment> segments;
    std::size_t param_count() const;  // Param and Rest segments
    bool has_rest() const { return !segments.empty() && segments.back().kind == Segment::Kind::Rest; }
};
// Throws std::invalid_argument for a pattern that does not start with "/", a nameless
// parameter, or a catch-all that is not last.
Pattern parse_pattern(std::string_view pattern);

struct PathMatch {
    std::vector<std::string> params;  // in pattern order, without the catch-all
    std::vector<std::string> rest;    // the catch-all's segments
};
std::optional<PathMatch> match_pattern(const Pattern& p, const std::vector<std::string>& segments);

// Orders two patterns that both match: exact-length patterns before catch-alls, then, segment
// by segment from the left, a static segment before a parameter. True when a is preferred.
bool more_specific(const Pattern& a, const Pattern& b);

// ---- route tables ---------------------------------------------------------------------------

template <class R>
struct RouteDef {
    Pattern pattern;
    std::size_t alternative = 0;  // index in the variant R
    std::function<R(const PathMatch&)> make;
    std::function<std::string(const R&)> print;
};

namespace detail {
template <class V, class R>
constexpr std::size_t alternative_index() {
    constexpr std::size_t n = std::variant_size_v<R>;
    return []<std::size_t... I>(std::index_sequence<I...>) {
        std::size_t found = n;
        ((std::is_same_v<std::variant_alternative_t<I, R>, V> ? (found = I, true) : false) || ...);
        return found;
    }(std::make_index_sequence<n>{});
}
}  // namespace detail

// A row of the table: the pattern of the alternative V and, in pattern order, the members
// that receive its parameters.
template <class V, class R, class... M>
RouteDef<R> route_for(std::string_view pattern, M V::*... members) {
    static_assert(((std::is_same_v<M, std::string> || std::is_same_v<M, std::vector<std::string>>) && ...),
                  "route members are std::string or std::vector<std::string>");
    RouteDef<R> d;
    d.pattern = parse_pattern(pattern);
    d.alternative = detail::alternative_index<V, R>();
    static_assert(detail::alternative_index<V, R>() < std::variant_size_v<R>, "type is not in the route variant");
    if (d.pattern.param_count() != sizeof...(M)) {
        throw std::invalid_argument("route pattern " + std::string(pattern) + ": parameter count differs from members");
    }
    d.make = [members...](const PathMatch& m) -> R {
        V v{};
        std::size_t i = 0;
        auto assign = [&](auto V::*mem) {
            using T = std::remove_reference_t<decltype(v.*mem)>;
            if constexpr (std::is_same_v<T, std::vector<std::string>>) {
                v.*mem = m.rest;
            } else {
                v.*mem = m.params.at(i++);
            }
        };
        (assign(members), ...);
        (void)assign;  // unused by rows without parameters
        return R(std::in_place_type<V>, std::move(v));
    };
    Pattern pat = d.pattern;
    d.print = [pat, members...](const R& r) -> std::string {
        const V& v = std::get<V>(r);
        std::vector<const std::string*> params;
        const std::vector<std::string>* rest = nullptr;
        auto collect = [&](auto V::*mem) {
            using T = std::remove_cvref_t<decltype(v.*mem)>;
            if constexpr (std::is_same_v<T, std::vector<std::string>>) {
                rest = &(v.*mem);
            } else {
                params.push_back(&(v.*mem));
            }
        };
        (collect(members), ...);
        (void)collect;
        std::string out;
        std::size_t i = 0;
        for (const auto& s : pat.segments) {
            switch (s.kind) {
            case Pattern::Segment::Kind::Static:
                out += '/';
                out += s.text;
                break;
            case Pattern::Segment::Kind::Param:
                out += '/';
                out += encode_segment(*params.at(i++));
                break;
            case Pattern::Segment::Kind::Rest:
                if (rest) {
                    for (const auto& seg : *rest) {
                        out += '/';
                        out += encode_segment(seg);
                    }
                }
                break;
            }
        }
        return out.empty() ? "/" : out;
    };
    return d;
}

template <class R>
class Routes {
public:
    explicit Routes(std::vector<RouteDef<R>> defs) : defs_(std::move(defs)) {}

    // The route of a path: the most specific matching pattern (see more_specific), earlier
    // rows first among equals. Nothing when no pattern matches (a table ending with a
    // "/:..rest" row always matches).
    std::optional<R> parse(std::string_view path) const {
        auto segs = split_path(path);
        const RouteDef<R>* best = nullptr;
        std::optional<PathMatch> best_match;
        for (const auto& d : defs_) {
            auto m = match_pattern(d.pattern, segs);
            if (!m) continue;
            if (!best || more_specific(d.pattern, best->pattern)) {
                best = &d;
                best_match = std::move(m);
            }
        }
        if (!best) return std::nullopt;
        return best->make(*best_match);
    }

    // The path of a route: its row's pattern with the parameters substituted (encoded).
    std::string print(const R& r) const {
        for (const auto& d : defs_) {
            if (d.alternative == r.index()) return d.print(r);
        }
        throw std::logic_error("no route row for this route alternative");
    }

private:
    std::vector<RouteDef<R>> defs_;
};

// ---- history --------------------------------------------------------------------------------

// The stack of visited paths. Reading path() in a render subscribes to location changes.
class History {
public:
    enum class Change : std::uint8_t { Push, Replace, Back };
    explicit History(std::string initial = "/");

    const std::string& path() const { return current_.get(); }
    const std::string& peek_path() const { return current_.peek(); }

    void push(std::string path);
    void replace(std::string path);
    // Goes one entry back; false (nothing changes) on the first entry.
    bool back();
    bool can_go_back() const { return index_ > 0; }

    const std::vector<std::string>& entries() const { return entries_; }
    std::size_t index() const { return index_; }

    // The page's own history moved (the browser's back or forward action) to `path`. The stack
    // follows without telling the page again.
    void page_moved_to(std::string path);

    // Called after each change made from the native side (the bridge mirrors it in the page).
    void on_change(std::function<void(Change, const std::string&)> f) { listener_ = std::move(f); }

    // A screen holding work that leaving would lose asks first. The guard gets the path the
    // history would go to and a function that goes there anyway; returning false keeps the
    // current location. Push, back and the page's own moves are asked; replace (a redirection)
    // is not. set_guard returns a token for clear_guard, so a screen clears only its own guard.
    using Guard = std::function<bool(const std::string& to, std::function<void()> proceed)>;
    std::uint64_t set_guard(Guard guard);
    void clear_guard(std::uint64_t token);

private:
    void set_current(const std::string& p);
    Signal<std::string> current_;
    std::vector<std::string> entries_;
    std::size_t index_ = 0;
    std::function<void(Change, const std::string&)> listener_;
    Guard guard_;
    std::uint64_t guard_token_ = 0;
    // Whether the guard lets the history go to `to`; `go` moves there without asking again.
    bool allowed(const std::string& to, std::function<void()> go);
};

template <class R>
class Navigator {
public:
    Navigator(History& h, const Routes<R>& r) : history_(&h), routes_(&r) {}

    void push(const R& r) { history_->push(routes_->print(r)); }
    void replace(const R& r) { history_->replace(routes_->print(r)); }
    bool back() { return history_->back(); }
    bool can_go_back() const { return history_->can_go_back(); }

    // The current route (subscribes the reader); std::nullopt only without a catch-all row.
    std::optional<R> current() const { return routes_->parse(history_->path()); }
    std::string href(const R& r) const { return routes_->print(r); }
    History& history() { return *history_; }
    const Routes<R>& routes() const { return *routes_; }

private:
    History* history_;
    const Routes<R>* routes_;
};

// ---- router components ----------------------------------------------------------------------

template <class R>
struct RouterSetup {
    Routes<R> routes;
    // The outlet's content for a route. A new screen instance is mounted for each distinct path,
    // so leaving a screen (even for the same screen with other parameters) drops its state.
    std::function<Node(const R&)> screen{};
    // A layout component that calls outlet<R>() where the screen goes; none: the outlet alone.
    Node (*layout)() = nullptr;
    // The history to follow (the host's, shared with the page bridge); none: the router keeps
    // its own, starting at "/".
    History* history = nullptr;
    // What the outlet shows for a path that no row matches (only without a catch-all row).
    std::function<Node(const std::string&)> unmatched{};
    // The page's title for a screen whose main heading (h1) reads `heading`; none: the heading.
    std::function<std::string(const std::string& heading)> title{};
};

namespace detail {
template <class R>
struct RouterState {
    std::shared_ptr<const RouterSetup<R>> setup;
    std::shared_ptr<History> own_history;
    Navigator<R> nav;
};

template <class R>
Node OutletComponent() {
    auto& st = use_context<RouterState<R>>();
    const std::string& path = st.nav.history().path();
    // At each change of location the new screen starts at the top, and the keyboard focus and
    // the title follow its main heading once it is shown (a screen may load first).
    use_effect([&st] {
        (void)st.nav.history().path();
        Runtime& rt = current_runtime();
        rt.scroll_to_top();
        rt.focus_heading(st.setup->title);
    });
    auto r = st.setup->routes.parse(path);
    if (!r) {
        return keyed(path, st.setup->unmatched ? st.setup->unmatched(path) : empty());
    }
    return keyed(path, st.setup->screen(*r));
}

template <class R>
Node RouterComponent(std::shared_ptr<const RouterSetup<R>> setup) {
    std::shared_ptr<History> own;
    History* h = setup->history;
    if (!h) {
        own = std::make_shared<History>("/");
        h = own.get();
    }
    auto& st = provide_context(RouterState<R>{setup, own, Navigator<R>(*h, setup->routes)});
    if (st.setup->layout) return component(st.setup->layout);
    return component(&OutletComponent<R>);
}
}  // namespace detail

// The router: provides the navigator to everything below and renders the layout.
template <class R>
Node router(RouterSetup<R> setup) {
    return component(&detail::RouterComponent<R>, std::make_shared<const RouterSetup<R>>(std::move(setup)));
}

// Where the current route's screen goes, inside the layout.
template <class R>
Node outlet() {
    return component(&detail::OutletComponent<R>);
}

// The router's navigator (push, replace, back, current route). MissingContext outside a router.
template <class R>
Navigator<R>& use_navigator() {
    return use_context<detail::RouterState<R>>().nav;
}

// The same, or null outside a router (for pieces that also render on their own).
template <class R>
Navigator<R>* try_use_navigator() {
    auto* state = try_use_context<detail::RouterState<R>>();
    return state ? &state->nav : nullptr;
}

// An anchor to a route: its href is the route's path and a click pushes the route (the page's
// default navigation is prevented).
template <class R, class... C>
Node link(const R& to, Props props, C&&... children) {
    Navigator<R>* nav = &use_navigator<R>();
    Node n = el("a", props, std::forward<C>(children)...);
    auto& e = *n.element();
    e.attrs.insert(e.attrs.begin(), Attr{"href", nav->href(to)});
    e.listeners.push_back(Listener{"click", [nav, to](const Event&) { nav->push(to); }});
    return n;
}

}  // namespace brindel::ui
