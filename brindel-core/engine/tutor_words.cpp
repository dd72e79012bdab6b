/*
 * Turns French text into folded words and uses them to read a pupil's message: lower case, accents
 * stripped, ligatures spelled out, then children's typing rewritten into the sheets' spelling.
 * Text goes through fold_char: each_char drives it for fold, and fold_non_ascii with the
 * folded_latin table drives it for folded_words. pupil_words then shortens held letters and
 * expands typing_forms. Its output feeds terms_of_words, mood_of, is_definition_question and
 * named_level, while sound_key and edit_distance give fuzzy comparison of terms. Every table is a
 * function-local static built on first use; the only other shared state is a thread_local scratch
 * string in fold_non_ascii.
 */
#include "engine/tutor_words.hpp"

#include <algorithm>
#include <array>
#include <unordered_map>
#include <unordered_set>

#include <utf8proc.h>

namespace brindel::tutor {

namespace {

// Decomposition splits an accented letter into base plus combining mark, STRIPMARK drops the mark
// and CASEFOLD lowers case, so "É" ends up as "e".
constexpr auto kFoldOptions =
    static_cast<utf8proc_option_t>(UTF8PROC_DECOMPOSE | UTF8PROC_STRIPMARK | UTF8PROC_CASEFOLD);

void append_utf8(std::string& out, utf8proc_int32_t c) {
    // Four bytes is the longest UTF-8 encoding of one code point; the count utf8proc_encode_char
    // returns is how many of them are appended.
    utf8proc_uint8_t buf[4];
    const auto n = utf8proc_encode_char(c, buf);
    out.append(reinterpret_cast<const char*>(buf), static_cast<std::size_t>(n));
}

// Letters of every kind and both digit categories count as word characters, so a superscript "²"
// (category No) stays inside a word; marks, punctuation, symbols and separators do not.
bool is_letter_or_digit(utf8proc_int32_t c) {
    switch (utf8proc_category(c)) {
        case UTF8PROC_CATEGORY_LU:
        case UTF8PROC_CATEGORY_LL:
        case UTF8PROC_CATEGORY_LT:
        case UTF8PROC_CATEGORY_LM:
        case UTF8PROC_CATEGORY_LO:
        case UTF8PROC_CATEGORY_ND:
        case UTF8PROC_CATEGORY_NO: return true;
        default: return false;
    }
}

// Folds one character into `out`; returns whether it belongs to a word. ASCII, most of any
// French text, never goes through utf8proc.
bool fold_char(utf8proc_int32_t c, std::string& out) {
    // ASCII is appended even when it is not a word character, so fold keeps spaces and
    // punctuation; only letters and digits report true, e.g. 'Q' appends "q" and returns true, '-'
    // appends "-" and returns false.
    if (c < 0x80) {
        if (c >= 'A' && c <= 'Z') c += 'a' - 'A';
        out += static_cast<char>(c);
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    }
    // The ligatures are spelled out by hand because they have no Unicode decomposition, so
    // utf8proc would leave "œ" as one character.
    if (c == 0x153 || c == 0x152) {  // œ Œ
        out += "oe";
        return true;
    }
    if (c == 0xE6 || c == 0xC6) {  // æ Æ
        out += "ae";
        return true;
    }
    // Word membership is judged on the character before folding, so an accented letter counts even
    // though its mark is stripped.
    const bool word = is_letter_or_digit(c);
    utf8proc_int32_t parts[8];
    utf8proc_int32_t boundclass = UTF8PROC_BOUNDCLASS_START;
    // The call returns how many code points the decomposition needs; a result above the buffer's 8
    // means the buffer was not filled completely, so that case, like an error (n <= 0), appends
    // the character unchanged.
    const auto n = utf8proc_decompose_char(c, parts, 8, kFoldOptions, &boundclass);
    if (n <= 0 || n > 8) {
        append_utf8(out, c);
        return word;
    }
    for (utf8proc_ssize_t i = 0; i < n; ++i) append_utf8(out, parts[i]);
    return word;
}

template <typename Visit>
void each_char(std::string_view text, Visit visit) {
    const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (b < 0x80) {
            visit(static_cast<utf8proc_int32_t>(b));
            ++i;
            continue;
        }
        utf8proc_int32_t c = -1;
        auto step = utf8proc_iterate(bytes + i, static_cast<utf8proc_ssize_t>(text.size() - i), &c);
        if (step <= 0) {
            step = 1;
            c = ' ';
        }
        visit(c);
        i += static_cast<std::size_t>(step);
    }
}

inline bool ends_with(std::string_view w, std::string_view tail) {
    return w.size() >= tail.size() && w.substr(w.size() - tail.size()) == tail;
}

// An empty view counts as all digits.
bool is_digits(std::string_view w) {
    return std::all_of(w.begin(), w.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A set of words read by many lookups: open addressing over a fast hash.
class WordSet {
public:
    template <typename Words>
    explicit WordSet(const Words& words) {
        // The table size is a power of two of at least 16 and at least three times the word count,
        // e.g. 100 words need 300 slots and get 512. At most a third of the slots is used, so a
        // probe always reaches an empty slot.
        std::size_t size = 16;
        while (size < words.size() * 3) size *= 2;
        slots_.assign(size, std::string_view());
        for (std::string_view w : words) {
            std::size_t at = word_hash(w) & (size - 1);
            while (!slots_[at].empty() && slots_[at] != w) at = (at + 1) & (size - 1);
            slots_[at] = w;
        }
    }
    bool contains(std::string_view w) const {
        const std::size_t mask = slots_.size() - 1;
        // Ends at the first empty slot, which the load limit guarantees exists.
        for (std::size_t at = word_hash(w) & mask;; at = (at + 1) & mask) {
            if (slots_[at].empty()) return false;
            if (slots_[at] == w) return true;
        }
    }

private:
    std::vector<std::string_view> slots_;
};

// How children type, word by word: what each form stands for in the sheets' spelling.
const std::unordered_map<std::string_view, std::vector<std::string_view>>& typing_forms() {
    // Keys are folded words after held letters are shortened; each value replaces its key in
    // order, e.g. "keske" becomes "qu", "est", "ce", "que".
    static const std::unordered_map<std::string_view, std::vector<std::string_view>> forms{
        {"jai", {"j", "ai"}}, {"g", {"j", "ai"}}, {"cest", {"c", "est"}},
        {"quest", {"qu", "est"}}, {"questce", {"qu", "est", "ce"}}, {"kest", {"qu", "est"}},
        {"keske", {"qu", "est", "ce", "que"}}, {"kesk", {"qu", "est", "ce", "que"}}, {"keskes", {"qu", "est", "ce", "que"}},
        {"koi", {"quoi"}}, {"kwa", {"quoi"}}, {"quoa", {"quoi"}}, {"koa", {"quoi"}},
        {"pk", {"pourquoi"}}, {"pq", {"pourquoi"}}, {"pkoi", {"pourquoi"}}, {"pourkoi", {"pourquoi"}},
        {"pourquoa", {"pourquoi"}}, {"ke", {"que"}}, {"ki", {"qui"}}, {"kel", {"quel"}}, {"kelle", {"quelle"}},
        {"komen", {"comment"}}, {"koment", {"comment"}}, {"commen", {"comment"}}, {"comen", {"comment"}},
        {"ve", {"veut"}}, {"veu", {"veut"}}, {"dir", {"dire"}}, {"bcp", {"beaucoup"}}, {"tro", {"trop"}},
        {"pa", {"pas"}}, {"pr", {"pour"}}, {"ds", {"dans"}}, {"tjr", {"toujours"}}, {"tjrs", {"toujours"}},
        {"mrc", {"merci"}}, {"mci", {"merci"}}, {"bjr", {"bonjour"}}, {"slt", {"salut"}}, {"cc", {"coucou"}},
        {"jsuis", {"je", "suis"}}, {"jsui", {"je", "suis"}}, {"chui", {"je", "suis"}}, {"chuis", {"je", "suis"}},
        {"jcomprend", {"je", "comprends"}}, {"jcomprends", {"je", "comprends"}}, {"comprend", {"comprends"}},
        {"comprent", {"comprends"}}, {"comprand", {"comprends"}}, {"conprend", {"comprends"}},
        {"conprends", {"comprends"}}, {"jarrive", {"j", "arrive"}}, {"jy", {"j", "y"}}, {"jsp", {"je", "sais", "pas"}},
        {"chai", {"je", "sais"}}, {"dla", {"de", "la"}}, {"ya", {"il", "y", "a"}}, {"ct", {"c", "etait"}},
        {"qqch", {"quelque", "chose"}}, {"qqc", {"quelque", "chose"}}, {"nn", {"non"}}, {"ui", {"oui"}},
        {"ri1", {"rien"}}, {"bi1", {"bien"}}, {"dac", {"d", "accord"}}, {"dacc", {"d", "accord"}},
        {"dsl", {"desole"}}, {"jme", {"je", "me"}},
        {"jte", {"je", "te"}}, {"jpeux", {"je", "peux"}}, {"jsais", {"je", "sais"}}, {"tkt", {"t", "inquiete", "pas"}},
        {"defenition", {"definition"}}, {"difinition", {"definition"}}, {"definision", {"definition"}},
        {"signifi", {"signifie"}}, {"quun", {"qu", "un"}}, {"quune", {"qu", "une"}},
        {"quil", {"qu", "il"}}, {"jcrois", {"je", "crois"}},
    };
    return forms;
}

// Letters held down ("merciiii", "nuuul"): three or more of the same become one.
std::string shorten_held_letters(std::string w) {
    std::string out;
    for (std::size_t i = 0; i < w.size(); ++i) {
        std::size_t run = 1;
        while (i + run < w.size() && w[i + run] == w[i]) ++run;
        const bool letter = w[i] >= 'a' && w[i] <= 'z';
        out.append(letter && run >= 3 ? 1 : run, w[i]);
        i += run - 1;
    }
    return out;
}

// A mood trigger: a word sequence, and whether it counts even when something else is asked.
struct Trigger {
    // `strong` makes the trigger count even when the message also asks something else.
    Mood mood;
    std::vector<std::string_view> words;
    bool strong;
};

const std::vector<Trigger>& triggers() {
    // Order matters: mood_of returns the first match, so fear wins over discouragement, insults
    // and greetings, and "j ai peur je comprends rien" is Fear. Words are in pupil_words form, so
    // "chui stresse" becomes "je suis stresse" and matches.
    static const std::vector<Trigger> table{
        // Fear and stress: the pupil speaks of himself.
        {Mood::Fear, {"ai", "peur"}, true}, {Mood::Fear, {"fait", "peur"}, true}, {Mood::Fear, {"fais", "peur"}, true},
        {Mood::Fear, {"trop", "peur"}, true}, {Mood::Fear, {"peur", "de", "me"}, true},
        {Mood::Fear, {"suis", "stresse"}, true}, {Mood::Fear, {"suis", "stressee"}, true},
        {Mood::Fear, {"stresse"}, true}, {Mood::Fear, {"stressee"}, true}, {Mood::Fear, {"angoisse"}, true},
        {Mood::Fear, {"angoissee"}, true}, {Mood::Fear, {"panique"}, true}, {Mood::Fear, {"inquiet"}, true},
        {Mood::Fear, {"inquiete"}, true}, {Mood::Fear, {"peur"}, false}, {Mood::Fear, {"stress"}, false},
        // Discouragement.
        {Mood::Lost, {"comprends", "rien"}, true}, {Mood::Lost, {"rien", "compris"}, true},
        {Mood::Lost, {"y", "arrive", "pas"}, false}, {Mood::Lost, {"arrive", "pas"}, false},
        {Mood::Lost, {"arriverai", "jamais"}, true}, {Mood::Lost, {"trop", "dur"}, true},
        {Mood::Lost, {"trop", "difficile"}, true}, {Mood::Lost, {"suis", "nul"}, true},
        {Mood::Lost, {"suis", "nulle"}, true}, {Mood::Lost, {"marre"}, true}, {Mood::Lost, {"abandonne"}, true},
        {Mood::Lost, {"comprends", "pas"}, false}, {Mood::Lost, {"sais", "pas"}, false}, {Mood::Lost, {"aide", "moi"}, false},
        {Mood::Lost, {"au", "secours"}, false},
        // Insults.
        {Mood::Anger, {"idiot"}, true}, {Mood::Anger, {"idiote"}, true}, {Mood::Anger, {"debile"}, true},
        {Mood::Anger, {"stupide"}, true}, {Mood::Anger, {"con"}, true}, {Mood::Anger, {"conne"}, true},
        {Mood::Anger, {"connard"}, true}, {Mood::Anger, {"cretin"}, true}, {Mood::Anger, {"abruti"}, true},
        {Mood::Anger, {"naze"}, true}, {Mood::Anger, {"merde"}, true}, {Mood::Anger, {"putain"}, true},
        {Mood::Anger, {"es", "nul"}, true}, {Mood::Anger, {"t", "nul"}, true}, {Mood::Anger, {"tes", "nul"}, true},
        {Mood::Anger, {"es", "bete"}, true}, {Mood::Anger, {"ferme", "la"}, true}, {Mood::Anger, {"tais", "toi"}, true},
        {Mood::Anger, {"te", "deteste"}, true}, {Mood::Anger, {"sers", "a", "rien"}, true},
        // Greetings, thanks and goodbyes: only when nothing else is asked.
        {Mood::Greeting, {"bonjour"}, false}, {Mood::Greeting, {"salut"}, false}, {Mood::Greeting, {"coucou"}, false},
        {Mood::Greeting, {"hello"}, false}, {Mood::Greeting, {"bonsoir"}, false}, {Mood::Greeting, {"hey"}, false},
        {Mood::Thanks, {"merci"}, false}, {Mood::Thanks, {"thanks"}, false}, {Mood::Thanks, {"thank", "you"}, false},
        {Mood::Goodbye, {"au", "revoir"}, false}, {Mood::Goodbye, {"bye"}, false}, {Mood::Goodbye, {"a", "bientot"}, false},
        {Mood::Goodbye, {"a", "plus"}, false}, {Mood::Goodbye, {"bonne", "nuit"}, false},
    };
    return table;
}

// Looks for `seq` as a contiguous run anywhere in `words`; an empty sequence never matches.
bool has_sequence(const std::vector<std::string>& words, const std::vector<std::string_view>& seq) {
    if (seq.empty() || words.size() < seq.size()) return false;
    for (std::size_t i = 0; i + seq.size() <= words.size(); ++i) {
        if (std::equal(seq.begin(), seq.end(), words.begin() + static_cast<std::ptrdiff_t>(i))) return true;
    }
    return false;
}

}  // namespace

// Every character is kept, folded: spaces and punctuation stay in place, so "Œuvre d'Été" becomes
// "oeuvre d'ete". Use folded_words to split into words.
std::string fold(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    each_char(text, [&](utf8proc_int32_t c) { fold_char(c, out); });
    return out;
}

std::uint64_t word_hash(std::string_view word) {
    // FNV-1a 64-bit offset basis and prime; the closing xor-shift folds high bits into the low
    // ones, which are the only bits WordSet keeps through its mask.
    std::uint64_t h = 1469598103934665603ULL;
    for (char c : word) {
        h ^= static_cast<unsigned char>(c);
        h *= 1099511628211ULL;
    }
    return h ^ (h >> 29);
}

namespace {

bool is_group_space_after(utf8proc_int32_t c, const std::string& word) {
    // A no-break or narrow no-break space right after a digit, as French writes thousands.
    return (c == 0xA0 || c == 0x202F) && !word.empty() && word.back() >= '0' && word.back() <= '9';
}
bool is_digit(utf8proc_int32_t c) { return c >= '0' && c <= '9'; }

}  // namespace

namespace {

// The folded form of every character up to the end of Latin Extended-B, where nearly all the
// non-ASCII letters of French text live: utf8proc once, then a table.
struct FoldedLatin {
    // Up to seven folded bytes. `known` is false for ASCII slots and for characters whose folded
    // form does not fit.
    std::array<char, 7> bytes{};
    std::uint8_t size = 0;
    bool word = false;
    bool known = false;
};

// End of Latin Extended-B: the table covers U+0000 to U+024F.
constexpr utf8proc_int32_t kLatinEnd = 0x250;

const std::array<FoldedLatin, kLatinEnd>& folded_latin() {
    // Built once, on first call, through fold_char itself, so table lookups and the fallback fold
    // every character the same way.
    static const auto table = [] {
        std::array<FoldedLatin, kLatinEnd> t{};
        std::string out;
        for (utf8proc_int32_t c = 0x80; c < kLatinEnd; ++c) {
            out.clear();
            const bool word = fold_char(c, out);
            // Folds longer than the byte array are left unknown, and fold_non_ascii falls back to
            // fold_char for them.
            if (out.size() > t[0].bytes.size()) continue;
            auto& f = t[static_cast<std::size_t>(c)];
            std::copy(out.begin(), out.end(), f.bytes.begin());
            f.size = static_cast<std::uint8_t>(out.size());
            f.word = word;
            f.known = true;
        }
        return t;
    }();
    return table;
}

}  // namespace

std::size_t fold_non_ascii(std::string_view text, std::size_t i, std::string& word, bool& in_word) {
    const auto b = static_cast<unsigned char>(text[i]);
    utf8proc_int32_t c = -1;
    std::size_t step = 0;
    // Two-byte sequences (U+0080 to U+07FF) are decoded inline: "é" is C3 A9, and ((0x03) << 6) |
    // 0x29 gives 0xE9.
    if ((b & 0xE0) == 0xC0 && i + 1 < text.size() && (static_cast<unsigned char>(text[i + 1]) & 0xC0) == 0x80) {
        c = ((b & 0x1F) << 6) | (static_cast<unsigned char>(text[i + 1]) & 0x3F);
        step = 2;
    }
    // `c` is still -1 when the bytes are not a two-byte sequence, and below 0x80 for an overlong
    // C0/C1 lead; either way utf8proc_iterate decodes or rejects.
    if (c < 0x80) {  // longer sequences, and overlong or broken ones, which utf8proc rejects
        const auto n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(text.data() + i),
                                        static_cast<utf8proc_ssize_t>(text.size() - i), &c);
        if (n <= 0) {
            // One bad byte is consumed and ends the current word.
            in_word = false;  // read as a space
            return 1;
        }
        step = static_cast<std::size_t>(n);
    }
    // A group space inside a number ("5 700") keeps it one word; before anything else it parts words.
    if (is_group_space_after(c, word) && i + step < text.size() && is_digit(static_cast<unsigned char>(text[i + step]))) {
        in_word = true;
        return step;
    }
    if (c < kLatinEnd) {
        const FoldedLatin& f = folded_latin()[static_cast<std::size_t>(c)];
        if (f.known) {
            // A non-word character appends nothing here, unlike fold: "«" ends the word and leaves
            // no trace.
            in_word = f.word;
            if (f.word) word.append(f.bytes.data(), f.size);
            return step;
        }
    }
    // Reused per thread, so each character outside the table does not build a new string and
    // concurrent callers never share it.
    thread_local std::string scratch;
    scratch.clear();
    in_word = fold_char(c, scratch);
    if (in_word) word += scratch;
    return step;
}

// Collects the views for_each_folded_word visits, copied, because they point into `word` or
// `text`.
std::vector<std::string> folded_words(std::string_view text) {
    std::vector<std::string> words;
    std::string word;
    for_each_folded_word(text, word, [&](std::string_view w) { words.emplace_back(w); });
    return words;
}

// Only raw[i] is moved out; the look-ahead rules read raw[i + 1] as folded, before its own
// shortening or rewriting. They never consume it, so "c koi" gives "c", "est", and then "koi"
// becomes "quoi" on the next turn: "c est quoi".
std::vector<std::string> pupil_words(std::string_view text) {
    const auto& forms = typing_forms();
    std::vector<std::string> raw = folded_words(text);
    std::vector<std::string> out;
    out.reserve(raw.size() + 4);
    for (std::size_t i = 0; i < raw.size(); ++i) {
        std::string w = shorten_held_letters(std::move(raw[i]));
        // "sa veut dire" is « ça veut dire »; "sa" alone stays a possessive.
        if (w == "sa" && i + 1 < raw.size() &&
            (raw[i + 1] == "veut" || raw[i + 1] == "ve" || raw[i + 1] == "veu" || raw[i + 1] == "signifie" ||
             raw[i + 1] == "fait" || raw[i + 1] == "va")) {
            // "sa veu dire" thus becomes "ca", "veut", "dire", which is_definition_question
            // matches.
            out.emplace_back("ca");
            continue;
        }
        // "c koi" is « c'est quoi ».
        if (w == "c" && i + 1 < raw.size() && (raw[i + 1] == "koi" || raw[i + 1] == "quoi" || raw[i + 1] == "kwa")) {
            out.emplace_back("c");
            out.emplace_back("est");
            continue;
        }
        auto it = forms.find(w);
        if (it == forms.end()) {
            out.push_back(std::move(w));
        } else {
            for (auto part : it->second) out.emplace_back(part);
        }
    }
    return out;
}

bool is_function_word(std::string_view w) {
    // Words that carry no subject: articles, pronouns, auxiliaries, question words, chat words, a
    // few English ones and single elided letters. Built once; a duplicate entry takes one slot.
    static const WordSet words(std::initializer_list<std::string_view>{
        "le", "la", "les", "un", "une", "des", "du", "de", "au", "aux", "et", "ou", "ni", "mais", "donc", "car",
        "ce", "cet", "cette", "ces", "ca", "cela", "ceci", "je", "tu", "il", "elle", "on", "nous", "vous", "ils",
        "elles", "me", "moi", "te", "toi", "se", "lui", "leur", "leurs", "en", "mon", "ma", "mes", "ton", "ta",
        "tes", "son", "sa", "ses", "notre", "nos", "votre", "vos", "qui", "que", "qu", "quoi", "dont", "quel",
        "quelle", "quels", "quelles", "lequel", "laquelle", "est", "es", "suis", "sont", "etre", "etait", "ai",
        "as", "avons", "avez", "ont", "avoir", "fait", "faire", "fais", "faut", "pour", "par", "sur", "sous",
        "dans", "avec", "sans", "chez", "vers", "entre", "ne", "pas", "plus", "tres", "bien", "aussi", "alors",
        "comme", "si", "comment", "pourquoi", "quand", "combien", "veut", "veux", "dire", "dis", "explique",
        "expliquer", "expliques", "comprends", "comprend", "comprendre", "sais", "savoir", "peux", "peut",
        "pouvoir", "bonjour", "merci", "salut", "pibou", "stp", "svp", "plait", "tout", "tous", "toute",
        "toutes", "y", "ici", "the", "what", "is", "a", "of", "to", "and", "it", "oui", "non", "mot", "mots",
        "aide", "aider", "aides", "chose", "choses", "signifie", "definition", "quelque", "rien", "trop",
        "beaucoup", "toujours", "encore", "vraiment", "svp", "coucou", "hello", "ok", "dac", "accord", "j", "c",
        "t", "d", "l", "n", "s", "m"});
    return words.contains(w);
}

// Two passes, plural then feminine, each guarded by length so short words stay whole. "decimaux"
// gives "decimal" (aux to al), "decimale" gives "decimal" (final e), and "nombres" and "nombre"
// both end as "nombr". "positive" gives "positif" and "positifs" loses its s to the same. A word
// ending in "ss" keeps it.
std::string fold_ending(std::string w) {
    if (w.size() > 4 && ends_with(w, "eaux")) {
        w.pop_back();
    } else if (w.size() > 4 && ends_with(w, "aux")) {
        w.replace(w.size() - 3, 3, "al");
    } else if (w.size() > 3 && (ends_with(w, "s") || ends_with(w, "x")) && !ends_with(w, "ss")) {
        w.pop_back();
    }
    if (w.size() > 5 && ends_with(w, "euse")) {
        w.replace(w.size() - 4, 4, "eur");
    } else if (w.size() > 4 && ends_with(w, "ive")) {
        w.replace(w.size() - 3, 3, "if");
    } else if (w.size() > 5 && (ends_with(w, "enne") || ends_with(w, "elle") || ends_with(w, "ette"))) {
        w.resize(w.size() - 2);
    } else if (w.size() > 4 && ends_with(w, "e")) {
        w.pop_back();
    }
    return w;
}

// Words must already be folded. A lone digit survives as a number term, so "qu est ce que les
// nombres decimaux" gives "nombr", "decimal".
std::vector<std::string> terms_of_words(std::vector<std::string> words) {
    std::vector<std::string> out;
    out.reserve(words.size());
    for (auto& w : words) {
        // Lone letters are elisions (l', d', qu') or list marks; lone digits are numbers.
        if ((w.size() == 1 && !is_digits(w)) || is_function_word(w)) continue;
        out.push_back(fold_ending(std::move(w)));
    }
    return out;
}

// Maps letters and digraphs left to right to rough sounds. Upper-case 'S' (ch) and 'A' (nasal
// an/en/am/em) cannot collide with folded lowercase input. "orthographe" gives o r t o g r a f e;
// the silent final e then goes, leaving "ortograf", the same key as "ortografe".
std::string sound_key(std::string_view t) {
    std::string k;
    k.reserve(t.size());
    auto at = [&](std::size_t i) { return i < t.size() ? t[i] : '\0'; };
    auto front_vowel = [](char c) { return c == 'e' || c == 'i' || c == 'y'; };
    for (std::size_t i = 0; i < t.size(); ++i) {
        const char c = t[i];
        const char n = at(i + 1);
        std::string_view piece(&t[i], 1);
        std::size_t used = 1;
        if (c == 'p' && n == 'h') piece = "f", used = 2;
        else if (c == 't' && n == 'h') piece = "t", used = 2;
        else if (c == 'q' && n == 'u') piece = "k", used = 2;
        else if (c == 'g' && n == 'u' && front_vowel(at(i + 2))) piece = "g", used = 2;
        else if (c == 'c' && n == 'k') piece = "k", used = 2;
        else if (c == 'c' && n == 'h') piece = "S", used = 2;
        else if (c == 'e' && n == 'a' && at(i + 2) == 'u') piece = "o", used = 3;
        else if (c == 'a' && n == 'u') piece = "o", used = 2;
        else if ((c == 'a' || c == 'e') && n == 'i') piece = "e", used = 2;
        else if ((c == 'a' || c == 'e') && (n == 'n' || n == 'm') && std::string_view("aeiouy").find(at(i + 2)) == std::string_view::npos)
            piece = "A", used = 2;
        else if (c == 'c') piece = front_vowel(n) ? "s" : "k";
        else if (c == 'q') piece = "k";
        else if (c == 'z') piece = "s";
        else if (c == 'y') piece = "i";
        else if (c == 'w') piece = "v";
        else if (c == 'h') piece = "";
        // Doubled consonants sound once.
        if (!piece.empty() && !k.empty() && k.back() == piece.back() && piece.size() == 1) piece = "";
        k += piece;
        i += used - 1;
    }
    // Silent endings.
    while (k.size() > 2 && std::string_view("estxdp").find(k.back()) != std::string_view::npos) k.pop_back();
    if (k.size() > 3 && ends_with(k, "er")) k.back() = 'e';
    return k;
}

// Optimal string alignment distance, with a swap of adjacent characters costing 1: "ortograf" to
// "ortogarf" is 1. Returns most + 1 as soon as the result is known to exceed `most`.
std::size_t edit_distance(std::string_view a, std::string_view b, std::size_t most) {
    const std::size_t n = a.size();
    const std::size_t m = b.size();
    // The length difference alone is a lower bound on the distance.
    if ((n > m ? n - m : m - n) > most) return most + 1;
    // Three rows: two before for transpositions.
    std::vector<std::size_t> prev2(m + 1), prev(m + 1), cur(m + 1);
    for (std::size_t j = 0; j <= m; ++j) prev[j] = j;
    for (std::size_t i = 1; i <= n; ++i) {
        cur[0] = i;
        std::size_t row_best = cur[0];
        for (std::size_t j = 1; j <= m; ++j) {
            const std::size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
            cur[j] = std::min({prev[j] + 1, cur[j - 1] + 1, prev[j - 1] + cost});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) cur[j] = std::min(cur[j], prev2[j - 2] + 1);
            row_best = std::min(row_best, cur[j]);
        }
        // Each cell is at least the minimum of the row above, so once a row's minimum exceeds
        // `most` no later row can come back under it.
        if (row_best > most) return most + 1;
        std::swap(prev2, prev);
        std::swap(prev, cur);
    }
    // After the swaps `prev` is the last row; with an empty `a` it is the first row, and the
    // result is m.
    return prev[m];
}

