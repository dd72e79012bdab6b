// Sixième English generators.

#include <array>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "engine/college_generators.hpp"
#include "engine/college_helpers.hpp"

namespace brindel::college {

namespace {

// One irregular verb: its base form, its preterite, and the French meaning shown in brackets in
// the prompt.
struct Irregular {
    std::string_view base;
    std::string_view preterite;
    std::string_view meaning;
};

// Order matters because irregular_preterite borrows its second wrong choice from the entry one to
// five places further on, wrapping at the end. Moving an entry changes which preterites are
// offered together.
constexpr std::array<Irregular, 20> irregulars{{
    {"go", "went", "aller"},        {"see", "saw", "voir"},           {"eat", "ate", "manger"},
    {"drink", "drank", "boire"},    {"take", "took", "prendre"},      {"make", "made", "fabriquer"},
    {"come", "came", "venir"},      {"get", "got", "obtenir"},        {"give", "gave", "donner"},
    {"say", "said", "dire"},        {"write", "wrote", "écrire"},     {"buy", "bought", "acheter"},
    {"think", "thought", "penser"}, {"find", "found", "trouver"},     {"know", "knew", "savoir"},
    {"speak", "spoke", "parler"},   {"do", "did", "faire"},           {"have", "had", "avoir"},
    {"read", "read", "lire"},       {"sing", "sang", "chanter"},
}};

// One verb with its third-person singular and -ing forms spelled out, since -es, -ies and "has"
// are not built by a rule here.
struct ThirdPerson {
    std::string_view base;
    std::string_view third;
    std::string_view ing;
    // What follows the verb, so that the sentence is one a speaker would say.
    std::string_view rest;
};

constexpr std::array<ThirdPerson, 10> present_verbs{{
    {"play", "plays", "playing", "football every Saturday."},
    {"go", "goes", "going", "to school every day."},
    {"watch", "watches", "watching", "TV every evening."},
    {"study", "studies", "studying", "English every day."},
    {"do", "does", "doing", "the shopping every Monday."},
    {"have", "has", "having", "breakfast every morning."},
    {"live", "lives", "living", "in a big house."},
    {"finish", "finishes", "finishing", "school at four every day."},
    {"carry", "carries", "carrying", "a heavy bag every morning."},
    {"like", "likes", "liking", "chocolate very much."},
}};

// The preterite a pupil would build by the regular rule.
std::string regular_preterite(std::string_view base) {
    // A final 'e' takes only "d", so "make" gives "maked".
    if (base.ends_with('e')) return fmt::format("{}d", base);
    // A final 'y' is swapped for "ied", so "say" gives "saied" and "buy" gives "buied".
    if (base.ends_with('y')) return fmt::format("{}ied", base.substr(0, base.size() - 1));
    // Every other base takes "ed": "go" gives "goed" and "read" gives "readed".
    return fmt::format("{}ed", base);
}

}  // namespace

// Three draws: the verb, the offset k, then the one choice_question makes. The answer is the real
// preterite, and the wrong choices are the regular-rule form and another verb's preterite.
Question irregular_preterite(Rng& rng) {
    const std::size_t i = draw_index(rng, irregulars.size());
    // k lies in [1, 5] and so never reaches 20, which makes the borrowed entry a different verb.
    const auto k = static_cast<std::size_t>(int_in(rng, 1, 5));
    const Irregular& verb = irregulars[i];
    return choice_question(rng, fmt::format("Prétérit de « {} » ({}) :", verb.base, verb.meaning),
                           std::string(verb.preterite),
                           {regular_preterite(verb.base), std::string(irregulars[(i + k) % irregulars.size()].preterite)});
}

// Three draws: the verb, the subject, then the one choice_question makes. For "study" with "She"
// the prompt is "She … (study) English every day." and the answer is "studies".
Question present_simple(Rng& rng) {
    const ThirdPerson& verb = pick(rng, present_verbs);
    const std::string_view subject = next_unit(rng) < 0.5 ? "He" : "She";
    // The wrong choices are real forms of the verb: the base a pupil forgets to mark, and the
    // -ing form without its auxiliary.
    return choice_question(rng, fmt::format("{} … ({}) {}", subject, verb.base, verb.rest), std::string(verb.third),
                           {std::string(verb.base), std::string(verb.ing)});
}

}  // namespace brindel::college
