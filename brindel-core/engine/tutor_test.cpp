/*
 * Tests the offline tutor from the outside. A small pack of sheets across six school years is
 * turned into engine documents and indexed once. Pupils' questions are then checked against
 * substrings that the reply must or must not contain. Term folding and question decoding are
 * tested on their own through tutor_terms and decode_tutor_question. Two tests load every JSON
 * file of the content folder. They check only facts that survive a rewording of the sheets, and
 * that the index and its replies are identical whatever the number of building threads.
 */
#include "engine/tutor.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include <nlohmann/json.hpp>

#include "engine/engine_test_support.hpp"

namespace brindel {
namespace {

using testing::build_ok;
using testing::minimal_documents;

// One sheet of the test pack. In scope, the part before the slash picks the level and the part
// after it the subject. code is the lesson's key within that scope, and markdown is the sheet body
// that gets quoted.
struct SheetRow {
    const char* scope;
    const char* code;
    const char* title;
    const char* markdown;
};

// A small pack across the school years, written for these tests: the same word (« nom »,
// « conscience », « peur ») appears at several levels, so a reply from the wrong class shows.
const SheetRow kSheets[] = {
    {"cp/francais", "les-syllabes", "Les syllabes",
     "## Les syllabes\n\nUne syllabe est un morceau de mot qu'on dit d'un seul coup de voix. Pour compter les "
     "syllabes, tape dans tes mains à chaque morceau : « ba-teau » a deux syllabes.\n\n### La méthode\n\n1. Dis le "
     "mot lentement.\n2. Tape une fois dans tes mains pour chaque syllabe.\n"},
    {"cp/maths", "la-dizaine", "La dizaine",
     "## La dizaine\n\nUne dizaine est un paquet de dix unités. Le nombre 14, c'est une dizaine et quatre unités.\n"},
    {"ce1/francais", "le-nom-et-le-determinant", "Le nom et le déterminant",
     "## Le nom et le déterminant\n\nLe déterminant est le petit mot placé devant le nom : le, la, un, une. Le nom "
     "désigne une personne, un animal, une chose ou une idée : Léa, un chat, la joie. Les noms propres commencent "
     "par une majuscule.\n\n### La méthode\n\n1. Cherche les mots qui désignent quelqu'un ou quelque chose : ce sont "
     "les noms.\n2. Regarde le petit mot juste avant : c'est le déterminant.\n"},
    {"ce1/francais", "le-verbe", "Le verbe",
     "## Le verbe\n\nLe verbe dit ce que fait le sujet : il chante, elle dort. Pour le trouver, change le temps de "
     "la phrase : le verbe est le mot qui change.\n"},
    {"ce1/maths", "l-addition-posee", "L'addition posée",
     "## L'addition posée\n\nPour poser une addition, on écrit les unités sous les unités et les dizaines sous les "
     "dizaines. On commence toujours par les unités, à droite. Quand le résultat des unités dépasse 9, on pose une "
     "retenue en haut de la colonne des dizaines.\n"},
    {"cm1/francais", "son-et-sont", "Son et sont",
     "## Son et sont\n\n« sont » est le verbe être au présent, avec ils ou elles : on peut le remplacer par "
     "« étaient ». « son » est un déterminant : on peut le remplacer par « mon ».\n\n| Mot | Astuce |\n|---|---|\n"
     "| son | mon |\n| sont | étaient |\n"},
    {"cm1/francais", "le-complement-du-nom", "Le complément du nom",
     "## Le complément du nom\n\nLe complément du nom précise le nom : il est souvent introduit par « de » ou "
     "« à ». Dans « une tasse de thé », « de thé » est le complément du nom « tasse ».\n"},
    {"cm2/maths", "les-fractions", "Les fractions",
     "## Les fractions\n\nUne fraction représente une partie d'un tout partagé en parts égales. Le dénominateur, en "
     "bas, dit en combien de parts égales on partage l'unité. Le numérateur, en haut, dit combien de parts on "
     "prend.\n\n### La méthode\n\n1. Lis d'abord le dénominateur.\n2. Compte ensuite les parts prises.\n"},
    {"cm2/sciences", "le-cycle-de-l-eau", "Le cycle de l'eau",
     "## Le cycle de l'eau\n\nLa condensation, c'est le moment où la vapeur d'eau qui monte dans le ciel se "
     "refroidit au contact de l'air froid des hauteurs, se transforme en minuscules gouttelettes et forme les "
     "nuages que tu vois passer au-dessus de ta maison, puis ces gouttelettes se rassemblent, grossissent, "
     "deviennent trop lourdes pour rester en l'air et retombent sur la terre en pluie, en neige ou en grêle selon "
     "la température, avant de rejoindre les rivières, les lacs et enfin la mer d'où elles repartiront un jour.\n"},
    {"cm2/sciences", "le-systeme-solaire", "Le système solaire",
     "## Le système solaire\n\nHuit planètes tournent autour du Soleil. Jupiter est la plus grosse des planètes.\n"},
    {"4e/maths", "le-theoreme-de-pythagore", "Le théorème de Pythagore",
     "## Le théorème de Pythagore\n\nDans un triangle rectangle, le carré de l'hypoténuse est égal à la somme des "
     "carrés des deux autres côtés. L'hypoténuse est le côté opposé à l'angle droit ; c'est le plus long côté.\n"},
    {"4e/svt", "la-digestion", "La digestion",
     "## La digestion\n\nLa digestion transforme les aliments en nutriments que le sang transporte. Elle commence "
     "dans la bouche et se termine dans l'intestin grêle.\n"},
    {"tle/philosophie", "la-conscience", "La conscience",
     "## La conscience\n\nLa conscience est la connaissance qu'un sujet a de lui-même et du monde. Descartes fait "
     "du doute le chemin vers une certitude : je pense, donc je suis. Avoir peur de se tromper, c'est déjà savoir "
     "qu'on peut se tromper.\n"},
    {"tle/maths", "les-suites", "Les suites",
     "## Les suites\n\nOn appelle limite d'une suite le nombre dont ses termes se rapprochent autant qu'on veut. "
     "Une suite qui a une limite finie est dite convergente.\n"},
};

// Turns kSheets into the documents the engine reads. curriculum.json lists each level with the
// subjects that have sheets, plus each scope's lessons. fiches.json holds each sheet under its
// scope and code. One lessons.json entry links the CM2 solar-system lesson to a bank of two stored
// exercises.
std::vector<Document> fixture_pack() {
    nlohmann::json levels = nlohmann::json::array();
    nlohmann::json lessons = nlohmann::json::object();
    nlohmann::json fiches = nlohmann::json::object();
    // Only these six level keys are written. A sheet whose scope starts with any other key would
    // be left out of every document. The order here is the order of levels in the curriculum.
    const std::pair<const char*, const char*> labels[] = {{"cp", "CP"}, {"ce1", "CE1"}, {"cm1", "CM1"},
                                                          {"cm2", "CM2"}, {"4e", "4e"},   {"tle", "Terminale"}};
    for (const auto& [key, label] : labels) {
        nlohmann::json subjects = nlohmann::json::array();
        for (const auto& s : kSheets) {
            const std::string scope = s.scope;
            if (scope.substr(0, scope.find('/')) != key) continue;
            const std::string subject = scope.substr(scope.find('/') + 1);
            // Several sheets can share a subject, so a subject is added only the first time it is
            // seen in a level; ce1/francais, for example, has two sheets but one subject entry.
            const bool seen = std::any_of(subjects.begin(), subjects.end(),
                                          [&](const nlohmann::json& j) { return j["key"] == subject; });
            if (!seen) {
                std::string title = subject;
                // Upper-cases the first letter by ASCII arithmetic, so "maths" gives "Maths",
                // which the CP dizaine case expects in « (Maths) ». This relies on a lowercase
                // ASCII first letter, which every scope in kSheets has.
                title[0] = static_cast<char>(title[0] - 'a' + 'A');
                subjects.push_back({{"key", subject}, {"title", title}, {"objectifs", nlohmann::json::array()}});
            }
            // lessons[scope] starts as null and nlohmann's push_back turns it into an array.
            // Lessons therefore keep kSheets' order within a scope, and fiches[scope] likewise
            // becomes an object on first use.
            lessons[scope].push_back({{"code", s.code}, {"title", s.title}});
            fiches[scope][s.code] = {{"markdown", s.markdown}, {"figures", nlohmann::json::array()}};
        }
        levels.push_back({{"key", key}, {"label", label}, {"subjects", subjects}});
    }
    auto docs = minimal_documents();
    // Replaces the text of the document with that name when minimal_documents already has one,
    // otherwise appends it, so a file set here is never listed twice.
    auto set = [&](const std::string& name, std::string text) {
        for (auto& d : docs) {
            if (d.name == name) {
                d.text = std::move(text);
                return;
            }
        }
        docs.push_back({name, std::move(text)});
    };
    set("curriculum.json", nlohmann::json{{"levels", levels}, {"lessons", lessons}}.dump());
    set("fiches.json", fiches.dump());
    set("lessons.json", R"({"cm2/sciences": {
        "Le système solaire": {"file": "sciencesBank.json", "export": "SCIENCES", "lesson": "Le système solaire"}}})");
    set("sciencesBank.json", R"({"SCIENCES": {"Le système solaire": [
        {"prompt": "Quelle est la plus grosse planète ?", "choices": ["Mars", "Jupiter"], "answer": "Jupiter"},
        {"prompt": "Combien de planètes tournent autour du Soleil ?", "choices": ["8", "9"], "answer": "8"}]}})");
    return docs;
}

