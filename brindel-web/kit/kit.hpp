#pragma once
// Small stateless components shared by the screens: icons, gauges, figures, lesson sheets.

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

// value / max as a whole percentage, halves away from zero; 0 when max is 0.
unsigned long long progress_percent(unsigned value, unsigned max);

// The sheet text as HTML.
std::string sheet_html(std::string_view markdown);

}  // namespace brindel
