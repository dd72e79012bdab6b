#pragma once
// The children of this computer: the "who is working today" chooser, where a parent adds a
// child in a few seconds, and the chip that switches child from any screen.

#include <string>

#include "ui/node.hpp"

namespace brindel {

// The drawn picture of an avatar key, as SVG text (a neutral face for an unknown key).
std::string avatar_svg(std::string_view key);
// The picture in a round frame; `size` is the frame's classes.
ui::Node Avatar(std::string key, std::string size);

// The chooser screen.
ui::Node ChoixEleve();
// The current child's chip, fixed at the top of every screen outside a running series: one
// click leads to the chooser.
ui::Node PuceEleve();

}  // namespace brindel
