/*
 * Builds the parents' space: a lock screen when a parent code is stored, otherwise a dashboard of
 * one child's figures over a chosen period, plus child removal, the parent code settings and
 * read-aloud settings. bilan_vue joins a child's traces with curriculum titles and hands them to
 * bilan_of; the result feeds both the on-screen cards and bilan_document, which writes the same
 * figures as a standalone printable HTML page. The charts come from render_chart as SVG strings
 * and are post-processed by text substitution. The child and period shown live in a Vu signal. A
 * new Vu is read from the store whenever another child or a longer period is picked.
 */
#include "parents.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "screens/eleves.hpp"
#include "screens/shell.hpp"
#include "services/code_parent.hpp"
#include "services/foyer.hpp"
#include "services/lecture.hpp"
#include "sheets/chart.hpp"
#include "ui/runtime.hpp"

namespace brindel {

using namespace ui;

namespace {

// Each entry pairs the value sent by the period menu, in days, with its label; the same table
// fills the menu options and names the period in captions.
const char* const kPeriodes[][2] = {{"7", "7 derniers jours"}, {"30", "30 derniers jours"},
                                    {"90", "3 derniers mois"}, {"365", "12 derniers mois"}};

// A period in the table gets its label, e.g. 90 gives "3 derniers mois". Any other count falls
// back to a plain count, e.g. 14 gives "14 derniers jours".
std::string periode_text(int days) {
    for (const auto& p : kPeriodes)
        if (std::to_string(days) == p[0]) return p[1];
    return fmt::format("{} derniers jours", days);
}

// The chart renderer draws in the night blue of the light theme; drawn in the text's colour
// instead, the page picks one that shows on its background (dark theme included).
std::string themed(std::string svg) {
    // Every occurrence of the colour is replaced, scanning left to right. The text between hits is
    // copied unchanged, and so is the tail after the last hit.
    std::string out;
    out.reserve(svg.size());
    constexpr std::string_view night = "#1D3A57";
    // Each pass appends the text up to the hit, or up to the end when there is none. Resuming just
    // past the colour means a replaced hit is never matched again.
    for (std::size_t at = 0;;) {
        auto hit = svg.find(night, at);
        out.append(svg, at, hit == std::string::npos ? std::string::npos : hit - at);
        if (hit == std::string::npos) break;
        out += "currentColor";
        at = hit + night.size();
    }
    return out;
}

// A day without work has no bar: its "0" over the axis would only crowd the chart. Value texts
// are the chart's texts without an opacity (the day labels have one).
std::string drop_zero_values(std::string svg) {
    // The scan copies the text between elements untouched and decides on each text element as a
    // whole.
    std::string out;
    out.reserve(svg.size());
    std::size_t at = 0;
    while (true) {
        const auto open = svg.find("<text ", at);
        const auto close = open == std::string::npos ? open : svg.find("</text>", open);
        // A missing "<text " or an unclosed one ends the scan, and the remainder is kept verbatim.
        if (close == std::string::npos) {
            out.append(svg, at, std::string::npos);
            return out;
        }
        // 7 is the length of "</text>", so the view spans from the opening tag through its closing
        // tag.
        const std::string_view element(svg.data() + open, close + 7 - open);
        // Only a value of exactly 0 or 0 min is a candidate. A label such as "10" does not end
        // with ">0</text>" because its character before the 0 is not ">".
        const bool zero = element.ends_with(">0</text>") || element.ends_with(">0 min</text>");
        out.append(svg, at, open - at);
        // An element carrying "opacity" is kept even when it reads 0, since that marks it as a day
        // label, not a value.
        if (!zero || element.find("opacity") != std::string_view::npos) out.append(element);
        at = close + 7;
    }
}

// One row of the figures table: a label and a function that formats that row from one span's
// Chiffres. The same rows serve the screen and the printed page.
struct Ligne {
    const char* label;
    std::string (*value)(const Chiffres&);
};

// The lambdas capture nothing, so they convert to the plain function pointers Ligne holds.
const Ligne kLignes[] = {
    {"Leçons pratiquées", [](const Chiffres& c) { return std::to_string(c.lecons); }},
    {"Séances", [](const Chiffres& c) { return std::to_string(c.seances); }},
    {"Contrôles passés", [](const Chiffres& c) { return std::to_string(c.controles); }},
    {"Moyenne", [](const Chiffres& c) { return note_text(c.moyenne); }},
    {"Erreurs", [](const Chiffres& c) { return fmt::format("{} sur {} questions", c.erreurs, c.questions); }},
    {"Temps passé", [](const Chiffres& c) { return duree_text(c.secondes); }},
};

// Every text put into the printed HTML goes through this. Chart SVG and the fixed markup are the
// only things added unescaped.
std::string esc(std::string_view s) { return escape_html(s); }

// Titles are keyed "level/subject", as filled by bilan_vue. Without a curriculum the bare subject
// key is shown.
std::string subject_title(const BilanVue& vue, const MatiereBilan& m) {
    auto it = vue.titres.find(m.level + "/" + m.subject);
    return it != vue.titres.end() ? it->second : m.subject;
}

// "à revoir depuis le contrôle du 12/12/2026 · dernier essai : 8/20".
std::string revoir_detail(const ARevoir& r) {
    // Without a test date the wording stays generic. The last try's mark is added only when that
    // try had questions, so a zero total is never turned into a mark.
    std::string t = r.depuis.empty() ? std::string("à revoir après un contrôle")
                                     : fmt::format("à revoir depuis le contrôle du {}", r.depuis);
    if (r.last && r.last->total > 0)
        t += fmt::format(" · dernier essai : {}", note_text(mark_of(*r.last)));
    return t;
}

// What the parent reads under a mistake: the lesson and how often.
std::string manque_detail(const BilanVue& vue, const Manque& m) {
    // The figures stay with their words when the line wraps.
    if (m.question)
        return fmt::format("{} · manquée {}\u00a0fois sur\u00a0{}", titre_de(vue, m.key), m.erreurs, m.questions);
    // Lesson and test mistakes count their sittings. Tests count "passages", and anything else,
    // including a key that does not parse, counts "séances".
    auto k = split_item_key(m.key);
    const bool test = k && k->kind == "test";
    return fmt::format("{} sur {} ({})", count_text(static_cast<std::size_t>(m.erreurs), "erreur", "erreurs"),
                       count_text(static_cast<std::size_t>(m.questions), "question", "questions"),
                       test ? count_text(m.tentatives, "passage", "passages") : count_text(m.tentatives, "séance", "séances"));
}

// True when at least one mistake is counted per lesson or test rather than per question; only then
// is the note about older sittings shown.
bool any_exercise(const Bilan& b) {
    return std::any_of(b.manques.begin(), b.manques.end(), [](const Manque& m) { return !m.question; });
}

constexpr std::string_view kSansDetail =
    "Pour les séances et les contrôles plus anciens, seul le nombre d'erreurs est connu.";

}  // namespace

// Fills the title map and the options for bilan_of, then runs it. Without a curriculum no title is
// known, and titre_de falls back to the keys.
BilanVue bilan_vue(const Traces& traces, const CurriculumDoc* doc, std::string enfant,
                   const std::optional<std::string>& classe, int days, std::int64_t now_ms, int utc_offset_minutes) {
    const Carnet& carnet = traces.carnet;
    BilanVue vue;
    vue.enfant = std::move(enfant);
    vue.days = days;
    BilanOptions o;
    o.now_ms = now_ms;
    o.utc_offset_minutes = utc_offset_minutes;
    o.days = days;
    if (doc) {
        // The scopes to name: the child's class and every one the notebook mentions.
        std::set<std::string> scopes;
        // Records a title for each subject of the given level and marks it as a scope to name. A
        // level the curriculum lacks adds nothing.
        auto note_level = [&](const std::string& level) {
            for (const auto& l : doc->levels) {
                if (l.key != level) continue;
                for (const auto& s : l.subjects) {
                    scopes.insert(l.key + "/" + s.key);
                    vue.titres[l.key + "/" + s.key] = fmt::format("{} · {}", s.title, l.label);
                }
            }
        };
        // The child's class also limits the subjects bilan_of reports on, and gives the class
        // label shown under the heading.
        if (classe) {
            note_level(*classe);
            for (const auto& l : doc->levels)
                if (l.key == *classe) {
                    vue.classe = l.label;
                    for (const auto& s : l.subjects) o.subjects.push_back(l.key + "/" + s.key);
                }
        }
        // Every level found in attempts, completed items or tests gets named too, so past work
        // from another class still shows titles. Keys that do not split are skipped.
        std::set<std::string> levels;
        for (const auto& [key, list] : carnet.attempts)
            if (auto k = split_item_key(key)) levels.insert(k->level);
        for (const auto& key : carnet.done)
            if (auto k = split_item_key(key)) levels.insert(k->level);
        for (const auto& t : traces.tests)
            if (auto k = split_item_key(t.item)) levels.insert(k->level);
        for (const auto& l : levels)
            if (!classe || l != *classe) note_level(l);
        // For each named scope, the lesson count is given to bilan_of, and titles are added for
        // the scope's overall test, each lesson and each chapter test. Lessons of one chapter
        // write that chapter's test title again with the same text.
        for (const auto& scope : scopes) {
            auto entries = lesson_entries(*doc, scope);
            o.lesson_totals[scope] = entries.size();
            const auto slash = scope.find('/');
            const std::string level = scope.substr(0, slash), subject = scope.substr(slash + 1);
            // The scope's title was set by note_level, so this lookup reads it.
            const std::string& named = vue.titres[scope];
            vue.titres[test_key(level, subject, "all")] = fmt::format("Test de connaissances — {}", named);
            for (const auto& e : entries) {
                vue.titres[lesson_key(level, subject, e.code)] = e.title;
                vue.titres[test_key(level, subject, e.chapter.code)] =
                    fmt::format("Test du chapitre « {} » — {}", e.chapter.title, named);
            }
        }
    }
    // bilan_of gets the options built above, so the period, subjects and totals all apply.
    vue.bilan = bilan_of(traces, o);
    return vue;
}

// Falls back in order: the mapped title, then a wording built from the parsed key, then the raw
// key when it does not parse.
std::string titre_de(const BilanVue& vue, const std::string& key) {
    if (auto it = vue.titres.find(key); it != vue.titres.end()) return it->second;
    auto k = split_item_key(key);
    if (!k) return key;
    if (k->kind == "test") return fmt::format("Test de connaissances ({}, {})", k->subject, k->name);
    if (k->kind == "recitation") return "Récitation : " + k->name;
    return k->name;
}

// Returns an empty string, meaning no chart, when no time was spent at all or when rendering
// fails.
std::string chart_temps(const Bilan& b) {
    std::uint64_t total = 0;
    for (const auto& bar : b.temps) total += bar.secondes;
    if (total == 0) return {};
    nlohmann::json data = nlohmann::json::array();
    // More than ten bars counts as crowded. With 30 bars, labels stay on bars 0, 5, 10, 15, 20, 25
    // and 29.
    const bool sparse = b.temps.size() > 10;
    for (std::size_t i = 0; i < b.temps.size(); ++i) {
        // Every label would overlap on a month: one in five, and the last.
        bool labelled = !sparse || i % 5 == 0 || i + 1 == b.temps.size();
        // Seconds become minutes with one decimal: 125 s gives 125/6 ≈ 20.83, rounded to 21, then
        // 2.1.
        data.push_back({{"label", labelled ? b.temps[i].label : std::string()},
                        {"value", std::round(static_cast<double>(b.temps[i].secondes) / 6.0) / 10.0}});
    }
    // No unit on a crowded chart: an empty one would still be written after each value.
    nlohmann::json spec{{"kind", "bar"}, {"data", data}};
    if (!sparse) spec["unit"] = "min";
    auto svg = render_chart(spec);
    if (!svg) return {};
    // Zero values are removed before the colour swap. The two passes touch different parts of the
    // SVG, so their order does not change the output.
    return themed(drop_zero_values(std::move(*svg)));
}

// A line needs at least two points, so fewer notes give no chart, and the screen explains why.
std::string chart_notes(const Bilan& b) {
    if (b.notes.size() < 2) return {};
    nlohmann::json data = nlohmann::json::array();
    const bool sparse = b.notes.size() > 10;
    for (std::size_t i = 0; i < b.notes.size(); ++i) {
        bool labelled = !sparse || i % 5 == 0 || i + 1 == b.notes.size();
        data.push_back({{"x", labelled ? b.notes[i].label : std::string()}, {"y", b.notes[i].note}});
    }
    auto svg = render_chart({{"kind", "line"}, {"data", data}});
    return svg ? themed(std::move(*svg)) : std::string();
}

// Writes the whole report as one HTML page with its own A4 print styles. The sections are the
// heading, a figures table with a period column, charts when any exist, subjects when any, items
// to review, recurring mistakes and a footer with printed_on.
std::string bilan_document(const BilanVue& vue, std::string_view printed_on) {
    const Bilan& b = vue.bilan;
    std::string h;
    // Reserving up front only avoids repeated growth as the sections are appended.
    h.reserve(16384);
    h += "<!doctype html><html lang=\"fr\"><head><meta charset=\"utf-8\"><title>";
    h += esc(fmt::format("Bilan de {}", vue.enfant));
    h += R"(</title><style>
@page { size: A4; margin: 16mm 14mm; }
:root { --color-nuit: #1D3A57; }
body { font-family: "DejaVu Sans", "Liberation Sans", sans-serif; color: #1f2328; font-size: 10.5pt; margin: 0; }
h1 { font-size: 20pt; color: #1D3A57; margin: 0 0 2mm; }
h2 { font-size: 12.5pt; color: #1D3A57; margin: 6mm 0 2mm; border-bottom: 0.4mm solid #E8C87A; padding-bottom: 1mm; }
p.sub { margin: 0; color: #555; }
table { border-collapse: collapse; width: 100%; }
th, td { border: 0.2mm solid #c8ccd2; padding: 1.4mm 2mm; text-align: left; }
th { background: #f3f1ea; }
td.n { text-align: right; font-variant-numeric: tabular-nums; }
.charts { display: flex; gap: 6mm; }
.charts figure { margin: 0; flex: 1; break-inside: avoid; }
.charts svg { width: 100%; height: auto; color: #1D3A57; }
figcaption { font-weight: bold; margin-bottom: 1mm; }
section { break-inside: avoid; }
footer { margin-top: 8mm; color: #777; font-size: 8.5pt; }
ol.manques li { margin-bottom: 1.5mm; break-inside: avoid; }
p.note { color: #555; font-size: 9pt; }
@media screen { body { max-width: 190mm; margin: 10mm auto; } }
@media print { a { color: inherit; text-decoration: none; } }
</style></head><body>)";
    // The subtitle leaves out the class part when the class label is empty.
    h += "<h1>" + esc(fmt::format("Bilan de {}", vue.enfant)) + "</h1>";
    h += "<p class=\"sub\">" +
         esc(fmt::format("{}{} · du {} au {}", vue.classe.empty() ? std::string() : vue.classe + " · ",
                         periode_text(vue.days), b.debut, b.fin)) +
         "</p>";

    // Unlike the screen's table, this one adds the whole period as a fourth column.
    h += "<section><h2>En chiffres</h2><table><thead><tr><th></th><th>Aujourd'hui</th><th>7 jours</th><th>30 jours</th><th>"
         "Période</th></tr></thead><tbody>";
    for (const auto& l : kLignes)
        h += fmt::format("<tr><th>{}</th><td class=\"n\">{}</td><td class=\"n\">{}</td><td class=\"n\">{}</td><td "
                         "class=\"n\">{}</td></tr>",
                         esc(l.label), esc(l.value(b.aujourdhui)), esc(l.value(b.semaine)), esc(l.value(b.mois)),
                         esc(l.value(b.periode)));
    h += "</tbody></table></section>";

    auto temps = chart_temps(b);
    auto notes = chart_notes(b);
    // The section appears when at least one chart was drawn, and holds only the charts that exist.
    if (!temps.empty() || !notes.empty()) {
        h += "<section><h2>Au fil des jours</h2><div class=\"charts\">";
        if (!temps.empty()) h += "<figure><figcaption>Temps par jour (minutes)</figcaption>" + temps + "</figure>";
        if (!notes.empty()) h += "<figure><figcaption>Notes sur 20</figcaption>" + notes + "</figure>";
        h += "</div></section>";
    }

    if (!b.matieres.empty()) {
        h += "<section><h2>Par matière</h2><table><thead><tr><th>Matière</th><th>Leçons acquises</th><th>Pratiquées</th>"
             "<th>Au programme</th></tr></thead><tbody>";
        for (const auto& m : b.matieres)
            h += fmt::format("<tr><td>{}</td><td class=\"n\">{}</td><td class=\"n\">{}</td><td class=\"n\">{}</td></tr>",
                             esc(subject_title(vue, m)), m.acquises, m.pratiquees,
                             m.total ? std::to_string(m.total) : std::string("—"));
        h += "</tbody></table></section>";
    }

    h += "<section><h2>À revoir</h2>";
    if (b.a_revoir.empty()) h += "<p>Aucune leçon à revoir.</p>";
    else {
        h += "<ul>";
        for (const auto& r : b.a_revoir)
            h += "<li><strong>" + esc(titre_de(vue, r.key)) + "</strong> — " + esc(revoir_detail(r)) + "</li>";
        h += "</ul>";
    }
    h += "</section><section><h2>Les erreurs qui reviennent</h2>";
    if (b.manques.empty()) h += "<p>Aucune erreur sur la période.</p>";
    else {
        h += "<ol class=\"manques\">";
        // A question-level mistake shows its prompt and expected answer. A lesson or test mistake
        // shows its title instead.
        for (const auto& m : b.manques) {
            if (m.question)
                h += "<li><strong>" + esc(m.prompt) + "</strong><br>" + esc(manque_detail(vue, m)) +
                     " · réponse attendue : <strong>" + esc(m.expected) + "</strong></li>";
            else
                h += "<li><strong>" + esc(titre_de(vue, m.key)) + "</strong><br>" + esc(manque_detail(vue, m)) + "</li>";
        }
        h += "</ol>";
        // The note explains why some entries have no question detail.
        if (any_exercise(b)) h += "<p class=\"note\">" + esc(kSansDetail) + "</p>";
    }
    h += "</section><footer>" + esc(fmt::format("Marvelin Brindel · imprimé le {}", printed_on)) +
         "</footer></body></html>";
    return h;
}

namespace {

// ---- the screen -------------------------------------------------------------------------------

Node Tableau(const Bilan& b) {
    // The same rows as the printed table, without the period column.
    std::vector<Node> rows;
    for (const auto& l : kLignes)
        rows.push_back(tr({}, th({attr("scope", "row"), cls("py-1.5 pr-3 text-left font-medium")}, text(l.label)),
                          td({cls("py-1.5 pr-3 tabular-nums")}, text(l.value(b.aujourdhui))),
                          td({cls("py-1.5 pr-3 tabular-nums")}, text(l.value(b.semaine))),
                          td({cls("py-1.5 tabular-nums")}, text(l.value(b.mois)))));
    return div({cls("overflow-x-auto")},
               table({cls("w-full text-sm"), test_id("chiffres")},
                     thead({}, tr({cls("border-b text-left text-muted-foreground")}, th({}, text("")),
                                  th({attr("scope", "col"), cls("py-1.5 pr-3")}, text("Aujourd'hui")),
                                  th({attr("scope", "col"), cls("py-1.5 pr-3")}, text("7 jours")),
                                  th({attr("scope", "col"), cls("py-1.5")}, text("30 jours")))),
                     tbody({}, std::move(rows))));
}

// The title also labels the section for assistive technology.
Node Carte(std::string title, Node body) {
    return section({cls("flex flex-col gap-3 rounded-2xl border bg-card p-5 shadow-sm"), aria("label", title)},
                   h2({cls("font-bold text-lg text-nuit dark:text-ciel")}, text(title)), std::move(body));
}

// The drawing is one image for screen readers: its name says the caption and the figures drawn.
Node Graphique(std::string caption, std::string svg, std::string empty_text, std::string spoken) {
    // With no drawing, empty_text is shown instead, so a missing chart still says why.
    if (svg.empty()) return p({cls("text-muted-foreground text-sm")}, text(std::move(empty_text)));
    // The SVG is injected as raw markup. The wrapper sets the text colour that currentColor,
    // substituted in themed, picks up in each theme.
    return figure({cls("flex flex-col gap-1")}, figcaption({cls("font-semibold text-sm")}, text(caption)),
                  div({cls("w-full max-w-xl text-nuit dark:text-ciel [&>svg]:h-auto [&>svg]:w-full"), role("img"),
                       aria("label", fmt::format("{} : {}", caption, spoken)), inner_html(std::move(svg))}));
}

// The days (or weeks) with work and their time; the chart's own labels skip most days.
std::string temps_parle(const Bilan& b) {
    // More than 31 bars are read as weekly totals, matching the caption's "semaine".
    const bool weekly = b.temps.size() > 31;
    std::string out;
    for (const auto& bar : b.temps) {
        // Days with no time are left out of the spoken list. The chart is only drawn when some
        // time exists, so this text is never the sole content.
        if (bar.secondes == 0) continue;
        if (!out.empty()) out += " ; ";
        out += fmt::format("{}{}, {}", weekly ? "semaine du " : "", bar.label, duree_text(bar.secondes));
    }
    return out + ".";
}

// Every note is read, one per labelled day, separated by semicolons.
std::string notes_parle(const Bilan& b) {
    std::string out;
    for (const auto& n : b.notes) {
        if (!out.empty()) out += " ; ";
        out += fmt::format("{}, {}", n.label, note_text(n.note));
    }
    return out + ".";
}

// Removing a child asks twice; its notebook is then moved aside, never deleted.
Node RetraitEnfant(Eleve e) {
    // step is 0 for the "Retirer" link, 1 for the first confirmation and 2 for the final one. Each
    // Annuler returns to 0.
    auto& foyer = use_context<FoyerCtx>();
    auto step = use_signal(0);
    auto failed = use_signal(false);
    std::vector<Node> parts;
    parts.push_back(component(Avatar, e.avatar.value_or(""), std::string("size-9")));
    parts.push_back(span({cls("font-semibold")}, text(e.firstName)));
    if (step.get() == 0) {
        parts.push_back(button({type("button"), cls("ml-auto text-sm underline underline-offset-4"),
                                on_click([step] { step.set(1); })},
                               text("Retirer")));
    } else if (step.get() == 1) {
        parts.push_back(p({cls("basis-full text-sm")},
                          text(fmt::format("Retirer {} de cet ordinateur ? Son cahier sera mis de côté, pas effacé.",
                                           e.firstName))));
        parts.push_back(button({type("button"), cls("rounded-full border px-3 py-1 text-sm"), on_click([step] { step.set(2); })},
                               text("Oui, retirer")));
        parts.push_back(button({type("button"), cls("text-sm underline underline-offset-4"), on_click([step] { step.set(0); })},
                               text("Annuler")));
    } else {
        parts.push_back(p({cls("basis-full text-sm font-semibold")},
                          text(fmt::format("Vraiment ? {} n'apparaîtra plus dans la liste.", e.firstName))));
        // The removal runs only from the second confirmation. The row returns to step 0 whatever
        // the outcome, and a failure leaves the alert shown.
        parts.push_back(button({type("button"), cls("rounded-full bg-destructive px-3 py-1 text-sm text-white"),
                                on_click([&foyer, step, failed, id = e.id] {
                                    if (!foyer.retirer_eleve(id)) failed.set(true);
                                    step.set(0);
                                })},
                               text(fmt::format("Retirer {} définitivement", e.firstName))));
        parts.push_back(button({type("button"), cls("text-sm underline underline-offset-4"), on_click([step] { step.set(0); })},
                               text("Annuler")));
    }
    if (failed.get())
        parts.push_back(p({role("alert"), cls("basis-full text-sm text-destructive")},
                          text("L'enfant n'a pas pu être retiré : rien n'a changé.")));
    return li({cls("flex flex-wrap items-center gap-3 py-2")}, std::move(parts));
}

Node CodeParent() {
    const Host* host = use_context<HostCtx>().host;
    // Whether a code exists is read from the store once, when the scope's slot is first created,
    // and then kept in a signal that saving and clearing update.
    auto& has_code = current_scope().slot<Signal<bool>>([host] { return Signal<bool>(stored_code_hash(*host).has_value()); });
    auto code = use_signal(std::string());
    auto message = use_signal(std::string());
    auto save = [host, has_code, code, message] {
        // A code that fails is_acceptable_code or cannot be stored only sets a message; the field
        // keeps its text for another try.
        if (!is_acceptable_code(code.peek())) return message.set("Le code doit compter de 4 à 64 caractères.");
        if (!set_parent_code(*host, code.peek())) return message.set("Le code n'a pas pu être enregistré.");
        // After a successful save the field is emptied and the label switches to "Nouveau code
        // parent".
        code.set(std::string());
        has_code.set(true);
        message.set("Le code est enregistré.");
    };
    return div(
        {cls("flex flex-col gap-3 text-sm")},
        p({cls("text-muted-foreground")},
          text("Le code parent est un verrou pour les enfants : il ne protège pas contre une personne qui utilise le "
               "compte de cet ordinateur, à qui les fichiers appartiennent. Il n'est jamais conservé en clair.")),
        form({cls("flex flex-wrap items-end gap-2"), on_submit(save)},
             div({cls("flex flex-col gap-1")},
                 label({for_("code-nouveau"), cls("font-semibold")},
                       text(has_code.get() ? "Nouveau code parent" : "Choisir un code parent")),
                 input({id("code-nouveau"), type("password"), attr("autocomplete", "new-password"), value(code.get()),
                        cls("rounded-lg border bg-background px-3 py-2"),
                        on_input([code](const std::string& v) { code.set(v); })})),
             button({type("submit"), cls("rounded-full border px-4 py-2 hover:bg-muted/40")}, text("Enregistrer"))),
        has_code.get() ? button({type("button"), cls("w-fit underline underline-offset-4"),
                                 on_click([host, has_code, message] {
                                     // A failed removal changes nothing on screen.
                                     if (clear_parent_code(*host)) {
                                         has_code.set(false);
                                         message.set("Le code est retiré.");
                                     }
                                 })},
                                text("Retirer le code"))
                       : empty(),
        message.get().empty() ? empty() : p({role("status")}, text(message.get())));
}

// What the figures need of a child besides the live notebook, read from the store when the child
// or the period is picked: nothing is answered while the parents look.
struct Lu {
    // Set only for a child other than the current one at read time.
    std::shared_ptr<const Carnet> carnet;  // another child's notebook; the current one's is live
    // Entries from the period's start onward.
    std::vector<JournalEntry> journal;
    std::vector<TestRecord> tests;
};

// The shared_ptr compares by address, so two reads of the same child still differ and setting a
// new Vu always counts as a change.
struct Vu {
    std::optional<std::string> id;
    int days = 0;  // the period the journal was read for
    std::shared_ptr<const Lu> lu;
    bool operator==(const Vu&) const = default;
};

// Reads what the figures need for one child and period. The current child's notebook is not
// loaded, since the screen uses the live one.
Vu read_child(const Host& host, const std::optional<std::string>& id, const std::optional<std::string>& current, int days) {
    auto lu = std::make_shared<Lu>();
    if (id != current) lu->carnet = std::make_shared<const Carnet>(load_carnet(host, per_pupil_key(kCarnetKey, id)));
    // A year of answers lies mostly before a short period: only the period's are read.
    const std::int64_t now = now_millis(host);
    // Without a host offset function, UTC is assumed.
    const int offset = host.utc_offset_minutes ? host.utc_offset_minutes(now) : 0;
    lu->journal = read_journal(host, id, period_start_ms(days, now, offset));
    lu->tests = load_tests(host, id);
    return Vu{id, days, std::move(lu)};
}

Node VueParents() {
    auto& foyer = use_context<FoyerCtx>();
    auto& contenu = use_context<Contenu>();
    auto& carnet = use_context<CarnetCtx>();
    const Host* host = use_context<HostCtx>().host;
    auto pupils = foyer.eleves();
    const auto current = foyer.eleve_courant();
    // The current child is shown first. Without one the first pupil in the list is used, and
    // without pupils the id is empty.
    auto initial = current ? current : (pupils.empty() ? std::nullopt : std::optional<std::string>(pupils.front().id));
    // The child looked at, and what was read of it.
    auto days = use_signal(30);
    // Only the first render reads the store; later reads happen in the tab and period handlers.
    auto vu = current_scope().slot<Signal<Vu>>([&] { return Signal<Vu>(read_child(*host, initial, current, days.get())); });
    auto print_state = use_signal(std::string());

    const Vu& shown = vu.get();
    const Lu& lu = *shown.lu;
    // The current child's notebook is the live one; another child's was read from the store.
    static const Carnet none;
    // A child other than the current one uses the notebook read from the store. If none was read,
    // an empty notebook stands in, so the figures show no work rather than another child's.
    const Carnet* notebook = shown.id == current ? &carnet.carnet.get() : lu.carnet ? lu.carnet.get() : &none;

    auto me = std::find_if(pupils.begin(), pupils.end(), [&](const Eleve& e) { return shown.id && e.id == *shown.id; });
    std::string name = me != pupils.end() ? me->firstName : std::string("Sans enfant");
    // Without a matching pupil, the household's current class is used for naming subjects.
    std::optional<std::string> classe = me != pupils.end() ? me->classe : foyer.classe_courante();

    const std::int64_t now = now_millis(*host);
    const int offset = host->utc_offset_minutes ? host->utc_offset_minutes(now) : 0;
    const auto& cur = contenu.curriculum.get();
    // The figures are recomputed on every render from the notebook, the journal and tests read,
    // and the selected days. A shorter period therefore needs no new read.
    BilanVue vue = bilan_vue(Traces{*notebook, lu.journal, lu.tests}, cur.value(), name, classe, days.get(), now, offset);
    const Bilan& b = vue.bilan;

    std::vector<Node> tabs;
    for (const auto& e : pupils) {
        bool on = shown.id == e.id;
        tabs.push_back(keyed(e.id, button({type("button"), aria("pressed", on ? "true" : "false"),
                                           cls(on ? "flex items-center gap-2 rounded-full border-2 border-or bg-or/10 py-1 pr-4 pl-1"
                                                  : "flex items-center gap-2 rounded-full border bg-card py-1 pr-4 pl-1 hover:bg-muted/40"),
                                           on_click([vu, days, host, id = e.id, current] {
                                               // Picking a tab rereads that child for the currently
                                               // selected period.
                                               vu.set(read_child(*host, id, current, days.get()));
                                           })},
                                          component(Avatar, e.avatar.value_or(""), std::string("size-8")),
                                          span({cls("font-semibold")}, text(e.firstName)))));
    }

    std::vector<Node> period_options;
    for (const auto& pr : kPeriodes)
        period_options.push_back(option({value(pr[0]), flag("selected", std::to_string(days.get()) == pr[0])}, text(pr[1])));

    std::vector<Node> subjects;
    for (const auto& m : b.matieres)
        subjects.push_back(tr({cls("border-b last:border-0")}, td({cls("py-1.5 pr-3")}, text(subject_title(vue, m))),
                              td({cls("py-1.5 pr-3 tabular-nums")}, text(std::to_string(m.acquises))),
                              td({cls("py-1.5 pr-3 tabular-nums")}, text(std::to_string(m.pratiquees))),
                              td({cls("py-1.5 tabular-nums")}, text(m.total ? std::to_string(m.total) : "—"))));
    std::vector<Node> revoir;
    for (const auto& r : b.a_revoir)
        revoir.push_back(li({cls("flex flex-col gap-0.5 py-2")}, span({cls("font-semibold")}, text(titre_de(vue, r.key))),
                            span({cls("text-muted-foreground")}, text(revoir_detail(r)))));
    std::vector<Node> manques;
    for (const auto& m : b.manques) {
        if (m.question)
            manques.push_back(li({cls("flex flex-col gap-0.5 py-2")}, span({cls("font-semibold")}, text(m.prompt)),
                                 span({cls("text-muted-foreground")}, text(manque_detail(vue, m))),
                                 span({}, text("Réponse attendue : "), strong({}, text(m.expected)))));
        else
            manques.push_back(li({cls("flex flex-col gap-0.5 py-2")}, span({cls("font-semibold")}, text(titre_de(vue, m.key))),
                                 span({cls("text-muted-foreground")}, text(manque_detail(vue, m)))));
    }

    // The report is captured as it stood at this render. The end of the period is passed as the
    // printing date.
    auto print = [host, vue, print_state] {
        if (!host->print) return print_state.set("L'impression n'est pas disponible sur cet ordinateur.");
        print_state.set("Impression en cours…");
        const std::string today = vue.bilan.fin;
        host->print(PrintJob{fmt::format("Bilan de {}", vue.enfant), bilan_document(vue, today)},
                    [print_state](std::optional<std::string> error) {
                        print_state.set(error ? *error : std::string("Le bilan est imprimé."));
                    });
    };

    std::vector<Node> children;
    for (const auto& e : pupils) children.push_back(keyed(e.id, component(RetraitEnfant, e)));

    return main_(
        {cls("mx-auto flex w-full max-w-5xl flex-col gap-6 px-6 py-8")},
        header({cls("flex flex-col gap-2")},
               link(Route{route::Hall{}}, {cls("w-fit text-sm text-muted-foreground underline underline-offset-4")},
                    text("← Les écoles")),
               h1({cls("font-extrabold text-3xl text-nuit tracking-tight dark:text-ciel")}, text("Espace parents")),
               tabs.empty() ? empty() : nav({cls("flex flex-wrap gap-2"), aria("label", "Enfants")}, std::move(tabs))),
        div({cls("flex flex-wrap items-end gap-3")},
            div({cls("flex flex-col gap-1")}, label({for_("bilan-periode"), cls("font-semibold text-sm")}, text("Période")),
                select({id("bilan-periode"), cls("rounded-lg border bg-background px-3 py-2 text-sm"),
                        on_change([days, vu, host, current](const std::string& v) {
                            // atoi gives 0 for anything unparsable, and that is ignored with any
                            // value that is not positive.
                            int d = std::atoi(v.c_str());
                            if (d <= 0) return;
                            // A longer period than the one read needs older journal entries, so
                            // the child is reread. A shorter one is a subset of what was already
                            // read.
                            if (d > vu.get().days) vu.set(read_child(*host, vu.get().id, current, d));
                            days.set(d);
                        })},
                       std::move(period_options))),
            button({type("button"), cls("rounded-full bg-nuit px-5 py-2 font-semibold text-sm text-white hover:opacity-90"),
                    on_click(print)},
                   text("Imprimer le bilan")),
            print_state.get().empty() ? empty() : p({role("status"), cls("text-sm")}, text(print_state.get()))),
        component(Carte, fmt::format("{} — en chiffres", name), Tableau(b)),
        div({cls("grid gap-6 lg:grid-cols-2")},
            component(Carte, std::string("Temps par jour"),
                      Graphique(fmt::format("Minutes par {} — {}", b.temps.size() > 31 ? "semaine" : "jour",
                                            periode_text(vue.days)),
                                chart_temps(b), "Pas encore de temps passé sur cette période.", temps_parle(b))),
            component(Carte, std::string("Notes"),
                      Graphique(fmt::format("Moyenne du jour sur 20 — {}", periode_text(vue.days)), chart_notes(b),
                                "Il faut au moins deux jours notés pour tracer la courbe.", notes_parle(b)))),
        component(Carte, std::string("Par matière"),
                  subjects.empty()
                      ? p({cls("text-muted-foreground text-sm")}, text("Aucune leçon pratiquée pour l'instant."))
                      : div({cls("overflow-x-auto")},
                            table({cls("w-full text-sm")},
                                  thead({}, tr({cls("border-b text-left text-muted-foreground")},
                                               th({attr("scope", "col"), cls("py-1.5 pr-3")}, text("Matière")),
                                               th({attr("scope", "col"), cls("py-1.5 pr-3")}, text("Acquises")),
                                               th({attr("scope", "col"), cls("py-1.5 pr-3")}, text("Pratiquées")),
                                               th({attr("scope", "col"), cls("py-1.5")}, text("Au programme")))),
                                  tbody({}, std::move(subjects))))),
        div({cls("grid gap-6 lg:grid-cols-2")},
            component(Carte, std::string("À revoir"),
                      revoir.empty() ? p({cls("text-muted-foreground text-sm")}, text("Aucune leçon à revoir."))
                                     : ul({cls("divide-y text-sm"), test_id("a-revoir")}, std::move(revoir))),
            component(Carte, std::string("Les erreurs qui reviennent"),
                      manques.empty()
                          ? p({cls("text-muted-foreground text-sm")}, text("Aucune erreur sur la période."))
                          : div({cls("flex flex-col gap-2")},
                                ol({cls("divide-y text-sm"), test_id("manques")}, std::move(manques)),
                                any_exercise(b) ? p({cls("text-muted-foreground text-xs")}, text(std::string(kSansDetail)))
                                                : empty()))),
        keyed("lecture-" + shown.id.value_or(""),
              component(Carte, me != pupils.end() ? fmt::format("Lecture à voix haute pour {}", name)
                                                  : std::string("Lecture à voix haute"),
                        div({cls("flex flex-col gap-3")},
                            p({cls("text-muted-foreground text-sm")},
                              text("Pour un enfant qui ne lit pas encore seul : chaque nouvelle question lue dès "
                                   "qu'elle paraît, et une voix plus posée. Les boutons « Écouter » restent sur "
                                   "chaque question et chaque fiche.")),
                            component(ReglagesLectureView, me != pupils.end() ? shown.id : std::nullopt, classe)))),
        foyer.local.get()
            ? component(Carte, std::string("Les enfants de cet ordinateur"),
                        div({cls("flex flex-col gap-2")},
                            children.empty() ? empty() : ul({cls("divide-y")}, std::move(children)),
                            link(Route{route::Eleves{}}, {cls("w-fit text-sm underline underline-offset-4")},
                                 text("Ajouter ou choisir un enfant"))))
            : empty(),
        component(Carte, std::string("Code parent"), component(CodeParent)));
}

// The code asked before the parents' space, when one was set. Pasting is allowed, nothing to solve.
Node PorteParents(Signal<bool> unlocked) {
    const Host* host = use_context<HostCtx>().host;
    auto code = use_signal(std::string());
    auto wrong = use_signal(false);
    auto open = [host, code, wrong, unlocked] {
        if (parent_code_opens(*host, code.peek())) unlocked.set(true);
        else {
            wrong.set(true);
            code.set(std::string());
        }
    };
    return main_({cls("mx-auto flex w-full max-w-md flex-col gap-4 px-6 py-16")},
                 h1({cls("font-extrabold text-3xl text-nuit dark:text-ciel")}, text("Espace parents")),
                 p({cls("text-muted-foreground text-sm")},
                   text("Ce code est un verrou pour les enfants, pas une protection contre une personne qui utilise le "
                        "compte de cet ordinateur.")),
                 form({cls("flex flex-col gap-3"), on_submit(open)},
                      label({for_("code-parent"), cls("font-semibold text-sm")}, text("Code parent")),
                      input({id("code-parent"), type("password"), attr("autocomplete", "current-password"),
                             value(code.get()), cls("rounded-lg border bg-background px-3 py-2"),
                             on_input([code](const std::string& v) { code.set(v); })}),
                      wrong.get() ? p({role("alert"), cls("text-sm text-destructive")}, text("Ce n'est pas le bon code."))
                                  : empty(),
                      button({type("submit"), cls("w-fit rounded-full bg-nuit px-5 py-2 font-semibold text-white")},
                             text("Entrer"))),
                 link(Route{route::Hall{}}, {cls("text-sm underline underline-offset-4")}, text("Retour aux écoles")));
}

}  // namespace

// Without a stored code the space opens directly. The slot is created once, so unlocking stays in
// effect while this scope lives.
Node EspaceParents() {
    const Host* host = use_context<HostCtx>().host;
    auto& unlocked = current_scope().slot<Signal<bool>>([host] { return Signal<bool>(!stored_code_hash(*host).has_value()); });
    if (!unlocked.get()) return component(PorteParents, unlocked);
    return component(VueParents);
}

}  // namespace brindel
