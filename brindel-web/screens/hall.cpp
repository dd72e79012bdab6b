/*
 * Builds the hall screen: a fixed table of four school stages, one button per stage, a dark panel
 * for the shown stage and a grid of that stage's class cards, with the day's reviews above. Hall
 * reads the curriculum and household contexts and takes the stage of the current pupil's class, or
 * primaire. A stage button stores its key in a signal that overrides that default. stage_levels,
 * school_of_stage and lesson_count derive the levels, the school and the figures for that stage.
 * The per-card counts and the panel's lesson total both come from subject_lesson_keys, so the
 * panel total equals the sum of the card totals.
 */
#include "hall.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "kit/kit.hpp"
#include "screens/classe.hpp"
#include "screens/revision.hpp"
#include "screens/shell.hpp"
#include "services/carnet.hpp"
#include "ui/runtime.hpp"

namespace brindel {

using namespace ui;

namespace {

// Rows are in display order. stage_row falls back to kStages[0], so an unknown key lands on
// whichever row is first, here primaire. Only the superieure row has has_classes false. That makes
// the panel read "filières" and "Bientôt" and the hall show a placeholder instead of class cards.
constexpr StageRow kStages[] = {
    {"primaire", "École primaire", "Les fondations",
     "Cinq classes, du CP au CM2 : lire, écrire, compter, se situer dans le temps et l'espace — tout le socle, "
     "mené à la maison au rythme de l'enfant.",
     "CP → CM2", "6", true},
    {"college", "Collège", "Le temps des disciplines",
     "De la 6e à la 3e : chaque matière prend son autonomie — la 6e achève le cycle du primaire, puis "
     "physique-chimie, SVT et technologie se séparent et une deuxième langue vivante commence, jusqu'au brevet.",
     "6e → 3e", "8 à 10", true},
    {"lycee", "Lycée", "Le chemin du bac",
     "Seconde, première, terminale : le tronc commun pour tous, puis trois enseignements de spécialité choisis en "
     "première, deux conservés en terminale — et le grand oral au bout.",
     "2de → Tle", "6 à 10", true},
    {"superieure", "École supérieure", "Après le bac",
     "Études supérieures : méthodes, filières et repères pour s'orienter. Le programme arrive.", "Bac +", "—", false},
};

// Both arms of the ternaries below must be std::string, as must the arguments to text(), so the
// table's string_views are copied through here.
std::string str(std::string_view s) { return std::string(s); }

// True for an empty string and for strings made only of space or the control characters 9 to 13
// (tab to carriage return). The unsigned char cast keeps UTF-8 bytes from comparing as negative;
// such bytes never count as blank. So a teacher label of "  " shows the name alone.
bool is_blank(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); });
}

}  // namespace

// A span over the static array, so it stays valid for the whole run.
std::span<const StageRow> stage_table() { return kStages; }

// Linear search by key; a key the table lacks still yields a renderable row, the first one.
const StageRow& stage_row(std::string_view key) {
    for (const auto& row : kStages)
        if (row.key == key) return row;
    return kStages[0];
}

// The pointers point into doc.levels and are valid only as long as doc is unchanged. A level whose
// stage matches no row, such as the fixture's "Petite section", never appears in any stage's list.
std::vector<const LevelUi*> stage_levels(const CurriculumDoc& doc, std::string_view stage) {
    std::vector<const LevelUi*> out;
    for (const auto& level : doc.levels)
        if (level.stage == stage) out.push_back(&level);
    return out;
}

// Levels are walked from last to first, so the latest enrolled level wins whatever the order of
// the inscriptions. For each level only the first inscription naming it is looked at. A level with
// no inscription is skipped, but an inscription whose school id is unknown stops the walk.
// Example: cm2→"zz", cp→"b" gives the stage's first school, not "b", because cm2 is tried first
// and breaks.
const Etablissement* school_of_stage(const std::vector<const LevelUi*>& levels, const EtablissementsDoc* schools,
                                     std::string_view stage) {
    if (!schools) return nullptr;
    const auto& list = schools->etablissements;
    for (auto level = levels.rbegin(); level != levels.rend(); ++level) {
        auto enrolment = std::find_if(schools->inscriptions.begin(), schools->inscriptions.end(),
                                      [&](const Inscription& i) { return i.level == (*level)->key; });
        if (enrolment == schools->inscriptions.end()) continue;
        auto school = std::find_if(list.begin(), list.end(),
                                   [&](const Etablissement& e) { return e.id == enrolment->schoolId; });
        if (school != list.end()) return &*school;
        break;
    }
    auto first = std::find_if(list.begin(), list.end(), [&](const Etablissement& e) { return e.stage == stage; });
    return first == list.end() ? nullptr : &*first;
}

