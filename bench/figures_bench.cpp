// Drawing time of each figure kind for a description typical of the exercises, and of the largest
// drawings the caps allow.

#include <string>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include "figures/render.hpp"

namespace {

using nlohmann::json;

// Renders the same figure on each iteration. After the loop, the size of the last SVG is reported
// as the svg_bytes counter, or 0 when the render returned nothing.
void draw(benchmark::State& state, const char* kind, const json& props) {
    std::size_t bytes = 0;
    for (auto _ : state) {
        auto svg = brindel::render_figure(kind, props);
        bytes = svg ? svg->size() : 0;
        benchmark::DoNotOptimize(svg);
    }
    state.counters["svg_bytes"] = static_cast<double>(bytes);
}

// Maps each benchmark name to a figure kind and its parsed props. The names for the capped cases
// add a suffix to the kind. The vector is static, so it is parsed once and outlives the lambdas
// that hold references into it.
const std::vector<std::pair<std::string, std::pair<const char*, json>>>& cases() {
    static const std::vector<std::pair<std::string, std::pair<const char*, json>>> all{
        {"NumberLine", {"NumberLine", json::parse(R"({"from":0,"to":2,"step":0.1,"highlights":[0.5,1.5],
            "cursor":1.2,"unknown":0.7,"jump":{"from":0.2,"to":0.9,"label":"+0,7"}})")}},
        {"FractionDisc", {"FractionDisc", json::parse(R"({"parts":8,"filled":5})")}},
        {"ColumnOperation", {"ColumnOperation", json::parse(R"({"a":4785,"b":968,"carries":true})")}},
        {"TokenGroups", {"TokenGroups", json::parse(R"({"groups":[4,4,4],"crossed":3,"token":"🍎"})")}},
        {"PatternStrip", {"PatternStrip", json::parse(R"({"items":["🔺","🔵","🔺","🔵","🔺","🔵"],"unknownAt":5})")}},
        {"Balance", {"Balance", json::parse(R"({"left":"3 kg","right":"2 kg 500 g","tilt":"left"})")}},
        {"Thermometer", {"Thermometer", json::parse(R"({"celsius":15,"unknown":true})")}},
        {"Clock", {"Clock", json::parse(R"({"hours":10,"minutes":35})")}},
        {"UnitLadder", {"UnitLadder", json::parse(R"({"units":["km","hm","dam","m","dm","cm","mm"],"from":"m",
            "to":"cm"})")}},
        {"Polygon", {"Polygon", json::parse(R"({"kind":"hexagon","label":"Hexagone"})")}},
        {"MeasuredShape", {"MeasuredShape", json::parse(R"({"width":6,"height":4,"showVertices":true,
            "axis":"vertical"})")}},
        {"Solid", {"Solid", json::parse(R"({"kind":"cuboid"})")}},
        {"Angle", {"Angle", json::parse(R"({"degrees":135})")}},
        {"SquaredGrid", {"SquaredGrid", json::parse(R"({"cols":6,"rows":5,"marks":[{"col":2,"row":3,"label":"A"},
            {"col":5,"row":1,"label":"B"}],"unknownAt":{"col":4,"row":4}})")}},
        // The largest drawings that the caps let through.
        {"NumberLine/200_ticks", {"NumberLine", json::parse(R"({"from":0,"to":1000,"step":1})")}},
        {"FractionDisc/360_sectors", {"FractionDisc", json::parse(R"({"parts":1e9})")}},
        {"TokenGroups/1000_tokens", {"TokenGroups", json::parse(R"({"rows":1e9,"cols":1e9,"crossed":500})")}},
        {"SquaredGrid/50x50", {"SquaredGrid", json::parse(R"({"cols":1e9,"rows":1e9})")}},
    };
    return all;
}

// Initialising this namespace-scope flag runs the loop during static initialisation, so one
// benchmark per case is registered, for example render_figure/NumberLine. Each lambda captures
// kind, a pointer to a string literal, and props by reference. Both stay valid because cases()
// returns a static vector.
const bool registered = [] {
    for (const auto& [name, description] : cases()) {
        const auto& [kind, props] = description;
        benchmark::RegisterBenchmark(("render_figure/" + name).c_str(),
                                     [kind, &props](benchmark::State& s) { draw(s, kind, props); });
    }
    return true;
}();

}  // namespace
