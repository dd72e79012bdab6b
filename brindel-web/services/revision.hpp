#pragma once
// Daily review: which practised lessons of a class are due today, read from the notebook through
// the memory model of the engine, and the mixed series that brings them back.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/engine.hpp"
#include "engine/question.hpp"
#include "review/schedule.hpp"
#include "services/carnet.hpp"
#include "services/content.hpp"

namespace brindel {

// A practised lesson of the class and its memory.
struct LessonRevision {
    std::string key;  // the notebook's item key
    std::string subject;
    std::string code;
    std::string title;
    review::LessonState state;
    double recall = 0;
    bool operator==(const LessonRevision&) const = default;
};

struct RevisionPlan {
    std::int64_t today = 0;               // day number in the local calendar
    std::vector<LessonRevision> due;      // the least likely to be remembered first
    std::optional<std::int64_t> next_day;  // when nothing is due: the first day something will be
};

// The reviews a lesson has had: each of its own attempts (passed at 14/20), and, for a lesson
// acquired through a knowledge test, the first passed attempt of a test that covers it (the whole
// subject or its chapter), which counts as a success since the lesson was answered right there.
// Attempts whose time cannot be read are left out.
std::vector<review::Review> lesson_reviews(const Carnet& carnet, std::string_view level, std::string_view subject,
                                           const LessonEntry& lesson);

// The lessons of the level in the curriculum that are due at `now_seconds`. With an engine, only
// lessons that have exercises count: the others cannot be brought back by a series.
RevisionPlan revision_plan(const Carnet& carnet, const CurriculumDoc& doc, const Engine* engine, std::string_view level,
                           std::int64_t now_seconds, const review::Calendar& calendar);

inline constexpr std::size_t kRevisionSize = 10;
inline constexpr std::size_t kRevisionPerLesson = 3;

struct RevisionQuestion {
    Question question;
    std::size_t lesson = 0;  // index into RevisionSeries::lessons
};

struct RevisionSeries {
    std::vector<LessonRevision> lessons;  // those that gave questions
    std::vector<RevisionQuestion> questions;
};

// Up to ten questions drawn from the due lessons, at most three per lesson: one from each lesson
// in the plan's order, then a second, then a third, until ten; then mixed. One seed always gives
// the same series.
RevisionSeries revision_series(const Engine& engine, std::string_view level, const std::vector<LessonRevision>& due,
                               std::uint32_t seed);

// One attempt per lesson of a finished series, with the lesson's own errors and question count;
// `millis_of` holds each question's time in milliseconds; a lesson's seconds are their sum,
// rounded, at least 1. Lessons without a question are left out.
std::vector<std::pair<std::string, LessonAttempt>> revision_attempts(const RevisionSeries& series,
                                                                     const std::vector<bool>& right,
                                                                     const std::vector<std::uint64_t>& millis_of,
                                                                     const std::string& at);

// The machine's calendar at this moment (its current offset from UTC).
review::Calendar local_calendar(std::int64_t now_seconds);

}  // namespace brindel
