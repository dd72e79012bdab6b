/*
 * Builds the class screen for one level. `Classe` looks the level up in the curriculum from the
 * `Contenu` context. It shows a waiting or failure panel while the curriculum is pending or
 * failed, and sends an unknown level to the hall. Otherwise it turns each subject into its lesson
 * keys with `subject_lesson_keys` and counts the ones the `CarnetCtx` notebook marks done. The
 * sums feed the banner's gauge, the teacher card and each `SubjectMissions` panel. `TeacherCard`
 * and `SubjectMissions` each keep a boolean signal that a click toggles, to flip the card or open
 * the panel. The banner also links every class of the same stage.
 */
#include "classe.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "kit/kit.hpp"
#include "screens/recitation.hpp"
#include "screens/revision.hpp"
#include "screens/shell.hpp"
#include "services/carnet.hpp"
#include "services/suivi.hpp"
#include "ui/runtime.hpp"

namespace brindel {

using namespace ui;

// The curricula map is keyed "level/subject". For "cp" and "francais" it looks up "cp/francais",
// then walks domains, chapters and lessons in order, making one notebook key per lesson with
// `lesson_key`. A missing entry gives an empty list, which the screens show as 0 of 0.
std::vector<std::string> subject_lesson_keys(const CurriculumDoc& doc, std::string_view level,
                                             std::string_view subject) {
    std::vector<std::string> keys;
    auto it = doc.curricula.find(fmt::format("{}/{}", level, subject));
    if (it == doc.curricula.end()) return keys;
    for (const auto& domain : it->second)
        for (const auto& chapter : domain.chapters)
            for (const auto& lesson : chapter.lessons) keys.push_back(lesson_key(level, subject, lesson.code));
    return keys;
}

namespace {

// Lessons of the list that the notebook counts as done; keys it holds for lessons the
// curriculum no longer has never enter the count.
unsigned done_count(const CarnetCtx& carnet, const std::vector<std::string>& keys) {
    // Only keys in the list are tested, so a done key such as one for a removed lesson never
    // raises the count.
    return static_cast<unsigned>(std::count_if(keys.begin(), keys.end(), [&](const std::string& k) { return carnet.is_done(k); }));
}

// Wraps a C string into the optional class argument that `Icon` and `ProgressBar` take.
std::optional<std::string> classes(const char* c) { return std::optional<std::string>(c); }

// The theme's muted colour hardly shows on a card: the gauges' track is a tint of the ink.
constexpr const char* kTrack = "bg-nuit/10 dark:bg-white/10";

Node Items(const std::vector<std::string>& items) {
    std::vector<Node> out;
    // One list entry per item, in order; an empty vector gives an empty list.
    for (const auto& item : items) out.push_back(li({}, text(item)));
    return ul({cls("flex list-disc flex-col gap-1 pl-5 text-sm leading-snug marker:text-or-sombre")}, std::move(out));
}

Node Heading(std::string what) {
    return h3({cls("mb-2 font-heading font-semibold text-nuit text-lg dark:text-ciel")}, text(std::move(what)));
}

}  // namespace

Node CardStat(std::string icon, std::string caption, std::string value) {
    return div({cls("flex items-center gap-3 rounded-xl border px-3 py-2")},
               component(Icon, std::move(icon), classes("size-5 flex-none text-nuit dark:text-ciel")),
               span({cls("flex flex-col")},
                    span({cls("text-[10px] text-muted-foreground uppercase tracking-wider")}, text(std::move(caption))),
                    span({cls("font-bold text-sm")}, text(std::move(value)))));
}

Node TeacherCard(LevelUi level, unsigned done, unsigned total) {
    // The signal persists across renders of this card, and its value picks which face is built.
    auto flipped = use_signal(false);
    const bool back = flipped.get();
    Node face = empty();
    if (!back) {
        face = fragment(
            span({cls("flex items-center gap-3 bg-nuit p-4 text-white dark:bg-nuit-profonde")},
                 span({cls("grid size-12 flex-none place-items-center rounded-full border-2 border-or bg-white/10")},
                      component(Icon, std::string("GraduationCap"), classes("size-6 text-or"))),
                 span({cls("flex min-w-0 flex-col")}, span({cls("font-bold")}, text(level.teacher.name)),
                      span({cls("text-[10px] text-white/70 uppercase tracking-wider")},
                           text(fmt::format("{} de {}", level.teacher.role, level.label))))),
            span({cls("flex flex-col items-center gap-1 px-4 py-6")},
                 span({cls("font-bold font-heading text-5xl text-nuit dark:text-ciel")}, text(level.label)),
                 span({cls("text-muted-foreground text-sm")}, text(fmt::format("{} · {}", level.cycle, level.age)))),
            span({cls("block border-t px-4 py-2 text-center text-muted-foreground text-xs")},
                 text("Cliquer pour retourner la carte")));
    } else {
        // The back face: subject count, acquired lessons as done/total, and cycle, with a gauge on
        // the same figures.
        face = fragment(
            span({cls("flex flex-col bg-nuit px-4 py-3 text-white dark:bg-nuit-profonde")},
                 span({cls("font-bold")}, text(level.teacher.name)),
                 span({cls("text-[10px] text-or uppercase tracking-wider")}, text("La classe en chiffres"))),
            span({cls("flex flex-col gap-2 p-4")},
                 component(CardStat, std::string("BookOpen"), std::string("Matières"),
                           std::to_string(level.subjects.size())),
                 // Lessons, as everywhere else (the hall counts the same ones).
                 component(CardStat, std::string("Check"), std::string("Leçons acquises"),
                           fmt::format("{}/{}", done, total)),
                 component(CardStat, std::string("GraduationCap"), std::string("Cycle"),
                           fmt::format("{} · {}", level.cycle, level.age)),
                 span({cls("block pt-1")}, component(ProgressBar, done, total, classes(kTrack)))));
    }
    // The whole card is one button, so keyboard and pointer both flip it; aria-pressed mirrors
    // which face is shown.
    return button({type("button"), cls("w-60 overflow-hidden rounded-2xl border bg-card text-left shadow-sm"),
                   aria("pressed", back ? "true" : "false"), on_click([flipped] { flipped.set(!flipped.peek()); })},
                  std::move(face));
}

Node SubjectMissions(std::string level, SubjectUi subject, std::vector<std::string> lesson_keys) {
    auto& carnet = use_context<CarnetCtx>();
    auto open = use_signal(false);
    // total counts the subject's lessons; done counts only those keys, through `done_count`.
    const unsigned total = static_cast<unsigned>(lesson_keys.size());
    const unsigned done = done_count(carnet, lesson_keys);
    // A subject with no lessons is 0 of 0, and the `total > 0` test keeps it from turning gold.
    const bool complete = total > 0 && done == total;
    const bool is_open = open.get();
    // The same id names the panel and is given to the header's aria-controls, so the two stay
    // paired.
    const std::string panel = fmt::format("missions-{}", subject.key);

    Node body = empty();
    // The body is built only while open, so a closed subject renders no objectives, notions or
    // link.
    if (is_open) {
        // The note shows only when present. The lessons link appears only when total is above
        // zero, singular for one lesson and plural with the count otherwise.
        body = div(
            {id(panel), cls("flex flex-col gap-5 border-t p-5")},
            subject.note ? p({cls("rounded-xl border bg-muted/50 p-3 text-muted-foreground text-sm")}, text(*subject.note))
                         : empty(),
            div({}, Heading("Ce qu'on vise cette année"), Items(subject.objectifs)),
            div({cls("grid gap-5 sm:grid-cols-2")}, div({}, Heading("Notions travaillées"), Items(subject.notions)),
                div({}, Heading("Activités à la maison"), Items(subject.activites))),
            total > 0 ? link(Route{route::Curriculum{level, subject.key}},
                             {cls("flex w-full items-center justify-center gap-2 rounded-xl border px-4 py-2.5 "
                                  "font-semibold text-sm hover:bg-muted/40")},
                             text(total == 1 ? std::string("Ouvrir la leçon") : fmt::format("Ouvrir les {} leçons", total)),
                             component(Icon, std::string("ArrowRight"), classes("size-4")))
                      : empty());
    }
    // The header button carries the tile (gold when complete), the title, the progress chip from
    // `avancement_of` and the gauge. A chevron rotates while open.
    return section(
        {cls("overflow-hidden rounded-2xl border bg-card shadow-sm")},
        button({type("button"), cls("flex w-full items-center gap-4 p-4 text-left hover:bg-muted/40"),
                aria("expanded", is_open ? "true" : "false"), aria("controls", panel),
                on_click([open] { open.set(!open.peek()); })},
               span({cls(complete ? "grid size-11 flex-none place-items-center rounded-xl bg-or/25 text-or-sombre "
                                    "dark:text-or"
                                  : "grid size-11 flex-none place-items-center rounded-xl bg-nuit/10 text-nuit "
                                    "dark:bg-ciel/15 dark:text-ciel")},
                    component(Icon, subject.icon.value_or("BookOpen"), classes("size-5"))),
               span({cls("flex min-w-0 flex-1 flex-col gap-2")},
                    span({cls("flex flex-wrap items-center justify-between gap-2")},
                         span({cls("font-semibold")}, text(subject.title)),
                         span({cls("rounded-full bg-muted px-2.5 py-0.5 font-medium text-xs tabular-nums")},
                              text(avancement_text(avancement_of(carnet, lesson_keys))))),
                    component(ProgressBar, done, total, classes(kTrack))),
               component(Icon, std::string("ChevronDown"),
                         classes(is_open ? "size-5 flex-none rotate-180 text-muted-foreground transition-transform"
                                         : "size-5 flex-none text-muted-foreground transition-transform"))),
        std::move(body));
}

Node Classe(std::string level) {
    auto& contenu = use_context<Contenu>();
    auto& carnet = use_context<CarnetCtx>();
    auto& navigator = use_navigator<Route>();
    // Captures the level by value so the effect below can use the same lookup after this render.
    auto find = [level](const CurriculumDoc& doc) -> const LevelUi* {
        auto it = std::find_if(doc.levels.begin(), doc.levels.end(), [&](const LevelUi& l) { return l.key == level; });
        return it == doc.levels.end() ? nullptr : &*it;
    };
    // A class the curriculum lacks leads to the hall.
    use_effect([curriculum = contenu.curriculum, &navigator, find] {
        const auto& s = curriculum.get();
        // Acts only once the curriculum is ready, so pending and failed states never redirect.
        // `replace` keeps the unknown class out of the history.
        if (s.is_ready() && !find(*s.value())) navigator.replace(route::Hall{});
    });

    const auto& state = contenu.curriculum.get();
    if (state.is_pending()) return component(Patience, std::string("le programme"));
    if (state.is_failed()) return component(Panne, state.error());
    const CurriculumDoc& doc = *state.value();
    const LevelUi* found = find(doc);
    // Reached for an unknown level while the effect's redirect is still to happen: nothing is
    // drawn.
    if (!found) return empty();
    const LevelUi& lv = *found;

    std::vector<Node> missions;
    unsigned done = 0, total = 0;
    std::vector<std::string> all_keys;
    // For each subject, keys are appended to `all_keys` before being moved into `SubjectMissions`;
    // swapping the two would copy from a moved-from vector.
    for (const auto& subject : lv.subjects) {
        auto keys = subject_lesson_keys(doc, lv.key, subject.key);
        done += done_count(carnet, keys);
        total += static_cast<unsigned>(keys.size());
        all_keys.insert(all_keys.end(), keys.begin(), keys.end());
        // Keyed by subject key so each panel keeps its own open flag when the list is rebuilt.
        missions.push_back(keyed(subject.key, component(SubjectMissions, lv.key, subject, std::move(keys))));
    }
    // The recitation cards come after every subject.
    missions.push_back(keyed("recitations", component(CartesRecitation, lv.key)));

    std::vector<Node> siblings;
    // Siblings follow the document's level order and only share the current stage. The current
    // class gets the solid style and aria-current.
    for (const auto& other : doc.levels) {
        if (other.stage != lv.stage) continue;
        bool self = other.key == lv.key;
        siblings.push_back(keyed(
            other.key,
            link(Route{route::Classe{other.key}},
                 {cls(self ? "rounded-full bg-white px-3 py-1.5 text-nuit text-sm hover:bg-white/90"
                           : "rounded-full border border-white/25 bg-white/10 px-3 py-1.5 text-sm text-white "
                             "backdrop-blur-sm hover:bg-white/20"),
                  when(self, aria("current", "page"))},
                 text(other.label))));
    }

    // On the night banner the page's night-blue focus ring turns gold.
    Node hero = section(
        {cls("relative isolate flex min-h-80 flex-col justify-between gap-6 overflow-hidden rounded-3xl "
             "bg-nuit-profonde p-6 text-white shadow-sm md:min-h-[26rem] md:p-8 [&_:focus-visible]:outline-or")},
        img({cls("absolute inset-0 -z-20 size-full object-cover"), src(lv.fresco), alt("")}),
        div({cls("absolute inset-0 -z-10 bg-linear-to-t from-nuit-profonde/95 to-nuit-profonde/30")}),
        link(Route{route::Hall{}},
             // A solid night ground: the class picture behind may be light anywhere.
             {cls("inline-flex w-fit items-center gap-2 rounded-full bg-nuit-profonde px-3 py-1.5 text-sm "
                  "ring-1 ring-white/30 hover:bg-nuit")},
             component(Icon, std::string("ArrowLeft"), classes("size-4")), text("Les écoles")),
        div({cls("flex flex-col gap-5")},
            div({cls("flex items-center gap-4")},
                span({cls("grid size-14 flex-none place-items-center rounded-2xl bg-or text-nuit")},
                     component(Icon, std::string("GraduationCap"), classes("size-7"))),
                div({cls("flex min-w-0 flex-col gap-1")},
                    h1({cls("font-bold font-heading text-4xl leading-tight text-shadow-md md:text-5xl")},
                       text("Classe de " + lv.label)),
                    p({cls("text-sm text-white/90 text-shadow-sm")},
                      text(fmt::format("{} · {} — votre {} : ", lv.cycle, lv.age, lv.teacher.role)),
                      strong({cls("font-bold text-white")}, text(lv.teacher.name))))),
            div({cls("flex items-center gap-3")},
                div({cls("flex-1")}, component(ProgressBar, done, total, std::optional<std::string>("bg-white/20"))),
                span({cls("flex-none font-semibold text-or text-sm tabular-nums")},
                     text(avancement_text(avancement_of(carnet, all_keys))))),
            nav({cls("flex flex-wrap gap-2"), aria("label", "Les classes de l'école")}, std::move(siblings))));

    // Page order: banner, the day's revisions, then the teacher card beside the missions, and the
    // footnote.
    return main_(
        {cls("mx-auto flex w-full max-w-4xl flex-col gap-6 px-6 py-8")}, std::move(hero),
        keyed("revisions", component(RevisionsDuJour, lv.key)),
        div({cls("flex flex-col items-center gap-6 md:flex-row md:items-start")},
            div({cls("flex-none md:sticky md:top-6")}, component(TeacherCard, lv, done, total)),
            div({cls("flex w-full min-w-0 flex-1 flex-col gap-4")}, std::move(missions))),
        p({cls("flex items-center justify-center gap-2 text-center text-muted-foreground text-xs")},
          component(Icon, std::string("Home"), classes("size-4 flex-none")),
          text("Programmes officiels de l'Éducation nationale — les missions se cochent au rythme de l'enfant.")));
}

}  // namespace brindel
