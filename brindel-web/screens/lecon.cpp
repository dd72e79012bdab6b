/*
 * Builds the lesson screen. It finds the level, subject and lesson in the loaded curriculum and
 * shows the lesson sheet, the chapter's lesson chips and a panel of past attempts. It also runs a
 * question series. The series state lives in signals: `series` holds the running Seance and `kept`
 * holds a saved unfinished one. `start`, `resume` and `restart` put a Seance into `series`, and
 * `on_answer` saves it after each answer. `finish` records the attempt, drops the saved copy and
 * fills `recap`. While a series runs, a history guard holds any navigation until the leave dialog
 * gets an answer.
 */
#include "lecon.hpp"

#include "review/schedule.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>

#include <fmt/format.h>
#include <utf8proc.h>

#include "engine/registry.hpp"
#include "kit/kit.hpp"
#include "screens/fiche_imprimee.hpp"
#include "screens/lesson_session.hpp"
#include "screens/shell.hpp"
#include "services/foyer.hpp"
#include "services/lecture.hpp"
#include "services/pibou.hpp"
#include "services/seance.hpp"
#include "services/suivi.hpp"
#include "ui/router.hpp"
#include "ui/runtime.hpp"

namespace brindel {

using namespace ui;

// ---- small rules --------------------------------------------------------------------------------

std::optional<std::int64_t> parse_rfc3339(std::string_view s) { return review::epoch_seconds(s); }

// Parses the RFC 3339 stamp to epoch seconds, converts it to local time and formats it as day,
// French month abbreviation and zero-padded hour and minute, for example "5 mars, 09:07". If
// parsing or the local-time conversion fails, the input text is returned unchanged, so the row
// still shows something.
std::string attempt_date_text(std::string_view at) {
    // Indexed by tm_mon, which runs from 0 for January to 11 for December.
    static constexpr const char* months[] = {"janv.", "févr.", "mars", "avr.", "mai",  "juin",
                                             "juil.", "août",  "sept.", "oct.", "nov.", "déc."};
    auto seconds = parse_rfc3339(at);
    if (!seconds) return std::string(at);
    const auto t = static_cast<std::time_t>(*seconds);
    std::tm local{};
    // The zone is read again each time: the machine's setting may change while the window is open.
#ifdef _WIN32
    _tzset();
    if (localtime_s(&local, &t) != 0) return std::string(at);
#else
    tzset();
    if (!localtime_r(&t, &local)) return std::string(at);
#endif
    // Only the hour and minute are padded to two digits; the day is written as is, so the 5th
    // gives "5", not "05".
    return fmt::format("{} {}, {:02}:{:02}", local.tm_mday, months[local.tm_mon], local.tm_hour, local.tm_min);
}

// Returns the highest rounded percentage of right answers over the attempts that have questions.
// Attempts with total 0 are skipped, so an empty list, or one holding only such attempts, gives
// nullopt.
std::optional<std::uint64_t> best_score(const std::vector<LessonAttempt>& attempts) {
    std::optional<std::uint64_t> best;
    for (const auto& a : attempts) {
        if (a.total == 0) continue;
        const double total = static_cast<double>(a.total);
        // Rounds halves up. With total 7 and 2 errors, 5/7*100 = 71.43, plus 0.5 is 71.93, which
        // floors to 71. With total 8 and 1 error, 87.5 + 0.5 gives 88.
        const double score = std::floor((total - static_cast<double>(a.errors)) / total * 100.0 + 0.5);
        // More errors than questions would give a negative score, so it is clamped to 0 before the
        // unsigned conversion.
        const auto value = score < 0 ? std::uint64_t{0} : static_cast<std::uint64_t>(score);
        if (!best || value > *best) best = value;
    }
    return best;
}

// Lowercases only the first code point of the title and keeps the rest byte for byte, so "Écrire
// des fractions" becomes "Maîtriser : écrire des fractions.". An empty title gives "Maîtriser :
// .".
std::string objective_text(std::string_view title) {
    std::string lowered;
    if (!title.empty()) {
        utf8proc_int32_t c = 0;
        // utf8proc_iterate returns the byte length of the first code point, or a value of 0 or
        // less on invalid UTF-8. In that case the title is kept as it is.
        const auto n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(title.data()),
                                        static_cast<utf8proc_ssize_t>(title.size()), &c);
        if (n > 0) {
            // Four bytes is the longest UTF-8 encoding of a single code point.
            utf8proc_uint8_t buf[4];
            const auto len = utf8proc_encode_char(utf8proc_tolower(c), buf);
            lowered.assign(reinterpret_cast<const char*>(buf), static_cast<std::size_t>(len));
            lowered += title.substr(static_cast<std::size_t>(n));
        } else {
            lowered = title;
        }
    }
    return fmt::format("Maîtriser : {}.", lowered);
}

