/*
 * Builds a child's progress report from the notebook of lesson and test attempts, the journal of
 * single questions and the list of tests. bilan_of reads each notebook attempt once and folds it
 * into the day, week, month and period tallies, the per-bucket seconds, the per-day marks and the
 * per-exercise miss counts. It then orders the subjects, lists the lessons tests put to review,
 * and keeps the most missed questions from the journal. Days are local: the UTC offset is added to
 * a UTC time in milliseconds before floor-dividing by a day. Stored times in the fixed
 * 24-character form are compared as text to skip entries outside the range before any parsing.
 */
#include "bilan.hpp"

#include <algorithm>
#include <cmath>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include <fmt/format.h>

namespace brindel {

namespace {

constexpr std::int64_t kDayMs = 86'400'000;

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d) {
    // Years are counted from March so the leap day ends the year; January and February belong to
    // the previous year. Example: 1970-01-01 gives y 1969, era 4, yoe 369, doy 306, doe 135080,
    // and 4 × 146097 + 135080 − 719468 = 0.
    y -= m <= 2;
    // Rounds the era toward minus infinity so years before 0 get the era below.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

struct Civil {
    std::int64_t y;
    unsigned m, d;
};

// Inverse of days_from_civil: day 0 gives 1970-01-01, day 1 gives 1970-01-02.
Civil civil_from_days(std::int64_t z) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    return {static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2), m, d};
}

// Division rounding toward minus infinity: floor_div(-1, kDayMs) is -1 where plain division gives
// 0, so a time just before midnight lands on the previous day.
std::int64_t floor_div(std::int64_t a, std::int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// Day and month only, as "15/12", for chart labels.
std::string day_label(std::int64_t day) {
    auto c = civil_from_days(day);
    return fmt::format("{:02}/{:02}", c.d, c.m);
}

std::string full_day(std::int64_t day) {
    auto c = civil_from_days(day);
    return fmt::format("{:02}/{:02}/{}", c.d, c.m, c.y);
}

// The stored form of a time ("2026-12-15T08:30:00.000Z"): among such texts, text order is time order.
std::string stored_time(std::int64_t ms) {
    // floor_div keeps in_day between 0 and one day less a millisecond, also for times before 1970.
    const std::int64_t day = floor_div(ms, kDayMs);
    const std::int64_t in_day = ms - day * kDayMs;
    auto c = civil_from_days(day);
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:03}Z", c.y, c.m, c.d, in_day / 3'600'000,
                       in_day / 60'000 % 60, in_day / 1000 % 60, in_day % 1000);
}

// Checks only the length and separators, not the digits; enough to choose text comparison over
// parsing.
bool in_stored_form(std::string_view at) {
    return at.size() == 24 && at[4] == '-' && at[10] == 'T' && at[19] == '.' && at[23] == 'Z';
}

// Reads n digits from position at into out; false when they run past the end or hit a non-digit,
// with out then partly written.
bool digits(std::string_view s, std::size_t at, std::size_t n, int& out) {
    if (at + n > s.size()) return false;
    out = 0;
    for (std::size_t i = at; i < at + n; ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
        out = out * 10 + (s[i] - '0');
    }
    return true;
}

// Folds one attempt into a set of figures.
struct Tally {
    Chiffres c;
    // Distinct lessons; the views point at the notebook's keys, which outlive the tally.
    std::set<std::string_view> items;
    double marks = 0;
    std::size_t scored = 0;
    // A test counts as a controle; any other kind counts as a seance and adds its item to the
    // distinct lessons. Errors are capped at the question count.
    void add(std::string_view key, const ItemKey& k, const LessonAttempt& a) {
        if (k.kind == "test") ++c.controles;
        else {
            ++c.seances;
            items.insert(key);
        }
        c.questions += a.total;
        c.erreurs += std::min(a.errors, a.total);
        c.secondes += a.seconds.value_or(0);
        // Attempts without questions add time and counts but no mark to the average.
        if (a.total > 0) {
            marks += mark_of(a);
            ++scored;
        }
    }
    Chiffres done() {
        c.lecons = items.size();
        // Mean mark rounded to one decimal: marks 14 and 17 give 15.5.
        if (scored) c.moyenne = std::round(marks / static_cast<double>(scored) * 10) / 10;
        return c;
    }
};

}  // namespace

