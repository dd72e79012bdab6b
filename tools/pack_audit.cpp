/*
 * Text measures for the content checks, built on utf8proc. A word scanner treats letters, digits
 * and non-spacing marks as word characters. A folding step decomposes, strips accents and
 * case-folds. word_count, notion_keywords and teaches_notion all go through for_each_word, and
 * keywords and lesson words are both folded by folded_word, so they compare in one form. The
 * heading checks only look at lines that start with one to six hashes and a space, while
 * typed_answer_matchable and typography_fault compare raw bytes; apart from the stop-word set,
 * built once, no state outlives a call.
 */
#include "pack_audit.hpp"

#include <algorithm>
#include <array>
#include <utility>
#include <cstdlib>
#include <memory>
#include <set>

#include <utf8proc.h>

namespace brindel::cli {

namespace {

// The length in bytes of the character at i, and whether it is a letter or a digit.
std::pair<std::size_t, bool> char_at(std::string_view text, std::size_t i) {
    utf8proc_int32_t c = -1;
    const auto n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(text.data() + i),
                                    static_cast<utf8proc_ssize_t>(text.size() - i), &c);
    // utf8proc_iterate returns the bytes decoded or a negative error. A malformed byte is skipped
    // alone and counts as a separator, so the scan always advances.
    if (n <= 0) return {1, false};
    const auto cat = utf8proc_category(c);
    // Categories Lu through Lo are the letters and Nd through No the numbers. Mn keeps a combining
    // accent in the word of its base letter, as in a decomposed "é".
    const bool word = (cat >= UTF8PROC_CATEGORY_LU && cat <= UTF8PROC_CATEGORY_LO) ||
                      (cat >= UTF8PROC_CATEGORY_ND && cat <= UTF8PROC_CATEGORY_NO) || cat == UTF8PROC_CATEGORY_MN;
    return {static_cast<std::size_t>(n), word};
}

// Splits on everything that is not a letter or digit; apostrophes and hyphens separate too,
// so "l'addition" gives "l" and "addition", and "1 000" (grouped digits) two words.
template <class F>
void for_each_word(std::string_view text, F&& f) {
    std::size_t i = 0;
    // Each pass skips separators, then takes one run of word characters. When the text ends in
    // separators the last run is empty and f is not called.
    while (i < text.size()) {
        std::size_t start = i;
        while (i < text.size()) {
            const auto [len, word] = char_at(text, i);
            if (word) break;
            i += len;
        }
        start = i;
        while (i < text.size()) {
            const auto [len, word] = char_at(text, i);
            if (!word) break;
            i += len;
        }
        if (i > start) f(text.substr(start, i - start));
    }
}

std::string strip_marks_lower(std::string_view word) {
    utf8proc_uint8_t* out = nullptr;
    // Decomposition splits "É" into "E" plus a mark, STRIPMARK drops the mark and CASEFOLD lowers
    // the letter, so "Équations" becomes "equations". utf8proc allocates the result, which owned
    // frees on every path.
    const auto n = utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(word.data()),
                                static_cast<utf8proc_ssize_t>(word.size()), &out,
                                static_cast<utf8proc_option_t>(UTF8PROC_DECOMPOSE | UTF8PROC_STRIPMARK |
                                                               UTF8PROC_CASEFOLD));
    std::unique_ptr<utf8proc_uint8_t, decltype(&std::free)> owned(out, &std::free);
    // On a utf8proc error the word is kept as written.
    if (n < 0) return std::string(word);
    return std::string(reinterpret_cast<const char*>(out), static_cast<std::size_t>(n));
}

// Words that say nothing about the notion itself.
const std::set<std::string, std::less<>>& ignored_words() {
    // Entries are in folded form ("tres", "a") because notion_keywords looks them up after
    // strip_marks_lower.
    static const std::set<std::string, std::less<>> words{
        "les", "des", "une", "aux", "avec", "dans", "pour", "par", "sur", "sous", "entre", "leur", "leurs",
        "son", "ses", "qui", "que", "quoi", "est", "sont", "et", "ou", "du", "de", "la", "le", "un", "au",
        "en", "a", "ce", "cet", "cette", "ces", "mon", "ma", "mes", "ton", "ta", "tes", "notre", "nos",
        "votre", "vos", "plus", "moins", "tres", "autre", "autres"};
    return words;
}

}  // namespace

std::size_t word_count(std::string_view markdown) {
    std::size_t n = 0;
    for_each_word(markdown, [&](std::string_view) { ++n; });
    return n;
}

namespace {

// The text of each Markdown heading line (##… followed by a space), without its hashes.
template <class F>
void for_each_heading(std::string_view markdown, F&& f) {
    std::size_t pos = 0;
    while (pos < markdown.size()) {
        std::size_t end = markdown.find('\n', pos);
        if (end == std::string_view::npos) end = markdown.size();
        std::string_view line = markdown.substr(pos, end - pos);
        pos = end + 1;
        const std::size_t hashes = line.find_first_not_of('#');
        // This rejects lines not starting with '#', lines of hashes only, more than six hashes,
        // and "##Titre" without the space. A heading of spaces alone yields no call.
        if (hashes == 0 || hashes == std::string_view::npos || hashes > 6 || line[hashes] != ' ') continue;
        line.remove_prefix(hashes);
        const std::size_t text = line.find_first_not_of(' ');
        if (text != std::string_view::npos) f(line.substr(text));
    }
}

}  // namespace