// ---- pieces ---------------------------------------------------------------------------------------

namespace {

constexpr const char* kCard = "rounded-2xl border bg-card p-5 shadow-sm sm:p-6";
constexpr const char* kOverline = "font-semibold text-[11px] text-or-sombre-survol uppercase tracking-[0.18em] dark:text-or";

// Icon node used on every button and link arrow of this screen, always at the same size.
Node arrow(const char* name) { return component(Icon, std::string(name), std::optional<std::string>("size-4 shrink-0")); }

// The sheet with its drawings. Each paragraph, list or quotation can be heard alone, and the
// whole text (headings too) from the button by the title; tables and raw HTML stay silent.
Node SheetCard(const FicheDoc* doc) {
    // Figures that prepare_figure cannot render are dropped without a placeholder.
    std::vector<RenderedFigure> figures;
    for (const auto& f : doc->figures) {
        if (auto r = prepare_figure(f)) figures.push_back(std::move(*r));
    }
    std::vector<SheetPart> parts = sheet_parts(doc->markdown);
    std::vector<speech::Passage> whole;
    // Only parts with text join the whole-sheet reading. Each passage is keyed by sheet_scope(i),
    // so the same part uses the same scope in the margin button and in the full reading.
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (!parts[i].text.empty()) whole.push_back({sheet_scope(i), parts[i].text});
    }
    // Only paragraphs, lists and quotations with text get a margin button. Headings are read only
    // as part of the whole sheet.
    SheetMargin margin = [](std::size_t i, const SheetPart& part) -> std::optional<Node> {
        const char* label = nullptr;
        switch (part.kind) {
            case SheetPart::Kind::Paragraph: label = "Écouter ce paragraphe"; break;
            case SheetPart::Kind::List: label = "Écouter cette liste"; break;
            case SheetPart::Kind::Quote: label = "Écouter cette citation"; break;
            default: break;
        }
        if (!label || part.text.empty()) return std::nullopt;
        return component(EcouterEnMarge, std::string(label), "fiche:" + sheet_scope(i),
                         std::vector<speech::Passage>{{sheet_scope(i), part.text}});
    };
    // If no part has text, the title row shows no listen button at all.
    Node listen_all = whole.empty() ? empty()
                                    : component(Ecouter, std::string("Écouter toute la fiche"), std::string("fiche:tout"),
                                                std::move(whole));
    return section({cls(kCard), aria("labelledby", "sheet-title")},
                   div({cls("flex min-h-9 items-center justify-between gap-3")},
                       p({id("sheet-title"), cls(kOverline)}, text("La leçon")), std::move(listen_all)),
                   div({cls("mt-4")}, component(FicheView, std::move(parts), std::move(figures), std::move(margin))));
}

// Shown while the pupil reads the sheet in the middle of a session.
Node ResumeBanner(std::size_t progress, std::size_t count, std::function<void()> on_resume) {
    // `progress` is the zero-based index of the next question. Adding 1 and capping at `count`
    // means that after the last answer (progress 10 of 10) the banner still reads "question 10 sur
    // 10".
    const std::size_t shown = std::min(progress + 1, count);
    return div({cls("flex flex-col gap-3 rounded-2xl border border-or bg-or/20 p-4 sm:flex-row sm:items-center "
                    "sm:justify-between"),
                role("status")},
               p({cls("font-medium")}, text(fmt::format("Ta séance t'attend — question {} sur {}.", shown, count))),
               button({type("button"), cls(kDarkButton), on_click(on_resume)}, text("Reprendre les questions"),
                      arrow("ArrowRight")));
}

}  // namespace

// The trail goes Hall › level › subject › lesson. The last step is plain text marked aria-current
// page, not a link.
Node Breadcrumb(std::string level, std::string level_label, std::string subject, std::string subject_title,
                std::string lesson_title) {
    const char* step = "rounded-sm hover:text-foreground hover:underline underline-offset-4";
    // The separators are aria-hidden, so screen readers read only the four steps.
    auto sep = [] { return li({aria("hidden", "true"), cls("text-muted-foreground")}, text("›")); };
    return nav({aria("label", "Fil d'Ariane"), cls("text-muted-foreground text-sm")},
               ol({cls("flex flex-wrap items-center gap-x-2 gap-y-1")},
                  li({}, link(Route{route::Hall{}}, {cls(std::string(step) + " flex items-center gap-1")},
                              component(Icon, std::string("Home"), std::optional<std::string>("size-4")), text("Hall"))),
                  sep(), li({}, link(Route{route::Classe{level}}, {cls(step)}, text(level_label))), sep(),
                  li({}, link(Route{route::Curriculum{level, subject}}, {cls(step)}, text(subject_title))), sep(),
                  li({aria("current", "page"), cls("font-medium text-foreground")}, text(lesson_title))));
}

