#pragma once
// Sheet figures: a drawing, a chart or a picture, and their preparation for display.

#include <optional>
#include <string>
#include <variant>

#include <nlohmann/json.hpp>

namespace brindel {

struct SvgFigure {
    std::optional<std::string> primitive;
    std::optional<nlohmann::json> props;
    std::optional<std::string> raw;
    std::optional<std::string> caption;
    bool operator==(const SvgFigure&) const = default;
};

struct ChartFigure {
    nlohmann::json spec;
    std::optional<std::string> caption;
    bool operator==(const ChartFigure&) const = default;
};

struct ImageFigure {
    std::string src;
    std::string alt;
    std::optional<std::string> caption;
    bool operator==(const ImageFigure&) const = default;
};

using FicheFigure = std::variant<SvgFigure, ChartFigure, ImageFigure>;

struct ImageContent {
    std::string src;
    std::string alt;
    bool operator==(const ImageContent&) const = default;
};

struct RenderedFigure {
    // SVG text, or a picture.
    std::variant<std::string, ImageContent> content;
    std::optional<std::string> caption;
    bool operator==(const RenderedFigure&) const = default;
};

std::optional<RenderedFigure> prepare_figure(const FicheFigure& figure);
// A question's figure object, read loosely key by key.
std::optional<RenderedFigure> prepare_figure_json(const nlohmann::json& figure);

}  // namespace brindel
