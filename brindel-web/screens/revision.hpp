#pragma once
// "Révisions du jour": the card on the hall and class screens that counts the lessons due today,
// and the screen that runs their mixed series and records one attempt per lesson.

#include <cstdint>
#include <optional>
#include <string>

#include "ui/node.hpp"

namespace brindel {

// The card of one class: how many lessons are due and the button to the series, or when the next
// review comes. Nothing at all while no lesson of the class has been practised.
ui::Node RevisionsDuJour(std::string level);

// The series screen of a class.
ui::Node Revisions(std::string level);

// "demain", "après-demain", else "le 12 mars" (with the year when it is not this one's).
std::string next_review_text(std::int64_t day, std::int64_t today);

}  // namespace brindel
