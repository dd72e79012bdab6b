#pragma once
// Reading displayed French text aloud as a teacher would: numbers with their group spaces and
// decimal comma, operation signs, fractions, times, units, blanks and the pack's abbreviations
// become the words a voice should say, and an utterance becomes SSML whose marks name the page
// words being spoken.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace brindel::speech {

// White space between words, as the page's script counts it (ECMAScript's \s): the page and
// this code must number the words of a text the same way.
bool is_page_space(char32_t c);

// The words of a text: maximal runs of non-white characters, as byte ranges.
struct WordSpan {
    std::size_t begin = 0;
    std::size_t end = 0;
    bool operator==(const WordSpan&) const = default;
};
std::vector<WordSpan> page_words(std::string_view text);

// A run of page words [first_word, last_word] and what is said for it.
struct SpokenGroup {
    std::size_t first_word = 0;
    std::size_t last_word = 0;
    std::string spoken;
    bool operator==(const SpokenGroup&) const = default;
};
std::vector<SpokenGroup> spoken_groups(std::string_view text);

// The groups' spoken forms joined by spaces: what the voice says for the text.
std::string spoken_text(std::string_view text);

// A page block to read: the name of its scope in the page, and its displayed text.
struct Passage {
    std::string scope;
    std::string text;
    bool operator==(const Passage&) const = default;
};

// Which page words a mark of the script stands for.
struct MarkTarget {
    std::size_t passage = 0;
    std::size_t first_word = 0;
    std::size_t last_word = 0;
    bool operator==(const MarkTarget&) const = default;
};

// SSML for a voice that reports marks: the mark named "k" comes before the words of marks[k].
// Passages are separated by a short pause.
struct SpeechScript {
    std::string ssml;
    std::vector<MarkTarget> marks;
};
SpeechScript speech_script(const std::vector<Passage>& passages);

// French numbers in words ("deux mille trois cent soixante-dix-neuf"); `feminine` gives "une"
// for a final one ("vingt et une heures").
std::string number_words(std::uint64_t n, bool feminine = false);
// "premier", "deuxième", "vingt et unième", "centième".
std::string ordinal_words(std::uint64_t n);

}  // namespace brindel::speech
