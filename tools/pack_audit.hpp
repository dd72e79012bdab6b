#pragma once
// Teaching-quality measures of a content pack: how long a sheet is, whether it solves an
// example, and whether a notion a subject page lists is taught by one of its lessons.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brindel::cli {

// Levels whose gaps (sheets, examples, notions, exercises) make the check fail; the gaps of the
// other levels are reported only. A level joins once its content is complete.
inline constexpr std::array<std::string_view, 12> kStrictLevels{"cp", "ce1", "ce2", "cm1", "cm2", "6e",
                                                                 "5e", "4e", "3e", "2de", "1re", "tle"};

// A sheet shorter than this teaches nothing but a definition.
inline constexpr std::size_t kSheetWordFloor = 120;
// A collège or lycée sheet states the notion, the method, a solved example and the usual
// mistakes: it cannot do that in a primary sheet's length.
inline constexpr std::size_t kSecondarySheetWordFloor = 200;

// A lycée sheet must teach a notion of the year's course, not summarise it.
inline constexpr std::size_t kLyceeSheetWordFloor = 300;

// Levels whose bank questions must be typed for at least a third (numbers, words, short
// expressions): three choices make an answer too easy to guess.
inline constexpr std::array<std::string_view, 6> kTypedShareLevels{"5e", "4e", "3e", "2de", "1re", "tle"};
inline constexpr std::size_t kTypedShareDenominator = 3;

// Levels whose sheets must give a method, a worked example and the usual mistakes (a level joins
// once all its sheets do).
inline constexpr std::array<std::string_view, 7> kSheetSectionLevels{"6e", "5e", "4e", "3e", "2de", "1re", "tle"};

// The sections a collège or lycée sheet holds besides the notion: its method, an example solved
// in full and the usual mistakes. Returns the names of those the Markdown lacks, in that order.
std::vector<std::string> missing_sheet_sections(std::string_view markdown);

// Whether an expected typed answer can ever be matched: the pupil's answer is trimmed before the
// comparison, so an answer that is empty or starts or ends with white space never is.
bool typed_answer_matchable(std::string_view answer);

// Words of a Markdown text: runs holding at least one letter or digit, markup alone excluded.
std::size_t word_count(std::string_view markdown);

// A worked example is a section whose heading starts with "Exemple".
bool has_worked_example(std::string_view markdown);

// Lower-case, accents removed, plural s/x dropped: the form words are compared in.
std::string folded_word(std::string_view word);

// The words of a notion that must all appear in one lesson (title and sheet) for it to count
// as taught: articles, prepositions and short words left out.
std::vector<std::string> notion_keywords(std::string_view notion);

// The first place where French typography is broken: an ordinary space before : ; ! ? or »,
// or after «, which would let the line break there. Returns a short excerpt, or nothing.
std::optional<std::string> typography_fault(std::string_view text);

// Whether every keyword of the notion occurs among the folded words of the text.
bool teaches_notion(std::string_view notion, std::string_view lesson_text);

}  // namespace brindel::cli
