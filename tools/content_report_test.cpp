/*
 * Tests content_report and format_report against a small in-memory pack. Each test either reads
 * counts from the sound pack or spoils one piece of it and looks for the problem text that piece
 * must cause. Pack holds each document as JSON and serialises it on demand. report_of builds the
 * engine from those documents and runs the report with a picture check that accepts only the 6e
 * fresco path. The PackAudit tests call the audit helpers directly: sheet sections, typed-answer
 * trimming, word counts, worked examples, typography and notion matching. A last test, compiled
 * only when BRINDEL_CLI is defined, runs the real command over the bundled pack.
 */
#include "content_report.hpp"

#include "engine/registry.hpp"
#include "pack_audit.hpp"
#include "figures/render.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace brindel::cli {
namespace {

using nlohmann::json;
using ::testing::HasSubstr;

// A small pack with no fault: one college level whose lessons are served by a bank or have
// no exercises, so that the report does not depend on the built-in catalogues.
struct Pack {
    // The lesson list and the chapter tree hold the same three lessons (rome, grece, egypte).
    // TreeAndListDisagree and DuplicateLessonCode break exactly this agreement.
    json curriculum = json::parse(R"({
      "levels": [{"key": "6e", "label": "6e", "stage": "college", "cycle": "Cycle 3", "age": "11 ans",
                  "teacher": {"name": "M. Test", "role": "professeur"}, "fresco": "fresques/6e.svg",
                  "subjects": [{"key": "histoire", "title": "Histoire", "objectifs": ["Se repérer"],
                                "notions": [], "activites": []}]}],
      "lessons": {"6e/histoire": [{"code": "rome", "title": "Rome"}, {"code": "grece", "title": "La Grèce"},
                                  {"code": "egypte", "title": "L'Égypte"}]},
      "curricula": {"6e/histoire": [{"title": "Antiquité", "chapters": [
          {"code": "ch-a", "title": "Cités", "lessons": [{"code": "rome", "title": "Rome"},
                                                         {"code": "grece", "title": "La Grèce"}]},
          {"code": "ch-b", "title": "Empires", "lessons": [{"code": "egypte", "title": "L'Égypte"}]}]}]}
    })");
    // Only Rome and La Grèce point into export H of histoire.json, so L'Égypte is the lesson
    // without exercises that the audits report.
    json lessons = json::parse(R"({"6e/histoire": {
        "Rome": {"file": "histoire.json", "export": "H", "lesson": "Rome"},
        "La Grèce": {"file": "histoire.json", "export": "H", "lesson": "La Grèce"}}})");
    // Each lesson gets one question with choices, so no stored question is typed; the typed-share
    // test starts from 0/2 because of this.
    json bank = json::parse(R"({"H": {
        "Rome": [{"prompt": "Qui fonde Rome ?", "choices": ["Romulus", "César"], "answer": "Romulus"}],
        "La Grèce": [{"prompt": "Capitale ?", "choices": ["Athènes", "Sparte"], "answer": "Athènes"}]}})");
    // An empty registry means no lesson claims to be coded, so a catalogue entry can only fail to
    // match.
    json coded = json::object();
    json geo = json::object();
    // Every lesson code has a sheet, so the sound pack counts 3 sheets. rome carries the 2
    // figures: a bar chart with a nonzero value and the fresco image. The bare headings are short
    // and solve no example, which is a problem only at strict levels.
    json fiches = json::parse(R"({"6e/histoire": {
        "rome": {"markdown": "## Rome", "figures": [
            {"kind": "chart", "spec": {"kind": "bar", "data": [{"label": "a", "value": 1}]}},
            {"kind": "image", "src": "fresques/6e.svg", "alt": "paysage"}]},
        "grece": {"markdown": "## La Grèce", "figures": []},
        "egypte": {"markdown": "## L'Égypte", "figures": []}}})");
    // One complete text at 6e with one passage; each recitation fault case removes or blanks a
    // single field of it.
    json recitations = json::parse(R"({"texts": [{"key": "t", "title": "T", "author": "A", "source": "S", "level": "6e",
        "passages": [{"title": "P", "lines": ["une ligne"]}]}]})");

    Pack() {
        // Four continents with three countries each, named like "Europe0". ContinentTooSmall
        // erases the first one to get "Europe has 2 countries".
        json capitals = json::array();
        const std::array<const char*, 4> continents{"Europe", "Afrique", "Asie", "Amériques"};
        for (const char* continent : continents) {
            for (int i = 0; i < 3; ++i) {
                const std::string country = std::string(continent) + std::to_string(i);
                // Markers sit at x 100 to 102 and y 60; MarkerOffTheMap moves the first one to x =
                // 400.
                capitals.push_back({{"country", country}, {"countryOf", "de " + country}, {"capital", "C" + country},
                                    {"continent", continent}, {"x", 100 + i}, {"y", 60}});
            }
        }
        // Three rivers with three distinct mouths and one city each. The river faults rename a
        // key, repeat a mouth or empty a city list.
        geo = {{"capitals", capitals},
               {"rivers", json::parse(R"([
                   {"key": "loire", "name": "la Loire", "nameOf": "de la Loire", "mouth": "l'Atlantique", "cities": ["Tours"]},
                   {"key": "seine", "name": "la Seine", "nameOf": "de la Seine", "mouth": "la Manche", "cities": ["Paris"]},
                   {"key": "rhone", "name": "le Rhône", "nameOf": "du Rhône", "mouth": "la Méditerranée", "cities": ["Lyon"]}
               ])")}};
    }

    // Each member is stored under the file name the engine reads. The bank is stored as
    // histoire.json because lessons.json points there. conjugations.json and fiches-engine.json
    // stay empty objects.
    std::vector<Document> documents() const {
        return {{"curriculum.json", curriculum.dump()},
                {"lessons.json", lessons.dump()},
                {"coded-registry.json", coded.dump()},
                {"conjugations.json", "{}"},
                {"geo.json", geo.dump()},
                {"fiches-engine.json", "{}"},
                {"fiches.json", fiches.dump()},
                {"recitations.json", recitations.dump()},
                {"histoire.json", bank.dump()}};
    }
};

