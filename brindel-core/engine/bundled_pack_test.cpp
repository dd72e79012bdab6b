// Questions of the bundled content pack, drawn as a pupil would get them: answer keys, French
// forms and figures checked question by question, then over every lesson and many seeds.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/registry.hpp"
#include "figures/render.hpp"

#include "engine/engine_test_support.hpp"

namespace brindel {
namespace {

namespace fs = std::filesystem;

// Reads every regular .json file under content/api/contenu of the source tree into one engine,
// built on the first call and reused by every later call and test in the process; files come in
// whatever order the directory listing gives.
const Engine& bundled_engine() {
    static const std::shared_ptr<const Engine> engine = [] {
        std::vector<Document> docs;
        for (const auto& entry : fs::directory_iterator(fs::path(BRINDEL_SOURCE_DIR) / "content" / "api" / "contenu")) {
            if (!entry.is_regular_file() || entry.path().extension() != ".json") continue;
            // Binary mode keeps the text byte for byte, with no newline translation, so the engine
            // sees the file exactly as stored.
            std::ifstream in(entry.path(), std::ios::binary);
            std::ostringstream text;
            text << in.rdbuf();
            // Each document is named by its bare file name, not its path.
            docs.push_back({entry.path().filename().string(), text.str()});
        }
        return testing::build_ok(docs);
    }();
    // Checked on every call, not only the one that built the engine, so each test that uses the
    // pack reports a failed build.
    EXPECT_NE(engine, nullptr) << "the bundled pack does not build";
    return *engine;
}

// On failure this records a non-fatal failure with the lesson and returns an empty series, so
// callers' loops simply run zero times.
std::vector<Question> series(const std::string& scope, const std::string& title, std::uint32_t seed) {
    auto s = lesson_questions(bundled_engine(), scope, title, seed);
    EXPECT_TRUE(s.has_value()) << scope << " / " << title;
    return s.value_or(std::vector<Question>{});
}

// One question of a lesson's series, found by its prompt (and figure props when given).
struct Case {
    // Label for the case, printed ahead of the lesson and seed in the trace of any failure.
    const char* fault;
    std::string scope;
    std::string title;
    std::uint32_t seed;
    std::string prompt;
    std::string answer;
    // The choices in any order; empty for a typed answer.
    std::set<std::string> choices = {};
    // A fragment the figure's props must hold (JSON text), or "".
    std::string figure = "";
};

// Returns the first question of the drawn series whose prompt matches exactly. When a figure
// fragment is given, the question must also have a figure whose props, serialised compactly by
// dump() with no spaces, hold the fragment as a substring; fragments are written like
// "tilt":"left" for that reason.
std::optional<Question> find(const Case& c) {
    for (Question& q : series(c.scope, c.title, c.seed)) {
        if (q.prompt != c.prompt) continue;
        if (!c.figure.empty() && (!q.figure || (*q.figure)["props"].dump().find(c.figure) == std::string::npos)) continue;
        return q;
    }
    return std::nullopt;
}

// An ASSERT failure returns from check, so after a missing question the remaining cases of the
// same call are not checked.
void check(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fault) + " — " + c.scope + " / " + c.title + ", seed " + std::to_string(c.seed));
        const auto q = find(c);
        ASSERT_TRUE(q.has_value()) << "not in the series: " << c.prompt << " " << c.figure;
        EXPECT_EQ(q->answer, c.answer);
        // An empty expected set means a typed answer: the question must then carry no choices at
        // all.
        if (c.choices.empty()) {
            EXPECT_FALSE(q->choices.has_value());
        } else {
            ASSERT_TRUE(q->choices.has_value());
            // Compared as sets, so order is free and a repeated choice collapses; repeats are
            // caught by EveryLessonGivesSoundQuestions.
            EXPECT_EQ(std::set<std::string>(q->choices->begin(), q->choices->end()), c.choices);
        }
    }
}

// In 1,009 the millièmes are the third digit after the comma, 9.
TEST(BundledPackKeys, DigitsArePlacesOfTheDecimalAsWritten) {
    check({{"binary product", "6e/maths", "Les nombres décimaux", 3, "Dans 1,009, quel est le chiffre des millièmes ?",
            "9", {"9", "0", "4"}}});
}