// Sums subject_lesson_keys over every subject of every level, the same keys Hall counts for each
// card's total.
std::size_t lesson_count(const CurriculumDoc& doc, const std::vector<const LevelUi*>& levels) {
    std::size_t n = 0;
    for (const auto* level : levels)
        for (const auto& subject : level->subjects) n += subject_lesson_keys(doc, level->key, subject.key).size();
    return n;
}

// Renders nothing when there is no current pupil. The name stays empty if the current id is not
// among the household's pupils.
Node BandeauEleve() {
    auto& foyer = use_context<FoyerCtx>();
    auto open = use_signal(false);
    auto current = foyer.eleve_courant();
    if (!current) return empty();
    auto pupils = foyer.eleves();
    auto me = std::find_if(pupils.begin(), pupils.end(), [&](const Eleve& e) { return e.id == *current; });
    std::string name = me == pupils.end() ? std::string() : me->firstName;
    // A pupil with an account of their own does not share the family's chooser.
    bool can_change = pupils.size() >= 2 &&
                      std::none_of(pupils.begin(), pupils.end(), [](const Eleve& e) { return e.userId.has_value(); });

    // The chooser lists every pupil, the current one included, and is built only while it is open
    // and switching is allowed. Choosing a pupil sets the household's current pupil and closes the
    // chooser.
    std::vector<Node> chooser;
    if (can_change && open.get()) {
        for (const auto& pupil : pupils)
            chooser.push_back(keyed(pupil.id, button({type("button"),
                                                      cls("rounded-full border bg-card px-3 py-1.5 text-sm "
                                                          "hover:bg-muted/40"),
                                                      on_click([&foyer, open, id = pupil.id] {
                                                          // The id is captured by value because the loop
                                                          // variable is gone when the click runs.
                                                          foyer.choisir_eleve(id);
                                                          open.set(false);
                                                      })},
                                                     text(pupil.firstName))));
    }
    return div({cls("flex flex-wrap items-center gap-3")},
               span({cls("rounded-full bg-or/20 px-3 py-1 font-semibold text-nuit text-sm dark:text-or")},
                    text("Parcours de " + name)),
               can_change ? button({type("button"), cls("text-muted-foreground text-xs underline underline-offset-4"),
                                    aria("expanded", open.get() ? "true" : "false"),
                                    on_click([open] { open.set(!open.peek()); })},
                                   text(open.get() ? "Fermer" : "Changer d'enfant"))
                          : empty(),
               chooser.empty() ? empty() : div({cls("flex w-full flex-wrap gap-2")}, std::move(chooser)));
}

// The "group" class lets the arrow and picture react to hover over the whole card. The hall tests
// also use that class to tell class cards apart from other links. The text line reads, for
// example, "3 matières · 0/5 leçons acquises — Mme Lune".
Node ClassCard(LevelUi level, unsigned done, unsigned total) {
    return link(Route{route::Classe{level.key}},
                {cls("group flex flex-col overflow-hidden rounded-xl border bg-card text-left shadow-sm "
                     "transition-shadow hover:shadow-md")},
                div({cls("flex items-start justify-between gap-3 px-5 pt-4")},
                    div({cls("flex flex-col")},
                        span({cls("font-bold font-heading text-3xl text-nuit leading-tight dark:text-ciel")},
                             text(level.label)),
                        span({cls("text-muted-foreground text-xs")}, text(fmt::format("{} · {}", level.cycle, level.age)))),
                    component(Icon, std::string("ArrowRight"),
                              std::optional<std::string>("mt-2 size-5 flex-none text-muted-foreground "
                                                         "transition-transform group-hover:translate-x-1"))),
                p({cls("px-5 pt-2 pb-4 text-sm")},
                  text(fmt::format("{} matières · {}/{} leçons acquises — {}", level.subjects.size(), done, total,
                                   level.teacher.name))),
                div({cls("h-24 overflow-hidden border-t bg-muted")},
                    img({cls("size-full object-cover transition-transform duration-500 group-hover:scale-105"),
                         src(level.fresco), alt("")})));
}