// Both statics are built once, on the first call, and live until the program ends. The engine
// therefore outlives every use of the index built from it, and every reply test reads this one
// shared index.
const TutorIndex& fixture_index() {
    static const auto engine = build_ok(fixture_pack());
    static const auto index = build_tutor_index(*engine);
    return *index;
}

// Builds a conversation with a single user message. Leaving level, subject or code empty is how
// the cases put the pupil nowhere, on a class screen, or in a subject without an open lesson.
TutorQuestion asked(std::string text, std::optional<std::string> level = std::nullopt,
                    std::optional<std::string> subject = std::nullopt, std::optional<std::string> code = std::nullopt) {
    return {{{"user", std::move(text)}}, std::move(level), std::move(subject), std::move(code)};
}

// Counts runs of characters between separators. "Bonjour !\nPose-moi" gives 3: « ! » counts as a
// word and the hyphen does not split.
std::size_t words_in(const std::string& text) {
    std::size_t n = 0;
    bool in_word = false;
    for (char c : text) {
        // Only a space and '\n' separate words; a tab, a non-breaking space or any other character
        // counts as part of a word.
        const bool space = c == ' ' || c == '\n';
        if (!space && !in_word) ++n;
        in_word = !space;
    }
    return n;
}

// The word limit is checked only for these five keys. A missing level, or any other level, skips
// that check.
bool is_primary(const std::optional<std::string>& level) {
    return level && (*level == "cp" || *level == "ce1" || *level == "ce2" || *level == "cm1" || *level == "cm2");
}

