/*
 * Checks each rule of paint_without_compositing against one table of machine facts.
 */
#include "rendering.hpp"

#include <gtest/gtest.h>

namespace brindel {
namespace {

TEST(Rendering, CompositingOnlyWhereAGpuDoesTheWork) {
    struct Case {
        const char* what;
        RenderingFacts facts;
        bool without;
    };
    // Most cases vary one fact from a machine with a render node; the last two force a choice
    // against what the render node alone would give.
    const Case cases[] = {
        {"GPU render node", {std::nullopt, std::nullopt, std::nullopt, true}, false},
        {"no render node: software GL", {std::nullopt, std::nullopt, std::nullopt, false}, true},
        {"software forced by Mesa", {"1", std::nullopt, std::nullopt, true}, true},
        {"Mesa's switch left at 0", {"0", std::nullopt, std::nullopt, true}, false},
        {"software rasteriser named", {std::nullopt, "llvmpipe", std::nullopt, true}, true},
        {"hardware driver named", {std::nullopt, "iris", std::nullopt, true}, false},
        {"forced on without a GPU", {std::nullopt, std::nullopt, "on", false}, false},
        {"forced off with a GPU", {std::nullopt, std::nullopt, "off", true}, true},
    };
    // Streams the case's label so a failure names it.
    for (const auto& c : cases) EXPECT_EQ(paint_without_compositing(c.facts), c.without) << c.what;
}

}  // namespace
}  // namespace brindel
