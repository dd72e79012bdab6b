#pragma once
// The hall: the school stages, the picked stage's panel and its classes.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "services/content.hpp"
#include "services/foyer.hpp"
#include "ui/node.hpp"

namespace brindel {

struct StageRow {
    std::string_view key;
    std::string_view title;
    std::string_view tagline;
    std::string_view description;
    std::string_view range;
    std::string_view subject_count;
    bool has_classes;
};

// The stages the application knows, in display order.
std::span<const StageRow> stage_table();
// The row of a key; the first row for a key the table lacks.
const StageRow& stage_row(std::string_view key);

// The curriculum's levels of a stage, in curriculum order.
std::vector<const LevelUi*> stage_levels(const CurriculumDoc& doc, std::string_view stage);

// The school that goes with a stage: the one of the latest stage level a pupil is enrolled in,
// else the first school of that stage; none when neither exists.
const Etablissement* school_of_stage(const std::vector<const LevelUi*>& levels, const EtablissementsDoc* schools,
                                     std::string_view stage);

// The lessons of the levels' curricula, as the class page counts them.
std::size_t lesson_count(const CurriculumDoc& doc, const std::vector<const LevelUi*>& levels);

ui::Node Hall();
ui::Node BandeauEleve();
// A class of the hall, with the lessons the current pupil has acquired out of its lessons.
ui::Node ClassCard(LevelUi level, unsigned done, unsigned total);

}  // namespace brindel
