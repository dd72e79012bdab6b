/*
 * Builds the screens for choosing, adding and showing the children stored through FoyerCtx.
 * Pictures come from a fixed table of SVG bodies looked up by key: avatar_svg wraps the matching
 * body, or a grey fallback face, in a 64×64 svg, and Avatar injects that text into a round frame.
 * ChoixEleve reads foyer.eleves() on each render and shows one card per child. Picking a card, or
 * submitting the AjoutEleve form, records the child through the foyer first and only then pushes
 * the Hall route. PuceEleve renders a chip linking back to the chooser, but only when no series is
 * running, the foyer is local and the current id matches a stored child.
 */
#include "eleves.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "screens/shell.hpp"
#include "services/content.hpp"
#include "services/eleves_locaux.hpp"
#include "services/foyer.hpp"
#include "services/pibou.hpp"
#include "ui/runtime.hpp"

namespace brindel {

using namespace ui;

namespace {

// One entry of the picture table. key is the value stored with a child and compared in drawing_of.
// label serves as the button's accessible name and tooltip. body is bare SVG markup without its
// svg wrapper. All three view string literals, so they never dangle.
struct AvatarDrawing {
    std::string_view key;
    std::string_view label;
    std::string_view body;  // SVG elements on a 64×64 canvas
};

// Six friendly heads, drawn here with plain shapes.
constexpr AvatarDrawing kAvatars[] = {
    {"renard", "Renard",
     R"(<circle cx="32" cy="32" r="32" fill="#FCE3C8"/><path d="M14 14 L26 24 L18 32 Z M50 14 L38 24 L46 32 Z" fill="#D9712B"/>)"
     R"(<path d="M14 26 Q32 12 50 26 L44 44 Q32 56 20 44 Z" fill="#E8833A"/><path d="M22 40 Q32 54 42 40 Q32 46 22 40 Z" fill="#fff"/>)"
     R"(<circle cx="25" cy="33" r="2.6" fill="#2B2B2B"/><circle cx="39" cy="33" r="2.6" fill="#2B2B2B"/><circle cx="32" cy="45" r="2.4" fill="#2B2B2B"/>)"},
    {"chouette", "Chouette",
     R"(<circle cx="32" cy="32" r="32" fill="#E4E0F5"/><path d="M16 18 L22 26 L26 18 Z M48 18 L42 26 L38 18 Z" fill="#7A5C3E"/>)"
     R"(<ellipse cx="32" cy="36" rx="17" ry="18" fill="#8C6B4A"/><circle cx="25" cy="31" r="7" fill="#fff"/><circle cx="39" cy="31" r="7" fill="#fff"/>)"
     R"(<circle cx="25" cy="31" r="3.2" fill="#2B2B2B"/><circle cx="39" cy="31" r="3.2" fill="#2B2B2B"/><path d="M29 38 L35 38 L32 43 Z" fill="#E8B23A"/>)"},
    {"chat", "Chat",
     R"(<circle cx="32" cy="32" r="32" fill="#DDEFE3"/><path d="M16 14 L27 24 L16 30 Z M48 14 L37 24 L48 30 Z" fill="#6E7680"/>)"
     R"(<circle cx="32" cy="36" r="17" fill="#8A929C"/><circle cx="25" cy="34" r="2.6" fill="#2B2B2B"/><circle cx="39" cy="34" r="2.6" fill="#2B2B2B"/>)"
     R"(<path d="M30 40 L34 40 L32 42.5 Z" fill="#F2A0A8"/><path d="M14 40 H24 M14 44 H24 M40 40 H50 M40 44 H50" stroke="#fff" stroke-width="1.4"/>)"},
    {"ours", "Ours",
     R"(<circle cx="32" cy="32" r="32" fill="#F5E6C8"/><circle cx="18" cy="20" r="7" fill="#8A5A34"/><circle cx="46" cy="20" r="7" fill="#8A5A34"/>)"
     R"(<circle cx="32" cy="35" r="18" fill="#A06A3E"/><ellipse cx="32" cy="41" rx="8" ry="6" fill="#E6C9A0"/>)"
     R"(<circle cx="25" cy="31" r="2.6" fill="#2B2B2B"/><circle cx="39" cy="31" r="2.6" fill="#2B2B2B"/><circle cx="32" cy="39" r="2.6" fill="#2B2B2B"/>)"},
    {"lapin", "Lapin",
     R"(<circle cx="32" cy="32" r="32" fill="#FBE1EA"/><ellipse cx="24" cy="14" rx="5" ry="12" fill="#F4F1EE"/><ellipse cx="40" cy="14" rx="5" ry="12" fill="#F4F1EE"/>)"
     R"(<ellipse cx="24" cy="14" rx="2.4" ry="8" fill="#F2A0B8"/><ellipse cx="40" cy="14" rx="2.4" ry="8" fill="#F2A0B8"/><circle cx="32" cy="38" r="16" fill="#F4F1EE"/>)"
     R"(<circle cx="26" cy="36" r="2.4" fill="#2B2B2B"/><circle cx="38" cy="36" r="2.4" fill="#2B2B2B"/><path d="M30 41 L34 41 L32 43.5 Z" fill="#E07A98"/>)"},
    {"tortue", "Tortue",
     R"(<circle cx="32" cy="32" r="32" fill="#D8EEF3"/><ellipse cx="32" cy="40" rx="20" ry="13" fill="#4A9D5C"/>)"
     R"(<path d="M20 40 H44 M26 31 L26 49 M38 31 L38 49" stroke="#2F6E3E" stroke-width="2"/><circle cx="32" cy="22" r="10" fill="#8CC474"/>)"
     R"(<circle cx="28" cy="21" r="2.2" fill="#2B2B2B"/><circle cx="36" cy="21" r="2.2" fill="#2B2B2B"/><path d="M28 26 Q32 29 36 26" stroke="#2B2B2B" stroke-width="1.4" fill="none"/>)"},
};

// Linear scan of the fixed table. It returns a pointer into static storage, or nullptr for an
// unknown or empty key; avatar_svg turns that nullptr into the fallback face.
const AvatarDrawing* drawing_of(std::string_view key) {
    for (const auto& a : kAvatars)
        if (a.key == key) return &a;
    return nullptr;
}

// Falls back to the raw key while the curriculum has not loaded, or when the key matches no level.
// A child whose class is "6e" therefore still shows "6e" on its card rather than a blank line.
std::string level_label(const Contenu& contenu, const std::string& key) {
    if (const auto* doc = contenu.curriculum.get().value())
        for (const auto& l : doc->levels)
            if (l.key == key) return l.label;
    return key;
}

// The form that adds a child: first name, class and picture, then straight to the hall.
Node AjoutEleve(bool first) {
    auto& foyer = use_context<FoyerCtx>();
    auto& contenu = use_context<Contenu>();
    auto& nav = use_navigator<Route>();
    auto name = use_signal(std::string());
    auto classe = use_signal(std::string());
    // Starts on the first key from avatar_keys(), so a submit without any picture click still
    // stores an avatar. The class starts empty on purpose, and the submit refuses it until one is
    // chosen.
    auto avatar = use_signal(avatar_keys().front());
    auto error = use_signal<std::optional<std::string>>(std::nullopt);

    std::vector<Node> options;
    // The placeholder carries an empty value, which is exactly what the class check in add
    // rejects. If the curriculum is not loaded yet, this is the only option, and no child can be
    // added.
    options.push_back(option({value("")}, text("Choisir…")));
    if (const auto* doc = contenu.curriculum.get().value())
        for (const auto& l : doc->levels)
            options.push_back(keyed(l.key, option({value(l.key), flag("selected", classe.get() == l.key)}, text(l.label))));

    std::vector<Node> pictures;
    // One toggle button per table entry, keyed by avatar key so the buttons keep their identity
    // across re-renders. aria-pressed and the ring both follow the avatar signal, so exactly one
    // picture shows as selected.
    for (const auto& a : kAvatars) {
        bool on = avatar.get() == a.key;
        pictures.push_back(keyed(std::string(a.key),
                                 button({type("button"), aria("pressed", on ? "true" : "false"),
                                         aria("label", std::string(a.label)), title(std::string(a.label)),
                                         cls(on ? "rounded-full ring-4 ring-or" : "rounded-full opacity-80 hover:opacity-100"),
                                         on_click([avatar, k = std::string(a.key)] { avatar.set(k); })},
                                        component(Avatar, std::string(a.key), std::string("size-14")))));
    }

    // foyer and nav are captured by reference because they are context objects that outlive the
    // render; the signals are captured by value. The checks run in order (name, class, then
    // storage), and the first failure sets the message and stops. Navigation happens only after
    // ajouter_eleve reports success.
    auto add = [&foyer, &nav, name, classe, avatar, error] {
        if (!check_first_name(name.peek())) return error.set("Écris le prénom de l'enfant.");
        if (classe.peek().empty()) return error.set("Choisis sa classe.");
        // The new child's space is mounted after this handler, on the hall.
        if (!foyer.ajouter_eleve(name.peek(), classe.peek(), avatar.peek()))
            return error.set("L'enfant n'a pas pu être enregistré sur cet ordinateur.");
        nav.push(route::Hall{});
    };

    // The form submits through add, so the Enter key in the name field validates just as the
    // button does. The alert paragraph appears only while error holds a message.
    return form({cls("flex w-full flex-col gap-4 rounded-2xl border bg-card p-6 text-left shadow-sm"), on_submit(add),
                 aria("label", "Ajouter un enfant")},
                h2({cls("font-bold text-lg")}, text(first ? "Le premier enfant" : "Ajouter un enfant")),
                div({cls("flex flex-col gap-1")}, label({for_("eleve-prenom"), cls("font-semibold text-sm")}, text("Prénom")),
                    input({id("eleve-prenom"), type("text"), value(name.get()), attr("autocomplete", "off"),
                           attr("maxlength", "60"), cls("rounded-lg border bg-background px-3 py-2"),
                           on_input([name](const std::string& v) { name.set(v); })})),
                div({cls("flex flex-col gap-1")}, label({for_("eleve-classe"), cls("font-semibold text-sm")}, text("Classe")),
                    select({id("eleve-classe"), cls("rounded-lg border bg-background px-3 py-2"),
                            on_change([classe](const std::string& v) { classe.set(v); })},
                           std::move(options))),
                div({cls("flex flex-col gap-2"), role("group"), aria("label", "Son image")},
                    span({cls("font-semibold text-sm")}, text("Son image")),
                    div({cls("flex flex-wrap gap-3")}, std::move(pictures))),
                error.get() ? p({cls("text-sm font-semibold text-destructive"), role("alert")}, text(*error.get()))
                            : empty(),
                button({type("submit"), cls("w-fit rounded-full bg-nuit px-5 py-2 font-semibold text-white hover:opacity-90")},
                       text("C'est parti !")));
}

}  // namespace

// The 64×64 viewBox lets each body scale to whatever frame size Avatar is given. The key is only
// used for the lookup and never reaches the markup: the output is always a table body or the fixed
// fallback.
std::string avatar_svg(std::string_view key) {
    const auto* a = drawing_of(key);
    std::string body = a ? std::string(a->body)
                         : std::string(R"(<circle cx="32" cy="32" r="32" fill="#E5E7EB"/><circle cx="32" cy="26" r="11" fill="#9CA3AF"/><path d="M12 56 Q32 34 52 56" fill="#9CA3AF"/>)");
    return R"(<svg viewBox="0 0 64 64" xmlns="http://www.w3.org/2000/svg" aria-hidden="true" focusable="false">)" + body +
           "</svg>";
}

// size is appended to the class list, for example "size-14". The arbitrary-variant class stretches
// the inner svg to fill the frame. inner_html receives only the markup built by avatar_svg.
Node Avatar(std::string key, std::string size) {
    return span({cls("inline-block flex-none overflow-hidden rounded-full [&>svg]:size-full " + size),
                 inner_html(avatar_svg(key))});
}

Node ChoixEleve() {
    auto& foyer = use_context<FoyerCtx>();
    auto& contenu = use_context<Contenu>();
    auto& nav = use_navigator<Route>();
    auto adding = use_signal(false);
    auto pupils = foyer.eleves();

    std::vector<Node> cards;
    for (const auto& e : pupils) {
        // A child without a class gets an empty second line instead of a label.
        std::string classe = e.classe ? level_label(contenu, *e.classe) : std::string();
        cards.push_back(keyed(
            e.id, button({type("button"),
                          cls("flex flex-col items-center gap-2 rounded-2xl border bg-card p-5 shadow-sm transition-shadow "
                              "hover:shadow-md"),
                          // The child's space is mounted afresh after this handler, on the hall.
                          on_click([&foyer, &nav, id = e.id] {
                              foyer.choisir_eleve(id);
                              nav.push(route::Hall{});
                          })},
                         component(Avatar, e.avatar.value_or(""), std::string("size-20")),
                         span({cls("font-bold text-lg")}, text(e.firstName)),
                         span({cls("text-muted-foreground text-sm")}, text(classe)))));
    }
    // With no children, the add form is shown at once with the heading for the first child (first
    // = true). Otherwise the form appears only after the "Ajouter un enfant" button sets adding.
    // Nothing here resets adding; leaving the screen is what ends it.
    const bool none = pupils.empty();
    const bool show_form = none || adding.get();

    return main_(
        {cls("mx-auto flex w-full max-w-3xl flex-col items-center gap-6 px-6 py-12 text-center")},
        h1({cls("font-extrabold text-3xl text-nuit tracking-tight dark:text-ciel")}, text("Qui travaille aujourd'hui ?")),
        none ? p({cls("max-w-prose text-muted-foreground")},
                 text("Ajoutez votre enfant : son prénom, sa classe et une image suffisent. Chaque enfant a son propre "
                      "cahier de progrès sur cet ordinateur."))
             : empty(),
        foyer.notice.get() ? p({cls("rounded-xl border border-destructive/40 bg-destructive/5 p-4 text-left text-sm"),
                                role("alert")},
                               text(*foyer.notice.get()))
                           : empty(),
        none ? empty() : div({cls("grid w-full grid-cols-2 gap-4 sm:grid-cols-3")}, std::move(cards)),
        show_form ? component(AjoutEleve, none)
                  : button({type("button"), cls("rounded-full border px-4 py-2 text-sm hover:bg-muted/40"),
                            on_click([adding] { adding.set(true); })},
                           text("Ajouter un enfant")),
        none ? a({href("/hall"), cls("text-sm underline underline-offset-4"), on_click([&foyer, &nav] {
                      // The anchor also has href "/hall", but the handler first records through
                      // the foyer that the family goes on without a child, and only then
                      // navigates.
                      foyer.continuer_sans_enfant();
                      nav.push(route::Hall{});
                  })},
                 text("Continuer sans enfant"))
             : link(Route{route::Hall{}}, {cls("text-sm underline underline-offset-4")}, text("Aller aux écoles")));
}

Node PuceEleve() {
    auto& foyer = use_context<FoyerCtx>();
    // try_use_context yields null when no PibouCtx is provided, and the series check below
    // tolerates that.
    auto* pibou = try_use_context<PibouCtx>();
    // No switch in the middle of a series: the pupil's answers belong to the one who started it.
    if (pibou && pibou->seance_en_cours.get()) return empty();
    // The chip exists only for a local foyer.
    if (!foyer.local.get()) return empty();
    auto current = foyer.eleve_courant();
    auto pupils = foyer.eleves();
    // A current id that no longer matches any stored child, for example one that was removed,
    // hides the chip instead of showing a stale name.
    if (!current) return empty();
    auto me = std::find_if(pupils.begin(), pupils.end(), [&](const Eleve& e) { return e.id == *current; });
    if (me == pupils.end()) return empty();
    // The accessible name joins the first name with "changer d'enfant"; the tests find the chip by
    // that exact label.
    return link(Route{route::Eleves{}},
                {cls("fixed top-2 right-3 z-40 flex items-center gap-2 rounded-full border bg-card/95 py-1 pr-3 pl-1 "
                     "text-sm shadow-sm hover:bg-muted/60 print:hidden"),
                 aria("label", fmt::format("{} — changer d'enfant", me->firstName))},
                component(Avatar, me->avatar.value_or(""), std::string("size-7")),
                span({cls("font-semibold")}, text(me->firstName)));
}

}  // namespace brindel
