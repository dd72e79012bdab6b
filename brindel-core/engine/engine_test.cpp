/*
 * Tests build_engine's ordering rules and the lookups, starting from minimal_documents and then
 * removing, adding or replacing documents. It checks the fixed order of missing-document errors,
 * that the first malformed document in input order wins, and that scopes and recitations are
 * skipped. It also checks that a later document with the same name replaces an earlier one, and
 * that lookups return null for an absent key at any level.
 */
#include <gtest/gtest.h>

#include "engine/engine_test_support.hpp"

namespace brindel {
namespace {

using testing::build_error;
using testing::build_ok;
using testing::minimal_documents;
using testing::with_document;

std::vector<Document> without(std::vector<Document> docs, const std::vector<std::string>& names) {
    // Removes every document whose name appears in the list, keeping the others in order.
    std::erase_if(docs, [&](const Document& d) { return std::find(names.begin(), names.end(), d.name) != names.end(); });
    return docs;
}

TEST(BuildEngine, MissingDocumentsAreReportedInTheFixedOrder) {
    struct Case {
        std::vector<std::string> removed;
        std::string error;
    };
    const std::vector<Case> cases{
        {{"lessons.json"}, "lessons.json: missing"},
        {{"coded-registry.json", "geo.json"}, "coded-registry.json: missing"},
        {{"geo.json", "conjugations.json"}, "conjugations.json: missing"},
        {{"geo.json"}, "geo.json: missing"},
        {{"fiches.json", "curriculum.json"}, "curriculum.json: missing"},
        {{"fiches.json", "fiches-engine.json"}, "fiches-engine.json: missing"},
        {{"fiches.json"}, "fiches.json: missing"},
    };
    // For example, with coded-registry and geo both removed, coded-registry is reported because it
    // is checked first.
    for (const auto& c : cases) EXPECT_EQ(build_error(without(minimal_documents(), c.removed)), c.error);
    EXPECT_EQ(build_error({}), "lessons.json: missing");
}

TEST(BuildEngine, FirstMalformedDocumentInInputOrderWins) {
    auto docs = minimal_documents();
    // The broken bank is placed first and the broken geo last, so input order decides which one is
    // reported, not the kind of document.
    docs.insert(docs.begin(), {"zBank.json", "[1"});
    docs.push_back({"geo.json", "{"});
    EXPECT_EQ(build_error(docs).rfind("zBank.json: ", 0), 0u);
    // A malformed document is reported even when a required one is missing after it.
    EXPECT_EQ(build_error({{"geo.json", "nope"}}).rfind("geo.json: ", 0), 0u);
}

TEST(BuildEngine, PassesOverScopesAndRecitations) {
    auto docs = minimal_documents();
    docs.push_back({"scopes.json", "{not json"});
    docs.push_back({"recitations.json", "]["});
    auto engine = build_ok(docs);
    ASSERT_TRUE(engine);
    // No bank appears, because the two skipped names are not read as banks.
    EXPECT_TRUE(engine->banks.empty());
}

TEST(BuildEngine, AnUnreferencedBadBankStillFailsTheBuild) {
    // A bank that no lesson refers to is still read, and its error fails the build.
    const std::string error = build_error(with_document("cm1MathsExercises.json", "{\"MATHS_CM1_BANKS\": "));
    EXPECT_EQ(error.rfind("cm1MathsExercises.json: ", 0), 0u) << error;
}

TEST(BuildEngine, ALaterDocumentOfTheSameNameReplacesTheEarlier) {
    auto docs = minimal_documents();
    docs.push_back({"fiches.json", R"({"s": {"L2": {"markdown": "deux", "figures": []}}})"});
    docs.push_back({"bank.json", R"({"S": {"old": []}})"});
    docs.push_back({"bank.json", R"({"S": {"new": []}})"});
    auto engine = build_ok(docs);
    ASSERT_TRUE(engine);
    // The later fiches.json replaced the minimal one, and the last of the two bank.json documents
    // is the one kept.
    EXPECT_EQ(fiche(*engine, "s", "L2")->markdown, "deux");
    EXPECT_FALSE(bank_facts(*engine, "bank.json", "S", "old"));
    EXPECT_TRUE(bank_facts(*engine, "bank.json", "S", "new"));
    // The replaced text must still have been readable.
    docs.insert(docs.begin(), {"fiches.json", "{"});
    // The earlier malformed text fails the build even though a later valid document would replace
    // it.
    EXPECT_EQ(build_error(docs).rfind("fiches.json: ", 0), 0u);
}

TEST(Lookups, AbsentKeysAtAnyLevelGiveNothing) {
    auto docs = minimal_documents();
    docs.push_back({"bank.json", R"({"S": {"full": [["p", [], "a"]], "empty": []}})"});
    auto engine = build_ok(docs);
    ASSERT_TRUE(engine);
    EXPECT_FALSE(bank_facts(*engine, "other.json", "S", "full"));
    EXPECT_FALSE(bank_facts(*engine, "bank.json", "T", "full"));
    EXPECT_FALSE(bank_facts(*engine, "bank.json", "S", "none"));
    // An empty list is found but holds nothing, which differs from an absent list.
    ASSERT_TRUE(bank_facts(*engine, "bank.json", "S", "empty"));
    EXPECT_TRUE(bank_facts(*engine, "bank.json", "S", "empty")->empty());
    EXPECT_EQ(bank_facts(*engine, "bank.json", "S", "full")->size(), 1u);
    // The minimal documents hold no entries for these keys, so every lookup returns null.
    EXPECT_FALSE(lessons_of(*engine, "cm1/maths"));
    EXPECT_FALSE(bank_ref(*engine, "cm1/maths", "x"));
    EXPECT_FALSE(coded_titles(*engine, "cm1/maths"));
    EXPECT_FALSE(conjugation(*engine, "PRESENT", "etre"));
    EXPECT_FALSE(fiche(*engine, "cm1/maths", "L1"));
}

}  // namespace
}  // namespace brindel