Mood mood_of(const std::vector<std::string>& words, bool asks_more) {
    for (const auto& t : triggers()) {
        // Weak triggers are skipped when the message asks for more; the first matching trigger in
        // table order decides.
        if ((t.strong || !asks_more) && has_sequence(words, t.words)) return t.mood;
    }
    return Mood::None;
}

bool is_mood_word(std::string_view w) {
    // Every word of every trigger, short ones like "a", "de" and "y" included, plus a few words
    // the triggers lack; built once.
    static const std::unordered_set<std::string_view> words = [] {
        std::unordered_set<std::string_view> out;
        for (const auto& t : triggers())
            for (auto word : t.words) out.insert(word);
        for (std::string_view more : {"tromper", "trompe", "nul", "nulle", "dur", "difficile", "jamais", "secours"})
            out.insert(more);
        return out;
    }();
    return words.count(w) > 0;
}

bool is_definition_question(const std::vector<std::string>& words) {
    // Each pattern may appear anywhere in the words; they expect pupil_words form, where "c koi"
    // already reads "c est quoi".
    static const std::vector<std::vector<std::string_view>> patterns{
        {"c", "est", "quoi"}, {"qu", "est", "ce"}, {"veut", "dire", "quoi"}, {"ca", "veut", "dire"},
        {"que", "veut", "dire"}, {"que", "veulent", "dire"}, {"que", "signifie"}, {"signifie", "quoi"},
        {"definition"}, {"appelle", "t", "on"}, {"c", "est", "quoi", "un"}, {"ca", "signifie"},
    };
    return std::any_of(patterns.begin(), patterns.end(), [&](const auto& p) { return has_sequence(words, p); });
}

