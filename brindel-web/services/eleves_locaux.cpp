/*
 * Keeps the list of this device's pupils in a JSON state file and edits it under a file lock.
 * Decoding is strict. An unreadable file is moved aside so a fresh list can be written; if it
 * cannot be moved, it is left in place and reported. Each change (adding, removing, or setting the
 * no-child flag) reads the file under the lock, applies the change and writes atomically. Adding
 * the first pupil hands the notebook kept so far to that pupil, and removing a pupil puts that
 * pupil's notebook aside.
 */
#include "eleves_locaux.hpp"

#include <algorithm>
#include <filesystem>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "files.hpp"
#include "log.hpp"
#include "services/carnet.hpp"
#include "utf8.hpp"

namespace brindel {

namespace fs = std::filesystem;
using nlohmann::json;

// The list is built once, on first call, and shared afterwards.
const std::vector<std::string>& avatar_keys() {
    static const std::vector<std::string> keys{"renard", "chouette", "chat", "ours", "lapin", "tortue"};
    return keys;
}

bool is_avatar(std::string_view key) {
    const auto& keys = avatar_keys();
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

std::optional<std::string> check_first_name(std::string_view name) {
    // Blank means space or a byte from tab to carriage return; only leading and trailing blanks
    // are trimmed.
    auto blank = [](unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    while (!name.empty() && blank(static_cast<unsigned char>(name.front()))) name.remove_prefix(1);
    while (!name.empty() && blank(static_cast<unsigned char>(name.back()))) name.remove_suffix(1);
    // The limit is 60 bytes after trimming, not 60 characters: thirty two-byte letters already
    // reach it.
    if (name.empty() || name.size() > 60 || !is_valid_utf8(name)) return std::nullopt;
    // A control byte left inside the name, such as a tab between two words, rejects the name.
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7f) return std::nullopt;
    return std::string(name);
}

namespace {

// A pupil's id: letters and digits only, so every per-pupil key stays a plain file name.
bool is_plain_id(std::string_view id) {
    // Accepts lowercase letters, digits and hyphen, up to 40 bytes.
    if (id.empty() || id.size() > 40) return false;
    return std::all_of(id.begin(), id.end(), [](unsigned char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
    });
}

// Accepts lowercase letters, digits, hyphen and underscore, up to 20 bytes.
bool is_level_key(std::string_view k) {
    if (k.empty() || k.size() > 20) return false;
    return std::all_of(k.begin(), k.end(), [](unsigned char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    });
}

// The id is the time in hex; when it is already taken, -1, -2 and so on are appended until it is
// free. For example, a time of 255 gives eleve-ff, then eleve-ff-1. The loop ends because the list
// is finite.
std::string new_id(const ElevesLocauxDoc& doc, std::int64_t now) {
    for (int n = 0;; ++n) {
        std::string id = fmt::format("eleve-{:x}{}", now, n ? fmt::format("-{}", n) : std::string());
        bool taken = std::any_of(doc.eleves.begin(), doc.eleves.end(), [&](const EleveLocal& e) { return e.id == id; });
        if (!taken) return id;
    }
}

// The lock sits beside the file with .lock appended to its full name.
fs::path lock_of(const fs::path& path) {
    fs::path lock = path;
    lock += ".lock";
    return lock;
}

enum class Read { Missing, Readable, Unreadable };

// Under the lock: the document on disk; an unreadable one is moved aside and reported.
Read read_doc(const Host& host, const fs::path& path, ElevesLocauxDoc& out, std::optional<std::string>* notice) {
    std::error_code ec;
    // If existence cannot be checked, the file is treated as missing.
    if (!fs::exists(path, ec)) return Read::Missing;
    if (auto text = read_text_file(path)) {
        if (auto doc = decode_eleves_locaux(*text)) {
            out = std::move(*doc);
            return Read::Readable;
        }
    }
    // Both a failed read and a failed decode reach this point.
    auto aside = move_aside(host, path, "unreadable");
    if (!aside) {
        log_warn("The pupils file {} could not be read nor kept aside; it will not be overwritten", path.string());
        if (notice) *notice = "La liste des enfants n'a pas pu être lue ; elle est laissée telle quelle.";
        return Read::Unreadable;
    }
    log_warn("The pupils file {} could not be read; it was kept as {}", path.string(), aside->string());
    if (notice)
        *notice = fmt::format("La liste des enfants n'a pas pu être lue. Elle a été mise de côté sous le nom « {} » "
                              "et rien n'a été effacé ; les cahiers de chaque enfant sont intacts.",
                              aside->filename().string());
    // Once the file is moved aside, it is reported as missing, so the caller starts from an empty
    // list and may write.
    return Read::Missing;
}

// Runs a change of the document under its lock: false when nothing could be written.
template <class F>
bool change_doc(const Host& host, F change) {
    auto path = state_path(host, kElevesLocauxKey);
    if (!path) return false;
    FileLock lock(lock_of(*path));
    ElevesLocauxDoc doc;
    // An unreadable file that could not be moved aside stops the change, so it is never
    // overwritten; a missing one goes on from an empty list.
    if (read_doc(host, *path, doc, nullptr) == Read::Unreadable) return false;
    // A change that returns false skips the write.
    if (!change(doc)) return false;
    return write_file_atomic(*path, encode_eleves_locaux(doc));
}

}  // namespace

std::optional<ElevesLocauxDoc> decode_eleves_locaux(std::string_view text) {
    // Parsing without exceptions: invalid text gives a discarded value, which is not an object.
    auto doc = json::parse(text, nullptr, false);
    if (!doc.is_object()) return std::nullopt;
    auto list = doc.find("eleves");
    if (list == doc.end() || !list->is_array()) return std::nullopt;
    ElevesLocauxDoc out;
    for (const auto& e : *list) {
        if (!e.is_object()) return std::nullopt;
        EleveLocal p;
        auto field = [&](const char* name, std::string& into) {
            auto it = e.find(name);
            if (it == e.end() || !it->is_string()) return false;
            into = it->get<std::string>();
            return true;
        };
        // All five fields must be present and be strings, or the whole document is rejected.
        if (!field("id", p.id) || !field("firstName", p.firstName) || !field("classe", p.classe) ||
            !field("avatar", p.avatar) || !field("createdAt", p.createdAt))
            return std::nullopt;
        // An id that is not a plain name would let a per-pupil key name another file.
        if (!is_plain_id(p.id) || !is_level_key(p.classe)) return std::nullopt;
        // A repeated id rejects the whole document.
        if (std::any_of(out.eleves.begin(), out.eleves.end(), [&](const EleveLocal& o) { return o.id == p.id; }))
            return std::nullopt;
        out.eleves.push_back(std::move(p));
    }
    // sansEnfant is optional; when it is absent, the struct's default stays.
    if (auto s = doc.find("sansEnfant"); s != doc.end()) {
        if (!s->is_boolean()) return std::nullopt;
        out.sansEnfant = s->get<bool>();
    }
    return out;
}

std::string encode_eleves_locaux(const ElevesLocauxDoc& doc) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const auto& e : doc.eleves)
        list.push_back({{"id", e.id},
                        {"firstName", e.firstName},
                        {"classe", e.classe},
                        {"avatar", e.avatar},
                        {"createdAt", e.createdAt}});
    nlohmann::ordered_json out{{"eleves", std::move(list)}, {"sansEnfant", doc.sansEnfant}};
    // Invalid UTF-8 is replaced instead of throwing; the output is indented by two spaces.
    return out.dump(2, ' ', false, json::error_handler_t::replace);
}

