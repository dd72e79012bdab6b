#include "seance.hpp"

#include "review/schedule.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>

#include <fmt/format.h>
#include <nlohmann/json.hpp>
#include <simdjson.h>

#include "engine/registry.hpp"
#include "files.hpp"
#include "log.hpp"
#include "services/answer.hpp"
#include "services/foyer.hpp"

namespace brindel {

namespace fs = std::filesystem;
using nlohmann::json;

std::optional<Seance> draw_seance(const Engine& engine, std::string_view scope, std::string_view title,
                                  std::string item, std::uint32_t seed, std::int64_t now_ms) {
    auto drawn = lesson_questions(engine, scope, title, seed);
    if (!drawn || drawn->empty()) return std::nullopt;
    return Seance{std::move(item), seed, std::move(*drawn), {}, now_ms};
}

std::uint64_t seance_total(const Seance& s) { return s.questions.size(); }

std::uint64_t seance_errors(const Seance& s) {
    return static_cast<std::uint64_t>(
        std::count_if(s.answers.begin(), s.answers.end(), [](const SeanceReponse& r) { return !r.right; }));
}

std::size_t seance_next_index(const Seance& s) { return std::min(s.answers.size(), s.questions.size()); }

bool seance_finished(const Seance& s) { return s.answers.size() >= s.questions.size(); }

std::optional<bool> seance_answer(Seance& s, std::string_view text) {
    if (seance_finished(s)) return std::nullopt;
    const Question& q = s.questions[s.answers.size()];
    const bool right = answer_is_right(text, q.answer, q.prompt);
    s.answers.push_back({std::string(trim_unicode(text)), right});
    return right;
}

std::uint64_t seance_seconds(const Seance& s, std::int64_t now_ms) {
    const std::int64_t elapsed = (now_ms - s.started_at) / 1000;
    return static_cast<std::uint64_t>(std::max<std::int64_t>(elapsed, 1));
}

LessonAttempt seance_attempt(const Seance& s, std::int64_t now_ms) {
    return LessonAttempt{iso_utc(now_ms), seance_errors(s), seance_total(s), seance_seconds(s, now_ms)};
}

std::uint64_t session_mark(std::uint64_t errors, std::uint64_t total) { return review::mark_out_of_20(errors, total); }

bool star_lit(std::uint64_t errors, std::uint64_t total) { return total < 1 || session_mark(errors, total) >= kStarMark; }

// ---- stored form -----------------------------------------------------------------------------------

namespace {

std::optional<Question> question_of(const json& j) {
    if (!j.is_object()) return std::nullopt;
    auto prompt = j.find("prompt");
    auto answer = j.find("answer");
    if (prompt == j.end() || !prompt->is_string() || answer == j.end() || !answer->is_string()) return std::nullopt;
    Question q;
    q.prompt = prompt->get<std::string>();
    q.answer = answer->get<std::string>();
    if (auto c = j.find("choices"); c != j.end() && !c->is_null()) {
        if (!c->is_array()) return std::nullopt;
        std::vector<std::string> choices;
        for (const auto& x : *c) {
            if (!x.is_string()) return std::nullopt;
            choices.push_back(x.get<std::string>());
        }
        q.choices = std::move(choices);
    }
    if (auto m = j.find("multiple_choice"); m != j.end()) {
        if (!m->is_boolean()) return std::nullopt;
        q.multiple_choice = m->get<bool>();
    }
    if (auto f = j.find("figure"); f != j.end() && !f->is_null()) q.figure = *f;
    return q;
}

}  // namespace

std::string encode_seance(const Seance& s, std::int64_t now_ms) {
    nlohmann::ordered_json questions = nlohmann::ordered_json::array();
    for (const auto& q : s.questions) questions.push_back(question_to_json(q));
    nlohmann::ordered_json answers = nlohmann::ordered_json::array();
    for (const auto& a : s.answers) answers.push_back({{"given", a.given}, {"right", a.right}});
    nlohmann::ordered_json doc{{"item", s.item},
                               {"seed", s.seed},
                               {"elapsed_ms", std::max<std::int64_t>(now_ms - s.started_at, 0)},
                               {"questions", std::move(questions)},
                               {"answers", std::move(answers)}};
    return doc.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::optional<Seance> decode_seance(std::string_view text, std::int64_t now_ms) {
    auto doc = json::parse(text, nullptr, false);
    if (!doc.is_object()) return std::nullopt;
    auto item = doc.find("item");
    auto seed = doc.find("seed");
    auto elapsed = doc.find("elapsed_ms");
    auto questions = doc.find("questions");
    auto answers = doc.find("answers");
    if (item == doc.end() || !item->is_string() || seed == doc.end() || !seed->is_number_unsigned() ||
        elapsed == doc.end() || !elapsed->is_number_integer() || questions == doc.end() || !questions->is_array() ||
        answers == doc.end() || !answers->is_array())
        return std::nullopt;
    if (seed->get<std::uint64_t>() > 0xFFFFFFFFu) return std::nullopt;
    Seance s;
    s.item = item->get<std::string>();
    s.seed = static_cast<std::uint32_t>(seed->get<std::uint64_t>());
    for (const auto& q : *questions) {
        auto parsed = question_of(q);
        if (!parsed) return std::nullopt;
        s.questions.push_back(std::move(*parsed));
    }
    for (const auto& a : *answers) {
        if (!a.is_object()) return std::nullopt;
        auto given = a.find("given");
        auto right = a.find("right");
        if (given == a.end() || !given->is_string() || right == a.end() || !right->is_boolean()) return std::nullopt;
        s.answers.push_back({given->get<std::string>(), right->get<bool>()});
    }
    if (s.item.empty() || s.questions.empty() || s.answers.size() > s.questions.size()) return std::nullopt;
    const std::int64_t spent = std::max<std::int64_t>(elapsed->get<std::int64_t>(), 0);
    s.started_at = now_ms - spent;
    return s;
}

// ---- the kept series ------------------------------------------------------------------------------

namespace {

// Moves an unreadable file out of the way under a name no other file has: never deleted, and
// never read again as the pupil's series.
void set_aside(const Host& host, const fs::path& path) {
    std::error_code ec;
    std::string compact;
    for (char c : iso_utc(now_millis(host)))
        if (c != '-' && c != ':' && c != '.') compact += c;
    for (int n = 0; n < 1000; ++n) {
        fs::path aside = path.parent_path() / fmt::format("{}.unreadable-{}{}.json", path.stem().string(), compact,
                                                          n ? fmt::format("-{}", n) : std::string());
        if (fs::exists(aside, ec)) continue;
        fs::rename(path, aside, ec);
        if (!ec) {
            log_warn("The unfinished series {} could not be read; it was kept as {}", path.string(), aside.string());
            return;
        }
        break;
    }
    // Could not be moved: remove it, or every visit would offer a series that cannot be read.
    fs::remove(path, ec);
    log_warn("The unfinished series {} could not be read nor kept aside", path.string());
}

}  // namespace

std::optional<Seance> load_seance(const Host& host, const std::optional<std::string>& pupil) {
    const std::string key = per_pupil_key(kSeanceKey, pupil);
    auto path = state_path(host, key);
    if (!path) return std::nullopt;
    std::error_code ec;
    if (!fs::exists(*path, ec)) return std::nullopt;
    auto text = read_text_file(*path);
    if (!text) return std::nullopt;
    auto s = decode_seance(*text, now_millis(host));
    if (!s) set_aside(host, *path);
    return s;
}

bool save_seance(const Host& host, const std::optional<std::string>& pupil, const Seance& s) {
    const bool ok = write_state(host, per_pupil_key(kSeanceKey, pupil), encode_seance(s, now_millis(host)));
    if (!ok) log_warn("The unfinished series could not be kept");
    return ok;
}

void drop_seance(const Host& host, const std::optional<std::string>& pupil) {
    auto path = state_path(host, per_pupil_key(kSeanceKey, pupil));
    if (!path) return;
    std::error_code ec;
    fs::remove(*path, ec);
}

// ---- the journal ------------------------------------------------------------------------------------

namespace {

std::optional<fs::path> journal_path(const Host& host, const std::optional<std::string>& pupil) {
    auto path = state_path(host, per_pupil_key(kJournalKey, pupil));
    if (path) path->replace_extension(".jsonl");
    return path;
}

// The item and seed of a journal line, as written by append_journal; nothing for a torn line.
std::optional<std::pair<std::string, std::uint32_t>> series_of_line(std::string_view line) {
    auto j = json::parse(line, nullptr, false);
    if (!j.is_object()) return std::nullopt;
    auto item = j.find("item");
    auto seed = j.find("seed");
    if (item == j.end() || !item->is_string() || seed == j.end() || !seed->is_number_unsigned()) return std::nullopt;
    return std::pair{item->get<std::string>(), seed->get<std::uint32_t>()};
}

// Keeps the newest whole lines within the bound, and at least every line of the series `e`
// belongs to at the end of the file; the rewrite is atomic, so a crash leaves the old journal.
void trim_journal(const fs::path& path, const JournalEntry& e, const JournalBound& bound) {
    auto text = read_text_file(path);
    if (!text) return;
    std::size_t cut = text->size();
    bool in_series = true;  // still walking back over the current series' lines
    // Walk back line by line from the end; `cut` is where the kept text starts.
    while (cut > 0) {
        std::size_t start = text->rfind('\n', cut >= 2 ? cut - 2 : 0);
        start = start == std::string::npos || cut < 2 ? 0 : start + 1;
        const std::string_view line = std::string_view(*text).substr(start, cut - start);
        if (in_series) {
            auto series = series_of_line(line);
            in_series = series && series->first == e.item && series->second == e.seed;
        }
        if (!in_series && text->size() - start > bound.keep_bytes) break;
        cut = start;
    }
    if (cut == 0) return;
    if (!write_file_atomic(path, std::string_view(*text).substr(cut)))
        log_warn("The journal {} could not be shortened", path.string());
}

}  // namespace

bool append_journal(const Host& host, const std::optional<std::string>& pupil, const JournalEntry& e,
                    const JournalBound& bound) {
    auto path = journal_path(host, pupil);
    if (!path) return false;
    nlohmann::ordered_json line{{"at", e.at},         {"item", e.item},         {"seed", e.seed},
                                {"index", e.index},   {"prompt", e.prompt},     {"expected", e.expected},
                                {"given", e.given},   {"right", e.right}};
    // One write of one whole line in append mode: a crash can only tear the last line, which
    // the reader skips.
    std::string text = line.dump(-1, ' ', false, json::error_handler_t::replace) + "\n";
    // A line torn by a crash has no end: end it first, or this entry would be read as part of it.
    {
        std::ifstream in(*path, std::ios::binary | std::ios::ate);
        if (in && in.tellg() > 0) {
            in.seekg(-1, std::ios::end);
            if (in.get() != '\n') text.insert(0, "\n");
        }
    }
    std::FILE* f = std::fopen(path->string().c_str(), "ab");
    if (!f) {
        log_warn("The journal {} could not be opened", path->string());
        return false;
    }
    const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    if (std::fclose(f) != 0 || !ok) return false;
    std::error_code ec;
    const auto size = fs::file_size(*path, ec);
    if (!ec && size > bound.max_bytes) trim_journal(*path, e, bound);
    return true;
}

namespace {

// Whether a journal line is of a time before `since` (a stored time). A line of another form
// counts as not older, which can only keep more.
bool older_line(std::string_view line, std::string_view since) {
    constexpr std::string_view head = R"({"at":")";
    if (!line.starts_with(head)) return false;
    const std::string_view at = line.substr(head.size(), since.size());
    return at.size() == since.size() && line.size() > head.size() + since.size() &&
           line[head.size() + since.size()] == '"' && at < since;
}

// Where in the file a read of the lines from `since` on may start. Lines are appended in time
// order, each beginning with its stored time: stepping back from the end a block at a time, the
// first line that starts in a block and is older ends the search; only a few bytes of each block
// are read.
std::size_t tail_start(std::ifstream& in, std::size_t size, std::string_view since) {
    constexpr std::size_t kStep = 64 * 1024;
    constexpr std::size_t kProbe = 1024;
    std::string probe;
    for (std::size_t at = size; at > kStep;) {
        at -= kStep;
        // From the byte before `at`, so that a line starting exactly at `at` is seen.
        probe.resize(std::min(kProbe, size - at + 1));
        in.clear();
        in.seekg(static_cast<std::streamoff>(at - 1));
        in.read(probe.data(), static_cast<std::streamsize>(probe.size()));
        probe.resize(static_cast<std::size_t>(in.gcount()));
        const std::size_t end = probe.find('\n');
        if (end == std::string::npos) continue;
        if (older_line(std::string_view(probe).substr(end + 1), since)) return at + end;
    }
    return 0;
}

// Where the first line at or after `since` starts in a text of whole lines, by bisection over
// its lines rather than parsing them.
std::size_t first_line_since(std::string_view text, std::string_view since) {
    std::vector<std::size_t> starts;
    starts.reserve(text.size() / 128);
    for (std::size_t at = 0; at < text.size();) {
        starts.push_back(at);
        const std::size_t end = text.find('\n', at);
        at = end == std::string_view::npos ? text.size() : end + 1;
    }
    auto it = std::partition_point(starts.begin(), starts.end(),
                                   [&](std::size_t start) { return older_line(text.substr(start), since); });
    return it == starts.end() ? text.size() : *it;
}

}  // namespace

std::vector<JournalEntry> read_journal(const Host& host, const std::optional<std::string>& pupil,
                                       std::optional<std::int64_t> since_ms) {
    std::vector<JournalEntry> out;
    auto path = journal_path(host, pupil);
    if (!path) return out;
    std::ifstream in(*path, std::ios::binary);
    std::error_code ec;
    const auto file_size = fs::file_size(*path, ec);
    if (!in || ec) return out;
    // A year of answers is tens of thousands of lines, read when the parents open their space:
    // what is read is read at once, each line parsed in place (the parser reads past a line's
    // end, into the padding kept after the text).
    const std::string since = since_ms ? iso_utc(*since_ms) : std::string();
    const std::size_t start = since_ms ? tail_start(in, static_cast<std::size_t>(file_size), since) : 0;
    std::string text(static_cast<std::size_t>(file_size) - start + simdjson::SIMDJSON_PADDING, '\n');
    in.clear();
    in.seekg(static_cast<std::streamoff>(start));
    in.read(text.data(), static_cast<std::streamsize>(file_size - start));
    const auto size = static_cast<std::size_t>(in.gcount());
    simdjson::dom::parser parser;
    const std::size_t from = since_ms ? first_line_since(std::string_view(text.data(), size), since) : 0;
    for (std::size_t at = from; at < size;) {
        const std::size_t end = std::min(text.find('\n', at), size);
        const char* line = text.data() + at;
        const std::size_t length = end - at;
        at = end + 1;
        simdjson::dom::element doc;
        if (parser.parse(line, length, false).get(doc)) continue;
        std::string_view when, item, prompt, expected, given;
        std::uint64_t seed = 0, index = 0;
        bool right = false;
        if (doc["at"].get_string().get(when) || doc["item"].get_string().get(item) || doc["seed"].get_uint64().get(seed) ||
            seed > std::numeric_limits<std::uint32_t>::max() || doc["index"].get_uint64().get(index) ||
            doc["prompt"].get_string().get(prompt) || doc["expected"].get_string().get(expected) ||
            doc["given"].get_string().get(given) || doc["right"].get_bool().get(right))
            continue;
        out.push_back(JournalEntry{std::string(when), std::string(item), static_cast<std::uint32_t>(seed), index,
                                   std::string(prompt), std::string(expected), std::string(given), right});
    }
    return out;
}

}  // namespace brindel