// Extra documents go after the pack's own documents. catalogue and family_name are left empty, so
// only the pack's own content is judged.
ContentReport report_of(const Pack& pack, std::vector<Document> extra = {},
                        std::vector<std::string> strict_levels = {}) {
    std::vector<Document> docs = pack.documents();
    for (auto& d : extra) docs.push_back(std::move(d));
    BuildResult built = build_engine(docs);
    // build_engine yields either an error string or the engine. On error the test fails and gets
    // an empty report, so its assertions fail instead of crashing.
    if (auto* error = std::get_if<std::string>(&built)) {
        ADD_FAILURE() << *error;
        return {};
    }
    // input holds raw pointers to docs and the engine, so both stay alive in this frame until
    // content_report returns.
    const auto engine = std::get<std::shared_ptr<const Engine>>(built);
    ReportInput input;
    input.documents = &docs;
    input.engine = engine.get();
    input.picture_exists = [](std::string_view src) { return src == "fresques/6e.svg"; };
    input.strict_levels = std::move(strict_levels);
    return content_report(input);
}

// Expected counts traced through the pack: 3 curriculum lessons, 2 of them in lessons.json, one
// bank file, 3 sheets, 2 figures on rome, 3 Asian capitals and 1 recitation at 6e.
TEST(ContentReport, SoundPackHasNoProblemAndIsCounted) {
    const ContentReport r = report_of(Pack{});
    EXPECT_THAT(r.problems, ::testing::IsEmpty());
    EXPECT_EQ(r.lessons, 3u);
    EXPECT_EQ(r.per_source.at("bank"), 2u);
    EXPECT_EQ(r.banks, 1u);
    EXPECT_EQ(r.sheets, 3u);
    EXPECT_EQ(r.figures, 2u);
    EXPECT_EQ(r.capitals_per_continent.at("Asie"), 3u);
    EXPECT_EQ(r.recitations_per_level.at("6e"), 1u);
    EXPECT_THAT(format_report(r), HasSubstr("problems: 0"));
}

