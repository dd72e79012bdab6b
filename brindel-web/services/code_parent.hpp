#pragma once
// The parents' code: a child lock in front of the parents' space, not a protection against
// whoever uses this computer's account (the files are theirs). Only a salted hash is stored.

#include <optional>
#include <string>
#include <string_view>

#include "host.hpp"

namespace brindel {

inline constexpr std::string_view kCodeParentKey = "brindel.parents.v1";

// A code must be 4 to 64 characters long.
bool is_acceptable_code(std::string_view code);

// The salted hash of a code (libsodium's crypto_pwhash, Argon2id, in its self-describing text
// form); nothing when hashing failed.
std::optional<std::string> hash_code(std::string_view code);
bool code_matches(std::string_view stored_hash, std::string_view code);

// The stored hash, when a code was set.
std::optional<std::string> stored_code_hash(const Host& host);
// Sets the code; false when it is not acceptable or could not be written.
bool set_parent_code(const Host& host, std::string_view code);
// Removes the code; false when it could not be written.
bool clear_parent_code(const Host& host);
// Whether the parents' space opens with this code (always without a stored code).
bool parent_code_opens(const Host& host, std::string_view code);

}  // namespace brindel
