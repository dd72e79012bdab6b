#include "engine/tutor.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/engine_test_support.hpp"

namespace brindel {
namespace {

using testing::build_ok;
using testing::minimal_documents;

// A small pack: two CM1 subjects, sheets with sections, one exercise bank.
std::vector<Document> fixture_pack() {
    auto docs = minimal_documents();
    auto set = [&](const std::string& name, std::string text) {
        for (auto& d : docs) {
            if (d.name == name) {
                d.text = std::move(text);
                return;
            }
        }
        docs.push_back({name, std::move(text)});
    };
    set("curriculum.json", R"({"levels": [{"key": "cm1", "label": "CM1", "subjects": [
            {"key": "sciences", "title": "Sciences", "objectifs": []},
            {"key": "maths", "title": "Mathématiques", "objectifs": []}]}],
        "lessons": {
          "cm1/sciences": [{"code": "cycle-eau", "title": "Le cycle de l'eau"},
                           {"code": "systeme-solaire", "title": "Le système solaire"}],
          "cm1/maths": [{"code": "fractions", "title": "Lire une fraction"},
                        {"code": "aire", "title": "L'aire du rectangle"}]}})");
    set("fiches.json", R"({
      "cm1/sciences": {
        "cycle-eau": {"markdown": "## Le cycle de l'eau\n\nLe soleil chauffe l'eau des mers : elle **s'évapore**.\n\nLa vapeur monte, se refroidit et forme les nuages : c'est la *condensation*.\n\n### La méthode\n\n1. Repère d'où part l'eau.\n2. Suis ses changements d'état dans l'ordre.\n\n> **Astuce :** dessine le trajet de la goutte.\n", "figures": []},
        "systeme-solaire": {"markdown": "## Le système solaire\n\nHuit planètes tournent autour du Soleil. Jupiter est la plus grosse des planètes.\n\nLa Terre fait le tour du Soleil en un an.\n", "figures": []}
      },
      "cm1/maths": {
        "fractions": {"markdown": "## Lire une fraction\n\nLe dénominateur, en bas, dit en combien de parts égales on partage l'unité. Le numérateur, en haut, dit combien de parts on prend.\n\n### Exemple résolu\n\nDans 3/4, on partage en 4 parts et on en prend 3.\n", "figures": []},
        "aire": {"markdown": "## L'aire du rectangle\n\nL'aire d'un rectangle se calcule en multipliant sa longueur par sa largeur.\n\n### La méthode\n\n1. Mesure la longueur et la largeur dans la même unité.\n2. Multiplie les deux nombres.\n\n### Pièges à éviter\n\n- Ne confonds pas l'aire et le périmètre.\n", "figures": []}
      }})");
    set("lessons.json", R"({"cm1/sciences": {
        "Le système solaire": {"file": "sciencesBank.json", "export": "SCIENCES", "lesson": "Le système solaire"}}})");
    set("sciencesBank.json", R"({"SCIENCES": {"Le système solaire": [
        {"prompt": "Quelle est la plus grosse planète ?", "choices": ["Mars", "Jupiter"], "answer": "Jupiter"},
        {"prompt": "La Terre fait le tour du Soleil en…", "choices": ["un jour", "un an"], "answer": "un an"}]}})");
    return docs;
}

const TutorIndex& fixture_index() {
    static const auto engine = build_ok(fixture_pack());
    static const auto index = build_tutor_index(*engine);
    return *index;
}

TutorQuestion on_lesson(std::string text, std::string level, std::string subject, std::string code) {
    return {{{"user", std::move(text)}}, std::move(level), std::move(subject), std::move(code)};
}

