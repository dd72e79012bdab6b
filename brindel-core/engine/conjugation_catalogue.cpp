/*
 * Turns catalogue entries, keyed by an exact (scope, title) pair, into conjugation drills that
 * produce multiple-choice questions. conjugation_source scans the fixed table for the pair,
 * resolves each listed verb through the engine's conjugation lookup into a ConjugationDrill, and
 * wraps it as a QuestionSource; append_conjugation_entries publishes the same pairs under the kind
 * "conjugation". Each drill call picks a verb and a person, rewrites plus-que-parfait forms into a
 * passé or futur antérieur for the derived entry, and offers up to three distinct forms in rotated
 * order. A verb that cannot be resolved does not stop the source from being built; its drill
 * yields no question instead.
 */
#include <algorithm>
#include <array>

#include <fmt/format.h>

#include "engine/registry.hpp"

namespace brindel {

namespace {

// This is the capacity of each entry's verb list. Some entries fill all six slots, so a seventh
// verb in an initializer would not compile.
constexpr std::size_t max_verbs = 6;

// The compound tenses built from another one by changing the tense of the auxiliary only.
enum class Derived { none, anterior };

// The scope and title together form the lookup key. tense is the key passed to conjugation() for
// each verb, while tense_phrase is the text shown in the question.
struct ConjugationEntry {
    std::string_view scope;
    std::string_view title;
    std::string_view tense_phrase;
    std::string_view tense;
    std::array<std::string_view, max_verbs> verbs;  // unused slots stay empty
    // anterior: the plus-que-parfait forms are read as auxiliary and participle, and each question
    // asks for the passé antérieur or the futur antérieur instead.
    Derived derived = Derived::none;
};

// Searched in order by exact (scope, title).
constexpr std::array<ConjugationEntry, 36> conjugation_table{{
    {"ce1/francais", "Le présent des verbes en -er", "au présent", "PRESENT", {"chanter", "jouer", "regarder"}},
    {"ce1/francais", "Le présent d'aller et faire", "au présent", "PRESENT", {"aller", "faire"}},
    {"ce1/francais", "Le futur des verbes en -er", "au futur", "FUTUR", {"chanter", "jouer"}},
    {"ce1/francais", "L'imparfait des verbes en -er", "à l'imparfait", "IMPARFAIT", {"chanter", "jouer"}},
    {"ce2/francais", "Le présent des verbes du premier groupe", "au présent", "PRESENT", {"chanter", "jouer", "regarder"}},
    {"ce2/francais", "Le présent des verbes du deuxième groupe", "au présent", "PRESENT", {"finir", "grandir", "choisir"}},
    {"ce2/francais", "Le présent d'être et avoir", "au présent", "PRESENT", {"etre", "avoir"}},
    {"ce2/francais", "Le présent d'aller, faire, dire, venir", "au présent", "PRESENT", {"aller", "faire", "dire", "venir"}},
    {"ce2/francais", "L'imparfait des verbes du premier groupe", "à l'imparfait", "IMPARFAIT", {"chanter", "jouer"}},
    {"ce2/francais", "L'imparfait des verbes du deuxième groupe", "à l'imparfait", "IMPARFAIT", {"finir", "grandir"}},
    {"ce2/francais", "L'imparfait d'être et avoir", "à l'imparfait", "IMPARFAIT", {"etre", "avoir"}},
    {"ce2/francais", "L'imparfait d'aller, faire, dire, venir", "à l'imparfait", "IMPARFAIT", {"aller", "faire", "dire", "venir"}},
    {"ce2/francais", "Le futur des verbes du premier groupe", "au futur", "FUTUR", {"chanter", "jouer"}},
    {"ce2/francais", "Le futur des verbes du deuxième groupe", "au futur", "FUTUR", {"finir", "grandir"}},
    {"ce2/francais", "Le futur d'être et avoir", "au futur", "FUTUR", {"etre", "avoir"}},
    {"ce2/francais", "Le futur d'aller, faire, dire, venir", "au futur", "FUTUR", {"aller", "faire", "dire", "venir"}},
    {"ce2/francais", "Le passé composé des verbes du premier groupe", "au passé composé", "PASSE_COMPOSE", {"chanter", "jouer"}},
    {"ce2/francais", "Le passé composé avec être et avoir", "au passé composé", "PASSE_COMPOSE", {"etre", "avoir", "aller"}},
    {"cm1/francais", "Le présent au CM1", "au présent", "PRESENT", {"chanter", "finir", "etre", "avoir", "aller", "faire"}},
    {"cm1/francais", "L'imparfait au CM1", "à l'imparfait", "IMPARFAIT", {"chanter", "finir", "etre", "avoir", "aller", "faire"}},
    {"cm1/francais", "Le futur simple au CM1", "au futur", "FUTUR", {"chanter", "finir", "etre", "avoir", "aller", "venir"}},
    {"cm1/francais", "Le passé composé au CM1", "au passé composé", "PASSE_COMPOSE", {"chanter", "jouer", "etre", "avoir", "aller"}},
    {"cm2/francais", "Le présent au CM2", "au présent", "PRESENT", {"chanter", "finir", "etre", "avoir", "aller", "venir"}},
    {"cm2/francais", "L'imparfait au CM2", "à l'imparfait", "IMPARFAIT", {"chanter", "finir", "etre", "avoir", "dire", "venir"}},
    {"cm2/francais", "Le futur simple au CM2", "au futur", "FUTUR", {"chanter", "finir", "etre", "avoir", "aller", "faire"}},
    {"cm2/francais", "Le passé composé au CM2", "au passé composé", "PASSE_COMPOSE", {"chanter", "etre", "avoir", "aller"}},
    {"5e/francais", "Les temps composés", "au passé composé", "PASSE_COMPOSE", {"chanter", "prendre", "partir", "voir"}},
    {"5e/francais", "Le passé antérieur et le futur antérieur", "au plus-que-parfait", "PLUS_QUE_PARFAIT", {"chanter", "finir", "partir", "etre"}, Derived::anterior},
    {"5e/francais", "Le conditionnel", "au conditionnel", "CONDITIONNEL", {"chanter", "etre", "avoir", "aller", "venir"}},
    {"5e/francais", "Le subjonctif présent", "au subjonctif présent", "SUBJONCTIF", {"chanter", "finir", "etre", "avoir", "aller", "faire"}},
    {"6e/francais", "Le présent de l'indicatif", "au présent", "PRESENT", {"chanter", "finir", "dire", "venir"}},
    {"6e/francais", "L'imparfait", "à l'imparfait", "IMPARFAIT", {"chanter", "finir", "faire", "venir"}},
    {"6e/francais", "Le passé simple", "au passé simple", "PASSE_SIMPLE", {"chanter", "finir", "prendre", "etre", "venir"}},
    {"6e/francais", "Le futur simple", "au futur simple", "FUTUR", {"chanter", "finir", "aller", "venir"}},
    {"6e/francais", "Le passé composé", "au passé composé", "PASSE_COMPOSE", {"chanter", "prendre", "partir", "voir"}},
    {"6e/francais", "Le plus-que-parfait", "au plus-que-parfait", "PLUS_QUE_PARFAIT", {"chanter", "finir", "partir", "etre"}},
}};

// The person order is shared with Conjugation::forms and the auxiliary arrays: index 0 is "je" and
// index 5 is "ils".
constexpr std::array<std::string_view, 6> pronouns{"je", "tu", "il", "nous", "vous", "ils"};

using Forms = std::array<std::string, 6>;

// The auxiliary at each person, in the tense that replaces the imparfait of the plus-que-parfait.
struct AuxiliaryForms {
    std::string_view tense_phrase;
    std::array<std::string_view, 6> avoir;
    std::array<std::string_view, 6> etre;
};
// The drill picks one of these two entries with index_below, and that entry's tense_phrase
// replaces the table entry's phrase in the prompt.
constexpr std::array<AuxiliaryForms, 2> anterior_tenses{{
    {"au passé antérieur", {"eus", "eus", "eut", "eûmes", "eûtes", "eurent"},
     {"fus", "fus", "fut", "fûmes", "fûtes", "furent"}},
    {"au futur antérieur", {"aurai", "auras", "aura", "aurons", "aurez", "auront"},
     {"serai", "seras", "sera", "serons", "serez", "seront"}},
}};

// "avais chanté" becomes "eus chanté", "étions partis" becomes "serons partis"; nothing when a form
// is not an auxiliary of avoir or être followed by a participle.
std::optional<Forms> anterior_forms(const Conjugation& plus_que_parfait, const AuxiliaryForms& tense) {
    Forms out;
    for (std::size_t p = 0; p < 6; ++p) {
        const std::string_view form = plus_que_parfait.forms[p];
        const auto space = form.find(' ');
        // A form without a space is not compound, so the whole rewrite is abandoned for that verb.
        if (space == std::string_view::npos) return std::nullopt;
        const std::string_view aux = form.substr(0, space);
        // The auxiliary is recognised by its first letters: "av" for avoir and "ét" for être. The
        // rest of the form, from the space on, is kept, so participle agreement such as "partis"
        // carries over unchanged.
        const bool avoir = aux.starts_with("av");
        if (!avoir && !aux.starts_with("ét")) return std::nullopt;
        out[p] = std::string(avoir ? tense.avoir[p] : tense.etre[p]).append(form.substr(space));
    }
    return out;
}

// The verbs of one entry resolved in the engine's tables; `complete` is false when one is missing.
struct ConjugationDrill {
    std::string_view tense_phrase;
    Derived derived = Derived::none;
    // These point into the engine's tables. A slot holds nullptr when the verb was not found, and
    // slots from count onward stay null.
    std::array<const Conjugation*, max_verbs> verbs{};
    std::size_t count = 0;
    bool complete = true;