// 130 × 1,25 = 162,5 and 50 × 0,75 = 37,5 keep their tenths; 130 × 0,9 = 117 is written with no
// comma.
TEST(BundledPackKeys, PricesAfterAPercentageAreExact) {
    check({
        {"rounded up", "5e/maths", "Augmenter ou diminuer d'un pourcentage", 1,
         "Un article coûte 130 €. Après une hausse de 25 %, quel est le prix, en euros ?", "162,5"},
        {"rounded up", "5e/maths", "Augmenter ou diminuer d'un pourcentage", 1,
         "Un article coûte 50 €. Après une remise de 25 %, quel est le prix, en euros ?", "37,5"},
        {"already whole", "5e/maths", "Augmenter ou diminuer d'un pourcentage", 1,
         "Un article coûte 130 €. Après une remise de 10 %, quel est le prix, en euros ?", "117"},
    });
}

// 8x + 6 + 5x − 6 gives 13x with no "+ 0"; 5x + 8 + 8x − 9 gives 13x − 1; the affine values are 0
// − 9 = -9, 3 + 5 = 8 and -4 × -6 = 24, written with an ASCII hyphen.
TEST(BundledPackKeys, ReducedExpressionsAreWrittenAsATeacherWrites) {
    check({
        {"+ 0 and the right answer offered as wrong", "5e/maths", "Réduire une expression", 3,
         "Réduis : 8x + 6 + 5x − 6", "13x", {"13x", "13x + 12", "8x + 5x"}},
        {"negative constant", "5e/maths", "Réduire une expression", 3, "Réduis : 5x + 8 + 8x − 9", "13x − 1",
         {"13x − 1", "13x + 17", "12x"}},
        {"1x", "2de/maths", "La fonction affine", 1, "f(x) = x − 9 — f(0) = ?", "-9"},
        {"-1x", "2de/maths", "La fonction affine", 1, "f(x) = -x + 5 — f(-3) = ?", "8"},
        {"+ 0", "2de/maths", "La fonction affine", 1, "f(x) = -4x — f(-6) = ?", "24"},
    });
}

// 16/48 divided by 16 and 6/18 divided by 6 both give 1/3; 24/28 divided by 4 gives 6/7.
TEST(BundledPackKeys, SimplifyingGivesTheIrreducibleFraction) {
    check({
        {"4/12 expected", "6e/maths", "Simplifier une fraction", 1, "Simplifie 16/48 :", "1/3", {"1/3", "16/12", "4/48"}},
        {"2/6 expected", "6e/maths", "Simplifier une fraction", 1, "Simplifie 6/18 :", "1/3", {"1/3", "6/6", "2/18"}},
        {"already irreducible", "6e/maths", "Simplifier une fraction", 1, "Simplifie 24/28 :", "6/7",
         {"6/7", "6/28", "24/7"}},
    });
}

// 3/4 + 1/4 = 1, 4/2 + 4/4 = 3, 2/3 − 2/3 = 0, 2/4 − 2/2 = -1/2 and 6/3 × 5/2 = 30/6 = 5.
TEST(BundledPackKeys, WholeResultsOfFractionsAreWholeNumbers) {
    check({
        // 4/8 and 1/2 are one wrong value: offered once.
        {"1/1", "5e/maths", "Additionner des fractions", 1, "3/4 + 1/4 = ?", "1", {"1", "4/8"}},
        {"3/1", "5e/maths", "Additionner des fractions", 1, "4/2 + 4/4 = ?", "3", {"3", "1", "8/6"}},
        {"0/1", "5e/maths", "Soustraire des fractions", 1, "2/3 − 2/3 = ?", "0", {"0", "4/3"}},
        {"0/2 offered", "5e/maths", "Soustraire des fractions", 1, "2/4 − 2/2 = ?", "-1/2", {"-1/2", "0", "3/2"}},
        {"5/1", "5e/maths", "Multiplier des fractions", 1, "6/3 × 5/2 = ?", "5", {"5", "4/5", "6"}},
    });
}

// 63,01 rounds to 63,0 and keeps its zero tenth; 72,45 rounds up to 72,5.
TEST(BundledPackKeys, RoundingToTheTenthKeepsTheTenth) {
    check({
        {"63 for 63,0", "6e/maths", "Arrondir un décimal", 1, "Arrondis 63,01 au dixième :", "63,0", {"63,0", "63,1"}},
        {"a half rounds up", "6e/maths", "Arrondir un décimal", 1, "Arrondis 72,45 au dixième :", "72,5",
         {"72,5", "72,4", "72,6"}},
    });
}