Eleve as_eleve(const EleveLocal& e) {
    // The two fields the local list does not hold stay empty.
    return Eleve{e.id, e.firstName, std::nullopt, std::nullopt, e.classe, e.avatar};
}

ElevesLocauxLu load_eleves_locaux(const Host& host) {
    ElevesLocauxLu out;
    auto path = state_path(host, kElevesLocauxKey);
    if (!path) return out;
    FileLock lock(lock_of(*path));
    // The notice is set only when the file was unreadable.
    read_doc(host, *path, out.doc, &out.notice);
    return out;
}

std::optional<EleveLocal> add_eleve_local(const Host& host, std::string_view first_name, std::string_view classe,
                                          std::string_view avatar) {
    auto name = check_first_name(first_name);
    // Input is checked before locking, so bad input writes nothing; the avatar must be one of the
    // known keys.
    if (!name || !is_level_key(classe) || !is_avatar(avatar)) return std::nullopt;
    std::optional<EleveLocal> added;
    bool first = false;
    bool ok = change_doc(host, [&](ElevesLocauxDoc& doc) {
        // Read under the lock, so two adds cannot both find the list empty.
        first = doc.eleves.empty();
        EleveLocal e{new_id(doc, now_millis(host)), *name, std::string(classe), std::string(avatar), now_iso(host)};
        doc.eleves.push_back(e);
        added = std::move(e);
        return true;
    });
    if (!ok) return std::nullopt;
    // The notebook is handed over after the lock is released; a failed handover is logged but the
    // pupil stays added.
    if (first) {
        // The notebook kept so far without a pupil is this child's: the work done is not lost.
        auto r = adopt_carnet(host, kCarnetKey, per_pupil_key(kCarnetKey, added->id));
        if (r == AdoptResult::Failed) log_warn("The notebook kept so far could not be handed to {}", added->id);
    }
    return added;
}

bool remove_eleve_local(const Host& host, std::string_view id) {
    bool found = false;
    bool ok = change_doc(host, [&](ElevesLocauxDoc& doc) {
        auto it = std::find_if(doc.eleves.begin(), doc.eleves.end(), [&](const EleveLocal& e) { return e.id == id; });
        // An unknown id returns false, so nothing is written and found stays false.
        if (it == doc.eleves.end()) return false;
        found = true;
        doc.eleves.erase(it);
        return true;
    });
    if (!ok || !found) return false;
    // The log line is written only when the notebook was actually put aside.
    if (auto aside = put_carnet_aside(host, per_pupil_key(kCarnetKey, std::string(id)), "removed"))
        log_warn("The notebook of the removed pupil {} was kept as {}", id, aside->string());
    return true;
}

bool set_sans_enfant(const Host& host) {
    // Setting the flag again writes the same document again.
    return change_doc(host, [](ElevesLocauxDoc& doc) {
        doc.sansEnfant = true;
        return true;
    });
}

}  // namespace brindel