    // Returns nothing when a verb was unresolved, when no verb was listed, or when the anterior
    // rewrite finds a non-compound form.
    std::optional<Question> operator()(Rng& rng) const {
        if (!complete || count == 0) return std::nullopt;
        const Conjugation& verb = *verbs[index_below(rng, count)];
        // The person index is 6 times next_unit, truncated; it stays within 0–5 only while
        // next_unit returns values below 1.
        const auto person = static_cast<std::size_t>(6 * next_unit(rng));
        std::string_view phrase = tense_phrase;
        Forms forms;
        if (derived == Derived::anterior) {
            const AuxiliaryForms& tense = anterior_tenses[index_below(rng, anterior_tenses.size())];
            auto built = anterior_forms(verb, tense);
            if (!built) return std::nullopt;
            forms = std::move(*built);
            phrase = tense.tense_phrase;
        } else {
            // Plain entries use the stored forms as they are, copied so both branches fill the
            // same local array.
            std::copy(verb.forms.begin(), verb.forms.end(), forms.begin());
        }
        // The answer, then the forms of the following persons in cyclic order, skipping a form
        // already offered (two persons may share one).
        std::array<const std::string*, 3> list{&forms[person]};
        std::size_t n = 1;
        // Walks at most the five other persons and stops at three choices. For example, at the
        // imparfait, starting from "je" gives "chantais", skips "tu chantais" as a duplicate, then
        // takes "chantait" and "chantions".
        for (std::size_t j = 1; j < 6 && n < 3; ++j) {
            const std::string& form = forms[(person + j) % 6];
            bool seen = false;
            for (std::size_t i = 0; i < n; ++i) seen = seen || *list[i] == form;
            if (!seen) list[n++] = &form;
        }
        // r rotates the choice list so the answer is not always first. For example, n = 3 and r =
        // 2 give the order list[2], list[0], list[1].
        const auto r = static_cast<std::size_t>(static_cast<double>(n) * next_unit(rng));
        std::vector<std::string> choices;
        choices.reserve(n);
        for (std::size_t i = 0; i < n; ++i) choices.push_back(*list[(r + i) % n]);
        // The expected answer is forms[person], the same string that list[0] points to, so it is
        // always among the choices.
        return Question{fmt::format("« {} » {}, avec « {} » :", verb.infinitive, phrase, pronouns[person]),
                        forms[person], std::move(choices), std::nullopt, true};
    }
};

}  // namespace

// Scans the table linearly and uses the first exact match; returns nothing when no entry matches.
// A missing verb is still stored as nullptr, so count reflects every listed verb, and complete =
// false makes every later call return nothing.
std::optional<QuestionSource> conjugation_source(const Engine& engine, std::string_view scope, std::string_view title) {
    for (const ConjugationEntry& entry : conjugation_table) {
        if (entry.scope != scope || entry.title != title) continue;
        ConjugationDrill drill{entry.tense_phrase, entry.derived};
        for (std::string_view key : entry.verbs) {
            // Unused slots of the constexpr verb array are empty, so the first empty key ends the
            // list.
            if (key.empty()) break;
            const Conjugation* verb = conjugation(engine, entry.tense, key);
            if (verb == nullptr) drill.complete = false;
            drill.verbs[drill.count++] = verb;
        }
        return QuestionSource(drill);
    }
    return std::nullopt;
}

void append_conjugation_entries(std::vector<CatalogueEntry>& out) {
    // Every table row is appended in table order, including rows whose verbs may not resolve in a
    // given engine.
    for (const auto& entry : conjugation_table) out.push_back({entry.scope, entry.title, "conjugation"});
}

}  // namespace brindel