struct FaultCase {
    const char* name;
    std::function<void(Pack&)> spoil;
    const char* expected;  // a piece of the problem it must cause
};

class ContentFaults : public ::testing::TestWithParam<FaultCase> {};

// Each case spoils a fresh sound pack with no strict level. The expected problem must therefore
// come from the structural checks, not from teaching gaps.
TEST_P(ContentFaults, AreReported) {
    Pack pack;
    GetParam().spoil(pack);
    const ContentReport r = report_of(pack);
    EXPECT_THAT(r.problems, ::testing::Contains(HasSubstr(GetParam().expected)));
    EXPECT_THAT(format_report(r), ::testing::Not(HasSubstr("problems: 0")));
}

const FaultCase fault_cases[] = {
    {"BankNotInPack", [](Pack& p) { p.lessons["6e/histoire"]["Rome"]["file"] = "absent.json"; },
     "which the pack does not hold"},
    {"BankListMissing", [](Pack& p) { p.bank["H"].erase("Rome"); }, "no list « Rome »"},
    {"BankListEmpty", [](Pack& p) { p.bank["H"]["Rome"] = json::array(); }, "is empty"},
    {"BankLessonNotInCurriculum",
     [](Pack& p) { p.lessons["6e/histoire"]["Carthage"] = {{"file", "histoire.json"}, {"export", "H"}, {"lesson", "Rome"}}; },
     "« Carthage » is not a lesson of the curriculum"},
    {"CodedTitleNotInCurriculum", [](Pack& p) { p.coded["6e/histoire"] = {"Sparte"}; },
     "coded-registry.json: 6e/histoire « Sparte »"},
    {"CodedLessonWithoutCatalogueEntry", [](Pack& p) { p.coded["6e/histoire"] = {"L'Égypte"}; },
     "no catalogue entry serves it"},
    {"LessonWithExercisesWithoutSheet", [](Pack& p) { p.fiches["6e/histoire"].erase("rome"); },
     "has exercises but no sheet"},
    {"SheetOfUnknownLesson", [](Pack& p) { p.fiches["6e/histoire"]["carthage"] = {{"markdown", ""}, {"figures", json::array()}}; },
     "carthage belongs to no lesson"},
    {"ChartThatDrawsNothing",
     [](Pack& p) { p.fiches["6e/histoire"]["grece"]["figures"] = json::parse(R"([{"kind": "chart", "spec": {"kind": "pie", "data": [{"label": "a", "value": 0}]}}])"); },
     "figure 1 does not render"},
    {"PictureNotInPack",
     [](Pack& p) { p.fiches["6e/histoire"]["grece"]["figures"] = json::parse(R"([{"kind": "image", "src": "images/absente.svg", "alt": "x"}])"); },
     "images/absente.svg is not in the pack"},
    {"FrescoNotInPack", [](Pack& p) { p.curriculum["levels"][0]["fresco"] = "fresques/autre.svg"; },
     "picture fresques/autre.svg of level 6e"},
    {"LevelWithoutTeacher", [](Pack& p) { p.curriculum["levels"][0].erase("teacher"); }, "lacks its teacher"},
    {"UnknownStage", [](Pack& p) { p.curriculum["levels"][0]["stage"] = "maternelle"; }, "the hall never shows"},
    {"TreeAndListDisagree",
     [](Pack& p) { p.curriculum["curricula"]["6e/histoire"][0]["chapters"][1]["lessons"] = json::array(); },
     "do not hold the same lessons"},
    {"DuplicateLessonCode", [](Pack& p) { p.curriculum["lessons"]["6e/histoire"][2]["code"] = "rome"; },
     "share the code rome"},
    {"ContinentTooSmall", [](Pack& p) { p.geo["capitals"].erase(p.geo["capitals"].begin()); },
     "Europe has 2 countries"},
    {"MarkerOffTheMap", [](Pack& p) { p.geo["capitals"][0]["x"] = 400; }, "off the world map"},
    {"RiverNotOnTheMap", [](Pack& p) { p.geo["rivers"][0]["key"] = "dordogne"; }, "not drawn on the map"},
    {"TooFewMouths", [](Pack& p) { p.geo["rivers"][1]["mouth"] = "l'Atlantique"; }, "2 different mouths"},
    {"RiverWithoutCity", [](Pack& p) { p.geo["rivers"][2]["cities"] = json::array(); }, "has no city"},
    {"RecitationOfUnknownLevel", [](Pack& p) { p.recitations["texts"][0]["level"] = "7e"; }, "unknown level 7e"},
    {"RecitationLackingAField", [](Pack& p) { p.recitations["texts"][0].erase("author"); }, "lacks one of"},
    {"RecitationWithoutSource", [](Pack& p) { p.recitations["texts"][0].erase("source"); }, "« T » names no source"},
    {"RecitationWithEmptyAuthor", [](Pack& p) { p.recitations["texts"][0]["author"] = " "; }, "« T » names no author"},
    {"DistractorEqualToTheAnswer",
     [](Pack& p) {
         // "0,5" and "1/2" are different strings, yet the expected message says the distractor
         // repeats the answer, so choices are compared by value.
         p.bank["H"]["Rome"][0] = {{"prompt", "La moitié de 1 ?"}, {"choices", {"0,5", "1/2", "2"}}, {"answer", "1/2"}};
     },
     "offers « 0,5 », the answer « 1/2 » again"},
    {"RecitationWithoutPassage", [](Pack& p) { p.recitations["texts"][0]["passages"] = json::array(); },
     "has no passage"},
    {"PrimarySubjectWithTooFewTestableLessons",
     [](Pack& p) {
         // The same lessons under a primary French subject: two testable lessons only.
         p.curriculum["levels"][0]["stage"] = "primaire";
         p.curriculum["levels"][0]["subjects"][0]["key"] = "francais";
         // Every per-scope map moves from 6e/histoire to 6e/francais, so nothing else disagrees.
         // L'Égypte still has no bank entry, which leaves two testable lessons.
         p.curriculum["lessons"] = {{"6e/francais", p.curriculum["lessons"]["6e/histoire"]}};
         p.curriculum["curricula"] = {{"6e/francais", p.curriculum["curricula"]["6e/histoire"]}};
         p.lessons = {{"6e/francais", p.lessons["6e/histoire"]}};
         p.fiches = {{"6e/francais", p.fiches["6e/histoire"]}};
     },
     "6e/francais: only 2 testable lessons"},
};