namespace {

// A value above its caption; StagePanel lays three of these side by side.
Node Figure(std::string value, std::string caption) {
    return div({cls("flex flex-col gap-0.5")},
               span({cls("font-bold font-heading text-2xl text-or leading-none")}, text(std::move(value))),
               span({cls("text-[11px] text-white/70 uppercase tracking-wider")}, text(std::move(caption))));
}

// When a named school is found it replaces the stage title as heading, and the tagline becomes
// "title · tagline". Otherwise the stage's own title and tagline are used. The address, and for a
// pupil with no school the note, come after the figure grid.
Node StagePanel(const StageRow& row, const std::vector<const LevelUi*>& levels, std::size_t lessons,
                const Etablissement* school, bool pupil, const std::optional<std::string>& foyer_url) {
    std::vector<Node> parts;
    // The photo appears only when the school has an image URL; its alt falls back to empty when
    // the school has no name.
    if (school && school->imageUrl)
        parts.push_back(img({cls("h-32 w-full rounded-2xl object-cover md:h-40"), src(*school->imageUrl),
                             alt(school->name.value_or(""))}));
    bool named = school && school->name;
    parts.push_back(h2({cls("font-bold font-heading text-3xl leading-tight")},
                       text(named ? *school->name : str(row.title))));
    parts.push_back(p({cls("font-semibold text-or text-sm")},
                      text(named ? fmt::format("{} · {}", row.title, row.tagline) : str(row.tagline))));
    if (school && !school->teachers.empty()) {
        std::vector<Node> chips;
        for (const auto& t : school->teachers)
            chips.push_back(li({cls("rounded-full bg-white/10 px-3 py-1 text-xs")},
                               text(is_blank(t.label) ? t.name : fmt::format("{} — {}", t.label, t.name))));
        parts.push_back(ul({cls("flex flex-wrap gap-2")}, std::move(chips)));
    }
    parts.push_back(p({cls("text-sm text-white/85 leading-relaxed")}, text(str(row.description))));
    // With the test fixture's primary levels CP (5 lessons), CE1 (1) and CM2 (0), the figures read
    // "CP → CM2 / 3 classes", "6 / matières" and "6 / leçons". For superieure, has_classes false
    // swaps in "filières" and "Bientôt".
    parts.push_back(div(
        {cls("grid grid-cols-3 gap-4 border-white/15 border-t pt-4")},
        component(Figure, str(row.range),
                  row.has_classes ? fmt::format("{} classes", levels.size()) : std::string("filières")),
        component(Figure, str(row.subject_count), std::string("matières")),
        component(Figure, row.has_classes ? std::to_string(lessons) : std::string("Bientôt"),
                  std::string("leçons"))));
    if (school && school->address) parts.push_back(p({cls("text-white/55 text-xs")}, text(*school->address)));
    // Shown only to a pupil whose stage has no school at all, neither enrolled nor fallback. The
    // link is added only when the schools document carries a household URL.
    if (pupil && !school) {
        parts.push_back(div(
            {cls("flex flex-col gap-2 rounded-xl border border-white/20 bg-white/5 p-4 text-sm text-white/85")},
            p({}, text("Cette école n'a pas encore de nom ici — le sien, sa photo, ses professeurs se renseignent "
                       "dans votre espace, sur la fiche de votre enfant.")),
            foyer_url ? a({href(*foyer_url), attr("target", "_blank"), attr("rel", "noreferrer noopener"),
                           cls("w-fit font-semibold text-or underline underline-offset-4")},
                          text("Ouvrir mon espace Marvelin"))
                      : empty()));
    }
    // The page's focus ring is night blue: on this night-blue panel it turns gold.
    return section({cls("flex flex-col gap-4 rounded-3xl bg-nuit p-6 text-white shadow-sm md:p-8 "
                        "dark:bg-nuit-profonde dark:ring-1 dark:ring-white/10 [&_:focus-visible]:outline-or"),
                    aria("label", str(row.title))},
                   std::move(parts));
}

}  // namespace