// The "kind":"square" fragment picks the cp question whose drawing is a square.
TEST(BundledPackKeys, NoTrueNameIsOfferedAsWrong) {
    check({{"a square is a rectangle and a rhombus", "cp/maths", "Les figures planes", 1, "Quelle est cette figure ?",
            "un carré", {"un carré", "un triangle", "un hexagone"}, R"("kind":"square")"},
           {"a square is a rectangle and a rhombus", "cm1/maths", "Les quadrilatères", 1,
            "Quel est le nom le plus précis de ce quadrilatère ?", "un carré", {"un carré", "un rectangle", "un losange"}}});
    // Both drawn triangles are isosceles.
    for (std::uint32_t seed = 1; seed <= 20; ++seed) {
        // Over twenty seeds, no "Quel triangle est-ce ?" question may offer "un triangle isocèle"
        // among its choices at all.
        for (const Question& q : series("cm1/maths", "Les triangles particuliers", seed)) {
            if (q.prompt != "Quel triangle est-ce ?") continue;
            EXPECT_EQ(std::count(q.choices->begin(), q.choices->end(), "un triangle isocèle"), 0) << seed;
        }
    }
}

// Adjacent angles are 180 − 20 = 160°; the pavé's volume is 6 × 4 × 3 = 72 cm³.
TEST(BundledPackKeys, LessonsDrillTheirOwnNotion) {
    check({
        {"complementary angles", "5e/maths", "Les angles opposés par le sommet", 1,
         "Deux droites sécantes forment un angle de 20°. Combien mesure chacun des deux angles qui lui sont adjacents, "
         "en degrés ?",
         "160"},
        {"plus-que-parfait", "5e/francais", "Le passé antérieur et le futur antérieur", 1,
         "« partir » au futur antérieur, avec « je » :", "serai parti", {"serai parti", "seras parti", "sera parti"}},
        {"plus-que-parfait", "5e/francais", "Le passé antérieur et le futur antérieur", 1,
         "« finir » au passé antérieur, avec « ils » :", "eurent fini", {"eurent fini", "eus fini", "eut fini"}},
        {"names a solid", "cm2/maths", "Le volume du pavé droit", 1, "Volume d'un pavé droit 6 cm × 4 cm × 3 cm, en cm³ :",
         "72"},
    });
    // No tense or notion of another lesson is left in these series.
    for (std::uint32_t seed = 1; seed <= 20; ++seed) {
        // Every prompt of this French lesson must name one of its own tenses, which both contain
        // "antérieur".
        for (const Question& q : series("5e/francais", "Le passé antérieur et le futur antérieur", seed)) {
            EXPECT_TRUE(q.prompt.find("antérieur") != std::string::npos) << q.prompt;
        }
        for (const Question& q : series("cm2/maths", "Le volume du pavé droit", seed)) {
            EXPECT_EQ(q.prompt.find("Quel solide"), std::string::npos) << q.prompt;
        }
        // Prompts of the opposite-angles lesson must not ask for complementary or supplementary
        // angles.
        for (const Question& q : series("5e/maths", "Les angles opposés par le sommet", seed)) {
            EXPECT_EQ(q.prompt.find("complémentaire"), std::string::npos) << q.prompt;
            EXPECT_EQ(q.prompt.find("supplémentaire"), std::string::npos) << q.prompt;
        }
    }
}

TEST(BundledPackForms, FractionsAreReadAsFrenchReadsThem) {
    check({
        {"1 sixièmes", "6e/maths", "Lire et écrire une fraction", 1, "Comment lit-on 1/6 ?", "un sixième",
         {"un sixième", "six sixièmes", "un septième"}},
        {"1 demis", "6e/maths", "Lire et écrire une fraction", 1, "Comment lit-on 1/2 ?", "un demi",
         {"un demi", "deux demis", "un tiers"}},
        {"5 dixièmes", "6e/maths", "Lire et écrire une fraction", 1, "Comment lit-on 5/10 ?", "cinq dixièmes",
         {"cinq dixièmes", "dix dixièmes", "cinq onzièmes"}},
    });
}