// Shows one chip per lesson of the chapter. The style is chosen in this order: current lesson
// first, then lessons done in the carnet, then the rest. Each chip also shows the best score from
// best_score.
Node ChapterTrack(std::string level, std::string subject, ChapterUi chapter, std::string current) {
    auto& carnet = use_context<CarnetCtx>();
    std::vector<Node> chips;
    for (const auto& lesson : chapter.lessons) {
        const std::string item = lesson_key(level, subject, lesson.code);
        const bool is_current = lesson.code == current;
        const char* style = is_current ? "flex h-8 items-center gap-1.5 rounded-full border border-or bg-or/15 px-2.5 font-medium text-xs"
                            : carnet.is_done(item)
                                ? "flex h-8 items-center gap-1.5 rounded-full border border-or/50 bg-or/5 px-2.5 font-medium text-xs"
                                : "flex h-8 items-center gap-1.5 rounded-full border border-border bg-card px-2.5 font-medium "
                                  "text-muted-foreground text-xs";
        const auto best = best_score(carnet.attempts_of(item));
        // A best score below 80 stays muted and 80 or more is highlighted. For example, 79 stays
        // grey and 80 turns gold. A lesson with no scored attempt shows "—".
        const char* score_style = !best        ? "text-muted-foreground tabular-nums"
                                  : *best < 80 ? "text-muted-foreground tabular-nums"
                                               : "font-semibold text-or-sombre-survol tabular-nums dark:text-or";
        chips.push_back(li({key(lesson.code)},
                           link(Route{route::Lecon{level, subject, lesson.code}},
                                // Read by its title first, then what it shows (code and best score).
                                {cls(style), title(lesson.title),
                                 aria("label", best ? fmt::format("{}, {} {}%", lesson.title, lesson.code, *best)
                                                    : fmt::format("{}, {}, pas encore faite", lesson.title, lesson.code)),
                                 aria("current", is_current ? "step" : "false")},
                                span({}, text(lesson.code)), text(" "),
                                span({cls(score_style)}, text(best ? fmt::format("{}%", *best) : std::string("—"))))));
    }
    return ul({cls("flex flex-wrap gap-2"), aria("label", "Leçons du chapitre")}, std::move(chips));
}

// An attempt with total 0 shows "à la main" and no bar. Otherwise it shows session_mark out of 20,
// plus a bar of right answers over total with an error count.
Node AttemptRow(LessonAttempt attempt) {
    const bool scored = attempt.total >= 1;
    std::optional<Node> detail;
    if (scored) {
        // When errors are equal to or greater than total, right is set to 0 instead of
        // subtracting. This keeps the bar from ever receiving a negative count.
        const auto right = attempt.errors >= attempt.total ? 0 : attempt.total - attempt.errors;
        const std::string errors_text = attempt.errors == 0   ? std::string("sans faute")
                                        : attempt.errors == 1 ? std::string("1 erreur")
                                                              : fmt::format("{} erreurs", attempt.errors);
        detail = div({cls("flex items-center gap-3")},
                     div({cls("flex-1")}, component(ProgressBar, static_cast<unsigned>(right),
                                                    static_cast<unsigned>(attempt.total), std::optional<std::string>(kTrack))),
                     span({cls(attempt.errors == 0 ? "text-muted-foreground text-xs" : "font-semibold text-destructive text-xs")},
                          text(errors_text)));
    }
    return li({cls("flex flex-col gap-1.5")},
              div({cls("flex items-baseline justify-between gap-3 text-sm")},
                  span({cls("tabular-nums")}, text(attempt_date_text(attempt.at))),
                  span({cls("font-semibold tabular-nums")},
                       text(scored ? fmt::format("{}/20", session_mark(attempt.errors, attempt.total))
                                   : std::string("à la main")))),
              std::move(detail));
}