// Each case pins one folding rule. Case and accents fold, and words such as « c'est », « quoi », «
// la » and « et » drop. Plural and feminine endings fold to one form (« chanteuse » to « chanteur
// », « active » to « actif », « eaux » to « eau »). « Œ » becomes "oe", the slash splits 3/4 into
// two numbers, and an empty text gives no terms.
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

// Unknown keys such as "membre" are ignored, and an empty subject string reads as no subject. Five
// bodies give nothing: an empty body, an array, an object without messages, a message without
// text, and messages that is a string.
TEST(TutorQuestionBody, ReadsMessagesAndWhereThePupilIs) {
    auto q = decode_tutor_question(
        R"({"messages":[{"role":"user","text":"a"},{"role":"assistant","text":"b"}],"level":"cm1","subject":"maths","code":"x","membre":"m"})");
    ASSERT_TRUE(q.has_value());
    ASSERT_EQ(q->messages.size(), 2u);
    EXPECT_EQ(q->messages[1].role, "assistant");
    EXPECT_EQ(q->messages[1].text, "b");
    EXPECT_EQ(q->level, "cm1");
    EXPECT_EQ(q->code, "x");
    auto level_only = decode_tutor_question(R"({"messages":[],"level":"ce1","subject":""})");
    ASSERT_TRUE(level_only.has_value());
    EXPECT_EQ(level_only->level, "ce1");
    EXPECT_FALSE(level_only->subject.has_value());
    for (const char* bad : {"", "[]", "{}", R"({"messages":[{"role":"user"}]})", R"({"messages":"x"})"})
        EXPECT_FALSE(decode_tutor_question(bad).has_value()) << bad;
}

