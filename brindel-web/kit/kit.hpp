#pragma once
// Small stateless components shared by the screens: icons, gauges, figures, lesson sheets.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "sheets/fiche_figure.hpp"
#include "ui/node.hpp"

namespace brindel {

ui::Node Icon(std::string name, std::optional<std::string> classes);
ui::Node ProgressBar(unsigned value, unsigned max, std::optional<std::string> track);
ui::Node Visuel(RenderedFigure figure, std::optional<std::string> classes);
ui::Node FicheView(std::string markdown, std::vector<RenderedFigure> figures);

// The read-aloud button: a speaker icon named by `label` (which starts with "Écouter"),
// pressed while its reading is spoken; a press starts or stops it. A notice (no sound on this
// computer) is shown beside it, announced politely.
ui::Node ListenButton(std::string label, bool speaking, std::optional<std::string> notice,
                      std::function<void()> on_press);

// value / max as a whole percentage, halves away from zero; 0 when max is 0.
unsigned long long progress_percent(unsigned value, unsigned max);

// The sheet text as HTML.
std::string sheet_html(std::string_view markdown);

}  // namespace brindel