// Builds three cards: the lesson's place in its chapter with a done count, the objective sentence,
// and the list of attempts. Below them is a link back to the subject's lessons.
Node LessonFilePanel(std::string level, std::string subject, LessonEntry entry) {
    auto& carnet = use_context<CarnetCtx>();
    const auto& lessons = entry.chapter.lessons;
    std::size_t done = 0;
    // Counts the chapter's lessons marked done in the carnet, the current one included.
    for (const auto& l : lessons) done += carnet.is_done(lesson_key(level, subject, l.code)) ? 1 : 0;
    auto at = std::find_if(lessons.begin(), lessons.end(), [&](const LessonRefUi& l) { return l.code == entry.code; });
    // The position is 1-based. If the lesson's code is not in its chapter's list, it falls back to
    // 1.
    const std::size_t position = at == lessons.end() ? 1 : static_cast<std::size_t>(at - lessons.begin()) + 1;
    const auto attempts = carnet.attempts_of(lesson_key(level, subject, entry.code));

    std::vector<Node> rows;
    // Rows are keyed by their index in the order attempts_of returns them.
    for (std::size_t i = 0; i < attempts.size(); ++i)
        rows.push_back(keyed(std::to_string(i), component(AttemptRow, attempts[i])));

    return section(
        {cls("flex flex-col gap-4"), aria("label", "Fiche de la leçon")},
        div({cls("grid gap-4 md:grid-cols-3")},
            div({cls(kCard)}, p({cls(kOverline)}, text(fmt::format("Chapitre {} · {}", entry.chapter.code, entry.chapter.title))),
                p({cls("mt-3 font-bold font-heading text-3xl text-nuit dark:text-ciel")},
                  text(fmt::format("Leçon {}", position)),
                  span({cls("font-medium text-muted-foreground text-xl")}, text(fmt::format(" / {}", lessons.size())))),
                div({cls("mt-3")}, component(ProgressBar, static_cast<unsigned>(done), static_cast<unsigned>(lessons.size()),
                                             std::optional<std::string>(kTrack))),
                p({cls("mt-2 text-muted-foreground text-sm")},
                  text(fmt::format(fmt::runtime(done < 2 ? "{} faite dans le chapitre" : "{} faites dans le chapitre"), done)))),
            div({cls(kCard)}, p({cls(kOverline)}, text("Objectif de la leçon")),
                p({cls("mt-3 leading-relaxed")}, text(objective_text(entry.title)))),
            div({cls(kCard)}, p({cls(kOverline)}, text("Tentatives")),
                rows.empty() ? p({cls("mt-3 text-muted-foreground text-sm")}, text("Aucune tentative pour l'instant."))
                             : ul({cls("mt-3 flex max-h-72 flex-col gap-3 overflow-y-auto pr-1"), attr("tabindex", "0"),
                                   aria("label", "Tentatives")},
                                  std::move(rows)))),
        link(Route{route::Curriculum{level, subject}},
             {cls("flex w-fit items-center gap-1.5 rounded-sm text-muted-foreground text-sm hover:text-foreground "
                  "hover:underline underline-offset-4")},
             arrow("ArrowLeft"), text("Toutes les leçons")));
}

// ---- the screen -----------------------------------------------------------------------------------

namespace {

// The real count of the series ("Dix questions — …" for a full one) and what lights the star.
std::string series_sentence(std::size_t count) {
    // Writes counts 1 to 10 in words and any other count in digits. So 3 gives "Trois questions",
    // 12 gives "12 questions" and 0 gives "0 questions".
    static constexpr const char* words[] = {"Une", "Deux", "Trois", "Quatre", "Cinq",
                                            "Six", "Sept", "Huit", "Neuf", "Dix"};
    const std::string n = count >= 1 && count <= 10 ? std::string(words[count - 1]) : std::to_string(count);
    return fmt::format("{} {} — les erreurs et le temps sont comptés, et une note d'au moins {}/20 allume l'étoile.", n,
                       count == 1 ? "question" : "questions", kStarMark);
}

// The offer made when the pupil comes back to a lesson whose series was left unfinished.
Node KeptSeriesCard(std::size_t next_question, std::size_t total, std::function<void()> on_resume,
                    std::function<void()> on_restart) {
    // The pupil either resumes the saved series or discards it and draws a new one.
    return section({cls("flex flex-col gap-3 rounded-2xl border border-or bg-or/20 p-4 sm:flex-row sm:items-center "
                        "sm:justify-between"),
                    aria("label", "Série non terminée"), test_id("kept-series")},
                   p({cls("font-medium")}, text("Tu n'avais pas fini ta série.")),
                   div({cls("flex flex-col gap-2 sm:flex-row")},
                       button({type("button"), cls(kDarkButton), on_click(on_resume)},
                              text(fmt::format("Reprendre ta série (question {} sur {})", next_question, total)),
                              arrow("ArrowRight")),
                       button({type("button"), cls(kOutlinedButton), on_click(on_restart)}, text("Recommencer"))));
}

// Asked before a running series is left.
Node LeaveDialog(std::function<void()> on_stay, std::function<void()> on_leave) {
    // The host is optional. Without a script runner the dialog still works, but the focus does not
    // move.
    auto* host = try_use_context<HostCtx>();
    // Puts the focus on the button tagged data-leave-stay, so pressing Enter keeps the series
    // instead of quitting it.
    use_effect([host] {
        if (host && host->host && host->host->run_script)
            host->host->run_script("document.querySelector('[data-leave-stay]')?.focus();");
    });
    // Escape counts as choosing to stay.
    return div({cls("fixed inset-0 z-[60] flex items-center justify-center bg-nuit-profonde/60 p-4 backdrop-blur-sm"),
                role("alertdialog"), aria("modal", "true"), aria("labelledby", "leave-title"),
                aria("describedby", "leave-text"), on_keydown([on_stay](const std::string& k) {
                    if (k == "Escape") on_stay();
                })},
               div({cls("w-full max-w-md rounded-3xl border bg-card p-6 shadow-2xl")},
                   h2({id("leave-title"), cls("font-heading font-bold text-2xl text-nuit dark:text-ciel")},
                      text("Quitter la série ?")),
                   p({id("leave-text"), cls("mt-2 text-muted-foreground")}, text("Tes réponses ne seront pas gardées.")),
                   div({cls("mt-6 flex flex-col-reverse gap-3 sm:flex-row sm:justify-end")},
                       button({type("button"), cls(kOutlinedButton), on_click(on_leave)}, text("Quitter la série")),
                       button({type("button"), data("leave-stay", ""), cls(kDarkButton), on_click(on_stay)},
                              text("Continuer la série")))));
}

}  // namespace