// Pupils' questions at each level, with what the reply must and must not say. Every reply also
// keeps quotation marks single and, for primary pupils, stays short.
TEST(TutorReply, AnswersAtThePupilsLevelKindlyAndShortly) {
    // what labels the case in the failure trace; must and must_not are plain substrings searched
    // for in the reply.
    struct Case {
        const char* what;
        TutorQuestion question;
        std::vector<std::string> must;
        std::vector<std::string> must_not;
    };
    const Case cases[] = {
        // The CE1 road: a recitation screen gives the level and French, the hall the pupil's class.
        {"CE1 recitation screen: a CE1 sheet, not CM1's", asked("c'est quoi un nom ?", "ce1", "francais"),
         {"Regarde ce que dit ta leçon « Le nom et le déterminant » :\n« Le nom désigne une personne"},
         {"complément", "sont", "Descartes"}},
        {"CE1 on the hall, from the pupil's class", asked("c'est quoi un nom ?", "ce1"),
         {"« Le nom désigne une personne"}, {"complément"}},
        {"inside the lesson, the definition leads",
         asked("c'est quoi un nom ?", "ce1", "francais", "le-nom-et-le-determinant"),
         {"Regarde ce que dit ta fiche « Le nom et le déterminant » :\n« Le nom désigne une personne, un animal, une "
          "chose ou une idée : Léa, un chat, la joie. »",
          "À toi : suis « La méthode » de ta fiche, pas à pas."},
         {"Ta fiche « Le nom et le déterminant » n'en parle pas"}},
        {"a fear gets a kind word, not philosophy", asked("jai peur de me tromper", "ce1", "francais"),
         {"C'est normal d'avoir un peu peur de se tromper"}, {"«", "conscience", "Descartes"}},
        {"a fear inside a lesson brings back to it",
         asked("j'ai trop peur", "ce1", "francais", "le-nom-et-le-determinant"),
         {"Ta leçon « Le nom et le déterminant » t'attend."}, {"Léa"}},
        {"discouragement", asked("je comprends rien", "ce1", "maths", "l-addition-posee"),
         {"on va y aller pas à pas", "Ta leçon « L'addition posée » t'attend."}, {"retenue"}},
        {"a greeting alone", asked("Bonjour Pibou !", "ce1"), {"Bonjour ! Pose-moi une question"}, {"«"}},
        {"a greeting with a question answers the question", asked("bonjour, c'est quoi un verbe ?", "ce1"),
         {"Le verbe dit ce que fait le sujet"}, {}},
        {"child typing and a misspelt word", asked("cest koi un determinan", "ce1", "francais"),
         {"« Le déterminant est le petit mot placé devant le nom"}, {}},
        {"below the threshold: the closest lesson, no quote",
         asked("comment on fait une soustraction avec une retenue", "ce1", "maths"),
         {"Je n'ai pas trouvé ça dans les leçons de CE1.", "La leçon la plus proche : « L'addition posée »."},
         {"« Pour poser", "« Quand"}},
        {"the sheet's own quotation marks stay single", asked("sont c quoi", "cm1", "francais", "son-et-sont"),
         {"\n« sont » est le verbe être au présent"}, {"« « sont"}},
        {"another lesson of the subject when the open one is silent",
         asked("le complément du nom", "cm1", "francais", "son-et-sont"),
         {"Ta fiche « Son et sont » n'en parle pas, mais ta leçon « Le complément du nom » oui.",
          "Le complément du nom précise le nom"},
         {}},
        // CP.
        {"CP: a definition", asked("c quoi une syllabe", "cp", "francais"), {"« Une syllabe est un morceau de mot"}, {}},
        {"CP: another subject of the level", asked("c'est quoi une dizaine", "cp", "francais"),
         {"Regarde ce que dit ta leçon « La dizaine » (Maths) :", "Une dizaine est un paquet de dix unités"}, {}},
        {"CP: nothing in the class", asked("quelle est la capitale du Japon ?", "cp"),
         {"Je n'ai pas trouvé ça dans les leçons de CP."}, {"«"}},
        // CM2.
        {"CM2: typed without accents", asked("sa veut dire quoi numerateur", "cm2", "maths"),
         {"Le numérateur, en haut, dit combien de parts on prend."}, {"dénominateur, en bas"}},
        {"CM2: a definition among several sentences", asked("qu'est ce qu'une fraction", "cm2", "maths", "les-fractions"),
         {"« Une fraction représente une partie d'un tout partagé en parts égales. »"}, {}},
        {"CM2: a long sentence is cut short", asked("c'est quoi la condensation", "cm2", "sciences", "le-cycle-de-l-eau"),
         {"« La condensation, c'est le moment où la vapeur", "… »"}, {"d'où elles repartiront un jour"}},
        {"CM2: a stored exercise keeps its answer", asked("quelle est la plus grosse planete", "cm2", "sciences", "le-systeme-solaire"),
         {"Ça ressemble à une question d'exercice"}, {"Jupiter"}},
        // 4e.
        {"4e: text-message question", asked("pk l'hypotenuse c le plus long coté", "4e", "maths"),
         {"L'hypoténuse est le côté opposé à l'angle droit"}, {}},
        {"4e: another level's lesson is not quoted", asked("c'est quoi la conscience", "4e", "svt"),
         {"Je n'ai pas trouvé ça dans les leçons de 4e."}, {"Descartes", "connaissance"}},
        {"4e: unless the pupil names the level", asked("c'est quoi la conscience en terminale", "4e", "svt"),
         {"Regarde ce que dit la leçon « La conscience » (Terminale, Philosophie) :",
          "« La conscience est la connaissance"},
         {}},
        {"4e: a subject sheet", asked("où se termine la digestion ?", "4e", "svt", "la-digestion"),
         {"Elle commence dans la bouche et se termine dans l'intestin grêle."}, {}},
        // Terminale.
        {"Tle: a definition", asked("Qu'est-ce que la conscience ?", "tle", "philosophie", "la-conscience"),
         {"« La conscience est la connaissance qu'un sujet a de lui-même et du monde. »"}, {}},
        {"Tle: « on appelle » defines", asked("c'est quoi la limite d'une suite", "tle", "maths"),
         {"« On appelle limite d'une suite le nombre"}, {}},
        {"Tle: thanks", asked("merci !!", "tle", "maths"), {"Avec plaisir !"}, {"«"}},
        {"Tle: an insult gets a calm word", asked("t'es nul pibou", "tle", "philosophie", "la-conscience"),
         {"Je vois que tu es fâché", "Ta leçon « La conscience » t'attend."}, {"Descartes"}},
        // Nowhere.
        {"no class known", asked("c'est quoi un nom ?"), {"ouvre d'abord ta classe"}, {"«"}},
        {"an unknown class is no class", asked("c'est quoi un nom ?", "zz"), {"ouvre d'abord ta classe"}, {}},
    };
    // Case order does not matter: each case reads the same shared index, and the header calls
    // tutor_reply pure and deterministic.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string reply = tutor_reply(fixture_index(), c.question);
        for (const auto& m : c.must) EXPECT_NE(reply.find(m), std::string::npos) << m << "\n---\n" << reply;
        for (const auto& m : c.must_not) EXPECT_EQ(reply.find(m), std::string::npos) << m << "\n---\n" << reply;
        // The son-et-sont case is the one whose quoted sentence itself begins with « and whose
        // quote closes right after a », so it is where these two checks bite.
        EXPECT_EQ(reply.find("« «"), std::string::npos) << reply;
        EXPECT_EQ(reply.find("» »"), std::string::npos) << reply;
        if (is_primary(c.question.level)) {
            EXPECT_LE(words_in(reply), kPrimaryReplyWords) << reply;
        }
    }
}