// Each instance is named after FaultCase::name, so a failing test names its spoil.
INSTANTIATE_TEST_SUITE_P(Pack, ContentFaults, ::testing::ValuesIn(fault_cases),
                         [](const auto& test_info) { return std::string(test_info.param.name); });

// The input is built by hand to set a catalogue, and it accepts every picture. The three entries
// trace three outcomes: Carthage is no lesson, while L'Égypte and Rome are lessons that the empty
// registry does not list. The section appears in the message.
TEST(ContentReport, CatalogueLessonsMustBeInTheCurriculumAndListedAsCoded) {
    Pack pack;
    const auto docs = pack.documents();
    const auto engine = std::get<std::shared_ptr<const Engine>>(build_engine(docs));
    ReportInput input;
    input.documents = &docs;
    input.engine = engine.get();
    input.picture_exists = [](std::string_view) { return true; };
    input.catalogue = {{"6e/histoire", "Carthage", "generator"},  // no such lesson
                       {"6e/histoire", "L'Égypte", "generator"},  // a lesson, but not coded
                       {"6e/histoire", "Rome", "drill"}};         // a lesson, not coded either
    const ContentReport r = content_report(input);
    EXPECT_THAT(r.problems, ::testing::Contains(HasSubstr("generator entry 6e/histoire « Carthage » has no lesson")));
    EXPECT_THAT(r.problems, ::testing::Contains(HasSubstr("« L'Égypte » is not listed in coded-registry.json")));
    EXPECT_THAT(r.problems, ::testing::Contains(HasSubstr("« Rome » is not listed in coded-registry.json")));
}

