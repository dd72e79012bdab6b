/*
 * Keeps a pupil's notebook of attempts and acquired items. It builds item keys, reads and writes
 * the notebook's JSON, merges two notebooks, and stores the notebook as a file guarded by a lock
 * file. store_carnet first merges what is on disk into the notebook it is given, and an unreadable
 * file is renamed aside rather than written over. CarnetCtx ties a UI signal to that store: record
 * and mark_acquired update the signal, save, then push to the service when a member is followed,
 * and follow_member pulls that member's notebook and merges it in.
 */
#include "carnet.hpp"

#include <algorithm>
#include <filesystem>
#include <utility>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "files.hpp"
#include "log.hpp"
#include "services/foyer.hpp"
#include "ui/runtime.hpp"

namespace brindel {

namespace fs = std::filesystem;

std::string lesson_key(std::string_view level, std::string_view subject, std::string_view code) {
    return fmt::format("{}/{}/lesson/{}", level, subject, code);
}

std::string test_key(std::string_view level, std::string_view subject, std::string_view scope) {
    return fmt::format("{}/{}/test/{}", level, subject, scope);
}

// A recitation key always sits under francais, whatever the level.
std::string recitation_key(std::string_view level, std::string_view texte) {
    return fmt::format("{}/francais/recitation/{}", level, texte);
}

namespace {

// Only non-negative integers pass: a negative, fractional or string count is refused, not
// converted.
std::optional<std::uint64_t> unsigned_of(const nlohmann::json& j) {
    if (!j.is_number_unsigned()) return std::nullopt;
    return j.get<std::uint64_t>();
}

std::optional<LessonAttempt> decode_attempt(const nlohmann::json& j) {
    if (!j.is_object()) return std::nullopt;
    auto at = j.find("at");
    auto errors = j.find("errors");
    auto total = j.find("total");
    if (at == j.end() || !at->is_string() || errors == j.end() || total == j.end()) return std::nullopt;
    LessonAttempt a;
    a.at = at->get<std::string>();
    auto e = unsigned_of(*errors);
    auto t = unsigned_of(*total);
    if (!e || !t) return std::nullopt;
    a.errors = *e;
    a.total = *t;
    // seconds may be absent or null, leaving the duration empty; any other value that is not a
    // count refuses the attempt.
    if (auto s = j.find("seconds"); s != j.end() && !s->is_null()) {
        a.seconds = unsigned_of(*s);
        if (!a.seconds) return std::nullopt;
    }
    return a;
}

// Keeps done free of duplicates, in first-seen order, with one linear scan per key.
void add_done(Carnet& c, const std::string& key) {
    if (std::find(c.done.begin(), c.done.end(), key) == c.done.end()) c.done.push_back(key);
}

}  // namespace

std::optional<Carnet> decode_carnet(std::string_view text) {
    // Parses without exceptions: bad JSON gives a discarded value, which is not an object, so the
    // result is nothing.
    auto doc = nlohmann::json::parse(text, nullptr, false);
    if (!doc.is_object()) return std::nullopt;
    auto done = doc.find("done");
    auto attempts = doc.find("attempts");
    if (done == doc.end() || !done->is_array() || attempts == doc.end() || !attempts->is_object()) return std::nullopt;
    Carnet c;
    for (const auto& k : *done) {
        if (!k.is_string()) return std::nullopt;
        add_done(c, k.get<std::string>());
    }
    for (const auto& [key, list] : attempts->items()) {
        if (!list.is_array()) return std::nullopt;
        auto& out = c.attempts[key];
        for (const auto& item : list) {
            auto a = decode_attempt(item);
            // One bad entry anywhere refuses the whole notebook rather than keeping part of it.
            // The loaders then treat the file as unreadable.
            if (!a) return std::nullopt;
            out.push_back(std::move(*a));
        }
    }
    return c;
}

std::string encode_carnet(const Carnet& carnet) {
    // ordered_json keeps the written order: done before attempts, and at, errors, total, seconds
    // in each item. seconds is left out when absent, which the decoder reads back as no duration.
    nlohmann::ordered_json attempts = nlohmann::ordered_json::object();
    for (const auto& [key, list] : carnet.attempts) {
        auto& out = attempts[key] = nlohmann::ordered_json::array();
        for (const auto& a : list) {
            nlohmann::ordered_json item{{"at", a.at}, {"errors", a.errors}, {"total", a.total}};
            if (a.seconds) item["seconds"] = *a.seconds;
            out.push_back(std::move(item));
        }
    }
    nlohmann::ordered_json doc{{"done", carnet.done}, {"attempts", std::move(attempts)}};
    return doc.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Adds into what from has that into lacks: done keys not yet present, and attempts whose at text
// is not already in that key's list. Two attempts with the same at text count as one even if their
// counts differ. A list that gained anything is re-sorted by the at text, and the stable sort
// keeps equal times in their order.
void merge_carnet(Carnet& into, const Carnet& from) {
    for (const auto& key : from.done) add_done(into, key);
    for (const auto& [key, list] : from.attempts) {
        auto& local = into.attempts[key];
        bool added = false;
        for (const auto& a : list) {
            bool present = std::any_of(local.begin(), local.end(), [&](const LessonAttempt& l) { return l.at == a.at; });
            if (!present) {
                local.push_back(a);
                added = true;
            }
        }
        if (added)
            std::stable_sort(local.begin(), local.end(),
                             [](const LessonAttempt& a, const LessonAttempt& b) { return a.at < b.at; });
    }
}

// Renames the file beside itself as stem.tag-time.json, where time is the current UTC time text
// with '-', ':' and '.' removed. When a name is taken it adds -1, -2 and so on up to -999. The
// result is nothing when every name is taken or the rename fails.
std::optional<fs::path> move_aside(const Host& host, const fs::path& path, std::string_view tag) {
    std::error_code ec;
    const std::string stem = path.stem().string();
    const std::string stamp = iso_utc(now_millis(host));
    std::string compact;
    for (char c : stamp)
        if (c != '-' && c != ':' && c != '.') compact += c;
    for (int n = 0; n < 1000; ++n) {
        fs::path aside = path.parent_path() / fmt::format("{}.{}-{}{}.json", stem, tag, compact,
                                                          n ? fmt::format("-{}", n) : std::string());
        if (fs::exists(aside, ec)) continue;
        fs::rename(path, aside, ec);
        if (ec) return std::nullopt;
        return aside;
    }
    return std::nullopt;
}

namespace {

// Moves an unreadable notebook out of the way under a name no other file has, so the next save
// cannot overwrite the pupil's year of work.
bool set_aside(const Host& host, const fs::path& path) {
    // Returns true only when the file has moved, so the caller may treat the path as free.
    auto aside = move_aside(host, path, "unreadable");
    if (aside) {
        log_warn("The notebook {} could not be read; it was kept as {} and a new notebook was started",
                 path.string(), aside->string());
        return true;
    }
    log_warn("The notebook {} could not be read nor kept aside; it will not be overwritten", path.string());
    return false;
}

// Missing also covers a file that was unreadable and has now been set aside.
enum class Disk { Missing, Readable, Unreadable };

// Under the store's lock: what the file holds, with an unreadable file moved aside.
Disk read_disk(const Host& host, const fs::path& path, Carnet& out) {
    std::error_code ec;
    if (!fs::exists(path, ec)) return Disk::Missing;
    auto text = read_text_file(path);
    if (text) {
        if (auto c = decode_carnet(*text)) {
            out = std::move(*c);
            return Disk::Readable;
        }
    }
    return set_aside(host, path) ? Disk::Missing : Disk::Unreadable;
}

// Appends .lock to the whole file name, so notebook.json gives notebook.json.lock.
fs::path lock_path_of(const fs::path& path) {
    fs::path lock = path;
    lock += ".lock";
    return lock;
}

}  // namespace

// Gives an empty notebook when there is no store path, or when the file is missing or unreadable.
Carnet load_carnet(const Host& host, std::string_view key) {
    auto path = state_path(host, key);
    if (!path) return {};
    FileLock lock(lock_path_of(*path));
    Carnet c;
    read_disk(host, *path, c);
    return c;
}

// Rereads the file under the lock and merges it into carnet before writing, so attempts saved
// meanwhile by another window are kept and carnet comes back holding them. It refuses to write
// when the file is unreadable and could not be set aside.
bool store_carnet(const Host& host, Carnet& carnet, std::string_view key) {
    auto path = state_path(host, key);
    if (!path) return false;
    FileLock lock(lock_path_of(*path));
    Carnet disk;
    Disk state = read_disk(host, *path, disk);
    if (state == Disk::Unreadable) return false;
    if (state == Disk::Readable) merge_carnet(carnet, disk);
    return write_file_atomic(*path, encode_carnet(carnet));
}

// Renames one key's notebook file to another key's, under both locks. A missing source gives
// NothingToAdopt, and an existing destination gives Failed.
AdoptResult adopt_carnet(const Host& host, std::string_view from_key, std::string_view to_key) {
    auto from = state_path(host, from_key);
    auto to = state_path(host, to_key);
    if (!from || !to) return AdoptResult::Failed;
    FileLock lock_from(lock_path_of(*from));
    FileLock lock_to(lock_path_of(*to));
    std::error_code ec;
    if (!fs::exists(*from, ec)) return AdoptResult::NothingToAdopt;
    // Never over another notebook: that one would be lost.
    if (fs::exists(*to, ec)) return AdoptResult::Failed;
    fs::rename(*from, *to, ec);
    return ec ? AdoptResult::Failed : AdoptResult::Adopted;
}

// Gives nothing when there is no store path, no file, or the move fails.
std::optional<fs::path> put_carnet_aside(const Host& host, std::string_view key, std::string_view tag) {
    auto path = state_path(host, key);
    if (!path) return std::nullopt;
    FileLock lock(lock_path_of(*path));
    std::error_code ec;
    if (!fs::exists(*path, ec)) return std::nullopt;
    return move_aside(host, *path, tag);
}

std::vector<LessonAttempt> CarnetCtx::attempts_of(std::string_view key) const {
    const auto& c = carnet.get();
    auto it = c.attempts.find(std::string(key));
    return it == c.attempts.end() ? std::vector<LessonAttempt>{} : it->second;
}

bool CarnetCtx::is_done(std::string_view key) const {
    const auto& done = carnet.get().done;
    return std::find(done.begin(), done.end(), key) != done.end();
}

// When the store fails, the signal keeps its unsaved state and nothing is reported.
void CarnetCtx::save() const {
    Carnet c = carnet.peek();
    if (!store_carnet(*host, c, store_key)) return;
    // What another window saved meanwhile shows here too.
    carnet.set(std::move(c));
}

// The local save comes before the push, and the push's result is ignored. Nothing is pushed while
// no member is followed.
void CarnetCtx::record(std::string key, LessonAttempt attempt, bool mark_done) const {
    carnet.update([&](Carnet& c) {
        c.attempts[key].push_back(attempt);
        if (mark_done) add_done(c, key);
    });
    save();
    if (const auto& m = member.peek())
        service_request(*host, "/api/carnet", attempt_push_body(*m, key, attempt, mark_done), [](ServiceResult) {});
}

void CarnetCtx::mark_acquired(std::vector<std::string> keys) const {
    carnet.update([&](Carnet& c) {
        for (const auto& k : keys) add_done(c, k);
    });
    save();
    // An empty list of keys still saves but sends nothing.
    if (const auto& m = member.peek(); m && !keys.empty())
        service_request(*host, "/api/carnet/acquis", acquired_push_body(*m, keys), [](ServiceResult) {});
}

void CarnetCtx::merge_pulled(const Carnet& pulled) const {
    carnet.update([&](Carnet& c) { merge_carnet(c, pulled); });
    save();
}

// Does nothing when the member is unchanged, so each change sends at most one pull. Clearing the
// member stops later pushes without touching the notebook. A reply that is not text, or does not
// decode, is dropped; one that decodes is merged and saved.
void CarnetCtx::follow_member(std::optional<std::string> member_id) const {
    if (member.peek() == member_id) return;
    member.set(member_id);
    if (!member_id) return;
    // A copy of the handles: the answer may come after the screen that asked is gone.
    CarnetCtx self = *this;
    service_request(*host, "/api/carnet" + member_query(*member_id), std::nullopt, [self](ServiceResult r) {
        auto* text = std::get_if<std::string>(&r);
        if (!text) return;
        if (auto pulled = decode_carnet(*text)) self.merge_pulled(*pulled);
    });
}

// Builds the pupil's store key and keeps the notebook signal in the current scope's slot. It then
// provides a context holding the host, that signal, a member signal that starts empty, and the
// key.
CarnetCtx& provide_carnet(const Host& host, const std::optional<std::string>& pupil) {
    const Host* h = &host;
    std::string key = per_pupil_key(kCarnetKey, pupil);
    // Read once, at the first render: the store is not read again while this scope lives (a
    // change of pupil mounts a new scope).
    auto& notebook =
        ui::current_scope().slot<ui::Signal<Carnet>>([h, &key] { return ui::Signal<Carnet>(load_carnet(*h, key)); });
    auto member = ui::use_signal<std::optional<std::string>>(std::nullopt);
    return ui::provide_context(CarnetCtx{h, notebook, member, std::move(key)});
}

std::string attempt_push_body(std::string_view member, std::string_view key, const LessonAttempt& attempt,
                              bool mark_done) {
    nlohmann::ordered_json body{{"membre", member},
                                {"itemKey", key},
                                {"errors", attempt.errors},
                                {"total", attempt.total},
                                {"seconds", attempt.seconds ? nlohmann::ordered_json(*attempt.seconds) : nullptr},
                                {"markDone", mark_done}};
    return body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string acquired_push_body(std::string_view member, const std::vector<std::string>& keys) {
    nlohmann::ordered_json body{{"membre", member}, {"itemKeys", keys}};
    return body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Percent-encodes every byte except letters, digits and - _ . ~, the URI unreserved set, so 'a b'
// gives ?membre=a%20b.
std::string member_query(std::string_view id) {
    std::string out = "?membre=";
    for (unsigned char c : id) {
        bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                     c == '_' || c == '.' || c == '~';
        if (plain) out += static_cast<char>(c);
        else out += fmt::format("%{:02X}", c);
    }
    return out;
}

}  // namespace brindel
