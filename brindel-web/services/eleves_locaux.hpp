#pragma once
// The pupils kept on this computer: one small JSON document in the state folder, used when no
// member service answers. Each pupil's notebook is its own store entry (per_pupil_key).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host.hpp"
#include "services/foyer.hpp"

namespace brindel {

inline constexpr std::string_view kElevesLocauxKey = "brindel.eleves-locaux.v1";

struct EleveLocal {
    std::string id;  // a plain name, so per-pupil keys stay file names
    std::string firstName;
    std::string classe;  // a level key ("ce1")
    std::string avatar;  // one of avatar_keys()
    std::string createdAt;  // now_iso text
    bool operator==(const EleveLocal&) const = default;
};

struct ElevesLocauxDoc {
    std::vector<EleveLocal> eleves;
    // The parent chose to carry on without a child at the first start: not asked again.
    bool sansEnfant = false;
    bool operator==(const ElevesLocauxDoc&) const = default;
};

// The drawn pictures a pupil can pick, in display order.
const std::vector<std::string>& avatar_keys();

std::optional<ElevesLocauxDoc> decode_eleves_locaux(std::string_view text);
std::string encode_eleves_locaux(const ElevesLocauxDoc& doc);

Eleve as_eleve(const EleveLocal& e);

// What reading the document found. An unreadable file is moved aside (never deleted) and the
// message says where it went.
struct ElevesLocauxLu {
    ElevesLocauxDoc doc;
    std::optional<std::string> notice;
};
ElevesLocauxLu load_eleves_locaux(const Host& host);

// First names are trimmed; empty or over-long names and unknown avatars are refused.
std::optional<std::string> check_first_name(std::string_view name);
bool is_avatar(std::string_view key);

// Adds a pupil under the store lock and returns it; the first pupil ever created adopts the
// notebook kept so far without a pupil, byte for byte. Nothing when the document could not be
// written or the input is refused.
std::optional<EleveLocal> add_eleve_local(const Host& host, std::string_view first_name, std::string_view classe,
                                          std::string_view avatar);

// Removes a pupil from the document and moves its notebook aside under a new name (never
// deleted). False when the document could not be written.
bool remove_eleve_local(const Host& host, std::string_view id);

// Records that the parent carries on without a child.
bool set_sans_enfant(const Host& host);

}  // namespace brindel
