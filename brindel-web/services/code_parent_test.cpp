/*
 * Checks the parents' code end to end against a store in a fresh temporary folder. With no code
 * the space opens, a three-character code is refused, and setting a code stores an argon2id text
 * without the code itself. Only the exact code opens, hashing twice gives different salts, text
 * that is not a hash never matches, and clearing reopens the space.
 */
#include "services/code_parent.hpp"

#include <random>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "services/scripted_host.hpp"

namespace brindel {
namespace {

namespace fs = std::filesystem;

TEST(CodeParent, OnlyASaltedHashIsStoredAndItOpensWithTheRightCodeOnly) {
    testing::ScriptedHost service;
    fs::path dir = fs::temp_directory_path() / fmt::format("code-test-{}", std::random_device{}());
    service.host.roaming_dir = dir;
    const Host& host = service.host;

    EXPECT_TRUE(parent_code_opens(host, "")) << "no code set: the space is open";
    EXPECT_FALSE(set_parent_code(host, "123")) << "too short";
    ASSERT_TRUE(set_parent_code(host, "tournesol 42"));
    auto stored = read_state(host, kCodeParentKey);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->find("tournesol"), std::string::npos);
    EXPECT_NE(stored->find("$argon2id$"), std::string::npos) << *stored;

    EXPECT_TRUE(parent_code_opens(host, "tournesol 42"));
    EXPECT_FALSE(parent_code_opens(host, "tournesol 43"));
    // Once a code is set, the empty code is refused, though it opened the space before.
    EXPECT_FALSE(parent_code_opens(host, ""));

    // The same code twice gives two different hashes (a fresh salt each time).
    auto a = hash_code("tournesol 42");
    auto b = hash_code("tournesol 42");
    ASSERT_TRUE(a && b);
    EXPECT_NE(*a, *b);
    EXPECT_TRUE(code_matches(*b, "tournesol 42"));
    EXPECT_FALSE(code_matches("not a hash", "tournesol 42"));

    ASSERT_TRUE(clear_parent_code(host));
    EXPECT_TRUE(parent_code_opens(host, "anything"));
    std::error_code ec;
    fs::remove_all(dir, ec);
}

}  // namespace
}  // namespace brindel
