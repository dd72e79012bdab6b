/*
 * Reads a choice as an exact number with a trailing unit. This is used to find bank questions that
 * offer their answer again under another spelling. Text passes through trim and read_digits into
 * choice_value, which yields a reduced numerator and denominator. same_value compares two choices
 * in that form, and distractors_equal_to_answer runs it over every choice of every fact. A
 * separate check reports recitation texts lacking an author or a source; only plain, no-break and
 * narrow no-break spaces count as spaces throughout.
 */
#include "pack_rules.hpp"

#include <algorithm>
#include <map>
#include <numeric>

#include <fmt/format.h>

namespace brindel::cli {

namespace {

constexpr std::string_view kMinus = "\u2212";
// Spaces that group digits by thousands.
constexpr std::string_view kGroupSpaces[] = {" ", "\u00a0", "\u202f"};

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Returns the byte length of a grouping space starting at i, or 0 when none starts there.
std::size_t group_space_at(std::string_view s, std::size_t i) {
    for (std::string_view sp : kGroupSpaces)
        if (s.substr(i).starts_with(sp)) return sp.size();
    return 0;
}

std::string_view trim(std::string_view s) {
    auto is_space = [&](std::size_t i) { return group_space_at(s, i); };
    while (!s.empty()) {
        if (std::size_t n = is_space(0)) s.remove_prefix(n);
        else break;
    }
    while (!s.empty()) {
        bool cut = false;
        for (std::string_view sp : kGroupSpaces)
            if (s.ends_with(sp)) {
                s.remove_suffix(sp.size());
                cut = true;
                break;
            }
        if (!cut) break;
    }
    return s;
}

// Digits from i, with thousands groups ("1 250"); appends them to `digits`.
std::size_t read_digits(std::string_view s, std::size_t i, std::string& digits) {
    while (i < s.size() && is_digit(s[i])) digits += s[i++];
    // A space followed by exactly three digits continues the number.
    while (i < s.size()) {
        std::size_t sp = group_space_at(s, i);
        if (!sp) break;
        std::size_t j = i + sp;
        std::size_t k = j;
        while (k < s.size() && is_digit(s[k])) ++k;
        // Anything other than exactly three digits ends the number before the space: "1 250" reads
        // 1250, but "1 2500" stops at 1 and leaves " 2500".
        if (k - j != 3) break;
        digits.append(s.substr(j, 3));
        i = k;
    }
    return i;
}

}  // namespace

std::optional<ChoiceValue> choice_value(std::string_view text) {
    std::string_view s = trim(text);
    std::size_t i = 0;
    bool negative = false;
    if (s.starts_with("-")) {
        negative = true;
        i = 1;
    } else if (s.starts_with(kMinus)) {
        negative = true;
        i = kMinus.size();
    }
    // A digit must come right after the sign, so "- 3" and "un 0" are not numbers.
    if (i >= s.size() || !is_digit(s[i])) return std::nullopt;
    std::string whole;
    i = read_digits(s, i, whole);
    std::string fraction;
    std::string denominator;
    // A separator counts only when a digit follows, so "12." reads 12 with unit ".".
    if (i + 1 < s.size() && (s[i] == ',' || s[i] == '.') && is_digit(s[i + 1])) {
        ++i;
        while (i < s.size() && is_digit(s[i])) fraction += s[i++];
    } else if (i + 1 < s.size() && s[i] == '/' && is_digit(s[i + 1])) {
        ++i;
        while (i < s.size() && is_digit(s[i])) denominator += s[i++];
    }
    // Past eighteen digits the value no longer fits: such a choice is not compared.
    if (whole.size() + fraction.size() > 18 || denominator.size() > 18) return std::nullopt;
    std::string_view rest = trim(s.substr(i));
    if (!rest.empty() && is_digit(rest.front())) return std::nullopt;  // "3 h 20" style lists stay text

    ChoiceValue v;
    // The fraction digits join the whole part over a power of ten: "12,50" gives 1250/100, which
    // the gcd step reduces to 25/2.
    v.numerator = std::stoll(whole + fraction);
    v.denominator = 1;
    for (std::size_t k = 0; k < fraction.size(); ++k) v.denominator *= 10;
    if (!denominator.empty()) {
        v.denominator = std::stoll(denominator);
        if (v.denominator == 0) return std::nullopt;
    }
    if (negative) v.numerator = -v.numerator;
    // std::gcd works on absolute values, so the sign stays on the numerator. For zero the gcd
    // equals the denominator, giving 0/1, so "0,00" equals "0".
    const std::int64_t g = std::gcd(v.numerator, v.denominator);
    if (g > 1) {
        v.numerator /= g;
        v.denominator /= g;
    }
    // The unit is compared as text: "12 €" and "12€" both give "€", while "12 cm" differs.
    v.unit = std::string(rest);
    return v;
}

bool same_value(std::string_view a, std::string_view b) {
    // Identical text matches without parsing, which covers word answers. Otherwise both choices
    // must parse and agree on numerator, denominator and unit.
    if (trim(a) == trim(b)) return true;
    const auto va = choice_value(a);
    const auto vb = choice_value(b);
    return va && vb && *va == *vb;
}

std::vector<std::string> distractors_equal_to_answer(const Engine& engine) {
    std::vector<std::string> out;
    // Sorted, so the report reads the same from one run to the next.
    std::map<std::string, const Bank*> banks;
    // Banks, sections and lists are each copied into a std::map keyed by name before the walk, so
    // output follows name order at every level.
    for (const auto& [name, bank] : engine.banks) banks.emplace(name, &bank);
    for (const auto& [name, bank] : banks) {
        std::map<std::string, const StringMap<std::vector<Fact>>*> sections;
        for (const auto& [section, lists] : *bank) sections.emplace(section, &lists);
        for (const auto& [section, lists] : sections) {
            std::map<std::string, const std::vector<Fact>*> sorted;
            for (const auto& [list, facts] : *lists) sorted.emplace(list, &facts);
            for (const auto& [list, facts] : sorted) {
                for (const Fact& f : *facts) {
                    bool answer_seen = false;
                    for (const std::string& choice : f.choices) {
                        // Only the first choice textually equal to the answer is skipped. A second
                        // copy, or a value-equal spelling such as "1/2" beside "0,5", is reported.
                        if (!answer_seen && choice == f.answer) {
                            answer_seen = true;  // the answer itself, once
                            continue;
                        }
                        if (same_value(choice, f.answer)) {
                            out.push_back(fmt::format("{} {} « {} »: « {} » offers « {} », the answer « {} » again",
                                                      name, section, list, f.prompt, choice, f.answer));
                        }
                    }
                }
            }
        }
    }
    return out;
}

std::vector<std::string> recitations_without_credit(const nlohmann::json& root) {
    std::vector<std::string> out;
    if (!root.is_object() || !root.contains("texts") || !root["texts"].is_array()) return out;
    // A key counts as filled only when it holds a string that is not empty after trimming. A null,
    // a number or "  " count as missing.
    auto filled = [](const nlohmann::json& t, const char* key) {
        auto it = t.find(key);
        return it != t.end() && it->is_string() && !trim(it->get<std::string>()).empty();
    };
    for (const nlohmann::json& t : root["texts"]) {
        if (!t.is_object()) continue;
        // A text is named by its title, else its key, else "?".
        const std::string name = t.value("title", nlohmann::json()).is_string() ? t["title"].get<std::string>()
                                 : t.value("key", nlohmann::json()).is_string() ? t["key"].get<std::string>()
                                                                               : std::string("?");
        // The author is checked before the source, so one text can add two lines in that order.
        if (!filled(t, "author")) out.push_back(fmt::format("recitations.json: « {} » names no author", name));
        if (!filled(t, "source")) out.push_back(fmt::format("recitations.json: « {} » names no source", name));
    }
    return out;
}

}  // namespace brindel::cli
