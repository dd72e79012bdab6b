/*
 * Feeds the checker texts that a faulty writer could emit, each of which must be reported, plus
 * one valid text that must pass. A checker that accepted everything would otherwise let every
 * drawing test pass.
 */
#include "figures/xml_check.hpp"

#include <gtest/gtest.h>

namespace brindel {
namespace {

// The checker must itself reject what a broken writer could produce.
TEST(XmlCheck, RejectsWhatABrokenWriterCouldProduce) {
    const char* bad[] = {
        "",
        "<svg>",
        "<svg></g>",
        "<svg><g></svg></g>",
        "<svg></svg><svg></svg>",
        "text<svg></svg>",
        "<svg><circle/></svg>",
        "<svg a=\"1\" a=\"2\"></svg>",
        "<svg y=\"1\" x=\"2\"></svg>",
        "<svg x=\"a<b\"></svg>",
        "<svg x=\"a&b\"></svg>",
        "<svg>a & b</svg>",
        "<svg>a < b</svg>",
        "<svg x=1></svg>",
        "<svg x=\"1\"y=\"2\"></svg>",
        "<svg><text>1 > 0</text></svg>",
    };
    // Only a non-empty report is required, not its wording.
    for (const char* xml : bad) EXPECT_NE(testing::xml_problem(xml), "") << xml;
    EXPECT_NE(testing::svg_problem("<g></g>"), "");
    // Decimal and hex numeric references both count as valid.
    EXPECT_EQ(testing::xml_problem("<svg a=\"&amp;&#x27;&#39;\"><g>x &lt; y</g><g></g></svg>"), "");
}

}  // namespace
}  // namespace brindel