std::vector<std::string> missing_sheet_sections(std::string_view markdown) {
    bool method = false, example = false, mistakes = false;
    for_each_heading(markdown, [&](std::string_view h) {
        // "Méthode", "La méthode", "Méthode pour…", "Méthode : lire une carte".
        method = method || h.find("éthode") != std::string_view::npos;
        // Only a heading that begins with the capitalised word counts: "Un exemple" does not.
        example = example || h.starts_with("Exemple");
        mistakes = mistakes || h.starts_with("Erreurs fréquentes") || h.starts_with("Pièges à éviter");
    });
    // The names are added in a fixed order, so a sheet with no headings gets all three.
    std::vector<std::string> missing;
    if (!method) missing.emplace_back("Méthode");
    if (!example) missing.emplace_back("Exemple résolu");
    if (!mistakes) missing.emplace_back("Erreurs fréquentes");
    return missing;
}

bool typed_answer_matchable(std::string_view answer) {
    // The white space a pupil's answer loses before it is compared, as far as a pack writes it.
    static constexpr std::array<std::string_view, 6> kWhite{" ", "\t", "\n", "\r", "\u00a0", "\u202f"};
    if (answer.empty()) return false;
    // Only the two ends matter: "1 250" with an inner space is matchable, while " 12" and "12"
    // followed by a no-break space are not.
    return std::none_of(kWhite.begin(), kWhite.end(),
                        [&](std::string_view w) { return answer.starts_with(w) || answer.ends_with(w); });
}

bool has_worked_example(std::string_view markdown) {
    std::size_t pos = 0;
    while (pos < markdown.size()) {
        std::size_t end = markdown.find('\n', pos);
        if (end == std::string_view::npos) end = markdown.size();
        std::string_view line = markdown.substr(pos, end - pos);
        pos = end + 1;
        const std::size_t hashes = line.find_first_not_of('#');
        // This uses the same heading rule as for_each_heading: one to six hashes, then a space.
        // Leading spaces of the title are skipped before the test, and the first match ends the
        // scan.
        if (hashes == 0 || hashes == std::string_view::npos || hashes > 6) continue;
        line.remove_prefix(hashes);
        if (line.empty() || line.front() != ' ') continue;
        line.remove_prefix(line.find_first_not_of(' ') == std::string_view::npos ? line.size()
                                                                                  : line.find_first_not_of(' '));
        if (line.starts_with("Exemple")) return true;
    }
    return false;
}

std::string folded_word(std::string_view word) {
    std::string w = strip_marks_lower(word);
    // The size is counted in bytes after folding: "Fractions" gives "fraction", "prix" gives
    // "pri", and "bus" keeps its s. Both sides of each comparison pass through here, so such cuts
    // still match.
    if (w.size() > 3 && (w.back() == 's' || w.back() == 'x')) w.pop_back();
    return w;
}

std::vector<std::string> notion_keywords(std::string_view notion) {
    std::vector<std::string> out;
    for_each_word(notion, [&](std::string_view w) {
        const std::string lowered = strip_marks_lower(w);
        // The stop-word and length tests use the form before the plural cut, so single letters
        // such as the "l" of "l'addition" are dropped. Duplicates are kept once, in first-seen
        // order. For example, "Les fractions et les décimaux" gives "fraction" and "decimau".
        if (lowered.size() < 2 || ignored_words().contains(lowered)) return;
        std::string f = folded_word(w);
        if (std::find(out.begin(), out.end(), f) == out.end()) out.push_back(std::move(f));
    });
    return out;
}

std::optional<std::string> typography_fault(std::string_view text) {
    static constexpr std::string_view kOpen = "\u00ab";
    static constexpr std::string_view kClose = "\u00bb";
    for (std::size_t i = 0; i < text.size(); ++i) {
        bool fault = false;
        // Only a plain ASCII space is a fault. A no-break or narrow no-break space before the sign
        // passes because its bytes differ.
        if (text[i] == ' ' && i + 1 < text.size()) {
            const std::string_view next = text.substr(i + 1);
            fault = next.front() == ':' || next.front() == ';' || next.front() == '!' || next.front() == '?' ||
                    next.starts_with(kClose);
        }
        // i sits on the first byte of «, so the space is looked for just after its two bytes.
        if (text.substr(i).starts_with(kOpen) && i + kOpen.size() < text.size() && text[i + kOpen.size()] == ' ') {
            fault = true;
        }
        if (!fault) continue;
        // An excerpt of whole characters around the fault.
        std::size_t from = i > 24 ? i - 24 : 0;
        // The excerpt spans 24 bytes either side, widened while an edge falls on a UTF-8
        // continuation byte (10xxxxxx). A fault at byte 30 of a long text starts from bytes 6 to
        // 54. Only the first fault is returned.
        std::size_t to = std::min(text.size(), i + 24);
        while (from > 0 && (static_cast<unsigned char>(text[from]) & 0xC0) == 0x80) --from;
        while (to < text.size() && (static_cast<unsigned char>(text[to]) & 0xC0) == 0x80) ++to;
        return std::string(text.substr(from, to - from));
    }
    return std::nullopt;
}

bool teaches_notion(std::string_view notion, std::string_view lesson_text) {
    const auto keys = notion_keywords(notion);
    // A notion made only of stop words or single letters has no keys and counts as taught.
    if (keys.empty()) return true;
    std::set<std::string, std::less<>> words;
    // Lesson words go through the same folded_word as the keys, so "Additionner des fractions"
    // contains "fraction".
    for_each_word(lesson_text, [&](std::string_view w) { words.insert(folded_word(w)); });
    return std::all_of(keys.begin(), keys.end(), [&](const std::string& k) { return words.contains(k); });
}

}  // namespace brindel::cli
