#pragma once
// Where the pupil was: the current screen is kept per pupil, and opening the program at the root
// goes back there instead of the hall. Each move to another screen shows its top.

#include <optional>
#include <string>
#include <string_view>

#include "ui/node.hpp"

namespace brindel {

inline constexpr std::string_view kEcranKey = "brindel.ecran.v1";

// Whether a kept path may be reopened: a screen of the route table other than the root and the
// unknown-address catch-all.
bool is_reopenable(std::string_view path);

// Mounted once in the layout: keeps the current path of the current pupil and scrolls to the top
// on every change of screen.
ui::Node RememberScreen();
// The root's screen: replaces the location by the selected pupil's last screen, or by the hall.
ui::Node ReopenLastScreen();

}  // namespace brindel