TEST(ContentReport, BankThatNoLessonNamesIsNeverLoaded) {
    // extra.json looks like a bank with export S, but no entry of lessons.json names that file.
    const ContentReport r = report_of(Pack{}, {{"extra.json", R"({"S": {"k": []}})"}});
    EXPECT_THAT(r.problems, ::testing::Contains(HasSubstr("extra.json: no lesson of lessons.json names this bank")));
}

// A sheet of about the given length, with a worked example about Rome and its founder.
std::string full_sheet(std::string_view title, std::size_t words = kSecondarySheetWordFloor) {
    // The three section headings and a sentence naming Romulus and Rome satisfy the section,
    // example and notion checks. The loop then pads the sheet with `words` filler words.
    std::string md = fmt::format("## {}\n\n### Méthode\n\n### Exemple résolu\n\nRomulus fonde Rome.\n\n"
                                 "### Erreurs fréquentes\n\n",
                                 title);
    for (std::size_t i = 0; i < words; ++i) md += "mot ";
    return md;
}

TEST(ContentReport, TeachingGapsAreProblemsOnlyAtStrictLevels) {
    Pack pack;
    // full_sheet("Rome") mentions Romulus and Rome, so the first notion is taught; no sheet
    // mentions pharaohs.
    pack.curriculum["levels"][0]["subjects"][0]["notions"] = {"Romulus et Rome", "les pharaons"};
    pack.fiches["6e/histoire"]["rome"]["markdown"] = full_sheet("Rome");
    pack.bank["H"]["Rome"][0]["prompt"] = "Qui fonde Rome\u202f?";  // La Grèce keeps "Capitale ?"

    // Without strict levels the gaps land only in the audit, and problems stays empty.
    const ContentReport lax = report_of(pack);
    EXPECT_THAT(lax.problems, ::testing::IsEmpty());
    ASSERT_EQ(lax.audits.size(), 1u);
    const ScopeAudit& a = lax.audits[0];
    EXPECT_FALSE(a.strict);
    EXPECT_EQ(a.lessons, 3u);
    // La Grèce and L'Égypte have a bare heading; L'Égypte has no bank.
    EXPECT_THAT(a.without_example, ::testing::ElementsAre(HasSubstr("La Grèce"), HasSubstr("L'Égypte")));
    // The bare heading "## La Grèce" counts as 2 words.
    EXPECT_THAT(a.short_sheets, ::testing::ElementsAre(HasSubstr("La Grèce » (grece) 2 words"), HasSubstr("L'Égypte")));
    EXPECT_THAT(a.without_exercises, ::testing::ElementsAre(HasSubstr("L'Égypte")));
    EXPECT_THAT(a.untaught_notions, ::testing::ElementsAre("les pharaons"));
    EXPECT_THAT(a.typography, ::testing::ElementsAre(HasSubstr("« La Grèce » (grece) question: « Capitale ? »")));
    EXPECT_THAT(format_report(lax), HasSubstr("notion without lesson: les pharaons"));

    // The same pack with 6e strict turns each gap recorded above into a problem.
    const ContentReport strict = report_of(pack, {}, {"6e"});
    EXPECT_TRUE(strict.audits.at(0).strict);
    for (const char* expected : {"« La Grèce » (grece): the sheet solves no example",
                                 "« L'Égypte » (egypte) 2 words: the sheet is under 200 words",
                                 "« L'Égypte » (egypte): no exercises", "the notion « les pharaons » is taught",
                                 "(grece) question: « Capitale ? »: a breakable space in a bank question"}) {
        EXPECT_THAT(strict.problems, ::testing::Contains(HasSubstr(expected))) << expected;
    }
    // Rome, with a full sheet and a fixed prompt, raises nothing even when strict.
    EXPECT_THAT(strict.problems, ::testing::Not(::testing::Contains(HasSubstr("« Rome »"))));

    // Once the sheet is gone, the gap becomes "no sheet" rather than a short sheet or a sheet
    // without example.
    pack.fiches["6e/histoire"].erase("egypte");
    EXPECT_THAT(report_of(pack, {}, {"6e"}).problems, ::testing::Contains(HasSubstr("« L'Égypte » (egypte): no sheet")));
}

