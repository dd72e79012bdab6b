#pragma once
// The companion bank of a mixed lesson: stored questions drawn between generated ones.

#include <optional>
#include <string_view>

#include "engine/engine.hpp"
#include "engine/question.hpp"

namespace brindel {

struct CompanionBank {
    std::string_view file;
    std::string_view section;
    std::string_view list;
    // The list exists and holds at least one fact; otherwise the generator serves alone.
    bool present = false;
};

CompanionBank companion_bank(const Engine& engine, std::string_view file, std::string_view section,
                             std::string_view list);
// One stored question of the bank, taken as the bank series takes it; nothing when the list is gone.
std::optional<Question> bank_question(const Engine& engine, const CompanionBank& bank, Rng& rng);

}  // namespace brindel
