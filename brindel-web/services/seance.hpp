#pragma once
// A practice series: the questions drawn for one lesson, the pupil's answers so far and when it
// began. The one place for a series' real total, its errors and its mark. The lesson screen
// only draws it.
//
// Kept per pupil (store keys from per_pupil_key):
//   - the unfinished series, replaced atomically after each answer, so that a closed program
//     can offer to resume it ("brindel.seance.v1[.pupil]");
//   - a journal of every answered question, one JSON object per line, appended
//     ("brindel.journal.v1[.pupil]", file extension .jsonl). The notebook only gets the
//     finished series as one attempt; the journal is this program's own record for the review
//     and the parents' view.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/question.hpp"
#include "host.hpp"
#include "services/carnet.hpp"

namespace brindel {

struct Engine;

struct SeanceReponse {
    std::string given;  // the answer as typed or clicked
    bool right = false;
    bool operator==(const SeanceReponse&) const = default;
};

struct Seance {
    std::string item;  // the lesson's item key (lesson_key)
    std::uint32_t seed = 0;
    std::vector<Question> questions;
    std::vector<SeanceReponse> answers;  // one per answered question, in order
    // Milliseconds since the epoch at which the running time starts; a resumed series moves
    // it forward so that the time away does not count.
    std::int64_t started_at = 0;
    bool operator==(const Seance&) const = default;
};

inline constexpr std::string_view kSeanceKey = "brindel.seance.v1";
inline constexpr std::string_view kJournalKey = "brindel.journal.v1";

// A new series for the lesson (scope "level/subject", the lesson's title); nothing when the
// lesson has no questions.
std::optional<Seance> draw_seance(const Engine& engine, std::string_view scope, std::string_view title,
                                  std::string item, std::uint32_t seed, std::int64_t now_ms);

// The real number of questions, the wrong answers so far, the next question to answer.
std::uint64_t seance_total(const Seance& s);
std::uint64_t seance_errors(const Seance& s);
std::size_t seance_next_index(const Seance& s);
bool seance_finished(const Seance& s);

// Checks and records the answer to the next question; nothing when every question is answered.
std::optional<bool> seance_answer(Seance& s, std::string_view text);

// Whole seconds of running time, at least 1 (a clock set back still gives 1).
std::uint64_t seance_seconds(const Seance& s, std::int64_t now_ms);
// The notebook's attempt for the series ended now: total = the real number of questions.
LessonAttempt seance_attempt(const Seance& s, std::int64_t now_ms);

// Out of 20, rounded half away from zero, never below 0; a total below 1 counts as 1.
std::uint64_t session_mark(std::uint64_t errors, std::uint64_t total);

// The lesson's star rewards a good series, not merely a finished one: a mark of at least
// kStarMark out of 20. A lesson validated by hand (no questions) keeps its star.
inline constexpr std::uint64_t kStarMark = 14;
bool star_lit(std::uint64_t errors, std::uint64_t total);

// Stored form: JSON with the questions in full, so that a resumed series is the same series even
// when the content changed meanwhile. The running time is stored as elapsed milliseconds.
std::string encode_seance(const Seance& s, std::int64_t now_ms);
// Nothing when the text is not a kept series or is inconsistent (more answers than questions).
std::optional<Seance> decode_seance(std::string_view text, std::int64_t now_ms);

// The pupil's unfinished series. A kept file that cannot be read is moved aside (never deleted)
// and nothing is returned.
std::optional<Seance> load_seance(const Host& host, const std::optional<std::string>& pupil);
bool save_seance(const Host& host, const std::optional<std::string>& pupil, const Seance& s);
void drop_seance(const Host& host, const std::optional<std::string>& pupil);

// One answered question in the journal.
struct JournalEntry {
    std::string at;  // now_iso
    std::string item;
    std::uint32_t seed = 0;
    std::uint64_t index = 0;  // position in the series, from 0
    std::string prompt;
    std::string expected;
    std::string given;
    bool right = false;
    bool operator==(const JournalEntry&) const = default;
};

// How large the journal may grow. Past max_bytes it is rewritten atomically with its newest
// whole lines that fit in keep_bytes (about a school year of daily practice with the defaults),
// and never without the lines of the series being answered.
struct JournalBound {
    std::uintmax_t max_bytes = 4 * 1024 * 1024;
    std::uintmax_t keep_bytes = 2 * 1024 * 1024;
};

bool append_journal(const Host& host, const std::optional<std::string>& pupil, const JournalEntry& entry,
                    const JournalBound& bound = {});
// Every readable line, oldest first; a torn or foreign line is skipped. With `since_ms`, the
// lines before that time are passed over unread (a line written out of time order may still come).
std::vector<JournalEntry> read_journal(const Host& host, const std::optional<std::string>& pupil,
                                       std::optional<std::int64_t> since_ms = std::nullopt);

}  // namespace brindel