TEST(PackAudit, MissingSheetSectionsAreNamedInOrder) {
    using V = std::vector<std::string>;
    struct Case {
        const char* markdown;
        V missing;
    };
    // Sections are named in the order Méthode, Exemple résolu, Erreurs fréquentes. Variant
    // headings ("La méthode", "Pièges à éviter", "Exemples", a level-4 heading with a suffix)
    // count. Plain text and "###" without a space do not.
    for (const Case& c : {
             Case{"## T\n### Méthode\n### Exemple résolu\n### Erreurs fréquentes\n", {}},
             // The builder's own headings count too.
             Case{"## T\n### La méthode\n1. a\n### Exemple résolu\n### Pièges à éviter\n", {}},
             Case{"## T\n#### Méthode : lire une carte\n### Exemples\n### Erreurs fréquentes\n", {}},
             Case{"## T\nLa méthode est dans le texte.\n### Exemple résolu\n", V{"Méthode", "Erreurs fréquentes"}},
             Case{"## T\n###Méthode\n### Erreurs fréquentes\n", V{"Méthode", "Exemple résolu"}},
             Case{"", V{"Méthode", "Exemple résolu", "Erreurs fréquentes"}},
         }) {
        EXPECT_EQ(missing_sheet_sections(c.markdown), c.missing) << c.markdown;
    }
}

TEST(PackAudit, TypedAnswerMustSurviveTheTrim) {
    // Inner spaces, including no-break ones, and a minus sign pass. An empty answer fails, and so
    // does any leading or trailing space, no-break space or newline.
    for (std::string_view ok : {"12", "1\u00a0000", "chute", "grand cercle", "−4"}) EXPECT_TRUE(typed_answer_matchable(ok)) << ok;
    for (std::string_view bad : {"", " 12", "12 ", "chute\u202f", "\u00a0chute", "chute\n"})
        EXPECT_FALSE(typed_answer_matchable(bad)) << bad;
}

// The same small pack, moved to a level whose sheets and bank follow the stricter rules.
Pack pack_at(const std::string& level);
// These are declared here because the tests below use them before their definitions at the end of
// the file.
Pack pack_at_5e();

// At the levels that require them, a sheet without its method or its mistakes is a gap; it is a
// problem only where the level is strict, like every other gap.
TEST(ContentReport, SheetsNeedTheirSectionsWhereTheLevelSaysSo) {
    auto flagged = [](const ContentReport& r) {
        return std::any_of(r.problems.begin(), r.problems.end(), [](const std::string& p) {
            return p.find("« Rome » (rome): Erreurs fréquentes: the sheet lacks a section") != std::string::npos;
        });
    };
    // The sheet is long enough for the lycée floor, so only the section gap remains once "Erreurs
    // fréquentes" becomes the plain word "Remarque".
    std::string md = full_sheet("Rome", kLyceeSheetWordFloor);
    md.replace(md.find("### Erreurs fréquentes"), std::string_view("### Erreurs fréquentes").size(), "Remarque");
    Pack at_5e = pack_at_5e();
    at_5e.fiches["5e/histoire"]["rome"]["markdown"] = md;
    // At strict 5e the gap is a problem; without strict levels it is only listed in the audit's
    // without_sections.
    EXPECT_TRUE(flagged(report_of(at_5e, {}, {"5e"})));
    EXPECT_FALSE(flagged(report_of(at_5e)));
    ASSERT_FALSE(report_of(at_5e).audits.empty());
    EXPECT_THAT(report_of(at_5e).audits[0].without_sections, ::testing::Contains(HasSubstr("« Rome » (rome): Erreurs fréquentes")));
    // 6e is held to it too; a primary sheet is not.
    Pack at_6e;
    at_6e.fiches["6e/histoire"]["rome"]["markdown"] = md;
    EXPECT_TRUE(flagged(report_of(at_6e, {}, {"6e"})));
    // The test expects a cm2 sheet missing the same section not to be flagged, even with cm2
    // strict.
    Pack at_cm2 = pack_at("cm2");
    at_cm2.fiches["cm2/histoire"]["rome"]["markdown"] = md;
    EXPECT_FALSE(flagged(report_of(at_cm2, {}, {"cm2"})));
}

