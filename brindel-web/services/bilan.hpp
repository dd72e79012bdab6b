#pragma once
// The figures of the parents' view: pure functions of a notebook, the journal of answered
// questions, the tests' records and a clock, so the same figures are shown on screen, printed and
// tested.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "services/carnet.hpp"
#include "services/seance.hpp"
#include "services/suivi.hpp"

namespace brindel {

// Milliseconds since the epoch of a notebook time ("2026-12-15T08:30:00.000Z", seconds and
// fraction optional); nothing when the text is not such a time.
std::optional<std::int64_t> parse_iso_utc(std::string_view text);

// A notebook item key split into its parts ("ce1/maths/lesson/addition").
struct ItemKey {
    std::string level;
    std::string subject;
    std::string kind;  // "lesson", "test" or "recitation"
    std::string name;
};
std::optional<ItemKey> split_item_key(std::string_view key);

// The mark out of 20 of an attempt, as the lesson's recap shows it.
double mark_of(const LessonAttempt& a);

struct Chiffres {
    std::size_t lecons = 0;     // distinct lessons practised
    std::size_t seances = 0;    // lesson attempts
    std::size_t controles = 0;  // tests taken
    std::uint64_t questions = 0;
    std::uint64_t erreurs = 0;
    std::uint64_t secondes = 0;
    std::optional<double> moyenne;  // mean mark out of 20 of the scored attempts
    bool operator==(const Chiffres&) const = default;
};

struct MatiereBilan {
    std::string level;
    std::string subject;
    std::size_t acquises = 0;
    std::size_t pratiquees = 0;
    std::size_t total = 0;  // lessons of the subject in the programme (0 when unknown)
    bool operator==(const MatiereBilan&) const = default;
};

// A lesson to go over again, by the lesson screen's rule (is_to_review): a knowledge test put it
// to review and nothing succeeded with it since.
struct ARevoir {
    std::string key;
    std::string depuis;                 // the local day of that test, "12/12/2026"
    // The lesson's latest attempt when it came after that test (a failed one, or the lesson would
    // not be to review): an older mark says nothing of now.
    std::optional<LessonAttempt> last;
    bool operator==(const ARevoir&) const = default;
};

// A mistake that comes back over the period: one question of a lesson (from the journal), or,
// for an exercise the journal knows nothing of over the period (older work, tests), the
// notebook's error count of the exercise.
struct Manque {
    std::string key;         // item key of the lesson (or test)
    bool question = false;   // from the journal: the prompt and expected answer are known
    std::string prompt;
    std::string expected;    // as last asked
    std::uint64_t erreurs = 0;    // times the question was missed, or the exercise's errors
    std::uint64_t questions = 0;  // times the question was asked, or the exercise's questions
    std::size_t tentatives = 0;   // series with a mistake
    bool operator==(const Manque&) const = default;
};

struct Barre {
    std::string label;  // "15/12", or the week's first day
    std::uint64_t secondes = 0;
    bool operator==(const Barre&) const = default;
};

struct PointNote {
    std::string label;
    double note = 0;  // the day's mean mark out of 20
    bool operator==(const PointNote&) const = default;
};

struct BilanOptions {
    std::int64_t now_ms = 0;
    // Minutes east of UTC of the family's clock: days start at local midnight.
    int utc_offset_minutes = 0;
    // Days covered by the charts, the mistakes and the report (today included).
    int days = 30;
    // Lessons per "level/subject" in the programme.
    std::map<std::string, std::size_t> lesson_totals;
    // The subjects shown even when nothing was practised yet (the child's class), as "level/subject".
    std::vector<std::string> subjects;
};

struct Bilan {
    Chiffres aujourdhui, semaine, mois, periode;
    std::vector<MatiereBilan> matieres;
    std::vector<ARevoir> a_revoir;     // the latest test first
    std::vector<Manque> manques;       // at most 8: the questions most missed first, then the exercises
    std::vector<Barre> temps;          // one bar per day (per week beyond 31 days), oldest first
    std::vector<PointNote> notes;      // one point per day with a scored attempt, oldest first
    std::string debut, fin;            // the period's first and last local day, "15/12/2026"
    bool operator==(const Bilan&) const = default;
};

// What the figures are made of: the child's notebook, its journal of answered questions (oldest
// first, as read_journal gives it) and its knowledge tests' records.
struct Traces {
    const Carnet& carnet;
    const std::vector<JournalEntry>& journal;
    const std::vector<TestRecord>& tests;
};

Bilan bilan_of(const Traces& traces, const BilanOptions& options);

// When a period of `days` starts: the family's midnight `days - 1` days before today's. The
// journal's answers before it count for nothing in the figures.
std::int64_t period_start_ms(int days, std::int64_t now_ms, int utc_offset_minutes);

// "1 h 05", "12 min", "40 s".
std::string duree_text(std::uint64_t seconds);
// "14,5/20", or "—" without a mark.
std::string note_text(const std::optional<double>& mark);

}  // namespace brindel
