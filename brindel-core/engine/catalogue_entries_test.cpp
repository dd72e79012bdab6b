#include <set>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "engine/registry.hpp"

namespace brindel {
namespace {

// The listing must agree with what the sections serve, or the content check would ask a pack for
// lessons no source exists for (or miss some).
TEST(CatalogueEntries, EveryEntryIsServedAndListedOnce) {
    const Engine engine;
    std::set<std::pair<std::string, std::string>> seen;
    const auto entries = catalogue_entries();
    ASSERT_FALSE(entries.empty());
    for (const CatalogueEntry& e : entries) {
        EXPECT_TRUE(seen.emplace(std::string(e.scope), std::string(e.title)).second)
            << e.scope << " « " << e.title << " » listed twice";
        EXPECT_TRUE(coded_source(engine, e.scope, e.title).has_value()) << e.scope << " « " << e.title << " »";
    }
}

TEST(CatalogueEntries, SectionsComeInSearchOrder) {
    const auto entries = catalogue_entries();
    const std::array<std::string_view, 4> order{"conjugation", "generator", "drill", "special"};
    std::size_t at = 0;
    for (const CatalogueEntry& e : entries) {
        while (at < order.size() && order[at] != e.section) ++at;
        ASSERT_LT(at, order.size()) << "section " << e.section << " out of order";
    }
    EXPECT_EQ(entries.front().section, "conjugation");
    EXPECT_EQ(entries.back().section, "special");
}

}  // namespace
}  // namespace brindel