// Shows Patience while the curriculum loads and Panne if it failed. Everything below assumes a
// loaded CurriculumDoc.
Node Hall() {
    auto& contenu = use_context<Contenu>();
    auto& foyer = use_context<FoyerCtx>();
    // Nothing picked yet: the stage of the current pupil's class.
    auto picked = use_signal(std::optional<std::string>());
    const auto& state = contenu.curriculum.get();
    if (state.is_pending()) return component(Patience, std::string("le programme"));
    if (state.is_failed()) return component(Panne, state.error());
    const CurriculumDoc& doc = *state.value();

    // If several levels share the current class key, the last one's stage wins. Example: class
    // "6e" in the fixture gives "college".
    const auto classe = foyer.classe_courante();
    std::string stage = "primaire";
    for (const auto& l : doc.levels)
        if (classe && l.key == *classe) stage = l.stage;
    const StageRow& row = stage_row(picked.get().value_or(stage));
    auto levels = stage_levels(doc, row.key);
    const auto& schools = foyer.schools.get();
    // Without a schools document, nullptr is passed and school_of_stage returns none, so the panel
    // shows only the stage's own text.
    const Etablissement* school = school_of_stage(levels, schools ? &*schools : nullptr, row.key);
    bool pupil = foyer.eleve_courant().has_value();

    std::vector<Node> stage_buttons;
    // Exactly one button is pressed, the one of the shown row; a click stores the stage key, which
    // stage_row resolves on the next render.
    for (const auto& r : stage_table()) {
        bool on = r.key == row.key;
        stage_buttons.push_back(
            button({type("button"),
                    cls(on ? "rounded-2xl border-2 border-or bg-or/10 p-4 text-left"
                           : "rounded-2xl border bg-card p-4 text-left hover:bg-muted/40"),
                    aria("pressed", on ? "true" : "false"), on_click([picked, k = str(r.key)] { picked.set(k); })},
                   span({cls("block font-bold")}, text(str(r.title))),
                   span({cls("block text-muted-foreground text-xs")}, text(str(r.tagline)))));
    }

    Node classes = empty();
    // Three outcomes: a placeholder for a stage without classes, nothing at all for a stage whose
    // curriculum has no levels (Lycée in the fixture), or the card grid.
    if (!row.has_classes) {
        classes = div({cls("rounded-2xl border-2 border-dashed p-8 text-center text-muted-foreground text-sm")},
                      text("Le programme de l'école supérieure arrive."));
    } else if (!levels.empty()) {
        const CarnetCtx& carnet = use_context<CarnetCtx>();
        std::vector<Node> cards;
        for (const auto* level : levels) {
            // The class page's own count: its lessons, and those the notebook holds as done.
            unsigned done = 0, total = 0;
            for (const auto& subject : level->subjects) {
                // Only curriculum keys are counted, so a done key the curriculum no longer has is
                // ignored. Example: done keys fr-1, fr-2 and "gone" under cp give 2 out of CP's 5.
                for (const auto& key : subject_lesson_keys(doc, level->key, subject.key)) {
                    ++total;
                    if (carnet.is_done(key)) ++done;
                }
            }
            Node card = component(ClassCard, *level, done, total);
            // The pupil's own class stands out.
            if (classe && level->key == *classe)
                card = div({cls("relative rounded-xl ring-4 ring-or")}, std::move(card),
                           span({cls("absolute -top-3 left-4 rounded-full bg-or px-2 py-0.5 font-semibold text-nuit text-xs")},
                                text("Ta classe")));
            // Cards are keyed by level key, so each card keeps its identity across renders when
            // the stage changes.
            cards.push_back(keyed(level->key, std::move(card)));
        }
        classes = div({cls("grid gap-4 sm:grid-cols-2")}, std::move(cards));
    }

    // The reviews of the current pupil's class; with no class known, those of every class the
    // notebook has lessons of.
    std::vector<std::string> review_levels;
    if (classe) {
        review_levels.push_back(*classe);
    } else {
        const Carnet& notebook = use_context<CarnetCtx>().carnet.get();
        for (const auto& level : doc.levels) {
            // The trailing slash keeps a level key from matching another key that merely starts
            // with it. A key counts when it appears either among done lessons or among attempts,
            // whose entries are pairs keyed by lesson.
            const std::string prefix = level.key + "/";
            auto mentions = [&](const std::string& key) { return key.starts_with(prefix); };
            if (std::any_of(notebook.done.begin(), notebook.done.end(), mentions) ||
                std::any_of(notebook.attempts.begin(), notebook.attempts.end(),
                            [&](const auto& item) { return mentions(item.first); }))
                review_levels.push_back(level.key);
        }
    }
    std::vector<Node> reviews;
    // One review block per level, keyed by level; the reviews section is left out entirely when
    // the list is empty.
    for (const auto& level : review_levels) reviews.push_back(keyed(level, component(RevisionsDuJour, level)));

    return main_({cls("mx-auto flex w-full max-w-5xl flex-col gap-6 px-6 py-8")},
                 header({cls("flex flex-col gap-2")}, component(BandeauEleve),
                        div({cls("flex flex-wrap items-baseline justify-between gap-3")},
                            h1({cls("font-extrabold text-3xl text-nuit tracking-tight dark:text-ciel")}, text("Les écoles")),
                            link(Route{route::Parents{}}, {cls("text-sm underline underline-offset-4")},
                                 text("Espace parents"))),
                        p({cls("text-muted-foreground text-sm")},
                          text("Quatre écoles sous un même toit — choisis la tienne, puis ta classe."))),
                 reviews.empty() ? empty() : div({cls("flex flex-col gap-3")}, std::move(reviews)),
                 div({cls("grid gap-6 md:grid-cols-[280px_1fr]")},
                     nav({cls("grid grid-cols-2 content-start gap-3 md:grid-cols-1"), aria("label", "Les écoles")},
                         std::move(stage_buttons)),
                     div({cls("flex min-w-0 flex-col gap-6")},
                         StagePanel(row, levels, lesson_count(doc, levels), school, pupil,
                                    schools ? schools->foyerUrl : std::nullopt),
                         std::move(classes))));
}

}  // namespace brindel
