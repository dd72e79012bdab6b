/*
 * Builds a printable worksheet as one HTML string: a title and trail, numbered questions with an
 * optional figure SVG and either tick boxes or a dotted writing line, the series number, and an
 * answer key on a new page in the same order. ImprimerFiche draws questions from the engine with a
 * clock-derived seed, hands the document to the host's print function, and reports progress,
 * refusal or the print result through one status signal.
 */
#include "fiche_imprimee.hpp"

#include <fmt/format.h>

#include "engine/registry.hpp"
#include "figures/render.hpp"
#include "screens/shell.hpp"
#include "ui/runtime.hpp"

namespace brindel {

using namespace ui;

namespace {

std::string esc(std::string_view s) { return escape_html(s); }

// Needs an object figure with a string "primitive" and a "props" member. Any missing piece, or a
// nullopt from render_figure, yields "", and the caller then drops the figure block. The result is
// SVG markup and is inserted unescaped.
std::string figure_svg(const Question& q) {
    if (!q.figure || !q.figure->is_object()) return {};
    auto primitive = q.figure->find("primitive");
    auto props = q.figure->find("props");
    if (primitive == q.figure->end() || !primitive->is_string() || props == q.figure->end()) return {};
    return render_figure(primitive->get<std::string>(), *props).value_or(std::string());
}

}  // namespace

std::string fiche_exercices_document(std::string_view lesson_title, std::string_view trail, std::uint32_t seed,
                                     const std::vector<Question>& questions) {
    // Every lesson or question text goes through esc; only figure SVG is inserted raw. The answer
    // key loops over the same vector, so its numbering lines up with the questions.
    std::string h;
    h += "<!doctype html><html lang=\"fr\"><head><meta charset=\"utf-8\"><title>";
    h += esc(fmt::format("Fiche d'exercices — {}", lesson_title));
    h += R"(</title><style>
@page { size: A4; margin: 16mm 15mm; }
body { font-family: "DejaVu Sans", "Liberation Sans", sans-serif; color: #1f2328; font-size: 12pt; margin: 0; }
h1 { font-size: 18pt; color: #1D3A57; margin: 0 0 1mm; }
p.sub { margin: 0 0 4mm; color: #555; font-size: 10pt; }
.name { margin: 0 0 6mm; font-size: 11pt; }
ol { padding-left: 8mm; margin: 0; }
li { margin: 0 0 5mm; break-inside: avoid; }
.write { border-bottom: 0.3mm dotted #888; height: 10mm; margin-top: 2mm; }
.choices { margin: 2mm 0 0; padding: 0; list-style: none; display: flex; flex-wrap: wrap; gap: 3mm 8mm; }
.choices li { margin: 0; }
.box { display: inline-block; width: 3.5mm; height: 3.5mm; border: 0.3mm solid #333; margin-right: 2mm; vertical-align: -0.5mm; }
.figure svg { max-width: 90mm; max-height: 60mm; }
.key { break-before: page; }
.key li { margin-bottom: 2mm; }
.seed { color: #777; font-size: 9pt; margin-top: 6mm; }
</style></head><body>)";
    h += "<h1>" + esc(lesson_title) + "</h1>";
    h += "<p class=\"sub\">" + esc(trail) + "</p>";
    h += "<p class=\"name\">Prénom : ………………………………… Date : ……………………</p><ol>";
    for (const auto& q : questions) {
        h += "<li><div>" + esc(q.prompt) + "</div>";
        if (auto svg = figure_svg(q); !svg.empty()) h += "<div class=\"figure\">" + svg + "</div>";
        // Only a present, non-empty choice list gets tick boxes. Otherwise, absent or empty, the
        // question gets a line to write on.
        if (q.choices && !q.choices->empty()) {
            h += "<ul class=\"choices\">";
            for (const auto& c : *q.choices) h += "<li><span class=\"box\"></span>" + esc(c) + "</li>";
            h += "</ul>";
        } else {
            h += "<div class=\"write\"></div>";
        }
        h += "</li>";
    }
    h += "</ol>";
    // The seed is printed on the sheet and repeated in the key header, so a sheet and its key can
    // be matched to one series.
    h += "<p class=\"seed\">" + esc(fmt::format("Série n° {} — la même série se réimprime avec ce numéro.", seed)) + "</p>";
    h += "<section class=\"key\"><h1>Corrigé</h1><p class=\"sub\">" + esc(fmt::format("{} — série n° {}", lesson_title, seed)) +
         "</p><ol>";
    for (const auto& q : questions) h += "<li>" + esc(q.answer) + "</li>";
    h += "</ol></section></body></html>";
    return h;
}

Node ImprimerFiche(EngineRef engine, std::string scope, std::string lesson_title, std::string trail) {
    const Host* host = use_context<HostCtx>().host;
    auto status = use_signal(std::string());
    auto print = [host, engine, scope, lesson_title, trail, status] {
        // Checked first, so no questions are drawn when the host cannot print.
        if (!host->print) return status.set("L'impression n'est pas disponible sur cet ordinateur.");
        // Keeps the last six digits of the millisecond clock, in the range 0 to 999999. At kNow,
        // 1797325200000 % 1000000 = 200000.
        const auto seed = static_cast<std::uint32_t>(now_millis(*host) % 1000000);
        // A null engine and an empty draw lead to the same "nothing to print" message.
        auto drawn = engine ? lesson_questions(*engine, scope, lesson_title, seed) : std::nullopt;
        if (!drawn || drawn->empty()) return status.set("Cette leçon n'a pas d'exercices à imprimer.");
        // Shown until the host calls back. A host that calls done synchronously replaces it right
        // away with the error text or the success message.
        status.set("Impression en cours…");
        host->print(PrintJob{"Fiche d'exercices — " + lesson_title,
                             fiche_exercices_document(lesson_title, trail, seed, *drawn)},
                    [status](std::optional<std::string> error) {
                        status.set(error ? *error : std::string("La fiche est imprimée."));
                    });
    };
    // The status paragraph appears only once a message exists, and print:hidden keeps the button
    // and message off printed pages.
    return div({cls("flex flex-wrap items-center gap-3 print:hidden")},
               button({type("button"), cls("w-fit text-sm underline underline-offset-4"), on_click(print)},
                      text("Imprimer une fiche d'exercices")),
               status.get().empty() ? empty() : p({role("status"), cls("text-sm")}, text(status.get())));
}

}  // namespace brindel