// « et pourquoi ? » carries no lesson term, so the fraction definition can only come from the
// earlier user message; the assistant turn in between is passed over.
TEST(TutorReply, AFollowUpTakesTheQuestionBeforeIt) {
    TutorQuestion q{{{"user", "c'est quoi une fraction"}, {"assistant", "…"}, {"user", "et pourquoi ?"}},
                    "cm2", "maths", "les-fractions"};
    const std::string reply = tutor_reply(fixture_index(), q);
    EXPECT_NE(reply.find("Une fraction représente"), std::string::npos) << reply;
    // A kind word answers only the last message.
    q.messages.push_back({"assistant", "…"});
    q.messages.push_back({"user", "merci"});
    // After « merci », the reply must start with the kind word: rfind at position 0 only matches a
    // prefix. The earlier fraction question is not answered again.
    EXPECT_EQ(tutor_reply(fixture_index(), q).rfind("Avec plaisir !", 0), 0u);
}

// With no user message at all, the reply is the fixed invitation, whatever the level, subject and
// open lesson.
TEST(TutorReply, NothingAskedYet) {
    EXPECT_EQ(tutor_reply(fixture_index(), {{{"assistant", "Bonjour"}}, "cm2", "maths", "les-fractions"}),
              "Pose-moi une question sur ta leçon : je cherche la réponse avec toi dans ta fiche.");
}

