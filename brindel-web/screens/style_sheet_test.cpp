// The built style sheet holds what the page relies on, whether or not a screen names it yet.

#include <gtest/gtest.h>

#include <string_view>

namespace brindel {
extern const std::string_view kAppStyleSheet;
namespace {

TEST(StyleSheet, HoldsTheRulesAndTokensThePageUses) {
    const std::string_view needed[] = {
        // Written by the drawings of the engine and by the page body.
        ".text-nuit{", ".dark\\:text-ciel", ".min-h-screen{", ".antialiased{", ".bg-background{",
        // Sheet text in the dark theme.
        ".dark\\:prose-invert",
        // Design tokens, kept even when no class uses them.
        "--color-nuit-survol:", "--color-or-sombre-survol:", "--color-success:", "--color-warning:",
        "--color-destructive:", "--radius:", "--font-heading:",
        // Design parts.
        ".ticket-card{", ".pibou-ticket-coin{", ".pibou-ticket-pastille--sommeil{", ".marv-mark-blades",
        "font-family:\"Barlow Condensed\"", "font-family:\"Caveat\""};
    for (std::string_view piece : needed)
        EXPECT_NE(kAppStyleSheet.find(piece), std::string_view::npos) << piece;
}

}  // namespace
}  // namespace brindel
