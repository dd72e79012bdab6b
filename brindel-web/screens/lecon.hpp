#pragma once
// The lesson screen: where the lesson sits, its sheet, the chapter's lessons with the best
// scores, the pupil's attempts, and the practice session.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "services/carnet.hpp"
#include "services/content.hpp"
#include "ui/node.hpp"

namespace brindel {

ui::Node Lecon(std::string level, std::string subject, std::string code);

ui::Node Breadcrumb(std::string level, std::string level_label, std::string subject, std::string subject_title,
                    std::string lesson_title);
ui::Node ChapterTrack(std::string level, std::string subject, ChapterUi chapter, std::string current);
ui::Node LessonFilePanel(std::string level, std::string subject, LessonEntry entry);
ui::Node AttemptRow(LessonAttempt attempt);

// "3 janv., 14:05": the attempt's RFC 3339 time in the machine's time zone; the text itself when
// it cannot be read.
std::string attempt_date_text(std::string_view at);
// Seconds since the epoch of an RFC 3339 date-time; nothing when it is not one.
std::optional<std::int64_t> parse_rfc3339(std::string_view text);
// The best percentage over attempts with questions; nothing when there is none.
std::optional<std::uint64_t> best_score(const std::vector<LessonAttempt>& attempts);
// "Maîtriser : les tables." from "Les tables".
std::string objective_text(std::string_view title);

}  // namespace brindel