// Accepts "YYYY-MM-DD", then optionally "T" or a space with "HH:MM", optional ":SS", an optional
// fraction of any length and an optional "Z"; any other trailing text fails.
std::optional<std::int64_t> parse_iso_utc(std::string_view s) {
    int y, mo, d, h = 0, mi = 0, se = 0, ms = 0;
    if (!digits(s, 0, 4, y) || s.size() < 10 || s[4] != '-' || !digits(s, 5, 2, mo) || s[7] != '-' ||
        !digits(s, 8, 2, d))
        return std::nullopt;
    std::size_t at = 10;
    if (at < s.size() && (s[at] == 'T' || s[at] == ' ')) {
        // The size check comes before reading the colon at at + 3.
        if (!digits(s, at + 1, 2, h) || at + 3 >= s.size() || s[at + 3] != ':' || !digits(s, at + 4, 2, mi))
            return std::nullopt;
        at += 6;
        if (at < s.size() && s[at] == ':') {
            if (!digits(s, at + 1, 2, se)) return std::nullopt;
            at += 3;
            if (at < s.size() && s[at] == '.') {
                std::size_t n = 0;
                int frac = 0;
                ++at;
                while (at < s.size() && s[at] >= '0' && s[at] <= '9') {
                    if (n < 3) frac = frac * 10 + (s[at] - '0');
                    ++n;
                    ++at;
                }
                if (n == 0) return std::nullopt;
                // Only the first three fraction digits count, padded to milliseconds: ".5" gives
                // 500, ".1234" gives 123.
                for (std::size_t k = n; k < 3; ++k) frac *= 10;
                ms = frac;
            }
        }
        if (at < s.size() && s[at] == 'Z') ++at;
    }
    if (at != s.size()) return std::nullopt;
    if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || se > 60) return std::nullopt;
    return days_from_civil(y, static_cast<unsigned>(mo), static_cast<unsigned>(d)) * kDayMs +
           ((h * 60 + mi) * 60 + se) * std::int64_t{1000} + ms;
}

// Splits "level/subject/kind/name": the first three parts must be non-empty, and the rest, slashes
// included, is the name, so "a/b/lesson/x/y" gives the name "x/y".
std::optional<ItemKey> split_item_key(std::string_view key) {
    ItemKey k;
    std::string* parts[] = {&k.level, &k.subject, &k.kind};
    for (auto* part : parts) {
        auto slash = key.find('/');
        if (slash == std::string_view::npos || slash == 0) return std::nullopt;
        *part = std::string(key.substr(0, slash));
        key.remove_prefix(slash + 1);
    }
    if (key.empty()) return std::nullopt;
    k.name = std::string(key);
    return k;
}

// Mark out of 20 from the share of right answers, rounded: 10 questions with 3 errors give 14.
double mark_of(const LessonAttempt& a) {
    if (a.total == 0) return 0;
    const double t = static_cast<double>(a.total);
    const double e = static_cast<double>(std::min(a.errors, a.total));
    return std::round((t - e) / t * 20.0);
}

namespace {

// Views into a journal entry, so the map may only live while the journal does.
struct QuestionKey {
    std::string_view item, prompt;
    bool operator==(const QuestionKey&) const = default;
};
struct QuestionHash {
    std::size_t operator()(const QuestionKey& k) const {
        const std::hash<std::string_view> h;
        // Combines both hashes so the same prompt under two items lands apart.
        return h(k.item) * 31 + h(k.prompt);
    }
};

struct QuestionTally {
    const JournalEntry* latest = nullptr;
    std::uint64_t asked = 0, missed = 0;
    std::vector<std::uint32_t> series;  // seeds of the series with a miss (the item is in the key)
};

}  // namespace

// Start, in UTC milliseconds, of the local day days − 1 days before today; days below 1 count as
// 1. With days 7 and offset +60 min, it is local midnight six days ago, one hour earlier in UTC.
std::int64_t period_start_ms(int days, std::int64_t now_ms, int utc_offset_minutes) {
    const std::int64_t offset = std::int64_t{utc_offset_minutes} * 60'000;
    return (floor_div(now_ms + offset, kDayMs) - (std::max(1, days) - 1)) * kDayMs - offset;
}