// 9 cm × 250 = 2 250 cm = 22,5 m; 2 500 W × 7 h = 17 500 Wh = 17,5 kWh; 500 km × 5 g = 2 500 g =
// 2,5 kg. The appliance prompt groups its thousands with a no-break space.
TEST(BundledPackForms, DecimalAnswersHaveADecimalComma) {
    check({
        {"22.5", "5e/maths", "Les échelles", 1,
         "À l'échelle 1/250, un mur mesure 9 cm sur le plan. Quelle est sa longueur réelle, en mètres ?", "22,5"},
        {"17.5", "tle/scientifique", "Les ordres de grandeur de l'énergie", 1,
         "Un appareil de 2\u00A0500 W fonctionne 7 heures. Quelle énergie consomme-t-il, en kWh ?", "17,5"},
        {"2.5", "tle/scientifique", "L'empreinte carbone", 2,
         "Un trajet de 500 km en train émet environ 5 g de CO₂ par kilomètre. Combien de kilogrammes de CO₂ au total ?",
         "2,5"},
    });
}

// "dizaine", "unité", "s'envole" and "enfant" stay singular after 1 and take the plural from 2 on.
TEST(BundledPackForms, OneTakesTheSingular) {
    check({
        {"1 dizaines et 1 unités", "cp/maths", "Compter des dizaines et des unités", 1, "1 dizaine et 1 unité = ?", "11"},
        {"plural from 2 on", "cp/maths", "Compter des dizaines et des unités", 1, "5 dizaines et 7 unités = ?", "57"},
        {"1 s'envolent", "cp/maths", "Comprendre la soustraction", 1,
         "Il y a 11 oiseaux sur le fil. 1 s'envole. Combien en reste-t-il ?", "10"},
        {"1 enfants arrivent", "cp/maths", "Comprendre l'addition et la soustraction", 1,
         "9 enfants jouent. 1 enfant arrive. Combien d'enfants maintenant ?", "10"},
        {"13 = 1 dizaines", "ce1/maths", "Décomposer des nombres jusqu'à 1 000", 1, "13 = 1 dizaine et ? unités", "3"},
    });
}

// The answer is the third-person form; the bare verb and the -ing form are the wrong choices.
TEST(BundledPackForms, PresentSimpleSentencesAreRealEnglish) {
    check({
        {"He … (have) every day", "6e/anglais", "Le présent simple", 1, "He … (live) in a big house.", "lives",
         {"lives", "live", "living"}},
        {"likes offered twice", "6e/anglais", "Le présent simple", 1, "She … (like) chocolate very much.", "likes",
         {"likes", "like", "liking"}},
    });
}

// 72,4 − 48,61 = 23,79: the larger term comes first, so the difference is positive.
TEST(BundledPackForms, SixthFormDifferencesAreNeverNegative) {
    check({{"-23,79", "6e/maths", "Soustraire des décimaux", 1, "72,4 − 48,61 = ?", "23,79", {"23,79", "23,69", "121,01"}}});
}

// 4 kg = 4 000 g outweighs 215 g, so the scale tilts left; 3 kg is less than 5 891 g, so it tilts
// right. The unknown prop is the JSON number 98.96.
TEST(BundledPackFigures, FiguresAgreeWithTheirQuestion) {
    check({
        {"level for 4 kg against 215 g", "ce1/maths", "Comparer des masses", 1, "4 kg … 215 g", ">", {"<", "=", ">"},
         R"("tilt":"left")"},
        {"heavier on the right", "ce1/maths", "Comparer des masses", 1, "3 kg … 5\u00A0891 g", "<", {"<", "=", ">"},
         R"("tilt":"right")"},
        {"? on the upper bound", "6e/maths", "Encadrer un décimal", 1, "Encadre 98,96 à l'unité :", "98 < 98,96 < 99",
         {"98 < 98,96 < 99", "97 < 98,96 < 98", "99 < 98,96 < 100"}, R"("unknown":98.96)"},
    });
}

