/*
 * Decodes recitation texts from JSON, loads a level's texts from the bundled content and then the
 * service, and draws both the class's list of text cards and the screen where a pupil learns one
 * text passage by passage. Both screens go through use_recitations, so each shows nothing, or a
 * waiting message, until the load resolves. On the recitation screen three signals hold the state:
 * the current passage index, whether its lines are blurred, and the indices marked as known. None
 * of them is saved, so leaving the screen forgets them; only the notebook record made once every
 * passage is known outlasts the screen.
 */
#include "recitation.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "engine/json_reader.hpp"
#include "kit/kit.hpp"
#include "screens/shell.hpp"
#include "services/carnet.hpp"
#include "services/content.hpp"
#include "services/lecture.hpp"
#include "ui/runtime.hpp"

namespace brindel {

using namespace ui;

namespace {

namespace od = simdjson::ondemand;
using json::Reader;
using json::Shape;

// Reads one passage object; the reader reports each field by its index in the shape, so index 0 is
// the title and any other index can only be the lines.
Passage read_passage(Reader& r, od::value v) {
    static constexpr Shape<2> shape{"Passage", {"title", "lines"}};
    Passage out;
    r.record(v, shape, [&](std::size_t i, od::value f) {
        if (i == 0) out.title = r.string(f);
        else out.lines = r.strings(f);
    });
    return out;
}

// With the trailing 5, only "source", the sixth field, may be left out. A missing "passages" or a
// passage without "lines" makes the whole document fail to decode.
Texte read_texte(Reader& r, od::value v) {
    static constexpr Shape<6> shape{"Texte", {"key", "title", "author", "level", "passages", "source"}, 5};
    Texte out;
    r.record(v, shape, [&](std::size_t i, od::value f) {
        switch (i) {
            case 0: out.key = r.string(f); break;
            case 1: out.title = r.string(f); break;
            case 2: out.author = r.string(f); break;
            case 3: out.level = r.string(f); break;
            case 4: out.passages = r.list<Passage>(f, [&](od::value e) { return read_passage(r, e); }); break;
            default:
                // A null source leaves the optional empty, just as an absent one does. A value
                // that is neither null nor a string, such as a number, fails the whole document.
                if (!f.is_null()) out.source = r.string(f);
        }
    });
    return out;
}

// Turns the callback form of service_request into a future that a coroutine can await. No request
// body is sent, and the promise is moved into the callback so that the callback can fulfil the
// future.
Future<ServiceResult> service_request_async(const Host& host, std::string path) {
    auto [promise, future] = make_future<ServiceResult>();
    service_request(host, path, std::nullopt, [promise = promise](ServiceResult r) { promise.set_value(std::move(r)); });
    return std::move(future);
}

}  // namespace

std::optional<std::vector<Texte>> decode_textes(std::string_view text) {
    Reader reader;
    std::vector<Texte> texts;
    // The reader returns an error message; an empty one means the document matched the expected
    // shape. The root must be an object with a "texts" list.
    std::string error = reader.run(text, [&](Reader& r, od::value root) {
        static constexpr Shape<1> shape{"TextesDoc", {"texts"}};
        r.record(root, shape, [&](std::size_t, od::value f) {
            texts = r.list<Texte>(f, [&](od::value e) { return read_texte(r, e); });
        });
    });
    // A single malformed text discards every text of the document, not just the bad one.
    if (!error.empty()) return std::nullopt;
    return texts;
}

// Neither source can fail the load. A fetch error, a service error or an undecodable document just
// adds nothing, so the result may be empty.
Task<std::vector<Texte>> load_recitations(const Host& host, std::string level) {
    std::vector<Texte> all;
    ContentResult bundled = co_await fetch_content_async(host, "recitations.json");
    if (auto* text = std::get_if<std::string>(&bundled))
        if (auto texts = decode_textes(*text)) all = std::move(*texts);
    // Appended after the bundled texts. Keys are not deduplicated, so a service text that reuses a
    // bundled key still gets its own card. Because lookups take the first match, the bundled text
    // is the one that opens.
    ServiceResult extra = co_await service_request_async(host, "/api/recitations");
    if (auto* text = std::get_if<std::string>(&extra))
        if (auto texts = decode_textes(*text)) std::move(texts->begin(), texts->end(), std::back_inserter(all));
    // The level is filtered only after both sources are merged. A service text of another level,
    // such as "ce1" while on "cp", never appears.
    std::erase_if(all, [&](const Texte& t) { return t.level != level; });
    co_return all;
}

namespace {

// The level's texts, loaded once when the calling component is first shown.
Signal<LoadState<std::vector<Texte>>> use_recitations(const std::string& level) {
    const Host* host = use_context<HostCtx>().host;
    // The resource captures the level by value; per the comment above it, the load runs once when
    // the component is first shown.
    return use_resource([host, level] { return load_recitations(*host, level); });
}

}  // namespace

// One link card per text of the level, in load order. Each card shows the title, the author and
// the passage count, for example "Victor Hugo · 3 passages".
Node CartesRecitation(std::string level) {
    auto texts = use_recitations(level);
    const auto& state = texts.get();
    // Nothing is drawn while loading, after a failure or when the level has no texts, so the class
    // page shows no empty list.
    if (!state.is_ready() || state.value()->empty()) return empty();
    std::vector<Node> cards;
    for (const auto& t : *state.value()) {
        cards.push_back(link(
            Route{route::Recitation{level, t.key}},
            {cls("flex items-center justify-between gap-3 rounded-2xl border bg-card p-5 text-left hover:bg-muted/40")},
            span({cls("grid size-11 flex-none place-items-center rounded-xl bg-or text-nuit")},
                 component(Icon, std::string("BookOpen"), std::optional<std::string>("size-5"))),
            span({cls("flex min-w-0 flex-1 flex-col gap-0.5")},
                 span({cls("font-bold")}, text(fmt::format("Récitation — {}", t.title))),
                 span({cls("text-muted-foreground text-sm")},
                      text(fmt::format("{} · {} passages, à apprendre par cœur", t.author, t.passages.size())))),
            component(Icon, std::string("ArrowRight"), std::optional<std::string>("size-4 flex-none text-muted-foreground"))));
    }
    return div({cls("flex flex-col gap-3")}, std::move(cards));
}

namespace {

// The chip classes, in order of precedence: the current passage, a passage marked known, and any
// other. The chip loop picks the current class before the known one.
constexpr const char* kChipCurrent = "h-8 rounded-full border border-or bg-or/15 px-2.5 font-medium text-xs";
constexpr const char* kChipKnown = "h-8 rounded-full border border-or/50 bg-or/5 px-2.5 font-medium text-xs";
constexpr const char* kChipOther =
    "h-8 rounded-full border border-border bg-card px-2.5 font-medium text-muted-foreground text-xs";

}  // namespace

// The screen for one text of a level. It waits for the texts, sends the pupil back to the class
// when the key is not among this level's texts, and lets them hide, reveal and mark passages until
// the whole text is known.
Node Recitation(std::string level, std::string texte) {
    const Host* host = use_context<HostCtx>().host;
    auto& contenu = use_context<Contenu>();
    auto& carnet = use_context<CarnetCtx>();
    auto& navigator = use_navigator<Route>();
    auto texts = use_recitations(level);
    // The index of the passage on show. It stays below n, because both the "Je le sais" press and
    // the chips only set indices inside the text.
    auto passage = use_signal<std::size_t>(0);
    auto hidden = use_signal(false);
    // The indices marked known, each stored at most once, so its size equals n exactly when every
    // passage has been marked.
    auto known = use_signal(std::vector<std::size_t>{});

    // Returns the first text with this key, so a bundled text shadows a service text that has the
    // same key.
    auto find = [texte](const std::vector<Texte>& all) -> const Texte* {
        auto it = std::find_if(all.begin(), all.end(), [&](const Texte& t) { return t.key == texte; });
        return it == all.end() ? nullptr : &*it;
    };
    // A text that is not this level's goes back to the class.
    use_effect([texts, &navigator, level, find] {
        const auto& s = texts.get();
        // Uses replace, so the unknown address leaves no history entry and Back does not return to
        // it.
        if (s.is_ready() && !find(*s.value())) navigator.replace(route::Classe{level});
    });

    const auto& state = texts.get();
    // While the texts load, only the waiting message is shown.
    if (!state.is_ready()) return component(Patience, std::string("la récitation"));
    const Texte* found = find(*state.value());
    // Drawn empty for the one render before the redirect effect takes the pupil back to the class.
    if (!found) return empty();
    const Texte& t = *found;
    const std::size_t n = t.passages.size();
    const std::size_t at = passage.get();
    const auto& marked = known.get();

    // Falls back to the raw level key, as in "Classe de cp", until the curriculum has loaded and
    // gives the level's label.
    std::string label = level;
    if (const auto* doc = contenu.curriculum.get().value()) {
        auto it = std::find_if(doc->levels.begin(), doc->levels.end(), [&](const LevelUi& l) { return l.key == level; });
        if (it != doc->levels.end()) label = it->label;
    }

    // Reads the signals with peek, so the handler works on the values at click time rather than at
    // render time. The notebook key is computed once, when the handler is built.
    auto know = [=, &carnet, item = recitation_key(level, t.key)] {
        const std::size_t current = passage.peek();
        known.update([&](std::vector<std::size_t>& k) {
            if (std::find(k.begin(), k.end(), current) == k.end()) k.push_back(current);
        });
        // Every press made while the whole text is known counts as one more recitation.
        if (known.peek().size() == n) carnet.record(item, LessonAttempt{now_iso(*host), 0, n, std::nullopt}, true);
        // On the last passage nothing moves: the index stays and the blur is kept, so a pupil
        // reciting the final passage keeps it hidden.
        if (current + 1 < n) {
            passage.set(current + 1);
            hidden.set(false);
            scroll_to_top(*host);
        }
    };

    Node card = empty();
    // With no passages, at is 0 and n is 0, so no card is drawn and "Je le sais" can never be
    // pressed.
    if (at < n) {
        const Passage& pa = t.passages[at];
        std::vector<Node> lines;
        std::vector<speech::Passage> verses;
        for (std::size_t i = 0; i < pa.lines.size(); ++i) {
            // The same "vers-i" scope goes on the visible line and on the spoken passage, linking
            // each verse read aloud to its paragraph.
            const std::string scope = fmt::format("vers-{}", i);
            lines.push_back(p({data("lu", scope)}, text(pa.lines[i])));
            verses.push_back({scope, pa.lines[i]});
        }
        bool blurred = hidden.get();
        // The Écouter button is keyed per passage index, so moving to another passage builds a
        // fresh button for the new verses.
        const std::string reading = fmt::format("passage-{}", at);
        card = section(
            {cls("rounded-2xl border bg-card p-6 shadow-sm"), aria("label", fmt::format("Passage {}", at + 1))},
            div({cls("flex items-center justify-between gap-3")},
                p({cls("font-semibold text-muted-foreground text-xs uppercase tracking-wider")},
                  text(fmt::format("Passage {} — {}", at + 1, pa.title))),
                keyed(reading, component(Ecouter, std::string("Écouter le passage"), reading, std::move(verses)))),
            // Hidden from screen readers too while blurred: the pupil recites from memory.
            div({cls(blurred ? "mt-4 flex flex-col gap-1.5 text-lg leading-relaxed blur-sm select-none"
                             : "mt-4 flex flex-col gap-1.5 text-lg leading-relaxed"),
                 when(blurred, aria("hidden", "true"))},
                std::move(lines)),
            div({cls("mt-6 flex flex-wrap gap-3")},
                button({type("button"),
                        cls("rounded-xl border px-4 py-2 font-semibold text-sm hover:bg-muted/40"),
                        on_click([hidden] { hidden.set(!hidden.peek()); })},
                       text(blurred ? "Le revoir" : "Je le cache")),
                button({type("button"),
                        cls("inline-flex items-center gap-2 rounded-xl bg-nuit px-4 py-2 font-semibold text-sm "
                            "text-white hover:bg-nuit-survol dark:bg-ciel dark:text-nuit-profonde"),
                        on_click(know)},
                       component(Icon, std::string("Check"), std::optional<std::string>("size-4")),
                       text("Je le sais"))));
    }

    // One numbered chip per passage. Clicking a chip jumps to that passage and always shows it
    // unblurred.
    std::vector<Node> chips;
    for (std::size_t i = 0; i < n; ++i) {
        bool is_known = std::find(marked.begin(), marked.end(), i) != marked.end();
        chips.push_back(button({type("button"), cls(i == at ? kChipCurrent : is_known ? kChipKnown : kChipOther),
                                title(t.passages[i].title), when(i == at, aria("current", "step")),
                                on_click([passage, hidden, i] {
                                    passage.set(i);
                                    hidden.set(false);
                                })},
                               text(std::to_string(i + 1))));
    }

    Node done = empty();
    // A text without passages is never recorded, so it never claims to be.
    if (n > 0 && marked.size() == n)
        done = div({cls("rounded-2xl border border-or bg-or/15 p-5 text-center"), role("status")},
                   p({cls("font-bold font-heading text-2xl text-nuit dark:text-or")}, text("✦ Tout le texte est à toi.")),
                   p({cls("text-sm")}, text("La récitation est notée dans ton carnet.")));

    // The page reads, from top to bottom: the back link to the class, the text's header, progress
    // as marked over n, the current passage's card, the chips, the completion banner and a closing
    // note. The chip nav is left out entirely when the text has no passages.
    return main_(
        {cls("mx-auto flex w-full max-w-2xl flex-col gap-6 px-6 py-8")},
        link(Route{route::Classe{level}},
             {cls("inline-flex w-fit items-center gap-2 text-muted-foreground text-sm hover:text-foreground")},
             component(Icon, std::string("ArrowLeft"), std::optional<std::string>("size-4")),
             text(fmt::format("Classe de {}", label))),
        header({cls("flex flex-col items-center gap-1 text-center")},
               p({cls("font-semibold text-or-sombre text-xs uppercase tracking-[0.2em] dark:text-or")},
                 text("Récitation")),
               h1({cls("font-bold font-heading text-4xl text-nuit dark:text-ciel")}, text(t.title)),
               p({cls("text-muted-foreground")}, text(t.author)),
               t.source ? p({cls("text-muted-foreground text-xs")}, text(*t.source)) : empty()),
        div({cls("flex items-center gap-3")},
            div({cls("flex-1")}, component(ProgressBar, static_cast<unsigned>(marked.size()), static_cast<unsigned>(n),
                                           std::optional<std::string>("bg-nuit/10 dark:bg-white/10"))),
            span({cls("flex-none font-semibold text-or-sombre text-sm tabular-nums dark:text-or")},
                 text(fmt::format("{}/{} passages", marked.size(), n)))),
        std::move(card),
        chips.empty() ? empty()
                      : nav({cls("flex flex-wrap justify-center gap-2"), aria("label", "Passages")}, std::move(chips)),
        std::move(done),
        p({cls("text-center text-muted-foreground text-sm")},
          text("Dire le texte à voix haute à Pibou arrive bientôt — en attendant, cache le passage et récite-le pour "
               "toi.")));
}

}  // namespace brindel
