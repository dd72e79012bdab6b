#pragma once
// The single entry point that draws a figure description as SVG text.

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "figures/props.hpp"

namespace brindel {

// The complete SVG text, or nothing for a primitive that is not one of the known kinds.
std::optional<std::string> render_figure(std::string_view primitive, const nlohmann::json& props);

// One drawable kind. Each family of kinds exports its table; render_figure searches them all.
struct FigureKind {
    std::string_view primitive;
    std::string (*draw)(const Props& props);
};

std::span<const FigureKind> number_figures();    // NumberLine … UnitLadder
std::span<const FigureKind> shape_figures();     // Polygon … SquaredGrid
std::span<const FigureKind> map_figures();       // FrenchMap, WorldMap, Compass
std::span<const FigureKind> science_figures();   // SolarSystem, WaterCycle, Timeline, FlowChain
std::span<const FigureKind> language_figures();  // PictureCards, SoundCard, SentenceParts, ConjugationCard

// Palette shared by the kinds.
namespace ink {
inline constexpr std::string_view current = "currentColor";
inline constexpr std::string_view card = "var(--card)";
inline constexpr std::string_view gold = "#E8C87A";
inline constexpr std::string_view navy = "#1D3A57";
inline constexpr std::string_view teal = "#0E9F8E";
inline constexpr std::string_view red = "#C46B6B";
inline constexpr std::string_view ochre = "#C89B3C";
inline constexpr std::string_view violet = "#6c5ce7";
inline constexpr std::string_view blue = "#4A6D9B";
inline constexpr std::string_view green = "#4A9D5C";
inline constexpr std::string_view sun = "#F5B342";
inline constexpr std::string_view marker = "#D97757";
inline constexpr std::string_view white = "#FFFFFF";
}  // namespace ink

}  // namespace brindel
