/*
 * Builds quiz items and renders numbers and questions as text or JSON. choice_question and
 * typed_question fill a Question, with svg_figure supplying the optional figure object. The number
 * formatters rest on group_digits and format_number, and question_to_json serialises a finished
 * Question, calling to_ordered_json for the figure. choice_question takes exactly one draw from
 * the caller's Rng.
 */
#include "engine/question.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <fmt/format.h>

#include "figures/svg.hpp"

namespace brindel {

Question choice_question(Rng& rng, std::string prompt, std::string answer, const std::vector<std::string>& distractors,
                         std::optional<nlohmann::json> figure) {
    // The answer goes in first, so a distractor equal to it or to an earlier one is skipped, and
    // the list stops at three entries.
    std::vector<std::string> list{answer};
    for (const auto& d : distractors) {
        if (list.size() >= 3) break;
        if (std::find(list.begin(), list.end(), d) == list.end()) list.push_back(d);
    }
    const auto n = static_cast<std::int64_t>(list.size());
    // One draw even when n is 1 (int_in(0, 0)), so the Rng always advances by one step; r = 1 over
    // {A, B, C} gives {B, C, A}.
    const auto r = int_in(rng, 0, n - 1);
    std::vector<std::string> choices;
    choices.reserve(list.size());
    for (std::int64_t i = 0; i < n; ++i) choices.push_back(std::move(list[static_cast<std::size_t>((r + i) % n)]));
    return Question{std::move(prompt), std::move(answer), std::move(choices), std::move(figure), true};
}

Question typed_question(std::string prompt, std::string answer, std::optional<nlohmann::json> figure) {
    return Question{std::move(prompt), std::move(answer), std::nullopt, std::move(figure), false};
}

nlohmann::json svg_figure(std::string_view primitive, nlohmann::json props, std::optional<std::string> caption) {
    nlohmann::json fig = nlohmann::json::object();
    fig["kind"] = "svg";
    fig["primitive"] = std::string(primitive);
    fig["props"] = std::move(props);
    // The caption key is always written, null when absent.
    fig["caption"] = caption ? nlohmann::json(*caption) : nlohmann::json(nullptr);
    return fig;
}

std::string format_int(std::int64_t n) { return group_digits(std::to_string(n)); }

std::string format_id(std::int64_t n) { return std::to_string(n); }

std::string format_plain(double x) { return format_number(x); }

std::string format_decimal_fr(double x) {
    // Rounds half up at the sixth decimal: 1.0000004 gives floor(1000000.9) / 1000000 = 1, printed
    // "1".
    std::string s = format_plain(std::floor(x * 1000000.0 + 0.5) / 1000000.0);
    std::replace(s.begin(), s.end(), '.', ',');
    return group_digits(s);
}

std::string format_hundredths_fr(double x) {
    // NaN gives n = 0 and so "0"; 0.999 gives floor(100.4) = 100, printed "1".
    const std::int64_t n = saturating_floor(x * 100 + 0.5);
    if (n % 100 == 0) return format_int(n / 100);
    // Truncating division and remainder: a negative n keeps its sign on both parts.
    // A value between -1 and 0 has no sign on its whole part: write it.
    const std::string sign = n < 0 && n > -100 ? "-" : "";
    // A hundredths digit gives two decimals (7.05 → 705 → "7,05"); otherwise one decimal is
    // written (12.5 → 1250 → "12,5").
    if (n % 10 != 0) return group_digits(fmt::format("{}{},{:02}", sign, n / 100, std::abs(n % 100)));
    return group_digits(fmt::format("{}{},{}", sign, n / 100, std::abs(n % 100) / 10));
}

nlohmann::ordered_json to_ordered_json(const nlohmann::json& value) {
    if (value.is_object()) {
        nlohmann::ordered_json out = nlohmann::ordered_json::object();
        // nlohmann::json iterates object keys in sorted order, so the copy keeps that order.
        for (const auto& [key, item] : value.items()) out[key] = to_ordered_json(item);
        return out;
    }
    if (value.is_array()) {
        nlohmann::ordered_json out = nlohmann::ordered_json::array();
        for (const auto& item : value) out.push_back(to_ordered_json(item));
        return out;
    }
    if (value.is_string()) return value.get_ref<const std::string&>();
    if (value.is_boolean()) return value.get<bool>();
    // Unsigned is tested first because is_number_integer is also true for unsigned values.
    if (value.is_number_unsigned()) return value.get<std::uint64_t>();
    if (value.is_number_integer()) return value.get<std::int64_t>();
    if (value.is_number_float()) return value.get<double>();
    return nullptr;
}

nlohmann::ordered_json question_to_json(const Question& q) {
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    // ordered_json keeps insertion order, so these assignments fix the order of the keys.
    out["prompt"] = q.prompt;
    out["answer"] = q.answer;
    out["choices"] = q.choices ? nlohmann::ordered_json(*q.choices) : nlohmann::ordered_json(nullptr);
    out["multiple_choice"] = q.multiple_choice;
    out["figure"] = q.figure ? to_ordered_json(*q.figure) : nlohmann::ordered_json(nullptr);
    return out;
}

}  // namespace brindel
