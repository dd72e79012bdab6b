#pragma once
// The words of the local tutor: folding, the pupil's way of typing, the terms it compares, and
// the small tables that tell a feeling, a greeting or a definition question from the rest.
// Tables are data; every function is pure.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brindel::tutor {

// Lower case, accents stripped, ligatures spelled out ("Œuvre" → "oeuvre").
std::string fold(std::string_view text);

// The folded words of a text: runs of letters and digits (apostrophes and hyphens split).
std::vector<std::string> folded_words(std::string_view text);

// Folds the character that starts at byte `i` of a text and is not ASCII: appends its folded
// form to `word` when it belongs to a word (then `in_word` is set) and returns its length in bytes.
std::size_t fold_non_ascii(std::string_view text, std::size_t i, std::string& word, bool& in_word);

constexpr bool is_ascii_word_char(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Calls `visit` with each folded word of a text (a string_view into the text or into `word`); no
// list is made. The same words
// as folded_words, ASCII folded inline.
template <typename Visit>
void for_each_folded_word(std::string_view text, std::string& word, Visit&& visit) {
    word.clear();
    for (std::size_t i = 0; i < text.size();) {
        auto b = static_cast<unsigned char>(text[i]);
        bool in_word = true;
        if (b < 0x80) {
            // A run of ASCII letters and digits at once; a whole word already folded is visited
            // where it stands.
            std::size_t end = i;
            bool lower = true;
            while (end < text.size() && is_ascii_word_char(static_cast<unsigned char>(text[end]))) {
                lower = lower && !(text[end] >= 'A' && text[end] <= 'Z');
                ++end;
            }
            if (end > i && lower && word.empty() &&
                (end == text.size() || static_cast<unsigned char>(text[end]) < 0x80)) {
                visit(text.substr(i, end - i));
                i = end;
                continue;
            }
            if (end > i) {
                const std::size_t at = word.size();
                word.append(text.data() + i, end - i);
                for (std::size_t k = at; k < word.size(); ++k) {
                    if (word[k] >= 'A' && word[k] <= 'Z') word[k] = static_cast<char>(word[k] + ('a' - 'A'));
                }
                i = end;
                continue;
            }
            in_word = false;
            ++i;
        } else {
            in_word = false;
            i += fold_non_ascii(text, i, word, in_word);
        }
        if (!in_word && !word.empty()) {
            visit(std::string_view(word));
            word.clear();
        }
    }
    if (!word.empty()) {
        visit(std::string_view(word));
        word.clear();
    }
}

// A fast hash of a word, for the tutor's own word tables.
std::uint64_t word_hash(std::string_view word);

// The folded words of what a pupil typed, spelled the way the sheets spell them: missing
// apostrophes put back ("jai" → "j ai", "cest" → "c est"), text-message forms written out
// ("koi" → "quoi", "pk" → "pourquoi"), letters held down shortened ("merciii").
std::vector<std::string> pupil_words(std::string_view text);

bool is_function_word(std::string_view folded);

// Simple plural and feminine endings, so "nombres" meets "nombre" and "décimaux" "décimale".
std::string fold_ending(std::string word);

// Terms of folded words: function words and lone letters left out, endings folded.
std::vector<std::string> terms_of_words(std::vector<std::string> words);

// A rough French sound key of a term, so "ortografe" meets "orthographe".
std::string sound_key(std::string_view term);

// Edit distance with transpositions, stopping once it exceeds `most`.
std::size_t edit_distance(std::string_view a, std::string_view b, std::size_t most);

// What a message says besides a question.
enum class Mood { None, Greeting, Thanks, Goodbye, Fear, Lost, Anger };

// The mood of a pupil's message (its pupil_words). Greetings, thanks and goodbyes count only when
// nothing else is asked (`asks_more`); fears, discouragement and insults count always.
Mood mood_of(const std::vector<std::string>& words, bool asks_more);

// The words a mood's triggers use, left out when looking for what else the message asks.
bool is_mood_word(std::string_view folded);

// « c'est quoi… », « qu'est-ce que… », « ça veut dire quoi… ».
bool is_definition_question(const std::vector<std::string>& words);

// The level key a pupil names in a question ("en CM2", "en terminale"), if any.
std::optional<std::string> named_level(const std::vector<std::string>& words);

// Whether a level is one of primary school's, where replies stay short.
bool is_primary_level(std::string_view level);

}  // namespace brindel::tutor