TEST(TutorTerms, FoldCaseAccentsEndingsAndLeaveOutFunctionWords) {
    struct Case {
        const char* text;
        std::vector<std::string> terms;
    };
    const Case cases[] = {
        {"C'est quoi la CONDENSATION ?", {"condensation"}},
        {"les nombres décimaux", {"nombr", "decimal"}},
        {"une décimale, des décimales", {"decimal", "decimal"}},
        {"Les eaux, les jeux", {"eau", "jeu"}},
        {"une chanteuse naturelle et active", {"chanteur", "naturel", "actif"}},
        {"l'Œuvre d'art", {"oeuvr", "art"}},
        {"3/4 et 12", {"3", "4", "12"}},
        {"", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(tutor_terms(c.text), c.terms);
    }
}

TEST(TutorQuestionBody, ReadsMessagesAndTheOptionalLesson) {
    auto q = decode_tutor_question(
        R"({"messages":[{"role":"user","text":"a"},{"role":"assistant","text":"b"}],"level":"cm1","subject":"maths","code":"x","membre":"m"})");
    ASSERT_TRUE(q.has_value());
    ASSERT_EQ(q->messages.size(), 2u);
    EXPECT_EQ(q->messages[1].role, "assistant");
    EXPECT_EQ(q->messages[1].text, "b");
    EXPECT_EQ(q->level, "cm1");
    EXPECT_EQ(q->code, "x");
    auto bare = decode_tutor_question(R"({"messages":[]})");
    ASSERT_TRUE(bare.has_value());
    EXPECT_FALSE(bare->level.has_value());
    for (const char* bad : {"", "[]", "{}", R"({"messages":[{"role":"user"}]})", R"({"messages":"x"})"})
        EXPECT_FALSE(decode_tutor_question(bad).has_value()) << bad;
}

// Pupils' questions with what the reply must quote (and must not say).
TEST(TutorReply, QuotesThePassageThatAnswers) {
    struct Case {
        const char* what;
        TutorQuestion question;
        std::vector<std::string> must;
        std::vector<std::string> must_not;
    };
    const Case cases[] = {
        {"a definition in the pupil's words",
         on_lesson("c'est quoi la condensation ?", "cm1", "sciences", "cycle-eau"),
         {"Regarde ce que dit ta fiche « Le cycle de l'eau » :",
          "« La vapeur monte, se refroidit et forme les nuages : c'est la condensation. »",
          "suis « La méthode » de ta fiche pas à pas"},
         {"Huit planètes"}},
        {"plural and accents folded",
         on_lesson("pourquoi l'eau s'EVAPORE", "cm1", "sciences", "cycle-eau"),
         {"« Le soleil chauffe l'eau des mers : elle s'évapore. »"},
         {}},
        {"a method",
         on_lesson("comment on calcule l'aire d'un rectangle ?", "cm1", "maths", "aire"),
         {"« L'aire d'un rectangle se calcule en multipliant sa longueur par sa largeur. »",
          "suis « La méthode »"},
         {}},
        {"another sheet of the same subject when the open one is silent",
         on_lesson("le numérateur c'est quoi", "cm1", "maths", "aire"),
         {"Ta fiche « L'aire du rectangle » n'en parle pas",
          "Dans la fiche « Lire une fraction » :", "Le numérateur, en haut, dit combien de parts on prend."},
         {}},
        {"no lesson open: every sheet, with its class and subject",
         {{{"user", "les dénominateurs"}}, std::nullopt, std::nullopt, std::nullopt},
         {"Dans la fiche « Lire une fraction » (CM1, Mathématiques) :", "Le dénominateur, en bas"},
         {}},
        {"a follow-up that says nothing alone takes the question before it",
         {{{"user", "c'est quoi la condensation"}, {"assistant", "…"}, {"user", "et pourquoi ?"}},
          "cm1", "sciences", "cycle-eau"},
         {"c'est la condensation. »"},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string reply = tutor_reply(fixture_index(), c.question);
        for (const auto& m : c.must) EXPECT_NE(reply.find(m), std::string::npos) << m << "\n---\n" << reply;
        for (const auto& m : c.must_not) EXPECT_EQ(reply.find(m), std::string::npos) << m << "\n---\n" << reply;
    }
}

TEST(TutorReply, SaysHonestlyWhenNothingAnswers) {
    struct Case {
        const char* what;
        TutorQuestion question;
        std::string expected;
    };
    const Case cases[] = {
        {"nonsense on an open lesson", on_lesson("blorf zwak ?", "cm1", "sciences", "cycle-eau"),
         "Je n'ai rien trouvé dans ta fiche « Le cycle de l'eau » qui réponde à ta question.\n\n"
         "Je peux t'aider sur ce que cette leçon t'apprend : « Le cycle de l'eau », et sur les parties de sa "
         "fiche : « La méthode ».\n\nPose-moi ta question avec les mots de ta leçon."},
        {"a question outside the lesson's subject", on_lesson("c'est quoi un rectangle", "cm1", "sciences", "cycle-eau"),
         "Je n'ai rien trouvé dans ta fiche « Le cycle de l'eau » qui réponde à ta question.\n\n"
         "Je peux t'aider sur ce que cette leçon t'apprend : « Le cycle de l'eau », et sur les parties de sa "
         "fiche : « La méthode ».\n\nPose-moi ta question avec les mots de ta leçon."},
        {"nonsense with no lesson open", {{{"user", "zwak"}}, std::nullopt, std::nullopt, std::nullopt},
         "Je n'ai rien trouvé dans les fiches qui réponde à ta question. Ouvre une leçon : je t'aiderai avec sa fiche."},
        {"only function words", on_lesson("c'est quoi ça ?", "cm1", "maths", "aire"),
         "Je n'ai rien trouvé dans ta fiche « L'aire du rectangle » qui réponde à ta question.\n\n"
         "Je peux t'aider sur ce que cette leçon t'apprend : « L'aire du rectangle », et sur les parties de sa "
         "fiche : « La méthode » et « Pièges à éviter ».\n\nPose-moi ta question avec les mots de ta leçon."},
        {"no question at all", {{{"assistant", "Bonjour"}}, "cm1", "maths", "aire", },
         "Pose-moi une question sur ta leçon : je cherche la réponse avec toi dans ta fiche."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(tutor_reply(fixture_index(), c.question), c.expected);
    }
}

TEST(TutorReply, NeverQuotesTheAnswerOfAStoredExercise) {
    for (const char* asked : {"Quelle est la plus grosse planète ?", "quelle est la plus grosse planete"}) {
        SCOPED_TRACE(asked);
        const std::string reply = tutor_reply(fixture_index(), on_lesson(asked, "cm1", "sciences", "systeme-solaire"));
        EXPECT_EQ(reply.find("Jupiter"), std::string::npos) << reply;
        EXPECT_EQ(reply.rfind("Ça ressemble à une question d'exercice : je ne te donne pas la réponse", 0), 0u) << reply;
    }
    // A question near the sheet but not the exercise still gets the passage.
    const std::string reply =
        tutor_reply(fixture_index(), on_lesson("combien de planètes autour du soleil", "cm1", "sciences", "systeme-solaire"));
    EXPECT_NE(reply.find("Huit planètes tournent autour du Soleil."), std::string::npos) << reply;
}

TEST(TutorReply, UnknownLessonCodeSearchesItsSubject) {
    const std::string reply = tutor_reply(fixture_index(), on_lesson("la condensation", "cm1", "sciences", "inconnue"));
    EXPECT_NE(reply.find("Dans la fiche « Le cycle de l'eau » :\n« La vapeur monte"), std::string::npos) << reply;
}

// The bundled pack: sheets that any rewrite keeps the subject of.
std::shared_ptr<const Engine> bundled_engine() {
    const std::filesystem::path dir = std::filesystem::path(BRINDEL_SOURCE_DIR) / "content/api/contenu";
    std::vector<Document> docs;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        if (e.path().extension() != ".json") continue;
        std::ifstream in(e.path(), std::ios::binary);
        docs.push_back({e.path().filename().string(), std::string(std::istreambuf_iterator<char>(in), {})});
    }
    return build_ok(docs);
}

TEST(TutorReply, AnswersFromTheBundledSheets) {
    const auto engine = bundled_engine();
    ASSERT_NE(engine, nullptr);
    const auto index = build_tutor_index(*engine);
    struct Case {
        TutorQuestion question;
        std::vector<std::string> must;
    };
    // The reply never repeats the question, so a word of it in the reply was quoted from the sheet.
    const Case cases[] = {
        {on_lesson("ça veut dire quoi condensation", "cm1", "sciences", "CM1-SCI-01"),
         {"Regarde ce que dit ta fiche « Le cycle de l'eau » :", "condensation"}},
        {on_lesson("c'est quoi un nombre décimal ?", "6e", "maths", "6E-MAT-02"),
         {"Regarde ce que dit ta fiche « Les nombres décimaux » :", "virgule"}},
        {on_lesson("xqzw vlorp", "cm1", "sciences", "CM1-SCI-01"),
         {"Je n'ai rien trouvé dans ta fiche « Le cycle de l'eau »"}},
    };
    for (const auto& c : cases) {
        const std::string reply = tutor_reply(*index, c.question);
        for (const auto& m : c.must) EXPECT_NE(reply.find(m), std::string::npos) << m << "\n---\n" << reply;
    }
    EXPECT_GT(tutor_index_size(*index).passages, tutor_index_size(*index).lessons);
}

}  // namespace
}  // namespace brindel
