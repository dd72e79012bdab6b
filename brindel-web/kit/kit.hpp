#pragma once
// Small stateless components shared by the screens: icons, gauges, figures, lesson sheets.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "sheets/fiche_figure.hpp"
#include "sheets/markdown.hpp"
#include "ui/node.hpp"

namespace brindel {

ui::Node Icon(std::string name, std::optional<std::string> classes);

// The screens' two kinds of action button: the main one (night blue, sky blue in the dark) and
// the outlined one beside it.
inline constexpr const char* kDarkButton =
    "flex h-11 items-center justify-center gap-2 rounded-md bg-nuit px-5 font-semibold text-white "
    "hover:bg-nuit-survol dark:bg-ciel dark:text-nuit-profonde";
inline constexpr const char* kOutlinedButton =
    "flex h-11 items-center justify-center gap-2 rounded-md border border-input bg-card px-4 font-medium "
    "hover:bg-muted";
ui::Node ProgressBar(unsigned value, unsigned max, std::optional<std::string> track);
ui::Node Visuel(RenderedFigure figure, std::optional<std::string> classes);

// What stands in the right margin of a sheet block (a listen button); nothing: the block keeps
// its whole width.
using SheetMargin = std::function<std::optional<ui::Node>(std::size_t block, const SheetPart& part)>;
// A lesson sheet (sheet_parts) under its drawings, block by block; each text block is named by
// its data-lu scope (sheet_scope) so that the words being read can be marked in it. A block
// given a margin leaves room on its right for it.
ui::Node FicheView(std::vector<SheetPart> parts, std::vector<RenderedFigure> figures, SheetMargin margin);
std::string sheet_scope(std::size_t block);

// The read-aloud button: a speaker icon named by `label` (which starts with "Écouter"),
// pressed while its reading is spoken; a press starts or stops it. A notice (no sound on this
// computer) is shown beside it, announced politely. In a margin (`in_margin`) the button stands
// out of the flow, top right of its positioned block, and the notice goes under the block.
ui::Node ListenButton(std::string label, bool speaking, std::optional<std::string> notice,
                      std::function<void()> on_press, bool in_margin);

// An on/off setting: a button with the switch role, named by its caption, its thumb to the
// right on a filled track when on. A press asks for the other state.
ui::Node Switch(std::string caption, bool on, std::function<void(bool)> on_toggle);

// value / max as a whole percentage, halves away from zero; 0 when max is 0.
unsigned long long progress_percent(unsigned value, unsigned max);

}  // namespace brindel
