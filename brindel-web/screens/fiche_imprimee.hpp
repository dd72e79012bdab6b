#pragma once
// The printable worksheet of a lesson: the series drawn for a seed, with room to write, and its
// answer key on a page of its own. The seed is printed so the same sheet can be printed again.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/question.hpp"
#include "services/content.hpp"
#include "ui/node.hpp"

namespace brindel {

std::string fiche_exercices_document(std::string_view lesson_title, std::string_view trail, std::uint32_t seed,
                                     const std::vector<Question>& questions);

// The button that draws a series and hands its worksheet to the host's printer.
ui::Node ImprimerFiche(EngineRef engine, std::string scope, std::string lesson_title, std::string trail);

}  // namespace brindel
