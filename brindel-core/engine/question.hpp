#pragma once
// The quiz item and the helpers every question source uses to build one.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/random.hpp"

namespace brindel {

struct Question {
    std::string prompt;
    std::string answer;
    std::optional<std::vector<std::string>> choices;
    // {"kind": "svg", "primitive", "props", "caption"} or absent.
    std::optional<nlohmann::json> figure;
    bool multiple_choice = false;

    bool operator==(const Question&) const = default;
};

// Answer plus at most two distinct distractors, rotated by one draw.
Question choice_question(Rng& rng, std::string prompt, std::string answer, const std::vector<std::string>& distractors,
                         std::optional<nlohmann::json> figure = std::nullopt);
Question typed_question(std::string prompt, std::string answer, std::optional<nlohmann::json> figure = std::nullopt);
nlohmann::json svg_figure(std::string_view primitive, nlohmann::json props, std::optional<std::string> caption = std::nullopt);

// A whole quantity a pupil reads, grouped by thousands from four digits on ("5 700").
std::string format_int(std::int64_t n);
// A whole number that names rather than counts (a year, a code, a page): never grouped ("1789").
std::string format_id(std::int64_t n);
std::string format_plain(double x);
// Rounded to six decimals, decimal comma, whole part grouped by thousands.
std::string format_decimal_fr(double x);
// Rounded to hundredths, decimal comma, trailing zeros dropped, whole part grouped by thousands.
std::string format_hundredths_fr(double x);

// The question as a JSON object with the keys in display order:
// "prompt", "answer", "choices", "multiple_choice", "figure".
nlohmann::ordered_json question_to_json(const Question& q);
nlohmann::ordered_json to_ordered_json(const nlohmann::json& value);

}  // namespace brindel
