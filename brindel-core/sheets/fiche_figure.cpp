/*
 * Turns a sheet figure into display content: drawings and charts become SVG text, pictures pass
 * through as source and alt text, and the caption is carried along. prepare_figure dispatches on
 * the typed variant, while prepare_figure_json reads the same three kinds from a loosely shaped
 * JSON object, checking each key's type. A figure whose required part is missing or that renders
 * no SVG yields nothing.
 */
#include "sheets/fiche_figure.hpp"

#include "figures/render.hpp"
#include "sheets/chart.hpp"

namespace brindel {

namespace {
template <class... F>
struct overloaded : F... {
    using F::operator()...;
};
// Clang still needs the guide that C++20 made implicit.
template <class... F>
overloaded(F...) -> overloaded<F...>;

// Rendering takes precedence over raw text when both primitive and props are set: if render_figure
// gives nothing, raw is not tried and the figure is dropped.
std::optional<std::string> content_of(const SvgFigure& f) {
    if (f.primitive && f.props) return render_figure(*f.primitive, *f.props);
    return f.raw;
}
}  // namespace

std::optional<RenderedFigure> prepare_figure(const FicheFigure& figure) {
    return std::visit(overloaded{
                          [](const SvgFigure& f) -> std::optional<RenderedFigure> {
                              auto svg = content_of(f);
                              if (!svg) return std::nullopt;
                              return RenderedFigure{std::move(*svg), f.caption};
                          },
                          [](const ChartFigure& f) -> std::optional<RenderedFigure> {
                              auto svg = render_chart(f.spec);
                              if (!svg) return std::nullopt;
                              return RenderedFigure{std::move(*svg), f.caption};
                          },
                          [](const ImageFigure& f) -> std::optional<RenderedFigure> {
                              return RenderedFigure{ImageContent{f.src, f.alt}, f.caption};
                          },
                      },
                      figure);
}

std::optional<RenderedFigure> prepare_figure_json(const nlohmann::json& figure) {
    if (!figure.is_object()) return std::nullopt;
    // A key holding a non-string counts as absent, so a numeric caption becomes no caption rather
    // than an error.
    auto text_at = [&](const char* key) -> std::optional<std::string> {
        auto it = figure.find(key);
        if (it != figure.end() && it->is_string()) return it->get<std::string>();
        return std::nullopt;
    };
    const auto caption = text_at("caption");
    const auto kind = text_at("kind");
    // An unknown kind falls through with svg still empty and so yields nothing.
    if (!kind) return std::nullopt;

    std::optional<std::string> svg;
    if (*kind == "svg") {
        const auto primitive = text_at("primitive");
        auto props = figure.find("props");
        // The props key only has to exist, even holding null, while primitive must be a string;
        // otherwise raw is used.
        if (primitive && props != figure.end()) svg = render_figure(*primitive, *props);
        else svg = text_at("raw");
    } else if (*kind == "chart") {
        auto spec = figure.find("spec");
        if (spec != figure.end()) svg = render_chart(*spec);
    } else if (*kind == "image") {
        const auto src = text_at("src");
        if (!src) return std::nullopt;
        // Only src is required; a missing alt becomes empty text.
        return RenderedFigure{ImageContent{*src, text_at("alt").value_or("")}, caption};
    }
    if (!svg) return std::nullopt;
    return RenderedFigure{std::move(*svg), caption};
}

}  // namespace brindel
