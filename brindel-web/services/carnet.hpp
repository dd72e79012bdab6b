#pragma once
// The progress notebook: every finished attempt and the items done, kept on disk after every
// change and exchanged with the service for the selected pupil when it can be reached.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host.hpp"
#include "ui/signal.hpp"

namespace brindel {

struct LessonAttempt {
    std::string at;  // now_iso text: its text order is its time order
    std::uint64_t errors = 0;
    std::uint64_t total = 0;
    std::optional<std::uint64_t> seconds;
    bool operator==(const LessonAttempt&) const = default;
};

struct Carnet {
    std::vector<std::string> done;                                // no duplicates, in the order added
    std::map<std::string, std::vector<LessonAttempt>> attempts;  // item key → attempts, oldest first
    bool operator==(const Carnet&) const = default;
};

inline constexpr std::string_view kCarnetKey = "brindel.carnet.v1";

// Item keys, as every screen builds them.
std::string lesson_key(std::string_view level, std::string_view subject, std::string_view code);
std::string test_key(std::string_view level, std::string_view subject, std::string_view scope);
std::string recitation_key(std::string_view level, std::string_view texte);

// Nothing when the text is not a notebook (not JSON, `done` or `attempts` missing or of the
// wrong shape).
std::optional<Carnet> decode_carnet(std::string_view text);
// Compact JSON with the stored field names; `seconds` left out when absent.
std::string encode_carnet(const Carnet& carnet);

// Folds another copy of the notebook into this one: its done keys not yet here are appended in
// its order; its attempts whose `at` text an item lacks are appended, then each item touched is
// sorted by `at` (stable). Nothing is ever removed.
void merge_carnet(Carnet& into, const Carnet& from);

// The notebook on disk. A file that cannot be read as a notebook is moved aside under a new name
// (never deleted) and the notebook starts empty.
Carnet load_carnet(const Host& host, std::string_view key = kCarnetKey);
// Merges what is on disk into `carnet` first (another window may have saved since), then
// replaces the file atomically, all under an exclusive lock on the store. False when it could
// not be written; `carnet` then still holds the change.
bool store_carnet(const Host& host, Carnet& carnet, std::string_view key = kCarnetKey);

// Moves a file of the state folder aside under a new name beside it ("<stem>.<tag>-<time>.json"),
// never over another file. The new path, or nothing when it could not be moved.
std::optional<std::filesystem::path> move_aside(const Host& host, const std::filesystem::path& path,
                                                std::string_view tag);

// Hands the notebook of one store entry to another, renamed byte for byte under both locks;
// never over an existing notebook.
enum class AdoptResult { Adopted, NothingToAdopt, Failed };
AdoptResult adopt_carnet(const Host& host, std::string_view from_key, std::string_view to_key);

// Moves a notebook aside (a removed pupil's): the new path, or nothing when there was none or it
// could not be moved.
std::optional<std::filesystem::path> put_carnet_aside(const Host& host, std::string_view key, std::string_view tag);

// The shared context. Its operations run on the UI thread.
struct CarnetCtx {
    const Host* host;
    ui::Signal<Carnet> carnet;
    // The member whose notebook was last pulled.
    ui::Signal<std::optional<std::string>> member;
    // The store entry: the current pupil's notebook.
    std::string store_key = std::string(kCarnetKey);

    // Reading through these subscribes the caller to the notebook.
    std::vector<LessonAttempt> attempts_of(std::string_view key) const;
    bool is_done(std::string_view key) const;

    void record(std::string key, LessonAttempt attempt, bool mark_done) const;
    void mark_acquired(std::vector<std::string> keys) const;
    void save() const;
    // Stores a newly selected member and pulls their notebook when there is one.
    void follow_member(std::optional<std::string> member_id) const;
    // Folds a pulled notebook in and saves.
    void merge_pulled(const Carnet& pulled) const;
};

// Reads the pupil's notebook (per_pupil_key) from the store on the first render and provides the
// context; mount it under a key of the pupil so a switch reads the other notebook.
CarnetCtx& provide_carnet(const Host& host, const std::optional<std::string>& pupil = std::nullopt);

// Bodies of the two pushes, as the service expects them.
std::string attempt_push_body(std::string_view member, std::string_view key, const LessonAttempt& attempt,
                              bool mark_done);
std::string acquired_push_body(std::string_view member, const std::vector<std::string>& keys);

// "?membre=" and the id, percent-encoded so an id cannot add parameters of its own.
std::string member_query(std::string_view id);

}  // namespace brindel
