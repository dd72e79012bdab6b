// The children of this computer and the parents' space, through the whole application.

#include <fstream>
#include <regex>

#include <gtest/gtest.h>

#include "screens/parents.hpp"
#include "screens/screen_testing.hpp"
#include "services/code_parent.hpp"
#include "services/eleves_locaux.hpp"
#include "services/lecture.hpp"

namespace brindel {
namespace {

namespace fs = std::filesystem;
using testing::ScreenApp;

// 2026-12-15T09:00:00Z.
constexpr std::int64_t kNow = 1'797'325'200'000;

// Test fixture over ScreenApp with a frozen clock, so period windows, print dates and report day
// labels are the same on every run. The seed helpers write state files straight into the storage
// directory, and the tests call them before start() so the app finds the files at launch.
struct Famille : ScreenApp {
    explicit Famille(std::string start = "/") : ScreenApp(std::move(start)) {
        service.host.clock_ms = [] { return kNow; };
    }
    // State files live in this directory, each named after its storage key plus ".json".
    fs::path etat() const { return roaming / "marvelin-brindel/etat"; }
    void seed_pupils(const std::string& json) const {
        fs::create_directories(etat());
        std::ofstream(etat() / (std::string(kElevesLocauxKey) + ".json")) << json;
    }
    // The notebook file name comes from per_pupil_key, so each child's notebook is stored in a
    // file of its own.
    void seed_notebook(const std::string& pupil, const Carnet& c) const {
        fs::create_directories(etat());
        std::ofstream(etat() / (per_pupil_key(kCarnetKey, pupil) + ".json")) << encode_carnet(c);
    }
    // The value of a row of the figures' table, for one column (1: today).
    std::string figure(const std::string& row, int column = 1) const {
        const auto& table = app->get_by_test_id("chiffres").node();
        for (const auto* body : table.children) {
            if (body->tag != "tbody") continue;
            for (const auto* r : body->children)
                if (ui::Dom::text_of(*r->children.at(0)) == row)
                    return ui::Dom::text_of(*r->children.at(static_cast<std::size_t>(column)));
        }
        return "<no row " + row + ">";
    }
    // Destroys the running app, resets the history to start and starts a fresh app over the same
    // files on disk, which simulates closing and reopening the application.
    void restart(const std::string& start) {
        app.reset();
        history.replace(start);
        this->start();
    }
};

// The text the parents' space shows when error counts come only from notebook attempts, with no
// journal detail.
constexpr std::string_view kSansDetailText =
    "Pour les séances et les contrôles plus anciens, seul le nombre d'erreurs est connu.";

// Two stored children, eleve-lea in class ce1 and eleve-tom in class 6e, each with an avatar key
// from the picture table.
const char* kTwoChildren =
    R"({"eleves":[{"id":"eleve-lea","firstName":"Léa","classe":"ce1","avatar":"renard","createdAt":"2026-09-01T08:00:00.000Z"},)"
    R"({"id":"eleve-tom","firstName":"Tom","classe":"6e","avatar":"ours","createdAt":"2026-09-01T08:01:00.000Z"}]})";

// Builds count identical attempts on one lesson key. The minute is formatted from i after a
// literal "0", so count must stay at 10 or below for every timestamp to keep a two-digit minute.
// The tests read the 10 as the question count: 3 attempts give "sur 30 questions".
Carnet notebook_with(const std::string& key, std::uint64_t errors, std::size_t count) {
    Carnet c;
    for (std::size_t i = 0; i < count; ++i)
        c.attempts[key].push_back(LessonAttempt{fmt::format("2026-12-15T08:0{}:00.000Z", i), errors, 10, 120});
    return c;
}

// With no stored children, "/" lands on the chooser. Carrying on without a child is remembered, so
// after a restart "/" goes straight to the hall.
TEST(Famille, TheFirstStartAsksWhoIsWorkingAndCanCarryOnWithoutAChild) {
    Famille f;
    f.start();
    EXPECT_EQ(f.history.path(), "/eleves");
    f.app->get_by_role("heading", "Qui travaille aujourd'hui ?");
    EXPECT_FALSE(f.app->query_by_text("Aller aux écoles")) << "nobody to pick yet";
    f.app->click(f.app->get_by_role("link", "Continuer sans enfant"));
    f.settle();
    EXPECT_EQ(f.history.path(), "/hall");
    f.restart("/");
    EXPECT_EQ(f.history.path(), "/hall") << "not asked again";
}

TEST(Famille, AddingTheFirstChildOpensTheHallOnItsClass) {
    Famille f;
    f.start();
    f.app->input(f.app->get_by_label("Prénom"), "Léa");
    // The first submit has a name but no class, so the class message must appear and nothing is
    // stored yet.
    f.app->submit(f.app->get_by_label("Prénom"));
    f.app->get_by_text("Choisis sa classe.");
    f.app->change(f.app->get_by_label("Classe"), "6e");
    f.app->click(f.app->get_by_role("button", "Chouette"));
    f.app->submit(f.app->get_by_label("Prénom"));
    f.settle();
    EXPECT_EQ(f.history.path(), "/hall");
    auto chip = f.app->get_by_role("link", "Léa — changer d'enfant");
    EXPECT_EQ(chip.attr("href"), "/eleves");
    // The hall opens on the class's stage, the class marked.
    EXPECT_EQ(testing::link_to(*f.app, "/classe/6e").attr("href"), "/classe/6e");
    // Only the chosen class gets a link in the hall; link_to throws runtime_error when no link to
    // the path exists.
    EXPECT_THROW(testing::link_to(*f.app, "/classe/cp"), std::runtime_error);
    f.app->get_by_text("Ta classe");
    auto doc = load_eleves_locaux(f.service.host).doc;
    ASSERT_EQ(doc.eleves.size(), 1u);
    EXPECT_EQ(doc.eleves[0].avatar, "chouette");
    EXPECT_EQ(doc.eleves[0].classe, "6e");
}

// Worked numbers. Léa has 3 attempts with 1 error out of 10 each, giving 3 séances and 3 errors
// out of 30 questions. Tom has 1 attempt with 5 errors out of 10, giving an average of (10 − 5) /
// 10 × 20 = 10/20. Léa has no journal, so only her counts are shown and the no-detail text
// appears.
TEST(Famille, TwoChildrenOpenOnTheChooserAndEachSeesOnlyItsOwnNotebook) {
    Famille f;
    f.seed_pupils(kTwoChildren);
    f.seed_notebook("eleve-lea", notebook_with("ce1/maths/lesson/ad-1", 1, 3));
    f.seed_notebook("eleve-tom", notebook_with("6e/maths/lesson/fr-1", 5, 1));
    const std::optional<std::string> tom = "eleve-tom";
    ASSERT_TRUE(append_journal(f.service.host, tom,
                               {"2026-12-15T08:00:30.000Z", "6e/maths/lesson/fr-1", 7, 0, "1/2 + 1/4 = ?", "3/4", "2/6", false}));
    // The test entry lists fr-1, which is where the "à revoir depuis le contrôle" line for Tom
    // comes from.
    ASSERT_TRUE(add_test(f.service.host, tom, {"2026-12-15T08:30:00.000Z", "6e/maths/test/all", {}, {"fr-1"}}));
    f.start();
    EXPECT_EQ(f.history.path(), "/eleves");
    f.app->click(f.app->get_by_text("Léa"));
    f.settle();
    EXPECT_EQ(f.history.path(), "/hall");
    f.go("/parents");
    EXPECT_EQ(f.figure("Séances"), "3");
    EXPECT_EQ(f.figure("Erreurs"), "3 sur 30 questions");
    // Léa has no journal: her lesson's error count stands in, and the parent is told why.
    f.app->get_by_text("3 erreurs sur 30 questions (3 séances)");
    f.app->get_by_text(std::string(kSansDetailText));
    f.app->get_by_text("Aucune leçon à revoir.");

    // Tom's figures, from his own notebook, journal and tests, without changing the current child.
    f.app->click(f.app->get_by_role("button", "Tom"));
    EXPECT_EQ(f.figure("Séances"), "1");
    EXPECT_EQ(f.figure("Moyenne"), "10/20");
    f.app->get_by_text("1/2 + 1/4 = ?");
    f.app->get_by_text("Fractions simples · manquée 1\u00a0fois sur\u00a01");
    f.app->get_by_text("3/4");
    EXPECT_FALSE(f.app->query_by_text(std::string(kSansDetailText)));
    f.app->get_by_text("à revoir depuis le contrôle du 15/12/2026");

    // Switching child: the chip, then the chooser; the live notebook is now Tom's.
    f.app->click(f.app->get_by_role("link", "Léa — changer d'enfant"));
    f.settle();
    f.app->click(f.app->get_by_text("Tom"));
    f.settle();
    f.go("/parents");
    EXPECT_EQ(f.app->get_by_role("button", "Tom").attr("aria-pressed"), "true");
    EXPECT_EQ(f.figure("Séances"), "1");
    // attempts.size() counts lesson keys. Léa's notebook still holds its single key after working
    // as Tom, so Tom's work did not leak into hers.
    EXPECT_EQ(load_carnet(f.service.host, per_pupil_key(kCarnetKey, std::string("eleve-lea"))).attempts.size(), 1u);
}

// The view reads the journal of its period only: a longer period reads further back, and a child
// picked afterwards is read for the period chosen.
TEST(Famille, ALongerPeriodBringsBackOlderMistakes) {
    Famille f;
    f.seed_pupils(kTwoChildren);
    for (const auto* pupil : {"eleve-lea", "eleve-tom"}) {
        Carnet c;
        c.attempts["6e/maths/lesson/fr-1"].push_back(LessonAttempt{"2026-10-16T08:00:00.000Z", 1, 1, 60});
        f.seed_notebook(pupil, c);
        ASSERT_TRUE(append_journal(f.service.host, std::string(pupil),
                                   {"2026-10-16T08:00:00.000Z", "6e/maths/lesson/fr-1", 7, 0, "1/2 + 1/2 = ?", "1", "2/4", false}));
    }
    f.start();
    f.app->click(f.app->get_by_text("Léa"));
    f.settle();
    f.go("/parents");
    EXPECT_FALSE(f.app->query_by_text("1/2 + 1/2 = ?")) << "two months ago, outside the 30 days";
    // Period option values are numbers of days.
    f.app->change(f.app->get_by_label("Période"), "90");
    f.app->get_by_text("1/2 + 1/2 = ?");
    f.app->change(f.app->get_by_label("Période"), "7");
    EXPECT_FALSE(f.app->query_by_text("1/2 + 1/2 = ?"));
    f.app->change(f.app->get_by_label("Période"), "365");
    f.app->click(f.app->get_by_role("button", "Tom"));
    f.app->get_by_text("1/2 + 1/2 = ?");
}

// Reading aloud is set once for each child in the parents' space: a CE1 child hears each
// question by default, a 6e child does not, and changing one child's leaves the other's.
TEST(Famille, EachChildsReadingSettingsAreSetInTheParentsSpace) {
    Famille f;
    f.seed_pupils(kTwoChildren);
    f.start();
    f.app->click(f.app->get_by_text("Léa"));
    f.settle();
    f.go("/parents");
    const auto auto_read = [&f] { return f.app->get_by_role("switch", "Lire chaque question"); };
    f.app->get_by_role("heading", "Lecture à voix haute pour Léa");
    EXPECT_EQ(auto_read().attr("aria-checked"), "true");
    EXPECT_EQ(f.app->get_by_role("switch", "Voix plus lente").attr("aria-checked"), "false");

    f.app->click(f.app->get_by_role("button", "Tom"));
    f.app->get_by_role("heading", "Lecture à voix haute pour Tom");
    EXPECT_EQ(auto_read().attr("aria-checked"), "false");
    f.app->click(auto_read());
    EXPECT_EQ(auto_read().attr("aria-checked"), "true");
    const auto stored = [&f](const char* pupil) {
        return read_state(f.service.host, per_pupil_key(kLectureKey, std::string(pupil)));
    };
    ASSERT_TRUE(stored("eleve-tom"));
    // Tom's stored settings after he toggled only the first switch.
    EXPECT_EQ(decode_reglages(*stored("eleve-tom")), (ReglagesLecture{true, false}));
    EXPECT_FALSE(stored("eleve-lea"));

    // Léa, the child at work, still has her own.
    f.app->click(f.app->get_by_role("button", "Léa"));
    EXPECT_EQ(auto_read().attr("aria-checked"), "true");
    f.app->click(f.app->get_by_role("switch", "Voix plus lente"));
    EXPECT_EQ(decode_reglages(*stored("eleve-lea")), (ReglagesLecture{true, true}));
}

// Retirer buttons follow the stored order, so index 1 is Tom. The list keeps both children until
// the second confirmation. After removal, Tom's notebook file stays in the directory under a name
// carrying a ".removed-" suffix.
TEST(Famille, RemovingAChildAsksTwiceAndKeepsItsNotebookAside) {
    Famille f("/hall");
    f.seed_pupils(kTwoChildren);
    f.seed_notebook("eleve-tom", notebook_with("6e/maths/lesson/fr-1", 5, 1));
    f.start();
    f.go("/parents");
    auto retirer = f.app->all_by_role("button", "Retirer");
    ASSERT_EQ(retirer.size(), 2u);
    f.app->click(retirer[1]);
    f.app->click(f.app->get_by_role("button", "Oui, retirer"));
    f.app->get_by_text("Vraiment ? Tom n'apparaîtra plus dans la liste.");
    EXPECT_EQ(load_eleves_locaux(f.service.host).doc.eleves.size(), 2u) << "nothing removed before the second answer";
    f.app->click(f.app->get_by_role("button", "Retirer Tom définitivement"));
    f.settle();
    EXPECT_EQ(load_eleves_locaux(f.service.host).doc.eleves.size(), 1u);
    EXPECT_FALSE(f.app->query_by_text("Tom"));
    bool kept = false;
    for (const auto& e : fs::directory_iterator(f.etat()))
        kept = kept || e.path().filename().string().starts_with("brindel.carnet.v1.eleve-tom.removed-");
    EXPECT_TRUE(kept);
}

// The space stays locked until the right code is entered: a wrong code shows a message, and
// "Imprimer le bilan" appears only after the correct one.
TEST(Famille, TheParentsCodeGuardsTheSpace) {
    Famille f("/hall");
    f.seed_pupils(kTwoChildren);
    ASSERT_TRUE(set_parent_code(f.service.host, "1234"));
    f.start();
    f.app->click(f.app->get_by_role("link", "Espace parents"));
    f.settle();
    EXPECT_EQ(f.history.path(), "/parents");
    f.app->get_by_text("Ce code est un verrou pour les enfants, pas une protection contre une personne qui utilise le "
                       "compte de cet ordinateur.");
    EXPECT_FALSE(f.app->query_by_text("Imprimer le bilan"));
    f.app->input(f.app->get_by_label("Code parent"), "9999");
    f.app->submit(f.app->get_by_label("Code parent"));
    f.app->get_by_text("Ce n'est pas le bon code.");
    f.app->input(f.app->get_by_label("Code parent"), "1234");
    f.app->submit(f.app->get_by_label("Code parent"));
    f.app->get_by_text("Imprimer le bilan");
}

// Léa's notebook gets one attempt with 6 errors before the test on ad-1, then two attempts with 8
// errors out of 10, so the last mark is (10 − 8) / 10 × 20 = 4/20. The same question is missed in
// both journal entries, hence "manquée 2 fois sur 2".
TEST(Famille, PrintingHandsTheHostAnA4ReportWithVectorCharts) {
    Famille f("/hall");
    f.seed_pupils(kTwoChildren);
    // Two series at 4/20 after the test that put the lesson to review.
    Carnet c = notebook_with("ce1/maths/lesson/ad-1", 8, 2);
    auto& list = c.attempts["ce1/maths/lesson/ad-1"];
    // Inserted at the front so the attempts stay in time order, with this one before the test.
    list.insert(list.begin(), LessonAttempt{"2026-12-10T08:00:00.000Z", 6, 10, 300});
    f.seed_notebook("eleve-lea", c);
    const std::optional<std::string> lea = "eleve-lea";
    ASSERT_TRUE(add_test(f.service.host, lea, {"2026-12-12T10:00:00.000Z", "ce1/maths/test/all", {}, {"ad-1"}}));
    for (const char* when : {"2026-12-10T08:00:10.000Z", "2026-12-15T08:01:10.000Z"})
        ASSERT_TRUE(append_journal(f.service.host, lea, {when, "ce1/maths/lesson/ad-1", 3, 0, "7 + 8 = ?", "15", "14", false}));
    std::optional<PrintJob> job;
    // The fake host captures the job and reports success synchronously through done(nullopt).
    f.service.host.print = [&](PrintJob j, PrintDone done) {
        job = std::move(j);
        done(std::nullopt);
    };
    f.start();
    f.go("/eleves");
    f.app->click(f.app->get_by_text("Léa"));
    f.settle();
    f.go("/parents");
    f.app->click(f.app->get_by_role("button", "Imprimer le bilan"));
    ASSERT_TRUE(job);
    EXPECT_EQ(job->title, "Bilan de Léa");
    for (const char* part : {"@page { size: A4", "<h1>Bilan de Léa</h1>", "CE1 · 30 derniers jours · du 16/11/2026 au 15/12/2026",
                             "<svg", "<polyline",
                             "<strong>Additionner</strong> — à revoir depuis le contrôle du 12/12/2026 · dernier essai : 4/20",
                             "<strong>7 + 8 = ?</strong><br>Additionner · manquée 2\u00a0fois sur\u00a02 · réponse attendue : "
                             "<strong>15</strong>"})
        EXPECT_NE(job->html.find(part), std::string::npos) << part;
    f.app->get_by_text("Le bilan est imprimé.");
    // Days without work must have no "0" or "0 min" label in the charts, while day labels such as
    // the one checked next remain.
    EXPECT_FALSE(std::regex_search(job->html, std::regex(">0 ?(min)?</text>"))) << "no 0 over days without work";
    EXPECT_NE(job->html.find("opacity=\"0.65\">15/12</text>"), std::string::npos) << "the day labels stay";

    // With no print function on the host, the button reports that printing is unavailable instead
    // of failing.
    f.service.host.print = nullptr;
    f.app->click(f.app->get_by_role("button", "Imprimer le bilan"));
    f.app->get_by_text("L'impression n'est pas disponible sur cet ordinateur.");
}

TEST(Famille, TheReportEscapesNamesAndSaysSoWhenThereIsNothingYet) {
    // Builds the view and the document directly, without any app. The name has markup characters,
    // so the document must contain only escaped forms of it.
    BilanVue vue = bilan_vue(Traces{Carnet{}, {}, {}}, nullptr, "<Zoé & co>", std::nullopt, 7, kNow, 0);
    auto html = bilan_document(vue, "15/12/2026");
    EXPECT_NE(html.find("Bilan de &lt;Zoé &amp; co&gt;"), std::string::npos);
    EXPECT_EQ(html.find("<Zoé"), std::string::npos);
    // Questions compare numbers: their signs are text, not markup.
    const std::vector<JournalEntry> journal{{"2026-12-15T08:00:00.000Z", "ce1/maths/lesson/cmp", 1, 0, "3 <b> 5 ?", "<", "&gt;", false}};
    // Questions that compare numbers carry raw < and > signs; both the prompt and the expected
    // answer must come out as text, not markup.
    auto asked = bilan_document(bilan_vue(Traces{Carnet{}, journal, {}}, nullptr, "Zoé", std::nullopt, 7, kNow, 0), "15/12/2026");
    EXPECT_NE(asked.find("<strong>3 &lt;b&gt; 5 ?</strong>"), std::string::npos) << asked;
    EXPECT_NE(asked.find("réponse attendue : <strong>&lt;</strong>"), std::string::npos);
    EXPECT_NE(html.find("Aucune leçon à revoir."), std::string::npos);
    EXPECT_NE(html.find("Aucune erreur sur la période."), std::string::npos);
    // An empty period gives no chart at all, not an empty one.
    EXPECT_EQ(html.find("<svg"), std::string::npos) << "no chart without time or marks";
}

}  // namespace
}  // namespace brindel