// Lessons built on a fixed set of prompts must still fill a ten-question series at seed 1.
TEST(BundledPackSeries, FixedPromptsStillGiveTenQuestions) {
    const std::vector<std::pair<std::string, std::string>> lessons{
        {"cp/maths", "Compter jusqu'à 10"},         {"cp/maths", "Compter des collections"},
        {"cp/maths", "Suites de nombres croissants"}, {"ce1/maths", "Droites graduées"},
        {"6e/maths", "La demi-droite graduée"},       {"cm1/maths", "Lire l'heure et calculer une durée"},
    };
    for (const auto& [scope, title] : lessons) EXPECT_EQ(series(scope, title, 1).size(), 10u) << scope << " / " << title;
}

// ---- Every lesson of the pack, many seeds ---------------------------------------------------

// The value of a choice that is a plain number: "12", "-3", "−3", "12,5" or "3/4"; nothing otherwise.
std::optional<std::pair<long long, long long>> number_value(const std::string& text) {
    // Groups: 1 is the sign, an ASCII hyphen or the U+2212 minus matched as its byte sequence; 2
    // is the whole part; 3 is the digits after a comma; 4 is a denominator. A comma and a slash
    // cannot appear together. With at most 9 + 6 digits, the scaled value stays within long long.
    static const std::regex shape(R"(^(-|−)?(\d{1,9})(?:,(\d{1,6})|/(\d{1,9}))?$)");
    std::smatch m;
    if (!std::regex_match(text, m, shape)) return std::nullopt;
    long long p = std::stoll(m[2].str());
    long long q = 1;
    if (m[3].matched) {
        // Each decimal digit is shifted into the numerator while the denominator gains a power of
        // ten: "12,5" becomes (125, 10) and "4,60" becomes (460, 100).
        for (char d : m[3].str()) p = p * 10 + (d - '0'), q *= 10;
    } else if (m[4].matched) {
        q = std::stoll(m[4].str());
        // A zero denominator gives no value, so later reduction never divides by zero.
        if (q == 0) return std::nullopt;
    }
    // The sign goes only on the numerator, so every denominator is positive and equal values
    // reduce to identical pairs.
    if (m[1].matched) p = -p;
    return std::pair{p, q};
}

bool same_value(const std::pair<long long, long long>& a, const std::pair<long long, long long>& b) {
    // Compared in lowest terms: no product to overflow.
    auto lowest = [](std::pair<long long, long long> v) {
        // The gcd of |numerator| and denominator brings a value to lowest terms, so (46, 10) and
        // (460, 100) both become (23, 5). Zero gives gcd(0, q) = q, so every zero becomes (0, 1).
        const long long g = std::gcd(v.first < 0 ? -v.first : v.first, v.second);
        return std::pair{v.first / g, v.second / g};
    };
    return lowest(a) == lowest(b);
}

// How many different questions the lesson's source can give, counted up to 20: the distinct
// prompts of a stored list, or the distinct questions of 3000 draws of a generator.
std::size_t possible_questions(const std::string& scope, const std::string& title) {
    const Engine& engine = bundled_engine();
    std::set<std::string> seen;
    // For a stored list, each fact's prompt is counted once, whatever its answer.
    if (source_kind(engine, scope, title) == SourceKind::bank) {
        const BankRef* ref = bank_ref(engine, scope, title);
        for (const Fact& f : *bank_facts(engine, ref->file, ref->export_, ref->lesson)) seen.insert(f.prompt);
        return std::min<std::size_t>(seen.size(), 20);
    }
    auto source = source_kind(engine, scope, title) == SourceKind::coded ? coded_source(engine, scope, title)
                                                                          : family_source(title);
    // A fixed seed gives the same count on every run. A draw is keyed by its prompt, answer and
    // serialised figure, and a draw that yields no question is not counted.
    Rng rng{12345};
    for (int i = 0; i < 3000 && seen.size() < 20; ++i) {
        const auto q = (*source)(rng);
        if (q) seen.insert(q->prompt + "|" + q->answer + "|" + (q->figure ? q->figure->dump() : ""));
    }
    return seen.size();
}