// The bundled pack, checked only by what survives a rewording of its sheets: the quoted lesson
// is one of the pupil's class.
std::shared_ptr<const Engine> bundled_engine() {
    // Reads every .json file of the content folder under the source tree, in binary so the bytes
    // arrive unchanged. directory_iterator promises no order, so documents come in whatever order
    // the file system lists them.
    const std::filesystem::path dir = std::filesystem::path(BRINDEL_SOURCE_DIR) / "content/api/contenu";
    std::vector<Document> docs;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        if (e.path().extension() != ".json") continue;
        std::ifstream in(e.path(), std::ios::binary);
        docs.push_back({e.path().filename().string(), std::string(std::istreambuf_iterator<char>(in), {})});
    }
    return build_ok(docs);
}

// The lesson title the reply quotes from ("ta leçon « … »", "ta fiche « … »").
std::string quoted_lesson(const std::string& reply) {
    for (const char* lead : {"ta leçon « ", "ta fiche « "}) {
        const auto at = reply.find(lead);
        if (at == std::string::npos) continue;
        const auto start = at + std::string(lead).size();
        return reply.substr(start, reply.find(" »", start) - start);
    }
    return "";
}

// Each reply must quote a lesson whose title belongs to the asked level. Only the title is
// compared, not the quoted sentence, so rewording the bundled sheets keeps this test passing as
// long as the answer stays in the pupil's class.
TEST(TutorReply, BundledPackAnswersWithinTheClass) {
    const auto engine = bundled_engine();
    ASSERT_NE(engine, nullptr);
    const auto index = build_tutor_index(*engine);
    auto titles_of = [&](const std::string& level) {
        std::vector<std::string> titles;
        for (const auto& l : engine->programme.levels) {
            if (l.key != level) continue;
            for (const auto& s : l.subjects) {
                // lessons_of gives a pointer; a subject with no lesson list (null) adds no titles.
                if (const auto* lessons = lessons_of(*engine, level + "/" + s.key))
                    for (const auto& lesson : *lessons) titles.push_back(lesson.title);
            }
        }
        return titles;
    };
    struct Case {
        TutorQuestion question;
    };
    const Case cases[] = {
        {asked("c'est quoi un nom ?", "ce1", "francais")},
        {asked("c'est quoi un nom ?", "ce1")},
        {asked("comment on fait une addition", "ce1", "maths")},
        {asked("c'est quoi un triangle rectangle", "4e", "maths")},
        {asked("c'est quoi la conscience", "tle", "philosophie")},
    };
    for (const auto& c : cases) {
        const std::string reply = tutor_reply(*index, c.question);
        SCOPED_TRACE(reply);
        const std::string title = quoted_lesson(reply);
        // An empty title means the reply quoted no lesson of the pupil's own class. ASSERT stops
        // this case before the title lookup, because an empty title would be searched for among
        // the level's titles.
        ASSERT_FALSE(title.empty());
        const auto titles = titles_of(*c.question.level);
        EXPECT_NE(std::find(titles.begin(), titles.end(), title), titles.end()) << title;
        if (is_primary(c.question.level)) {
            EXPECT_LE(words_in(reply), kPrimaryReplyWords);
        }
    }
    // Whatever the bundled sheets say, a fear must still open with the kind word and quote
    // nothing; « peur » appears in the fixture's Terminale philosophy sheet, and the bundled pack
    // is not checked for it.
    const std::string kind = tutor_reply(*index, asked("jai peur de me tromper", "ce1", "francais"));
    EXPECT_EQ(kind.find("«"), std::string::npos) << kind;
    EXPECT_EQ(kind.rfind("C'est normal d'avoir un peu peur", 0), 0u) << kind;
}