// The 6e fixture pack, moved to another level.
Pack pack_at(const std::string& level) {
    Pack pack;
    auto move = [&](json& j) {
        std::string text = j.dump();
        // The search resumes after the text just inserted, so a level that itself contains "6e" is
        // not rewritten again. For "16e", a match at 10 resumes at 13, past the "6e" at 11.
        for (std::size_t at = text.find("6e"); at != std::string::npos; at = text.find("6e", at + level.size())) {
            text.replace(at, 2, level);
        }
        j = json::parse(text);
    };
    // The bank, geo and coded documents hold no level key and stay as they are. Every "6e" in the
    // other four is replaced, the fresco path included.
    for (json* j : {&pack.curriculum, &pack.lessons, &pack.fiches, &pack.recitations}) move(*j);
    return pack;
}

Pack pack_at_5e() { return pack_at("5e"); }

TEST(ContentReport, ATypedThirdOfTheBankIsRequiredWhereTheLevelSaysSo) {
    auto typed_problem = [](const ContentReport& r) {
        return std::any_of(r.problems.begin(), r.problems.end(),
                           [](const std::string& p) { return p.find("bank questions are typed") != std::string::npos; });
    };
    Pack pack = pack_at_5e();
    // Both questions have choices, so 5e shows 0/2 typed and strict 5e reports it.
    const ContentReport choices_only = report_of(pack, {}, {"5e"});
    EXPECT_TRUE(typed_problem(choices_only));
    EXPECT_THAT(format_report(choices_only), HasSubstr("typed bank questions per level: 5e 0/2"));
    // Not a requirement where the level is not strict.
    EXPECT_FALSE(typed_problem(report_of(pack)));

    // Emptying Rome's choices makes that question typed. At 1/2 the problem disappears.
    pack.bank["H"]["Rome"][0]["choices"] = json::array();
    const ContentReport one_typed = report_of(pack, {}, {"5e"});
    EXPECT_FALSE(typed_problem(one_typed));
    EXPECT_THAT(format_report(one_typed), HasSubstr("5e 1/2"));

    // The trailing space is kept in the quoted answer and makes it unmatchable, as
    // typed_answer_matchable rejects "12 ".
    pack.bank["H"]["Rome"][0]["answer"] = "Romulus ";
    EXPECT_THAT(report_of(pack, {}, {"5e"}).problems,
                ::testing::Contains(HasSubstr("the typed answer « Romulus  » of « Qui fonde Rome ? » can never be matched")));
}

// A primary sheet may be shorter than a collège one; the stage of the level decides.
TEST(ContentReport, SheetWordFloorFollowsTheStage) {
    struct Case {
        const char* stage;
        std::size_t words;
        bool short_sheet;
    };
    // The floor rises with the stage: a primaire sheet passes at kSheetWordFloor, a college one
    // needs kSecondarySheetWordFloor and a lycee one kLyceeSheetWordFloor. The minus 10 case stays
    // short even after full_sheet adds its heading words.
    for (const Case& c : {Case{"primaire", kSheetWordFloor, false}, Case{"primaire", kSheetWordFloor - 10, true},
                          Case{"college", kSheetWordFloor, true}, Case{"college", kSecondarySheetWordFloor, false},
                          Case{"lycee", kSecondarySheetWordFloor, true}, Case{"lycee", kLyceeSheetWordFloor, false}}) {
        Pack pack;
        pack.curriculum["levels"][0]["stage"] = c.stage;
        pack.fiches["6e/histoire"]["rome"]["markdown"] = full_sheet("Rome", c.words);
        // 6e is strict so a short sheet shows up in problems. Only the stage changes between
        // cases.
        const ContentReport r = report_of(pack, {}, {"6e"});
        const bool flagged = std::any_of(r.problems.begin(), r.problems.end(), [](const std::string& p) {
            return p.find("« Rome » (rome)") != std::string::npos && p.find("words: the sheet is under") != std::string::npos;
        });
        EXPECT_EQ(flagged, c.short_sheet) << c.stage << " " << c.words;
    }
}

