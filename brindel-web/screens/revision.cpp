/*
 * Computes and shows a class's spaced reviews: the daily card on the class page, the review screen
 * with its question board, and the recap dialog shown afterwards. Plans come from revision_plan
 * over the notebook, the curriculum and the engine, and exist only once both contents have loaded.
 * The review screen draws its series once, keeps each answer's outcome and time in signals, and on
 * finish records one attempt per lesson. It then clears the series and shows the recap, which
 * recomputes the plan so that it can say what remains.
 */
#include "revision.hpp"

#include <algorithm>
#include <chrono>

#include <fmt/format.h>

#include "kit/kit.hpp"
#include "screens/lesson_session.hpp"
#include "screens/shell.hpp"
#include "services/carnet.hpp"
#include "services/content.hpp"
#include "services/foyer.hpp"
#include "services/pibou.hpp"
#include "services/revision.hpp"
#include "services/seance.hpp"
#include "ui/router.hpp"
#include "ui/runtime.hpp"

namespace brindel {

using namespace ui;

// Both arguments count days since the Unix epoch. Any day up to tomorrow, past days included,
// reads "demain", and exactly two days ahead reads "après-demain". Later days give the day and
// month name, with the year added only when it differs from today's.
std::string next_review_text(std::int64_t day, std::int64_t today) {
    if (day <= today + 1) return "demain";
    if (day == today + 2) return "après-demain";
    static constexpr const char* months[] = {"janvier", "février", "mars",      "avril",   "mai",      "juin",
                                             "juillet", "août",    "septembre", "octobre", "novembre", "décembre"};
    using namespace std::chrono;
    const year_month_day date{sys_days{days{day}}};
    const year_month_day now{sys_days{days{today}}};
    const auto month_name = months[static_cast<unsigned>(date.month()) - 1];
    if (date.year() == now.year()) return fmt::format("le {} {}", static_cast<unsigned>(date.day()), month_name);
    return fmt::format("le {} {} {}", static_cast<unsigned>(date.day()), month_name, static_cast<int>(date.year()));
}

namespace {

Node arrow(const char* name) { return component(Icon, std::string(name), std::optional<std::string>("size-4 shrink-0")); }

// Only exactly one takes the singular form; zero reads "0 leçons".
std::string lessons_text(std::size_t n) { return n == 1 ? std::string("1 leçon") : fmt::format("{} leçons", n); }

// The plan of a class now, or nothing while the content loads.
std::optional<RevisionPlan> plan_now(const Contenu& contenu, const CarnetCtx& carnet, const Host& host,
                                     const std::string& level) {
    const auto& cur = contenu.curriculum.get();
    const auto& eng = contenu.engine.get();
    if (!cur.is_ready() || !eng.is_ready()) return std::nullopt;
    const std::int64_t now = now_millis(host) / 1000;
    return revision_plan(carnet.carnet.get(), *cur.value(), eng.value()->get(), level, now, local_calendar(now));
}

const LevelUi* level_of(const CurriculumDoc& doc, const std::string& level) {
    auto it = std::find_if(doc.levels.begin(), doc.levels.end(), [&](const LevelUi& l) { return l.key == level; });
    return it == doc.levels.end() ? nullptr : &*it;
}

}  // namespace

// The class page's review card. It is hidden while content loads, and also when nothing is due and
// no future review is planned.
Node RevisionsDuJour(std::string level) {
    auto& contenu = use_context<Contenu>();
    auto& carnet = use_context<CarnetCtx>();
    const Host* host = use_context<HostCtx>().host;
    const auto plan = plan_now(contenu, carnet, *host, level);
    if (!plan || (plan->due.empty() && !plan->next_day)) return empty();
    // Safe to dereference here, because a plan exists only when the curriculum is ready.
    const LevelUi* lv = level_of(*contenu.curriculum.get().value(), level);
    const std::string label = lv ? lv->label : level;
    const std::size_t due = plan->due.size();
    // The question count is capped. For example, 2 due lessons give min(kRevisionSize, 2 ×
    // kRevisionPerLesson).
    const std::size_t questions = std::min(kRevisionSize, due * kRevisionPerLesson);

    Node body = empty();
    if (due > 0) {
        body = div({cls("flex flex-col gap-3 sm:flex-row sm:items-center sm:justify-between")},
                   p({cls("text-sm leading-relaxed")},
                     strong({cls("font-bold text-2xl text-nuit tabular-nums dark:text-ciel")},
                            text(std::to_string(due))),
                     text(due == 1 ? " leçon à revoir aujourd'hui, avant qu'elle ne s'efface."
                                   : " leçons à revoir aujourd'hui, avant qu'elles ne s'effacent.")),
                   link(Route{route::Revisions{level}}, {cls(std::string(kDarkButton) + " w-full sm:w-fit")},
                        text(fmt::format("Réviser · {} questions", questions)), arrow("ArrowRight")));
    } else {
        body = p({cls("text-muted-foreground text-sm")},
                 text(fmt::format("Rien à revoir aujourd'hui — prochaine révision {}.",
                                  next_review_text(*plan->next_day, plan->today))));
    }
    return section({cls("flex flex-col gap-3 rounded-2xl border border-or/60 bg-or/10 p-5 shadow-sm"),
                    aria("label", "Révisions du jour"), test_id(fmt::format("revisions-{}", level))},
                   div({cls("flex items-center gap-3")},
                       span({cls("grid size-10 flex-none place-items-center rounded-xl bg-or/25 text-or-sombre "
                                 "dark:text-or")},
                            component(Icon, std::string("RotateCcw"), std::optional<std::string>("size-5"))),
                       div({cls("flex flex-col")},
                           h2({cls("font-heading font-semibold text-lg text-nuit leading-tight dark:text-ciel")},
                              text("Révisions du jour")),
                           p({cls("text-muted-foreground text-xs")}, text("Classe de " + label)))),
                   std::move(body));
}

namespace {

// What the recap shows for one lesson of the series.
struct RevisedLesson {
    std::string title;
    std::uint64_t errors = 0;
    std::uint64_t total = 0;
    bool operator==(const RevisedLesson&) const = default;
};

struct RevisionRecap {
    std::vector<RevisedLesson> lessons;
    std::uint64_t seconds = 0;
    bool operator==(const RevisionRecap&) const = default;
};

// The modal shown after a series ends. It lists each lesson's score and the whole series' mark,
// then what remains today or when to come back.
Node RevisionRecapCard(std::string level, RevisionRecap recap) {
    auto& contenu = use_context<Contenu>();
    auto& carnet = use_context<CarnetCtx>();
    const Host* host = use_context<HostCtx>().host;
    // Read after the attempts were recorded: what remains for today, or when to come back.
    const auto plan = plan_now(contenu, carnet, *host, level);
    std::uint64_t errors = 0, total = 0;
    std::vector<Node> rows;
    // The series mark sums errors and totals across the lessons rather than averaging the lesson
    // marks.
    for (std::size_t i = 0; i < recap.lessons.size(); ++i) {
        const auto& l = recap.lessons[i];
        errors += l.errors;
        total += l.total;
        // The right count clamps errors to the total. For 2 errors out of 5 the row reads "3
        // justes sur 5"; with exactly one right answer the "s" is dropped.
        rows.push_back(keyed(std::to_string(i),
                             component(RecapRow, l.title,
                                       l.errors == 0 ? fmt::format("{} sur {}, sans faute", l.total, l.total)
                                                     : fmt::format("{} juste{} sur {}",
                                                                   l.total - std::min(l.errors, l.total),
                                                                   l.total - std::min(l.errors, l.total) > 1 ? "s" : "",
                                                                   l.total),
                                       fmt::format("{}/20", session_mark(l.errors, l.total)))));
    }
    std::string after;
    if (plan && !plan->due.empty())
        after = fmt::format("Encore {} à revoir aujourd'hui.", lessons_text(plan->due.size()));
    else if (plan && plan->next_day)
        after = fmt::format("Prochaine révision {}.", next_review_text(*plan->next_day, plan->today));

    auto* host_ctx = try_use_context<HostCtx>();
    // Moves focus into the dialog, onto the "Retour à la classe" link that carries
    // data-recap-main. It is skipped when the host has no script runner.
    use_effect([host_ctx] {
        if (host_ctx && host_ctx->host && host_ctx->host->run_script)
            host_ctx->host->run_script("document.querySelector('[data-recap-main]')?.focus();");
    });
    return div({cls("fixed inset-0 z-[60] flex items-center justify-center overflow-y-auto bg-nuit-profonde/60 p-4 "
                    "backdrop-blur-sm"),
                role("dialog"), aria("modal", "true"), aria("labelledby", "recap-title")},
               div({cls("w-full max-w-md rounded-3xl border bg-card p-6 shadow-2xl sm:p-8")},
                   p({cls("font-semibold text-or-sombre text-xs uppercase tracking-[0.2em] dark:text-or")},
                     text("Révisions terminées")),
                   h2({id("recap-title"),
                       cls("mt-1 font-heading font-bold text-3xl text-nuit leading-tight dark:text-ciel")},
                      text(fmt::format("{} revue{}", lessons_text(recap.lessons.size()),
                                       recap.lessons.size() > 1 ? "s" : ""))),
                   div({cls("mt-4 divide-y border-y")}, std::move(rows)),
                   div({cls("mt-4 flex items-center justify-between text-sm")},
                       span({cls("text-muted-foreground")}, text(fmt::format("Temps passé : {}",
                                                                             recap_time_text(recap.seconds)))),
                       span({cls("font-semibold tabular-nums")},
                            text(fmt::format("Note de la série : {}/20", session_mark(errors, total))))),
                   after.empty() ? empty() : p({cls("mt-3 font-medium text-sm"), role("status")}, text(after)),
                   div({cls("mt-6 flex flex-col-reverse gap-3 sm:flex-row sm:justify-end")},
                       link(Route{route::Hall{}}, {cls(kOutlinedButton)}, text("Les écoles")),
                       link(Route{route::Classe{level}}, {cls(kDarkButton), data("recap-main", "")},
                            text("Retour à la classe"), arrow("ArrowRight")))));
}

}  // namespace

// The review screen. It waits for the content, redirects to the hall for an unknown level, then
// runs the drawn series on a board and swaps it for the recap once the pupil finishes.
Node Revisions(std::string level) {
    auto& contenu = use_context<Contenu>();
    auto& carnet = use_context<CarnetCtx>();
    auto& navigator = use_navigator<Route>();
    const Host* host = use_context<HostCtx>().host;
    // The drawn series, which is cleared at finish. The board's seance, a few lines below, is
    // cleared at the same moment.
    auto series = use_signal(std::optional<RevisionSeries>());
    auto recap = use_signal(std::optional<RevisionRecap>());
    // Indexed by question number. The answer handler grows them as needed, so an answer can land
    // at any index.
    auto right = use_signal(std::vector<bool>());
    auto answered_at = use_signal(std::vector<std::int64_t>());
    auto started_at = use_signal<std::int64_t>(0);
    auto board_series = use_signal(std::optional<Seance>());
    // Set before the draw's outcome is known. The screen can therefore tell "not drawn yet" apart
    // from "drawn but empty".
    auto drawn_once = use_signal(false);
    const FoyerCtx* foyer = try_use_context<FoyerCtx>();
    const std::optional<std::string> pupil = foyer ? foyer->eleve_courant() : std::nullopt;

    // Drawn once, as soon as the content is there: the series does not change under the pupil
    // when the notebook does.
    use_effect([curriculum = contenu.curriculum, engine = contenu.engine, pupil_notebook = carnet.carnet, series,
                board_series, started_at, drawn_once, host, level] {
        const auto& cur = curriculum.get();
        const auto& eng = engine.get();
        // The notebook is read with peek and the effect stops once drawn_once is set. Notebook
        // changes, including the attempts recorded at finish, never redraw the series.
        if (!cur.is_ready() || !eng.is_ready() || drawn_once.peek()) return;
        drawn_once.set(true);
        const std::int64_t now_ms = now_millis(*host);
        const auto plan = revision_plan(pupil_notebook.peek(), *cur.value(), eng.value()->get(), level, now_ms / 1000,
                                        local_calendar(now_ms / 1000));
        // The seed is the current milliseconds modulo 2147483647, so it fits in 31 bits. It is
        // also stored on the board and in each journal entry.
        const auto seed = static_cast<std::uint32_t>(now_ms % 2147483647);
        auto drawn = revision_series(**eng.value(), level, plan.due, seed);
        // An empty draw sets no series, which leads to the "Rien à revoir" section rather than to
        // a board.
        if (drawn.questions.empty()) return;
        started_at.set(now_ms);
        Seance board{"revisions/" + level, seed, {}, {}, now_ms};
        for (const auto& q : drawn.questions) board.questions.push_back(q.question);
        board_series.set(std::move(board));
        series.set(std::move(drawn));
    });

    // The tutor stays out of the way while the board is in view.
    auto tutor_flag = use_context<PibouCtx>().seance_en_cours;
    // The flag is true while a series is running. The second effect's cleanup clears it again when
    // the screen goes away.
    use_effect([tutor_flag, series] { tutor_flag.set(series.get().has_value()); });
    use_effect([tutor_flag] { return std::function<void()>([tutor_flag] { tutor_flag.set(false); }); });

    const auto& cur = contenu.curriculum.get();
    if (cur.is_pending()) return component(Patience, std::string("le programme"));
    if (cur.is_failed()) return component(Panne, cur.error());
    const LevelUi* lv = level_of(*cur.value(), level);
    if (!lv) {
        // Navigates from within the render and draws nothing for this pass.
        navigator.replace(route::Hall{});
        return empty();
    }
    const auto& eng = contenu.engine.get();
    if (eng.is_pending()) return component(Patience, std::string("les exercices"));
    if (eng.is_failed()) return component(Panne, eng.error());

    const CarnetCtx* notebook = &carnet;
    // Captures signals by value and the notebook by pointer. Does nothing if the series was
    // already cleared.
    auto finish = [=](std::uint64_t seconds) {
        const auto& s = series.peek();
        if (!s) return;
        // Each question's time runs from the previous answer (or the start) to its own.
        std::vector<std::uint64_t> millis;
        std::int64_t from = started_at.peek();
        for (std::int64_t at : answered_at.peek()) {
            millis.push_back(static_cast<std::uint64_t>(std::max<std::int64_t>(at - from, 0)));
            from = at;
        }
        const std::string at = now_iso(*host);
        RevisionRecap r{{}, seconds};
        for (auto& [key, attempt] : revision_attempts(*s, right.peek(), millis, at)) {
            auto lesson = std::find_if(s->lessons.begin(), s->lessons.end(),
                                       [&](const LessonRevision& l) { return l.key == key; });
            r.lessons.push_back({lesson->title, attempt.errors, attempt.total});
            // Each lesson's attempt is recorded before the series is cleared, so the recap's plan
            // already counts it.
            notebook->record(key, std::move(attempt), false);
        }
        series.set(std::nullopt);
        board_series.set(std::nullopt);
        recap.set(std::move(r));
    };
    // Each answer's outcome and time, for the attempts of the lessons.
    AnswerFn on_answer = [=](std::string given) {
        // Works on a copy of the seance and writes it back only after a valid answer. A rejected
        // answer leaves the board unchanged and stores nothing.
        auto s = board_series.peek();
        if (!s) return false;
        // The index is taken before answering, because answering advances the seance to the next
        // question.
        const std::size_t index = seance_next_index(*s);
        auto ok = seance_answer(*s, given);
        if (!ok) return false;
        // In the journal under its own lesson, so that the parents see the questions reviews miss.
        if (const auto& drawn = series.peek(); drawn && index < drawn->questions.size()) {
            const Question& q = s->questions[index];
            append_journal(*host, pupil,
                           JournalEntry{now_iso(*host), drawn->lessons[drawn->questions[index].lesson].key, s->seed,
                                        index, q.prompt, q.answer, s->answers.back().given, *ok});
        }
        right.update([&](std::vector<bool>& v) {
            v.resize(std::max(v.size(), index + 1));
            v[index] = *ok;
        });
        answered_at.update([&](std::vector<std::int64_t>& v) {
            v.resize(std::max(v.size(), index + 1));
            v[index] = now_millis(*host);
        });
        board_series.set(std::move(s));
        return *ok;
    };
    // Continuing after the last answer ends the series. On earlier questions the press leaves
    // everything as it is.
    std::function<void()> on_continue = [=] {
        const auto& s = board_series.peek();
        if (s && seance_finished(*s)) finish(seance_seconds(*s, now_millis(*host)));
    };

    Node board = empty();
    const auto& running = series.get();
    const auto& on_board = board_series.get();
    // There are four states: a running board; waiting for the draw; drawn but nothing to review
    // with no recap; and after finishing, where the board is empty and the recap dialog is drawn
    // below.
    if (running && on_board) {
        const std::string intro = fmt::format("{} questions tirées de {} à revoir.", on_board->questions.size(),
                                              lessons_text(running->lessons.size()));
        board = fragment(p({cls("text-muted-foreground text-sm")}, text(intro)),
                         component(LessonSession, *on_board, on_answer, on_continue));
    } else if (!drawn_once.get()) {
        board = component(Patience, std::string("la série"));
    } else if (!recap.get()) {
        const auto plan = plan_now(contenu, carnet, *host, level);
        board = section(
            {cls("flex flex-col gap-4 rounded-2xl border bg-card p-5 shadow-sm sm:p-6")},
            p({cls("leading-relaxed")},
              text(plan && plan->next_day
                       ? fmt::format("Rien à revoir aujourd'hui — prochaine révision {}.",
                                     next_review_text(*plan->next_day, plan->today))
                       : std::string("Rien à revoir pour l'instant : les leçons travaillées reviendront ici au bon "
                                     "moment."))),
            link(Route{route::Classe{level}}, {cls(std::string(kDarkButton) + " w-fit")}, text("Retour à la classe"),
                 arrow("ArrowRight")));
    }

    // The breadcrumb can use lv->label because an unknown level has already returned.
    return main_({cls("mx-auto flex w-full max-w-4xl flex-col gap-6 px-4 pt-6 pb-44 sm:px-6 sm:pt-8")},
                 nav({aria("label", "Fil d'Ariane"), cls("text-muted-foreground text-sm")},
                     ol({cls("flex flex-wrap items-center gap-x-2 gap-y-1")},
                        li({}, link(Route{route::Hall{}},
                                    {cls("flex items-center gap-1 rounded-sm hover:text-foreground hover:underline "
                                         "underline-offset-4")},
                                    component(Icon, std::string("Home"), std::optional<std::string>("size-4")),
                                    text("Hall"))),
                        li({aria("hidden", "true"), cls("text-muted-foreground/60")}, text("›")),
                        li({}, link(Route{route::Classe{level}},
                                    {cls("rounded-sm hover:text-foreground hover:underline underline-offset-4")},
                                    text(lv->label))),
                        li({aria("hidden", "true"), cls("text-muted-foreground/60")}, text("›")),
                        li({aria("current", "page"), cls("font-medium text-foreground")}, text("Révisions du jour")))),
                 header({cls("flex flex-col gap-1")},
                        p({cls("font-semibold text-or-sombre-survol text-sm tracking-wider "
                               "[font-variant-caps:all-small-caps] dark:text-or")},
                          text("Classe de " + lv->label)),
                        h1({cls("font-bold font-heading text-3xl text-nuit leading-tight sm:text-4xl dark:text-ciel")},
                           text("Révisions du jour"))),
                 std::move(board),
                 recap.get() ? component(RevisionRecapCard, level, *recap.get()) : empty());
}

}  // namespace brindel
