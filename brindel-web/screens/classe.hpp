#pragma once
// The class screen: the class's banner, teacher card, missions per subject and recitations.

#include <string>
#include <string_view>
#include <vector>

#include "services/content.hpp"
#include "ui/node.hpp"

namespace brindel {

// The notebook keys of a subject's lessons, in curriculum order; none when the curriculum has
// no entry for the subject.
std::vector<std::string> subject_lesson_keys(const CurriculumDoc& doc, std::string_view level,
                                             std::string_view subject);

ui::Node Classe(std::string level);
ui::Node TeacherCard(LevelUi level, unsigned done, unsigned total);
ui::Node CardStat(std::string icon, std::string caption, std::string value);
ui::Node SubjectMissions(std::string level, SubjectUi subject, std::vector<std::string> lesson_keys);

}  // namespace brindel