TEST(PackAudit, WordsExamplesAndNotions) {
    // word_count splits this markdown into 11 words, whatever its markup, symbols and signs.
    EXPECT_EQ(word_count("## Le son [on]\n\n- un **bonbon** — 1 000 €\n> l'été : 3 × 4"), 11u);
    struct Case {
        const char* markdown;
        bool example;
    };
    // A worked example needs a heading with a space after the hashes. "Exemple" in running text or
    // in a list item does not count.
    for (const Case& c : {Case{"## Titre\n### Exemple résolu\n", true}, Case{"#### Exemples\n", true},
                          Case{"Exemple dans le texte\n", false}, Case{"###Exemple\n", false},
                          Case{"## Titre\n- Exemple : 3 + 4\n", false}}) {
        EXPECT_EQ(has_worked_example(c.markdown), c.example) << c.markdown;
    }
    struct Typo {
        const char* text;
        bool fault;
    };
    // An ordinary space before "?" or ":", or inside « », is a fault; no-break and narrow no-break
    // spaces pass. A colon between digits and table alignment colons are not flagged.
    for (const Typo& t : {Typo{"Quoi ?", true}, Typo{"Quoi\u202f?", false}, Typo{"Note : oui", true},
                          Typo{"Note\u00a0: oui", false}, Typo{"« mot\u00a0»", true}, Typo{"«\u00a0mot »", true},
                          Typo{"«\u00a0mot\u00a0»", false}, Typo{"à 10:30", false}, Typo{"|:---:|", false}}) {
        EXPECT_EQ(typography_fault(t.text).has_value(), t.fault) << t.text;
    }
    // Articles and linking words are dropped. teaches_notion needs every keyword, ignoring case
    // and plural: "nuit" and "cinq" are missing in the false cases.
    EXPECT_EQ(notion_keywords("le jour et la nuit"), (std::vector<std::string>{"jour", "nuit"}));
    EXPECT_TRUE(teaches_notion("les États de la matière", "Solide, liquide : trois état de la MATIÈRE"));
    EXPECT_TRUE(teaches_notion("dizaines et unités", "Une dizaine, c'est dix unités."));
    EXPECT_FALSE(teaches_notion("le jour et la nuit", "Le jour se lève."));
    EXPECT_FALSE(teaches_notion("les cinq sens", "Les sens : la vue"));
}

#ifdef BRINDEL_CLI
// The bundled pack passes the whole check, through the real command.
TEST(ContentReport, BundledPackPassesTheCheck) {
    // The pack can only be judged by a complete engine: its families lessons and its figures need
    // the families catalogue and the figure kinds.
    if (!family_source("Table de 2") || !render_figure("Polygon", nlohmann::json::object())) {
        // The bundled pack is judged only when the engine has the "Table de 2" family and the
        // Polygon figure kind.
        GTEST_SKIP() << "the engine lacks the primary families or the figure kinds";
    }
    // stderr is merged into the output so a failure shows the command's messages.
    const std::string command = std::string(BRINDEL_CLI) + " check --content " + BRINDEL_SOURCE_DIR +
                                "/content/api/contenu 2>&1";
    // With pclose as the deleter, the pipe is closed even if an assertion returns early. release()
    // then hands it over so its exit status can be read.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    ASSERT_TRUE(pipe);
    std::string output;
    std::array<char, 4096> buf{};
    while (std::size_t n = std::fread(buf.data(), 1, buf.size(), pipe.get())) output.append(buf.data(), n);
    const int status = pclose(pipe.release());
    EXPECT_THAT(output, HasSubstr("problems: 0")) << output;
    EXPECT_EQ(status, 0);
}
#endif

}  // namespace
}  // namespace brindel::cli
