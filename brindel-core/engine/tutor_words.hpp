#pragma once
// The words of the local tutor: folding, the pupil's way of typing, the terms it compares, and
// the small tables that tell a feeling, a greeting or a definition question from the rest.
// Tables are data; every function is pure.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brindel::tutor {

// Lower case, accents stripped, ligatures spelled out ("Œuvre" → "oeuvre").
std::string fold(std::string_view text);

// The folded words of a text: runs of letters and digits (apostrophes and hyphens split).
std::vector<std::string> folded_words(std::string_view text);

// Calls `visit` with each folded word of a text, in a buffer it may change; no list is made.
void for_each_folded_word(std::string_view text, const std::function<void(std::string&)>& visit);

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