Bilan bilan_of(const Traces& traces, const BilanOptions& o) {
    const Carnet& carnet = traces.carnet;
    const std::int64_t offset = std::int64_t{o.utc_offset_minutes} * 60'000;
    const std::int64_t today = floor_div(o.now_ms + offset, kDayMs);
    const int days = std::max(1, o.days);
    const std::int64_t first = today - (days - 1);

    Tally t_day, t_week, t_month, t_period;
    // Beyond 31 days the seconds go in weekly buckets: 90 days give 13, the last covering six
    // days.
    const bool weekly = days > 31;
    const std::size_t buckets = weekly ? static_cast<std::size_t>((days + 6) / 7) : static_cast<std::size_t>(days);
    std::vector<std::uint64_t> seconds(buckets, 0);
    std::map<std::int64_t, std::pair<double, std::size_t>> marks_by_day;
    std::unordered_map<std::string_view, Manque> missed;
    std::map<std::string, MatiereBilan> subjects;
    // Creates a subject on first use, keyed "level/subject", and stamps its level and subject.
    auto subject_of = [&](const ItemKey& k) -> MatiereBilan& {
        auto& m = subjects[k.level + "/" + k.subject];
        m.level = k.level;
        m.subject = k.subject;
        return m;
    };
    // The child's subjects appear even with no attempts; entries without a slash are ignored.
    for (const auto& s : o.subjects) {
        if (auto slash = s.find('/'); slash != std::string::npos) subject_of(ItemKey{s.substr(0, slash), s.substr(slash + 1), "", ""});
    }

    Bilan b;
    // A year of work lies mostly before the 30 days and the period: stored times are compared as
    // text, and only the others are read.
    const std::string counted_from = stored_time(std::min(first, today - 29) * kDayMs - offset);
    const std::string counted_to = stored_time((today + 1) * kDayMs - offset);
    std::unordered_set<std::string_view> journal_times;
    for (const auto& e : traces.journal)
        if (!in_stored_form(e.at) || e.at >= counted_from) journal_times.insert(e.at);
    for (const auto& [key, list] : carnet.attempts) {
        auto k = split_item_key(key);
        if (!k || list.empty()) continue;
        if (k->kind == "lesson") ++subject_of(*k).pratiquees;
        for (const auto& a : list) {
            // The text check skips old attempts without parsing; the day check below still applies
            // to all.
            if (in_stored_form(a.at) && (a.at < counted_from || a.at >= counted_to)) continue;
            auto at = parse_iso_utc(a.at);
            if (!at) continue;
            const std::int64_t day = floor_div(*at + offset, kDayMs);
            // Reads back to the 30-day month or the period start, whichever is earlier.
            if (day > today || day < std::min(first, today - 29)) continue;
            if (day == today) t_day.add(key, *k, a);
            // The week is today and the six days before.
            if (day > today - 7) t_week.add(key, *k, a);
            if (day > today - 30) t_month.add(key, *k, a);
            if (day < first) continue;
            t_period.add(key, *k, a);
            const auto index = static_cast<std::size_t>(day - first);
            seconds[weekly ? index / 7 : index] += a.seconds.value_or(0);
            if (a.total > 0) {
                auto& m = marks_by_day[day];
                m.first += mark_of(a);
                ++m.second;
            }
            // A test whose questions went to the journal counts by them (they share its time).
            if (a.errors > 0 && !(k->kind == "test" && journal_times.contains(a.at))) {
                auto& m = missed[key];
                m.erreurs += std::min(a.errors, a.total);
                m.questions += a.total;
                ++m.tentatives;
            }
        }
    }
    for (const auto& key : carnet.done) {
        auto k = split_item_key(key);
        if (k && k->kind == "lesson") ++subject_of(*k).acquises;
    }
    for (auto& [id, m] : subjects) {
        auto it = o.lesson_totals.find(id);
        if (it != o.lesson_totals.end()) m.total = it->second;
    }
    // The child's class first, in the programme's order; then the rest.
    for (const auto& s : o.subjects)
        if (auto it = subjects.find(s); it != subjects.end()) {
            b.matieres.push_back(it->second);
            subjects.erase(it);
        }
    for (auto& [id, m] : subjects) b.matieres.push_back(std::move(m));

    // Only lessons a test put to review can be so; the lesson screen's rule decides.
    std::set<std::string> seen;
    std::vector<std::pair<std::string, ARevoir>> revoir;  // with the test's time, to sort on
    for (const auto& t : traces.tests) {
        auto k = split_item_key(t.item);
        if (!k || k->kind != "test") continue;
        for (const auto& code : t.to_review) {
            std::string key = lesson_key(k->level, k->subject, code);
            // A lesson named by several tests is handled once, at the first test listing it.
            if (!seen.insert(key).second) continue;
            auto since = to_review_since(carnet, traces.tests, k->level, k->subject, code);
            if (!since) continue;
            auto when = parse_iso_utc(*since);
            // The last attempt is shown only when it is later than the review date, compared as
            // text.
            ARevoir r{key, when ? full_day(floor_div(*when + offset, kDayMs)) : std::string(), std::nullopt};
            if (auto it = carnet.attempts.find(key); it != carnet.attempts.end() && !it->second.empty() &&
                                                     it->second.back().at > *since)
                r.last = it->second.back();
            revoir.emplace_back(std::move(*since), std::move(r));
        }
    }
    // The latest test first.
    std::stable_sort(revoir.begin(), revoir.end(), [](const auto& x, const auto& y) { return x.first > y.first; });
    for (auto& [since, r] : revoir) b.a_revoir.push_back(std::move(r));

    // The questions missed over the period, from the journal; an exercise it has nothing of
    // over the period keeps the notebook's count.
    std::unordered_map<QuestionKey, QuestionTally, QuestionHash> questions;
    questions.reserve(1024);
    // Most of a long journal lies before the period: its stored times are compared as text
    // rather than read one by one.
    const std::string period_start = stored_time(period_start_ms(days, o.now_ms, o.utc_offset_minutes));
    const std::string period_end = stored_time((today + 1) * kDayMs - offset);
    for (const auto& e : traces.journal) {
        if (in_stored_form(e.at) && (e.at < period_start || e.at >= period_end)) continue;
        auto at = parse_iso_utc(e.at);
        if (!at) continue;
        const std::int64_t day = floor_div(*at + offset, kDayMs);
        if (day > today || day < first) continue;
        auto& q = questions[QuestionKey{e.item, e.prompt}];
        // The last matching entry in journal order supplies the expected answer shown.
        q.latest = &e;
        ++q.asked;
        if (!e.right) {
            ++q.missed;
            // Series are counted once each by seed, however many misses they hold.
            if (std::find(q.series.begin(), q.series.end(), e.seed) == q.series.end()) q.series.push_back(e.seed);
        }
    }
    std::set<std::string_view> journalled;
    // An item with any journal entry in the period, even all right, drops its notebook count
    // below.
    for (const auto& [k, q] : questions) {
        journalled.insert(k.item);
        if (q.missed == 0) continue;
        b.manques.push_back(Manque{std::string(k.item), true, std::string(k.prompt), q.latest->expected, q.missed,
                                   q.asked, q.series.size()});
    }
    for (auto& [key, m] : missed) {
        if (journalled.contains(key)) continue;
        m.key = std::string(key);
        b.manques.push_back(std::move(m));
    }
    // The questions first: an exercise's count says less of what the child misses.
    std::sort(b.manques.begin(), b.manques.end(), [](const Manque& x, const Manque& y) {
        if (x.question != y.question) return x.question;
        if (x.erreurs != y.erreurs) return x.erreurs > y.erreurs;
        if (x.key != y.key) return x.key < y.key;
        return x.prompt < y.prompt;
    });
    // Only the eight first entries are kept.
    if (b.manques.size() > 8) b.manques.resize(8);

    // Each bucket is labelled with its first day.
    for (std::size_t i = 0; i < buckets; ++i)
        b.temps.push_back({day_label(first + static_cast<std::int64_t>(weekly ? i * 7 : i)), seconds[i]});
    // Per-day mean mark, one decimal; the map gives the days in order.
    for (const auto& [day, m] : marks_by_day)
        b.notes.push_back({day_label(day), std::round(m.first / static_cast<double>(m.second) * 10) / 10});

    b.aujourdhui = t_day.done();
    b.semaine = t_week.done();
    b.mois = t_month.done();
    b.periode = t_period.done();
    b.debut = full_day(first);
    b.fin = full_day(today);
    return b;
}

// 3725 s gives "1 h 02", 125 s gives "2 min", 45 s gives "45 s"; leftover seconds are dropped.
std::string duree_text(std::uint64_t s) {
    if (s >= 3600) return fmt::format("{} h {:02}", s / 3600, (s % 3600) / 60);
    if (s >= 60) return fmt::format("{} min", s / 60);
    return fmt::format("{} s", s);
}

// No mark gives a dash; 15.0 gives "15/20" and 14.5 gives "14,5/20", with a French decimal comma.
std::string note_text(const std::optional<double>& mark) {
    if (!mark) return "—";
    std::string t = fmt::format("{:.1f}", *mark);
    if (t.ends_with(".0")) t.resize(t.size() - 2);
    std::replace(t.begin(), t.end(), '.', ',');
    return t + "/20";
}

}  // namespace brindel
