/*
 * Hashes, checks and stores the parents' code with libsodium's password hashing. hash_code and
 * code_matches wrap crypto_pwhash_str and its verify call after a one-time library initialisation.
 * set_parent_code checks the length, hashes, and writes a JSON object holding codeHash, which
 * stored_code_hash reads back for parent_code_opens.
 */
#include "code_parent.hpp"

#include <sodium.h>

#include <nlohmann/json.hpp>

namespace brindel {

namespace {

// The static is initialised once, on first use; every later call returns that first result without
// calling sodium_init again.
bool sodium_ready() {
    static const bool ready = sodium_init() >= 0;
    return ready;
}

}  // namespace

// Counts characters, not bytes, by skipping UTF-8 continuation bytes (10xxxxxx): é is two bytes
// but one character, so a code of two é has 2 and is refused.
bool is_acceptable_code(std::string_view code) {
    std::size_t chars = 0;
    for (unsigned char c : code)
        if ((c & 0xC0) != 0x80) ++chars;
    return chars >= 4 && chars <= 64;
}

std::optional<std::string> hash_code(std::string_view code) {
    if (!sodium_ready()) return std::nullopt;
    // crypto_pwhash_STRBYTES bounds the text hash including its terminating NUL.
    char out[crypto_pwhash_STRBYTES];
    // The interactive limits: a fraction of a second, once per code entered.
    if (crypto_pwhash_str(out, code.data(), code.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        return std::nullopt;
    return std::string(out);
}

bool code_matches(std::string_view stored_hash, std::string_view code) {
    // A hash at least STRBYTES long cannot fit the terminated buffer the verify call expects, so
    // it is refused; the copy supplies the NUL-terminated string passed through c_str.
    if (!sodium_ready() || stored_hash.size() >= crypto_pwhash_STRBYTES) return false;
    std::string hash(stored_hash);
    return crypto_pwhash_str_verify(hash.c_str(), code.data(), code.size()) == 0;
}

std::optional<std::string> stored_code_hash(const Host& host) {
    auto text = read_state(host, kCodeParentKey);
    if (!text) return std::nullopt;
    auto doc = nlohmann::json::parse(*text, nullptr, false);
    if (!doc.is_object()) return std::nullopt;
    auto it = doc.find("codeHash");
    if (it == doc.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

bool set_parent_code(const Host& host, std::string_view code) {
    if (!is_acceptable_code(code)) return false;
    auto hash = hash_code(code);
    if (!hash) return false;
    nlohmann::json doc{{"codeHash", *hash}};
    return write_state(host, kCodeParentKey, doc.dump());
}

// "{}" has no codeHash, so stored_code_hash then returns nothing and parent_code_opens accepts any
// code.
bool clear_parent_code(const Host& host) { return write_state(host, kCodeParentKey, "{}"); }

bool parent_code_opens(const Host& host, std::string_view code) {
    auto hash = stored_code_hash(host);
    return !hash || code_matches(*hash, code);
}

}  // namespace brindel
