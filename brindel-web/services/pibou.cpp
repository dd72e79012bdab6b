/*
 * Runs the Pibou chat: a ticket button opens a dialog where a pupil types questions, and
 * coroutines spawned on the ticket's scope send them. The request body carries the conversation,
 * the open lesson or the pupil's place, and the pupil's id; replies are appended to the
 * conversation. Each pupil's conversation is saved in host state, keeping only the latest
 * `kPibouKeptMessages`; the conversation with no pupil stays in memory only. An effect swaps
 * conversations when the current pupil changes, and a late reply goes to whoever asked it.
 * `provide_pibou` builds a local tutor from the content engine when pages are served from a file
 * address.
 */
#include "services/pibou.hpp"

#include <nlohmann/json.hpp>

#include "engine/tutor.hpp"
#include "kit/kit.hpp"
#include "screens/shell.hpp"
#include "services/answer.hpp"
#include "services/content.hpp"
#include "services/foyer.hpp"
#include "services/lecture.hpp"
#include "ui/router.hpp"
#include "ui/runtime.hpp"
#include "ui/task.hpp"
#include "utf8.hpp"

namespace brindel {

using namespace ui;

namespace {

constexpr const char* kNom = "Pibou";
constexpr const char* kOuvrir = "Demander à Pibou";
constexpr const char* kFermer = "Fermer Pibou";
constexpr const char* kBonjour = "Bonjour !";
constexpr const char* kEveille = "Il t'écoute";
constexpr const char* kEndormi = "Il se réveille…";
constexpr const char* kLeconVue = "Il regarde ta leçon : ";
constexpr const char* kLeconSansTitre = "Il regarde la leçon ouverte.";
constexpr const char* kSansLecon = "Ouvre une leçon pour qu'il puisse t'aider dessus.";
constexpr const char* kIntroduction =
    "Une question sur ta leçon ? Demande-lui. Il ne te donnera pas la réponse des exercices — il t'aide à la trouver.";
constexpr const char* kReflechit = "Pibou réfléchit…";
constexpr const char* kChampLabel = "Ta question à Pibou";
constexpr const char* kChampAide = "Qu'est-ce que tu ne comprends pas ?";
constexpr const char* kEnvoyer = "Envoyer";
constexpr const char* kNoticeEndormi =
    "Pibou se réveille — il dort la nuit et met quelques minutes à ouvrir les yeux. Réessaie dans un moment.";
constexpr const char* kNoticeInjoignable = "Pibou n'est pas joignable pour l'instant. Ta leçon, elle, t'attend.";

// Local tutor texts for what the sheets cannot answer.
constexpr const char* kFichesIlisibles =
    "Je n'arrive pas à lire les fiches des leçons pour l'instant. Relis ta leçon à l'écran, et réessaie plus tard.";
constexpr const char* kQuestionIlisible = "Je n'ai pas compris ta question. Écris-la avec tes mots, en une phrase.";

// Counts UTF-8 code points by skipping continuation bytes (10xxxxxx). For example, "é" is bytes C3
// A9: C3 counts and A9 is skipped, giving 1.
std::size_t char_count(std::string_view text) {
    std::size_t n = 0;
    for (char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

// Only a lesson route gives a context. The title is looked up only once the curriculum is ready;
// until then it stays nullopt and the panel shows the untitled line.
std::optional<PibouLesson> lesson_context(const std::optional<Route>& route, const Contenu& contenu) {
    const auto* lecon = route ? std::get_if<route::Lecon>(&*route) : nullptr;
    if (!lecon) return std::nullopt;
    PibouLesson lesson{lecon->level, lecon->subject, lecon->code, std::nullopt};
    const auto& state = contenu.curriculum.get();
    if (state.is_ready()) {
        for (const auto& entry : lesson_entries(*state.value(), lecon->level + "/" + lecon->subject)) {
            if (entry.code == lecon->code) {
                lesson.title = entry.title;
                break;
            }
        }
    }
    return lesson;
}

// Where the pupil is, for the local tutor: the screen's class and subject, else the pupil's class.
// A recitation is French.
std::optional<PibouPlace> place_of(const std::optional<Route>& route, const std::optional<std::string>& classe) {
    if (route) {
        if (const auto* c = std::get_if<route::Classe>(&*route)) return PibouPlace{c->level, std::nullopt};
        if (const auto* c = std::get_if<route::Curriculum>(&*route)) return PibouPlace{c->level, c->subject};
        if (const auto* l = std::get_if<route::Lecon>(&*route)) return PibouPlace{l->level, l->subject};
        if (const auto* r = std::get_if<route::Recitation>(&*route)) return PibouPlace{r->level, "francais"};
    }
    // An empty class string counts as no class.
    if (classe && !classe->empty()) return PibouPlace{*classe, std::nullopt};
    return std::nullopt;
}

// Whose conversation the panel shows: a pupil's id, or nobody.
using Owner = std::optional<std::string>;

// Missing or undecodable stored text gives an empty conversation, so bad saved data starts a fresh
// chat instead of failing.
std::vector<PibouMessage> stored_conversation(const Host& host, const std::string& pupil) {
    auto text = read_state(host, per_pupil_key(kPibouConversationKey, pupil));
    auto messages = text ? decode_pibou_conversation(*text) : std::nullopt;
    return messages ? std::move(*messages) : std::vector<PibouMessage>();
}

// A pupil's conversation is written after each message; nobody's lives as long as the window.
void keep_conversation(const Host& host, const Owner& pupil, const std::vector<PibouMessage>& messages) {
    if (pupil) write_state(host, per_pupil_key(kPibouConversationKey, pupil), encode_pibou_conversation(messages));
}

// The conversations of the ticket: the one shown, whose it is, and nobody's while a pupil's shows.
struct Conversations {
    ui::Signal<std::optional<Owner>> owner;  // none before the household is first read
    ui::Signal<std::vector<PibouMessage>> nobody;
};

// Turns the callback API into a future that the coroutine can await; the callback fulfils the
// promise.
Future<PibouResult> ask_async(const Host& host, std::string body) {
    auto [promise, future] = make_future<PibouResult>();
    pibou_ask(host, std::move(body), [promise = promise](PibouResult r) { promise.set_value(std::move(r)); });
    return std::move(future);
}

Future<bool> awake_async(const Host& host) {
    auto [promise, future] = make_future<bool>();
    pibou_awake(host, [promise = promise](bool awake) { promise.set_value(awake); });
    return std::move(future);
}

// `awake` stays nullopt until this probe answers or a reply reports the helper asleep.
Task<void> probe(const Host* host, PibouChat chat) {
    const bool awake = co_await awake_async(*host);
    chat.awake.set(awake);
}

Task<void> ask(const Host* host, std::string body, PibouChat chat, Owner asker, Conversations conversations) {
    PibouResult result = co_await ask_async(*host, std::move(body));
    const auto* answer = std::get_if<HttpResponse>(&result);
    // Asleep means a 503 whose body contains the "pibou-endormi" marker. Any other failure counts
    // as unreachable.
    const bool asleep = answer && answer->status == 503 && answer->body.find("pibou-endormi") != std::string::npos;
    if (asleep) chat.awake.set(false);
    const auto shown = conversations.owner.peek();
    // When the asker is no longer the one shown, failures are dropped without a notice. `pending`
    // needs no reset here, because the pupil-change effect already cleared it.
    if (!shown || *shown != asker) {
        // Another pupil took the computer meanwhile: the reply joins the asker's conversation.
        if (!answer || asleep || !is_success(answer->status)) co_return;
        // A reply body that isn't valid UTF-8 is kept as an empty message.
        PibouMessage reply{"assistant", is_valid_utf8(answer->body) ? answer->body : std::string()};
        if (asker) {
            auto messages = stored_conversation(*host, *asker);
            messages.push_back(std::move(reply));
            keep_conversation(*host, asker, messages);
        } else {
            conversations.nobody.update([&](auto& m) { m.push_back(std::move(reply)); });
        }
        co_return;
    }
    if (asleep) {
        chat.notice.set(kNoticeEndormi);
    } else if (answer && is_success(answer->status)) {
        std::string reply = is_valid_utf8(answer->body) ? answer->body : std::string();
        chat.messages.update([&](auto& m) { m.push_back({"assistant", std::move(reply)}); });
        // With no pupil (`asker` empty), `keep_conversation` writes nothing, so the conversation
        // lives only in the signal.
        keep_conversation(*host, asker, chat.messages.peek());
    } else {
        chat.notice.set(kNoticeInjoignable);
    }
    // Reached on every branch while the asker's conversation is shown, so the send button is
    // enabled again.
    chat.pending.set(false);
}

std::string local_tutor_answer(const TutorIndex& index, std::string_view body) {
    auto question = decode_tutor_question(body);
    // An undecodable request body gets the "question not understood" text instead of a tutor
    // reply.
    return question ? tutor_reply(index, *question) : kQuestionIlisible;
}

// Only assistant replies can be heard. The scope comes from the message's position, so the fourth
// message is block "pibou-3", and its Ecouter button highlights inside that paragraph.
Node Bubble(PibouMessage m, std::size_t index) {
    if (m.role == "user")
        return p({cls("mb-3 ml-8 rounded-2xl rounded-br-sm bg-nuit px-3 py-2 text-sm text-white")}, text(m.text));
    // Each reply can be heard: its words are the page block "pibou-<index>".
    const std::string scope = "pibou-" + std::to_string(index);
    std::vector<speech::Passage> said{{scope, m.text}};
    return div({cls("grid grid-cols-[1fr_auto] items-start")},
               p({cls("mb-3 mr-8 whitespace-pre-wrap rounded-2xl rounded-bl-sm bg-muted px-3 py-2 text-sm leading-relaxed"),
                  data("lu", scope)},
                 text(m.text)),
               component(Ecouter, std::string("Écouter la réponse"), scope, std::move(said)));
}

}  // namespace

// Any entry that is not an object with a string role and a string text rejects the whole
// conversation. An unparsable text gives a discarded value, which is not an object.
std::optional<std::vector<PibouMessage>> decode_pibou_conversation(std::string_view text) {
    const auto doc = nlohmann::json::parse(text, nullptr, false);
    if (!doc.is_object()) return std::nullopt;
    auto list = doc.find("messages");
    if (list == doc.end() || !list->is_array()) return std::nullopt;
    std::vector<PibouMessage> out;
    for (const auto& m : *list) {
        auto role = m.is_object() ? m.find("role") : m.end();
        auto said = m.is_object() ? m.find("text") : m.end();
        if (role == m.end() || said == m.end() || !role->is_string() || !said->is_string()) return std::nullopt;
        out.push_back({role->get<std::string>(), said->get<std::string>()});
    }
    return out;
}

std::string encode_pibou_conversation(const std::vector<PibouMessage>& messages) {
    nlohmann::ordered_json doc;
    doc["messages"] = nlohmann::ordered_json::array();
    // Keeps only the newest messages. For example, with `kPibouKeptMessages` + 5 messages, writing
    // starts at index 5.
    const std::size_t from = messages.size() > kPibouKeptMessages ? messages.size() - kPibouKeptMessages : 0;
    for (std::size_t i = from; i < messages.size(); ++i)
        doc["messages"].push_back({{"role", messages[i].role}, {"text", messages[i].text}});
    // The replace handler swaps invalid UTF-8 for a replacement character instead of letting
    // `dump` throw.
    return doc.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

// A lesson takes precedence over the place. A place without a subject sends only the level, and
// `membre` is added only when given. The ordered JSON keeps the keys in insertion order.
std::string pibou_question_body(const std::vector<PibouMessage>& messages, const std::optional<PibouLesson>& lesson,
                                const std::optional<std::string>& membre, const std::optional<PibouPlace>& place) {
    nlohmann::ordered_json body;
    body["messages"] = nlohmann::ordered_json::array();
    for (const auto& m : messages) body["messages"].push_back({{"role", m.role}, {"text", m.text}});
    if (lesson) {
        body["level"] = lesson->level;
        body["subject"] = lesson->subject;
        body["code"] = lesson->code;
    } else if (place) {
        body["level"] = place->level;
        if (place->subject) body["subject"] = *place->subject;
    }
    if (membre) body["membre"] = *membre;
    // Text the pupil typed may hold invalid UTF-8 from the page; it is replaced, never fatal.
    return body.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

// The effect tracks the engine state, so it runs again on each content load. It does nothing
// without a local tutor, off a file address, or while loading. A failed load installs an answer
// function that always returns the "can't read the sheets" text.
PibouCtx& provide_pibou(const Host& host) {
    auto& ctx = provide_context(PibouCtx{});
    auto engine = use_context<Contenu>().engine;
    // Each content load gives the local tutor its sheets; the index is built off the UI thread.
    use_effect([h = &host, engine] {
        const auto& state = engine.get();
        if (!h->local_tutor || !is_file_address(base_url(*h)) || state.is_pending()) return;
        if (state.is_failed()) {
            h->local_tutor->install(h->loop, [](std::string_view) { return std::string(kFichesIlisibles); });
            return;
        }
        h->local_tutor->build(h->loop, [e = *state.value()] {
            std::shared_ptr<const TutorIndex> index = build_tutor_index(*e);
            return LocalTutor::Answer([index](std::string_view body) { return local_tutor_answer(*index, body); });
        });
    });
    return ctx;
}

Node PibouPanneau(PibouChat chat, std::optional<PibouLesson> lesson, std::function<void()> send) {
    // The question field takes the focus when the panel opens.
    auto field = ui::use_node_ref();
    // The effect reads no signal, so the focus moves only when the panel mounts.
    ui::use_effect([field] { ui::focus_node(field); });
    const std::optional<bool> awake = chat.awake.get();
    const std::string& typed = chat.typed.get();
    const bool pending = chat.pending.get();
    const auto& notice = chat.notice.get();
    const auto& messages = chat.messages.get();

    // Unknown wakefulness shows the greeting, true shows "listening", and false shows "waking up".
    const char* status = !awake ? kBonjour : *awake ? kEveille : kEndormi;
    Node lesson_line = !lesson ? text(kSansLecon)
                       : lesson->title
                           ? fragment(text(kLeconVue), strong({cls("font-semibold text-foreground")}, text(*lesson->title)))
                           : text(kLeconSansTitre);

    std::vector<Node> conversation;
    if (messages.empty())
        conversation.push_back(p({cls("text-sm leading-relaxed text-muted-foreground")}, text(kIntroduction)));
    for (std::size_t i = 0; i < messages.size(); ++i)
        conversation.push_back(keyed(std::to_string(i), component(Bubble, messages[i], i)));

    const bool blank = trim_unicode(typed).empty();
    // Counted in code points, so a question over `kPibouMaxChars` can't be sent even if the field
    // held more text.
    const bool too_long = char_count(typed) > kPibouMaxChars;
    auto close = [chat] { chat.open.set(false); };

    return div(
        {role("dialog"), aria("label", kNom), id("pibou-panneau"),
         cls("fixed bottom-44 right-4 z-50 flex max-h-[min(30rem,70vh)] w-[calc(100vw_-_2rem)] max-w-[22rem] flex-col "
             "overflow-hidden rounded-2xl border bg-card text-foreground shadow-2xl print:hidden"),
         on_keydown([close](const std::string& key) {
             // Escape closes the panel from anywhere inside the dialog.
             if (key == "Escape") close();
         })},
        div({cls("flex items-center gap-3 bg-pibou px-4 py-3 text-white")},
            img({src("/pibou.png"), alt(""), cls("h-10 w-10 shrink-0 rounded-full bg-white/15 object-cover object-bottom")}),
            div({cls("min-w-0 flex-1")}, p({cls("font-heading text-lg font-semibold leading-tight")}, text(kNom)),
                p({cls("flex items-center gap-1.5 text-xs text-white/90")},
                  span({cls(std::string("inline-block h-2 w-2 rounded-full ") +
                            (awake == false ? "bg-white/50" : "bg-[#7ee2a8]"))}),
                  text(status))),
            button({type("button"), aria("label", kFermer), on_click(close),
                    cls("inline-flex h-8 w-8 shrink-0 items-center justify-center rounded-full text-white "
                        "hover:bg-white/15 focus-visible:outline-white")},
                   Icon("X", std::string("h-4 w-4")))),
        p({cls("border-b bg-muted px-4 py-2 text-xs text-muted-foreground")}, std::move(lesson_line)),
        div({id("pibou-fil"), cls("min-h-0 flex-1 overflow-y-auto px-4 py-3")}, std::move(conversation),
            div({aria("live", "polite")},
                pending ? p({cls("text-sm italic text-muted-foreground")}, text(kReflechit)) : empty(),
                notice ? p({cls("rounded-xl bg-muted px-3 py-2 text-xs text-muted-foreground")}, text(*notice))
                       : empty())),
        form({cls("flex items-center gap-2 border-t px-3 py-3"), on_submit(send)},
             input({id("pibou-question"), ref(field), type("text"), aria("label", kChampLabel), placeholder(kChampAide),
                    attr("maxlength", std::to_string(kPibouMaxChars)), attr("autocomplete", "off"), value(typed),
                    on_input([chat](const std::string& v) { chat.typed.set(v); }),
                    cls("min-w-0 flex-1 rounded-full border border-input bg-background px-4 py-2 text-sm "
                        "placeholder:text-muted-foreground")}),
             button({type("submit"), aria("label", kEnvoyer), disabled(pending || blank || too_long),
                     cls("inline-flex h-9 w-9 shrink-0 items-center justify-center rounded-full bg-nuit text-white "
                         "hover:bg-nuit-survol disabled:cursor-not-allowed disabled:opacity-40 dark:bg-ciel "
                         "dark:text-nuit-profonde")},
                    Icon("ArrowRight", std::string("h-4 w-4")))));
}

Node PibouCoin() {
    auto& ctx = use_context<PibouCtx>();
    auto& contenu = use_context<Contenu>();
    auto& foyer = use_context<FoyerCtx>();
    const Host* host = use_context<HostCtx>().host;
    auto& nav = use_navigator<Route>();
    const PibouChat chat{use_signal(false),
                         use_signal(std::optional<bool>()),
                         use_signal(std::vector<PibouMessage>()),
                         use_signal(std::string()),
                         use_signal(false),
                         use_signal(std::optional<std::string>())};
    // Set once and never reset, so each ticket spawns the wakefulness probe at most once.
    auto probed = use_signal(false);
    Scope* coin = &current_scope();
    const Conversations conversations{use_signal(std::optional<Owner>()), use_signal(std::vector<PibouMessage>())};

    // The conversation belongs to the current pupil: another pupil finds his own, or none.
    use_effect([chat, conversations, host, &foyer] {
        const Owner pupil = foyer.eleve_courant();
        const auto shown = conversations.owner.peek();
        if (shown && *shown == pupil) return;
        if (shown && !*shown) conversations.nobody.set(chat.messages.peek());
        conversations.owner.set(pupil);
        chat.messages.set(pupil ? stored_conversation(*host, *pupil) : conversations.nobody.peek());
        chat.typed.set("");
        chat.pending.set(false);
        chat.notice.set(std::nullopt);
    });

    // Keeps the newest line in view, and moves the keyboard focus in and out of the panel.
    auto was_open = use_signal(false);
    auto coin_button = use_node_ref();
    use_effect([chat, host, was_open, coin_button] {
        const bool open = chat.open.get();
        // These reads only subscribe the effect, so any new line, pending state or notice scrolls
        // the thread to the bottom again.
        chat.messages.get();
        chat.pending.get();
        chat.notice.get();
        // Focus returns to the ticket only when the panel goes from open to closed, not on the
        // first render.
        if (!open && was_open.peek()) focus_node(coin_button);
        was_open.set(open);
        if (!host->run_script || !open) return;
        // After the next layout, so that a line added by this very render is measured.
        host->run_script("requestAnimationFrame(() => { const f = document.getElementById('pibou-fil');"
                         " if (f) f.scrollTop = f.scrollHeight; });");
    });

    const std::optional<Route> route = nav.current();
    const std::optional<PibouLesson> lesson = lesson_context(route, contenu);
    // The daily review's series is an exercise session too, over several lessons.
    const bool review_series = route && std::holds_alternative<route::Revisions>(*route);
    // On a lesson or the review series, the panel is closed while a session runs. The chat signals
    // keep their values, so the conversation is still there afterwards.
    if ((lesson || review_series) && ctx.seance_en_cours.get()) {
        // Hidden during an exercise session; the state stays, the panel comes back closed.
        if (chat.open.peek()) chat.open.set(false);
        return empty();
    }

    auto toggle = [chat, probed, coin, host] {
        const bool opening = !chat.open.peek();
        chat.open.set(opening);
        // Probes only when opening while wakefulness isn't known to be true, and only if no probe
        // has been spawned yet.
        if (opening && !chat.awake.peek() && !probed.peek()) {
            probed.set(true);
            coin->spawn(probe(host, chat));
        }
    };
    // Without a local tutor, or off a file address, no place is sent and the body carries only the
    // lesson context.
    const std::optional<PibouPlace> place =
        host->local_tutor && is_file_address(base_url(*host)) ? place_of(route, foyer.classe_courante()) : std::nullopt;
    auto send = [chat, coin, host, lesson, place, conversations, &foyer] {
        // The field is cleared before validation, so even a blank submit empties it. A send while
        // a reply is pending is dropped.
        const std::string taken = chat.typed.peek();
        chat.typed.set("");
        const std::string question(trim_unicode(taken));
        if (question.empty() || chat.pending.peek()) return;
        chat.notice.set(std::nullopt);
        chat.messages.update([&](auto& m) { m.push_back({"user", question}); });
        chat.pending.set(true);
        // Before the household is first read, `owner` is nullopt, and the question counts as the
        // no-pupil conversation's.
        const Owner asker = conversations.owner.peek().value_or(std::nullopt);
        // Saved before asking, so the question stays in the pupil's stored conversation even if
        // the reply never comes.
        keep_conversation(*host, asker, chat.messages.peek());
        coin->spawn(ask(host, pibou_question_body(chat.messages.peek(), lesson, foyer.eleve_courant(), place), chat,
                        asker, conversations));
    };

    const bool open = chat.open.get();
    // Only an explicit false counts as asleep; an unknown state shows the awake dot.
    const bool asleep = chat.awake.get() == false;
    return fragment(
        open ? component(PibouPanneau, chat, lesson, std::function<void()>(send)) : empty(),
        button({type("button"), cls("pibou-ticket-coin"), aria("expanded", open ? "true" : "false"),
                aria("label", open ? kFermer : kOuvrir), aria("haspopup", "dialog"), on_click(toggle), ref(coin_button),
                // Escape closes the panel from its ticket too, not only from inside it.
                on_keydown([chat](const std::string& key) {
                    if (key == "Escape" && chat.open.peek()) chat.open.set(false);
                })},
               div({cls("ticket-card pibou-ticket")}, span({cls("pibou-ticket-nom")}, text(kNom)),
                   img({src("/pibou.png"), alt(""), cls("pibou-ticket-avatar")})),
               span({cls(std::string("pibou-ticket-pastille") + (asleep ? " pibou-ticket-pastille--sommeil" : ""))})));
}

}  // namespace brindel