// Every signal and effect is created before the first early return, so all of them exist on every
// path through the function, including the loading and redirect paths.
Node Lecon(std::string level, std::string subject, std::string code) {
    auto& contenu = use_context<Contenu>();
    auto& carnet = use_context<CarnetCtx>();
    auto& navigator = use_navigator<Route>();
    const Host* host = use_context<HostCtx>().host;
    const FoyerCtx* foyer = try_use_context<FoyerCtx>();
    // `series` is the running Seance, while `kept` is the saved unfinished one offered on entry.
    auto series = use_signal(std::optional<Seance>());
    auto kept = use_signal(std::optional<Seance>());
    // True while the pupil reads the lesson during a series. The board stays mounted but hidden.
    auto reviewing = use_signal(false);
    auto recap = use_signal(std::optional<RecapInfo>());
    // Counts series started or resumed. It is used in the board's key, so each new series gets a
    // fresh LessonSession.
    auto sessions = use_signal(0);
    // The way out the pupil asked for while a series runs, waiting for the answer to the dialog.
    auto leaving = use_signal(std::optional<std::function<void()>>());

    // The tutor hides exactly while the board is in view, and comes back when the screen goes.
    auto tutor_flag = use_context<PibouCtx>().seance_en_cours;
    // Sets the flag only while a series runs and the board is not hidden for reviewing.
    use_effect([tutor_flag, series, reviewing] { tutor_flag.set(series.get().has_value() && !reviewing.get()); });
    // This effect only returns a cleanup, which clears the flag when the screen goes away.
    use_effect([tutor_flag] { return std::function<void()>([tutor_flag] { tutor_flag.set(false); }); });

    // The pupil whose series this is; nobody while the household is still loading.
    const bool pupils_ready = !foyer || !std::holds_alternative<ElevesPending>(foyer->pupils.get());
    const std::optional<std::string> pupil = foyer ? foyer->eleve_courant() : std::nullopt;
    // The pupil's unfinished series, read again when the pupil changes.
    use_effect([foyer, host, kept] {
        if (foyer && std::holds_alternative<ElevesPending>(foyer->pupils.get())) return;
        kept.set(load_seance(*host, foyer ? foyer->eleve_courant() : std::nullopt));
    });
    // What the pupil's knowledge tests left to review.
    auto tests = use_signal(std::vector<TestRecord>());
    use_effect([foyer, host, tests] {
        if (foyer && std::holds_alternative<ElevesPending>(foyer->pupils.get())) return;
        tests.set(load_tests(*host, foyer ? foyer->eleve_courant() : std::nullopt));
    });
    // While a series runs, leaving the lesson asks first.
    History* history = &navigator.history();
    // With no series there is no guard. When a series starts, the guard stores the navigation's
    // `proceed` in `leaving` and returns false, so the move waits for the dialog. The cleanup
    // removes the guard when the series ends or the screen goes.
    use_effect([series, leaving, history]() -> std::function<void()> {
        if (!series.get()) return {};
        const auto token = history->set_guard([leaving](const std::string&, std::function<void()> proceed) {
            leaving.set(std::move(proceed));
            return false;
        });
        return [history, token] { history->clear_guard(token); };
    });

    const auto& cur = contenu.curriculum.get();
    // The content must load before anything is resolved. It shows a waiting message while pending
    // and an error panel on failure.
    if (cur.is_pending()) return component(Patience, std::string("le programme"));
    if (cur.is_failed()) return component(Panne, cur.error());
    const CurriculumDoc& doc = *cur.value();
    auto lvl = std::find_if(doc.levels.begin(), doc.levels.end(), [&](const LevelUi& l) { return l.key == level; });
    // Each unknown part of the address sends the pupil one step up: an unknown level to the Hall,
    // a subject to its class, and a lesson to the subject's list.
    if (lvl == doc.levels.end()) {
        navigator.replace(route::Hall{});
        return empty();
    }
    auto subj = std::find_if(lvl->subjects.begin(), lvl->subjects.end(), [&](const SubjectUi& s) { return s.key == subject; });
    if (subj == lvl->subjects.end()) {
        navigator.replace(route::Classe{level});
        return empty();
    }
    // Level "cm1" and subject "maths" give the scope "cm1/maths", which is used to find entries,
    // questions and the sheet.
    const std::string scope = fmt::format("{}/{}", level, subject);
    const auto entries = lesson_entries(doc, scope);
    auto here = std::find_if(entries.begin(), entries.end(), [&](const LessonEntry& e) { return e.code == code; });
    if (here == entries.end()) {
        navigator.replace(route::Curriculum{level, subject});
        return empty();
    }
    const auto& eng = contenu.engine.get();
    if (eng.is_pending()) return component(Patience, std::string("les exercices"));
    if (eng.is_failed()) return component(Panne, eng.error());
    const Engine& engine = **eng.value();

    const LessonEntry& entry = *here;
    // The neighbours follow the order of the scope's entries. They are nullptr at either end,
    // which changes the bottom bar.
    const LessonEntry* previous = here == entries.begin() ? nullptr : &*(here - 1);
    const LessonEntry* next = here + 1 == entries.end() ? nullptr : &*(here + 1);
    // An empty series could not be practised: the lesson counts as one without exercises.
    const auto probe = lesson_questions(engine, scope, entry.title, 1);
    const bool has_exercises = probe && !probe->empty();
    const FicheDoc* sheet = fiche(engine, scope, code);
    const std::string item = lesson_key(level, subject, code);
    const bool done = carnet.is_done(item);
    const bool to_review = is_to_review(carnet.carnet.get(), tests.get(), level, subject, code);

    const auto& running = series.get();
    const bool is_reviewing = reviewing.get();
    const bool board_visible = running.has_value() && !is_reviewing;
    const auto& kept_series = kept.get();
    // The offer needs four things: no running series, pupils loaded, a saved series, and that
    // saved series belonging to this exact lesson key.
    const bool kept_here = !running && pupils_ready && kept_series && kept_series->item == item;

    // The seed is the current time in milliseconds modulo 2147483647, so it fits in 32 bits. For
    // example, 1,000,000,000,000 ms gives 1,420,104,145.
    auto start = [=, &engine] {
        const auto now = now_millis(*host);
        const auto seed = static_cast<std::uint32_t>(now % 2147483647);
        auto drawn = draw_seance(engine, scope, entry.title, item, seed, now);
        // If no series can be drawn, nothing is saved or started. The reviewing flag is still
        // cleared and the page still scrolls up.
        if (drawn) {
            sessions.update([](int& n) { ++n; });
            // Kept from the first moment: a series closed before its first answer is offered too.
            save_seance(*host, pupil, *drawn);
            // The saved-series offer is hidden because a new series now runs in its place.
            kept.set(std::nullopt);
            series.set(std::move(drawn));
        }
        reviewing.set(false);
        scroll_to_top(*host);
    };

    // What the recap needs is read now: the board may end after the content changed.
    std::uint64_t chapter_done = 0;
    // Counts the chapter's lessons already done. The recap adds this lesson when it is not yet
    // done, so 2 done out of 5 becomes 3/5.
    for (const auto& l : entry.chapter.lessons) chapter_done += carnet.is_done(lesson_key(level, subject, l.code)) ? 1 : 0;
    // Errors, total and seconds start at 0 and the mistakes list starts empty; finish fills them
    // from the ended series.
    RecapInfo recap_base{entry.title, fmt::format("Chapitre {}", entry.chapter.code),
                         next ? std::optional<std::string>(next->code) : std::nullopt, 0, 0, 0,
                         chapter_done + (done ? 0 : 1), entry.chapter.lessons.size(), {}};
    const CarnetCtx* notebook = &carnet;
    // Returns at once if no series is running, so a second call does nothing. The order is: clear
    // the board, record the attempt in the carnet, drop the saved copy, then open the recap.
    auto finish = [=] {
        auto ended = series.peek();
        if (!ended) return;
        const auto now = now_millis(*host);
        series.set(std::nullopt);
        reviewing.set(false);
        notebook->record(item, seance_attempt(*ended, now), false);
        drop_seance(*host, pupil);
        RecapInfo r = recap_base;
        r.errors = seance_errors(*ended);
        r.total = seance_total(*ended);
        r.seconds = seance_seconds(*ended, now);
        // Answers and questions are paired by index. Each wrong answer lists the prompt, what was
        // given and what was expected.
        for (std::size_t i = 0; i < ended->answers.size(); ++i)
            if (!ended->answers[i].right)
                r.mistakes.push_back({ended->questions[i].prompt, ended->answers[i].given, ended->questions[i].answer});
        recap.set(std::move(r));
    };
    // The index is read before seance_answer, which moves on to the next question. It returns
    // false when no series runs or when seance_answer gives no result, and then nothing is saved
    // or logged.
    AnswerFn on_answer = [=](std::string text) {
        auto s = series.peek();
        if (!s) return false;
        const std::size_t index = seance_next_index(*s);
        auto right = seance_answer(*s, text);
        if (!right) return false;
        // Kept after every answer, so that closing the program loses nothing.
        save_seance(*host, pupil, *s);
        const Question& q = s->questions[index];
        // Each journal line holds the series seed and question index along with the prompt, the
        // expected answer, the given answer and whether it was right.
        append_journal(*host, pupil,
                       JournalEntry{now_iso(*host), item, s->seed, index, q.prompt, q.answer, s->answers.back().given, *right});
        // Storing the updated copy back into the signal is what makes the board show the next
        // state.
        series.set(std::move(s));
        return *right;
    };
    // Wired to the board's continue action. It ends the series only once every question has been
    // answered.
    std::function<void()> on_continue = [=] {
        const auto& s = series.peek();
        if (s && seance_finished(*s)) finish();
    };
    auto resume = [=] {
        // Read again: the time spent on this page before resuming does not count.
        auto again = load_seance(*host, pupil);
        // The offer is cleared even when the saved series is gone or belongs to another lesson. In
        // those cases nothing starts.
        kept.set(std::nullopt);
        if (!again || again->item != item) return;
        sessions.update([](int& n) { ++n; });
        const bool complete = seance_finished(*again);
        series.set(std::move(again));
        reviewing.set(false);
        // Every answer was given before the program closed: only the recording was missing.
        if (complete) finish();
        scroll_to_top(*host);
    };
    // The saved series is dropped first, then a new one is drawn through `start`.
    auto restart = [=] {
        drop_seance(*host, pupil);
        kept.set(std::nullopt);
        start();
    };

    std::vector<Node> page;
    page.push_back(keyed("trail", component(Breadcrumb, level, lvl->label, subject, subj->title, entry.title)));
    page.push_back(keyed(
        "heading",
        header({cls("flex flex-col gap-1")},
               p({cls("font-semibold text-or-sombre-survol text-sm tracking-wider [font-variant-caps:all-small-caps] "
                      "dark:text-or")},
                 text(entry.domain)),
               h1({cls("font-bold font-heading text-3xl text-nuit leading-tight sm:text-4xl dark:text-ciel")}, text(entry.title)),
               to_review ? p({cls("w-fit rounded-full bg-destructive/10 px-2.5 py-0.5 font-semibold text-destructive text-xs"),
                              test_id("to-review")},
                             text("À revoir : le dernier test l'a repérée"))
                         : empty(),
               p({cls("text-muted-foreground text-sm")},
                 text(fmt::format("Chapitre {} — {} · leçon {}", entry.chapter.code, entry.chapter.title, code))))));

    // Keyed by the session count so each series has its own board. While reviewing it is only
    // hidden, which keeps its state for when the pupil comes back.
    if (running) {
        page.push_back(keyed(
            fmt::format("session-{}", sessions.peek()),
            div({cls(is_reviewing ? "hidden" : "flex flex-col gap-3")},
                button({type("button"),
                        cls("flex w-fit items-center gap-1.5 rounded-md px-2 py-1 text-muted-foreground text-sm "
                            "hover:bg-muted hover:text-foreground"),
                        on_click([reviewing, host] {
                            reviewing.set(true);
                            scroll_to_top(*host);
                        })},
                       arrow("ArrowLeft"), text("Revoir la leçon")),
                component(LessonSession, *running, on_answer, on_continue))));
    }

    // Shown when no board is in view: the resume banner while reviewing, the saved-series offer,
    // the sheet, the start card when no series runs, and always the attempts panel.
    if (!board_visible) {
        std::vector<Node> content;
        if (is_reviewing)
            content.push_back(keyed("resume", component(ResumeBanner, seance_next_index(*running), running->questions.size(),
                                                        std::function<void()>([reviewing, host] {
                                                            reviewing.set(false);
                                                            scroll_to_top(*host);
                                                        }))));
        // The next question shown is 1-based and capped at the series size, so a fully answered
        // saved series reads "10 sur 10".
        if (kept_here)
            content.push_back(keyed("kept", component(KeptSeriesCard,
                                                      std::min(seance_next_index(*kept_series) + 1, kept_series->questions.size()),
                                                      kept_series->questions.size(), std::function<void()>(resume),
                                                      std::function<void()>(restart))));
        if (sheet) content.push_back(keyed("sheet", component(SheetCard, sheet)));
        if (!running) {
            content.push_back(keyed(
                "start",
                section({cls(std::string(kCard) + " flex flex-col gap-4"), aria("label", "Exercices")},
                        component(ChapterTrack, level, subject, entry.chapter, code),
                        p({cls("text-muted-foreground leading-relaxed")},
                          text(has_exercises
                                   ? series_sentence(probe->size())
                                   : "Les exercices de cette leçon arrivent — elle sera validée par le prochain test qui la couvre.")),
                        has_exercises && !kept_here
                            ? button({type("button"), cls(std::string(kDarkButton) + " w-full sm:w-fit"), on_click(start)},
                                     text(done ? "Refaire la leçon" : "Commencer la leçon"), arrow("ArrowRight"))
                            : empty(),
                        has_exercises ? component(ImprimerFiche, *eng.value(), scope, entry.title,
                                                  fmt::format("{} · {}", lvl->label, subj->title))
                                      : empty())));
        }
        content.push_back(keyed("file", component(LessonFilePanel, level, subject, entry)));
        page.push_back(keyed("content", div({cls("flex flex-col gap-6")}, std::move(content))));
    }

    // Away from the answer controls while the board shows, so that a hurried tap misses them.
    page.push_back(keyed(
        "bar",
        nav({cls(board_visible ? "mt-24 flex items-center justify-between gap-3 border-t pt-6"
                               : "mt-2 flex items-center justify-between gap-3 border-t pt-6"),
             aria("label", "Leçons voisines")},
            previous ? link(Route{route::Lecon{level, subject, previous->code}},
                            {cls(kOutlinedButton), aria("label", "Leçon précédente"), title(previous->title)},
                            arrow("ArrowLeft"), span({cls("sm:hidden")}, text("Précédente")),
                            span({cls("hidden sm:inline")}, text("Leçon précédente")))
                     : div({aria("hidden", "true")}),
            next ? link(Route{route::Lecon{level, subject, next->code}},
                        {cls(board_visible ? kOutlinedButton : kDarkButton), aria("label", "Leçon suivante"), title(next->title)},
                        span({cls("sm:hidden")}, text("Suivante")), span({cls("hidden sm:inline")}, text("Leçon suivante")),
                        arrow("ArrowRight"))
                 : link(Route{route::Curriculum{level, subject}}, {cls(board_visible ? kOutlinedButton : kDarkButton)},
                        text("Retour aux leçons"), arrow("ArrowRight")))));

    // The recap card can go back to the lesson or move on. Moving on goes to the lesson code it
    // gives, or back to the subject's list when it gives none.
    if (const auto& open = recap.get()) {
        auto on_review = [recap] { recap.set(std::nullopt); };
        auto on_next = [recap, &navigator, host, level, subject](std::optional<std::string> to) {
            recap.set(std::nullopt);
            if (to) navigator.push(route::Lecon{level, subject, *to});
            else navigator.push(route::Curriculum{level, subject});
            scroll_to_top(*host);
        };
        page.push_back(keyed("recap", component(LessonRecapCard, *open, std::function<void()>(on_review),
                                                std::function<void(std::optional<std::string>)>(on_next))));
    }

    // Staying only clears the held navigation, and the guard stays in place. Leaving drops the
    // saved series and clears the board before running the held navigation.
    if (const auto& way_out = leaving.get()) {
        auto stay = [leaving] { leaving.set(std::nullopt); };
        auto leave = [=, go = *way_out] {
            leaving.set(std::nullopt);
            drop_seance(*host, pupil);
            series.set(std::nullopt);
            reviewing.set(false);
            go();
        };
        page.push_back(keyed("leave", component(LeaveDialog, std::function<void()>(stay), std::function<void()>(leave))));
    }

    return main_({cls("mx-auto flex w-full max-w-4xl flex-col gap-6 px-4 pt-6 pb-44 sm:px-6 sm:pt-8")}, std::move(page));
}

}  // namespace brindel