std::optional<std::string> named_level(const std::vector<std::string>& words) {
    struct Name {
        std::string_view word;
        std::string_view level;
        bool needs_en;  // an everyday word too ("une seconde", "la première lettre")
    };
    // An ordinal that is also an ordinary word counts only right after "en" or "de": "je suis en
    // seconde" gives "2de", "attends une seconde" gives nothing.
    static const Name names[] = {
        {"cp", "cp", false},          {"ce1", "ce1", false},          {"ce2", "ce2", false},
        {"cm1", "cm1", false},        {"cm2", "cm2", false},          {"6e", "6e", false},
        {"6eme", "6e", false},        {"sixieme", "6e", true},        {"5e", "5e", false},
        {"5eme", "5e", false},        {"cinquieme", "5e", true},      {"4e", "4e", false},
        {"4eme", "4e", false},        {"quatrieme", "4e", true},      {"3e", "3e", false},
        {"3eme", "3e", false},        {"troisieme", "3e", true},      {"2de", "2de", false},
        {"2nde", "2de", false},       {"seconde", "2de", true},       {"1re", "1re", false},
        {"1ere", "1re", false},       {"premiere", "1re", true},      {"tle", "tle", false},
        {"terminale", "tle", true},
    };
    // The first word, from the left, that names a level decides the result.
    for (std::size_t i = 0; i < words.size(); ++i) {
        for (const auto& n : names) {
            if (words[i] != n.word) continue;
            if (n.needs_en && (i == 0 || (words[i - 1] != "en" && words[i - 1] != "de"))) continue;
            return std::string(n.level);
        }
    }
    return std::nullopt;
}

bool is_primary_level(std::string_view level) {
    // Only the five primary-school keys that named_level returns are recognized.
    return level == "cp" || level == "ce1" || level == "ce2" || level == "cm1" || level == "cm2";
}

}  // namespace brindel::tutor