// The pack is shared out between threads and joined again: however it is shared, the index is
// the same, down to the misspelt words matched against the terms.
TEST(TutorReply, TheIndexIsTheSameOnOneThreadOrSeveral) {
    const auto engine = bundled_engine();
    ASSERT_NE(engine, nullptr);
    // The single-thread index is the reference. Each thread count must match its passage and term
    // counts, and give the same reply to every question, including misspellings and levels the
    // fixture does not have.
    const auto alone = build_tutor_index(*engine, 1);
    const std::vector<TutorQuestion> questions{
        asked("c'est quoi un nom ?", "ce1", "francais"),
        asked("comment on fait une multipliquation", "ce2", "maths"),
        asked("c koi l ortografe des homophones", "6e"),
        asked("c'est quoi la photosynthese", "5e", "svt"),
        asked("qu'est ce que le theoreme de pythagore", "4e", "maths"),
        asked("explique la conscience", "tle", "philosophie"),
        asked("c'est quoi une derivee", "1re"),
        asked("les volcans", "4e"),
    };
    for (unsigned threads : {2u, 3u, 4u}) {
        SCOPED_TRACE(threads);
        const auto shared = build_tutor_index(*engine, threads);
        EXPECT_EQ(tutor_index_size(*shared).passages, tutor_index_size(*alone).passages);
        EXPECT_EQ(tutor_index_size(*shared).terms, tutor_index_size(*alone).terms);
        // Equal counts alone would not show passages or terms stored in another order; identical
        // reply strings on these eight questions do.
        for (const auto& q : questions) EXPECT_EQ(tutor_reply(*shared, q), tutor_reply(*alone, q)) << q.messages[0].text;
    }
}

}  // namespace
}  // namespace brindel
