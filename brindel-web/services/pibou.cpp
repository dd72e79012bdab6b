#include "services/pibou.hpp"

#include <nlohmann/json.hpp>

#include "engine/tutor.hpp"
#include "kit/kit.hpp"
#include "screens/shell.hpp"
#include "services/answer.hpp"
#include "services/content.hpp"
#include "services/foyer.hpp"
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

std::size_t char_count(std::string_view text) {
    std::size_t n = 0;
    for (char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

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

Task<void> probe(const Host* host, PibouChat chat) {
    const bool awake = co_await awake_async(*host);
    chat.awake.set(awake);
}

Task<void> ask(const Host* host, std::string body, PibouChat chat) {
    PibouResult result = co_await ask_async(*host, std::move(body));
    const auto* answer = std::get_if<HttpResponse>(&result);
    if (answer && answer->status == 503 && answer->body.find("pibou-endormi") != std::string::npos) {
        chat.awake.set(false);
        chat.notice.set(kNoticeEndormi);
    } else if (answer && is_success(answer->status)) {
        std::string reply = is_valid_utf8(answer->body) ? answer->body : std::string();
        chat.messages.update([&](auto& m) { m.push_back({"assistant", std::move(reply)}); });
    } else {
        chat.notice.set(kNoticeInjoignable);
    }
    chat.pending.set(false);
}

std::string local_tutor_answer(const TutorIndex& index, std::string_view body) {
    auto question = decode_tutor_question(body);
    return question ? tutor_reply(index, *question) : kQuestionIlisible;
}

Node Bubble(PibouMessage m) {
    if (m.role == "user")
        return p({cls("mb-3 ml-8 rounded-2xl rounded-br-sm bg-nuit px-3 py-2 text-sm text-white")}, text(m.text));
    return p({cls("mb-3 mr-8 whitespace-pre-wrap rounded-2xl rounded-bl-sm bg-muted px-3 py-2 text-sm leading-relaxed")},
             text(m.text));
}

}  // namespace

std::string pibou_question_body(const std::vector<PibouMessage>& messages, const std::optional<PibouLesson>& lesson,
                                const std::optional<std::string>& membre) {
    nlohmann::ordered_json body;
    body["messages"] = nlohmann::ordered_json::array();
    for (const auto& m : messages) body["messages"].push_back({{"role", m.role}, {"text", m.text}});
    if (lesson) {
        body["level"] = lesson->level;
        body["subject"] = lesson->subject;
        body["code"] = lesson->code;
    }
    if (membre) body["membre"] = *membre;
    // Text the pupil typed may hold invalid UTF-8 from the page; it is replaced, never fatal.
    return body.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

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
    ui::use_effect([field] { ui::focus_node(field); });
    const std::optional<bool> awake = chat.awake.get();
    const std::string& typed = chat.typed.get();
    const bool pending = chat.pending.get();
    const auto& notice = chat.notice.get();
    const auto& messages = chat.messages.get();

    const char* status = !awake ? kBonjour : *awake ? kEveille : kEndormi;
    Node lesson_line = !lesson ? text(kSansLecon)
                       : lesson->title
                           ? fragment(text(kLeconVue), strong({cls("font-semibold text-foreground")}, text(*lesson->title)))
                           : text(kLeconSansTitre);

    std::vector<Node> conversation;
    if (messages.empty())
        conversation.push_back(p({cls("text-sm leading-relaxed text-muted-foreground")}, text(kIntroduction)));
    for (std::size_t i = 0; i < messages.size(); ++i)
        conversation.push_back(keyed(std::to_string(i), component(Bubble, messages[i])));

    const bool blank = trim_unicode(typed).empty();
    const bool too_long = char_count(typed) > kPibouMaxChars;
    auto close = [chat] { chat.open.set(false); };

    return div(
        {role("dialog"), aria("label", kNom), id("pibou-panneau"),
         cls("fixed bottom-44 right-4 z-50 flex max-h-[min(30rem,70vh)] w-[calc(100vw_-_2rem)] max-w-[22rem] flex-col "
             "overflow-hidden rounded-2xl border bg-card text-foreground shadow-2xl print:hidden"),
         on_keydown([close](const std::string& key) {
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
    auto probed = use_signal(false);
    Scope* coin = &current_scope();

    // Keeps the newest line in view, and moves the keyboard focus in and out of the panel.
    auto was_open = use_signal(false);
    auto coin_button = use_node_ref();
    use_effect([chat, host, was_open, coin_button] {
        const bool open = chat.open.get();
        chat.messages.get();
        chat.pending.get();
        chat.notice.get();
        if (!open && was_open.peek()) focus_node(coin_button);
        was_open.set(open);
        if (!host->run_script || !open) return;
        // After the next layout, so that a line added by this very render is measured.
        host->run_script("requestAnimationFrame(() => { const f = document.getElementById('pibou-fil');"
                         " if (f) f.scrollTop = f.scrollHeight; });");
    });

    const std::optional<Route> route = nav.current();
    const std::optional<PibouLesson> lesson = lesson_context(route, contenu);
    if (lesson && ctx.seance_en_cours.get()) {
        // Hidden during an exercise session; the state stays, the panel comes back closed.
        if (chat.open.peek()) chat.open.set(false);
        return empty();
    }

    auto toggle = [chat, probed, coin, host] {
        const bool opening = !chat.open.peek();
        chat.open.set(opening);
        if (opening && !chat.awake.peek() && !probed.peek()) {
            probed.set(true);
            coin->spawn(probe(host, chat));
        }
    };
    auto send = [chat, coin, host, lesson, &foyer] {
        const std::string taken = chat.typed.peek();
        chat.typed.set("");
        const std::string question(trim_unicode(taken));
        if (question.empty() || chat.pending.peek()) return;
        chat.notice.set(std::nullopt);
        chat.messages.update([&](auto& m) { m.push_back({"user", question}); });
        chat.pending.set(true);
        coin->spawn(ask(host, pibou_question_body(chat.messages.peek(), lesson, foyer.eleve_courant()), chat));
    };

    const bool open = chat.open.get();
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