// Whether `needle` stands in `text` as whole words (not inside a longer number or word).
bool contains_as_words(const std::string& text, const std::string& needle) {
    // Letters, digits, any byte of a UTF-8 multibyte character, commas and slashes all join a
    // word. So "3" is not found in "3,5" or "3/4", and "500" is not found in "2 500" written with
    // a no-break space.
    auto word_char = [](unsigned char c) { return std::isalnum(c) || c >= 0x80 || c == ',' || c == '/'; };
    // Searching on from the next byte tries every occurrence, overlapping ones included.
    for (auto at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) {
        const bool starts = at == 0 || !word_char(static_cast<unsigned char>(text[at - 1]));
        const std::size_t end = at + needle.size();
        // A comma after the match still ends it when it is punctuation, that is at the end of the
        // text or before a space: "12" is found in "12, 13" but not in "12,5".
        const bool ends = end == text.size() || !word_char(static_cast<unsigned char>(text[end])) ||
                          (text[end] == ',' && (end + 1 == text.size() || text[end + 1] == ' '));
        if (starts && ends) return true;
    }
    return false;
}

std::string lowered(std::string s) {
    // The cast to unsigned char keeps bytes above 0x7F from reaching tolower as negative values;
    // the change is made byte by byte.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// A screen reader reads a figure's label: over every lesson, no label of a question's figure
// holds that question's answer, unless the drawing writes it for everyone to see (a sequence's
// terms, a line's ends, a side's length).
TEST(BundledPackFigures, LabelsNeverReadOutTheAnswer) {
    const Engine& engine = bundled_engine();
    std::size_t figures = 0;
    std::set<std::string> kinds;
    for (const auto& [scope, list] : engine.programme.lessons) {
        for (const Lesson& lesson : list) {
            for (std::uint32_t seed : {1u, 2u, 3u, 77u}) {
                const auto s = lesson_questions(engine, scope, lesson.title, seed);
                // A lesson that gives no series for one seed is not tried with the seeds after it.
                if (!s) break;
                for (const Question& q : *s) {
                    // Only SVG figures of questions with a non-empty answer are examined.
                    if (!q.figure || q.figure->value("kind", "") != "svg" || q.answer.empty()) continue;
                    const std::string primitive = q.figure->value("primitive", "");
                    const auto svg = render_figure(primitive, q.figure->value("props", nlohmann::json::object()));
                    // A figure the renderer returns nothing for is skipped and not counted.
                    if (!svg) continue;
                    const auto at = svg->find("aria-label=\"");
                    ASSERT_NE(at, std::string::npos);
                    // Skipping 12 bytes passes over aria-label=" itself; the label runs up to the
                    // next double quote.
                    std::string label = svg->substr(at + 12, svg->find('"', at + 12) - at - 12);
                    // Only the &#x27; entity is turned back into an apostrophe, so answers holding
                    // an apostrophe can still match; other entities stay escaped. Each replacement
                    // shrinks 6 bytes to 1, so the search resumes just past it.
                    for (auto p = label.find("&#x27;"); p != std::string::npos; p = label.find("&#x27;", p + 1))
                        label.replace(p, 6, "'");
                    ++figures;
                    kinds.insert(primitive);
                    // A PatternStrip label must hold a "?" for the missing term and is exempt from
                    // the answer check.
                    if (primitive == "PatternStrip") {
                        EXPECT_NE(label.find('?'), std::string::npos) << label;
                        continue;
                    }
                    // What the drawing writes for everyone (the ends of a line, a side's length)
                    // may be read out even when it happens to be the answer.
                    bool written = false;
                    // The content of each <text> element, from its first '>' to "</text>", is
                    // searched in lower case; once one element writes the answer, the label is
                    // exempt.
                    for (auto t = svg->find("<text"); t != std::string::npos; t = svg->find("<text", t + 1)) {
                        const auto open = svg->find('>', t);
                        const auto close = svg->find("</text>", open);
                        if (open == std::string::npos || close == std::string::npos) break;
                        written = written || contains_as_words(lowered(svg->substr(open + 1, close - open - 1)),
                                                               lowered(q.answer));
                    }
                    if (written) continue;
                    // Tokens are the quantity itself, counted as a sighted pupil counts them; a
                    // line's ends frame it. Both are read out as drawn (see the figure label table).
                    if (primitive == "TokenGroups") continue;
                    const auto props = q.figure->value("props", nlohmann::json::object());
                    // Props are compared through dump(): an integer end 5 dumps as "5" and can
                    // equal the answer "5", but a decimal end dumps with a point ("2.5") and never
                    // equals a comma answer. A missing end dumps as "null".
                    if (primitive == "NumberLine" && (props.value("from", nlohmann::json()).dump() == q.answer ||
                                                      props.value("to", nlohmann::json()).dump() == q.answer))
                        continue;
                    EXPECT_FALSE(contains_as_words(lowered(label), lowered(q.answer)))
                        << scope << " / " << lesson.title << ", seed " << seed << ": " << q.prompt << " → "
                        << q.answer << "\n  label: " << label;
                }
            }
        }
    }
    // These floors keep the test from passing when few figures render or their labels disappear.
    EXPECT_GT(figures, 100u);
    EXPECT_GT(kinds.size(), 8u);
}

TEST(BundledPackSeries, EveryLessonGivesSoundQuestions) {
    const Engine& engine = bundled_engine();
    // Catches a decimal point where French writes a comma, as in "2.5".
    static const std::regex point_decimal(R"(\d\.\d)");
    // Catches a lone 1/1: "= 1/1" is found, but "11/12" and "1/12" are not.
    static const std::regex unit_fraction_of_one(R"((^|[^\d/])1/1($|[^\d]))");
    // Catches "1x" or "-1x" not preceded by a digit or comma, so "11x" and "2,1x" pass.
    static const std::regex one_x(R"((^|[^\d,])-?1x)");
    // Catches a trailing "x + 0", while "x + 0,5" passes.
    static const std::regex plus_zero(R"(x \+ 0($|[^\d,]))");
    // "inf" ends a word only before white space or punctuation ("inférieur" is a word).
    static const std::regex not_a_number(R"((^|[\s\d(\-])(nan|NaN|inf)($|[\s.,;:!?)/]))");
    std::size_t lessons = 0;
    for (const auto& [scope, list] : engine.programme.lessons) {
        for (const Lesson& lesson : list) {
            // A lesson with no series at seed 1 is skipped entirely and left out of the count.
            if (!lesson_questions(engine, scope, lesson.title, 1)) continue;
            ++lessons;
            // Ten when the source has plenty to give; a source with fewer than twenty questions may
            // miss some of them in its sixty draws.
            const bool plenty = possible_questions(scope, lesson.title) >= 20;
            const bool stored = source_kind(engine, scope, lesson.title) == SourceKind::bank;
            // Seeds run from small values up to 2147483646, next to the top of the signed 32-bit
            // range.
            for (std::uint32_t seed : {1u, 2u, 3u, 4u, 1723u, 2147483646u}) {
                const std::string where = scope + " / " + lesson.title + ", seed " + std::to_string(seed);
                const auto s = lesson_questions(engine, scope, lesson.title, seed);
                ASSERT_TRUE(s.has_value()) << where;
                if (plenty) {
                    EXPECT_EQ(s->size(), 10u) << where;
                }
                // Every lesson must give at least one question, even one with fewer than ten.
                EXPECT_FALSE(s->empty()) << where;
                for (const Question& q : *s) {
                    std::vector<std::string> texts{q.prompt, q.answer};
                    if (q.choices) texts.insert(texts.end(), q.choices->begin(), q.choices->end());
                    for (const std::string& t : texts) {
                        EXPECT_FALSE(std::regex_search(t, point_decimal)) << where << ": " << t;
                        EXPECT_FALSE(std::regex_search(t, unit_fraction_of_one)) << where << ": " << t;
                        EXPECT_FALSE(std::regex_search(t, one_x)) << where << ": " << t;
                        EXPECT_FALSE(std::regex_search(t, plus_zero)) << where << ": " << t;
                        EXPECT_FALSE(std::regex_search(t, not_a_number)) << where << ": " << t;
                    }
                    if (scope == "6e/maths") {
                        for (std::size_t i = 1; i < texts.size(); ++i) {
                            // Starting at index 1 exempts the prompt: in 6e/maths only the answer
                            // and choices may not begin with a hyphen or a U+2212 minus.
                            EXPECT_FALSE(texts[i].starts_with("-") || texts[i].starts_with("−")) << where << ": " << texts[i];
                        }
                    }
                    if (!q.choices) continue;
                    const auto& c = *q.choices;
                    EXPECT_NE(std::find(c.begin(), c.end(), q.answer), c.end()) << where << ": " << q.prompt;
                    // Each unordered pair of choices is checked once: the strings must differ and,
                    // when both are plain numbers, so must their values, which rejects "4/8"
                    // against "1/2".
                    for (std::size_t i = 0; i < c.size(); ++i) {
                        for (std::size_t j = i + 1; j < c.size(); ++j) {
                            EXPECT_NE(c[i], c[j]) << where << ": " << q.prompt;
                            const auto a = number_value(c[i]);
                            const auto b = number_value(c[j]);
                            // A stored question may offer two wrong writings of one value (4,6 and
                            // 4,60); never one worth the answer.
                            const bool with_answer = c[i] == q.answer || c[j] == q.answer;
                            // For a stored list, only pairs that include the answer are compared
                            // by value; for generated questions, every pair is compared.
                            if (a && b && (with_answer || !stored)) {
                                EXPECT_FALSE(same_value(*a, *b)) << where << ": " << c[i] << " and " << c[j];
                            }
                        }
                    }
                }
            }
        }
    }
    // More than 100 lessons must give a series at seed 1.
    EXPECT_GT(lessons, 100u) << "the pack should serve most of its lessons";
}

// A pupil reads "12 345", never "12345"; a year stays "1789" ("en 1 789" reads as a count).
TEST(BundledPackForms, QuantitiesAreGroupedByThousandsAndYearsAreNot) {
    const Engine& engine = bundled_engine();
    // Five digits and more (four in mathematics, where no year is written), not the decimal part
    // of a number nor part of a longer run.
    static const std::regex ungrouped(R"((^|[^\d,.])\d{5,}($|[^\d]))");
    // The four-digit form also skips a run after a caret, such as an exponent.
    static const std::regex ungrouped_four(R"((^|[^\d,.^])\d{4,}($|[^\d]))");
    // A listed time word, then 1 or 2, a no-break space (bytes C2 A0) and three digits, not
    // followed by another digit or group; "né en 1 789." matches.
    static const std::regex grouped_year(
        "(en|an|année|depuis|vers|jusqu'en|avant|après) [12]\xC2\xA0\\d{3}($|[^\\d\xC2])");
    // A digit, a no-break space and three digits: a thousands group, counted below to show the
    // generators write large quantities.
    static const std::regex group("\\d\xC2\xA0\\d{3}");
    // The patterns catch what they are for.
    EXPECT_TRUE(std::regex_search(std::string("né en 1\u00A0789."), grouped_year));
    EXPECT_TRUE(std::regex_search(std::string("Dans 12345, quel"), ungrouped));
    EXPECT_TRUE(std::regex_search(std::string("2379 ÷ 10"), ungrouped_four));
    // "2 379" is grouped, and "0,12345" is a decimal part, so neither is caught.
    EXPECT_FALSE(std::regex_search(std::string("2\u00A0379 ÷ 10 et 0,12345"), ungrouped_four));
    std::size_t grouped = 0;
    for (const auto& [scope, list] : engine.programme.lessons) {
        for (const Lesson& lesson : list) {
            for (std::uint32_t seed : {1u, 2u, 3u, 77u, 1723u}) {
                const auto s = lesson_questions(engine, scope, lesson.title, seed);
                if (!s) break;
                const std::string where = scope + " / " + lesson.title + ", seed " + std::to_string(seed);
                for (const Question& q : *s) {
                    std::vector<std::string> texts{q.prompt, q.answer};
                    if (q.choices) texts.insert(texts.end(), q.choices->begin(), q.choices->end());
                    // A figure's caption, when it is a string, is checked like the prompt.
                    if (q.figure && (*q.figure)["caption"].is_string()) texts.push_back((*q.figure)["caption"]);
                    for (const std::string& t : texts) {
                        // Scopes ending in "/maths" write no years, so four ungrouped digits are
                        // already caught there.
                        EXPECT_FALSE(std::regex_search(t, scope.ends_with("/maths") ? ungrouped_four : ungrouped))
                            << where << ": " << t;
                        EXPECT_FALSE(std::regex_search(t, grouped_year)) << where << ": " << t;
                        // Each text holding at least one group adds one, however many groups it
                        // holds.
                        if (std::regex_search(t, group)) ++grouped;
                    }
                }
            }
        }
    }
    // The generators do write large quantities, so the check above has something to look at.
    EXPECT_GT(grouped, 0u);
}

}  // namespace
}  // namespace brindel
