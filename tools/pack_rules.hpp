#pragma once
// Content rules of `brindel-cli check` about single items: a bank question that offers its answer
// twice, a recitation that does not say whose it is and where it comes from.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/engine.hpp"

namespace brindel::cli {

// The exact value of a choice that starts with a number written the French way ("12", "−3",
// "1 250", "12,5", "0.5", "3/4"), reduced, with what follows it (a unit: "12 €" → 12, "€").
struct ChoiceValue {
    std::int64_t numerator = 0;
    std::int64_t denominator = 1;
    std::string unit;
    bool operator==(const ChoiceValue&) const = default;
};
std::optional<ChoiceValue> choice_value(std::string_view text);

// Two choices that say the same thing: the same text, or the same value with the same unit.
bool same_value(std::string_view a, std::string_view b);

// One problem per bank question whose distractor equals its answer in value.
std::vector<std::string> distractors_equal_to_answer(const Engine& engine);

// One problem per recitation text of recitations.json without an author or a source.
std::vector<std::string> recitations_without_credit(const nlohmann::json& root);

}  // namespace brindel::cli
