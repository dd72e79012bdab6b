/*
 * Tests the hall through a ScreenApp that renders the screen and lets the tests click and query
 * its DOM. Small helpers find class cards by the "group" class that ClassCard sets, stage buttons
 * by the start of their text, and the panel's figures by its structure. household() sets up a
 * two-pupil family with Léa current, through the stored pupil file and a schools document per
 * pupil. The tests check, stage by stage, the panel's figures, heading, school details and note,
 * the class cards and their counts, and the pupil banner's chooser.
 */
#include "screens/hall.hpp"

#include <gtest/gtest.h>

#include "screens/screen_testing.hpp"

namespace brindel {
namespace {

using testing::link_to;
using testing::ScreenApp;
using namespace ui;

// Returns the hrefs of the class cards in page order; other links such as "Espace parents" lack
// the "group" class.
std::vector<std::string> card_targets(const TestApp& app) {
    std::vector<std::string> out;
    for (const auto& a : app.all_by_role("link"))
        if (a.has_class("group")) out.push_back(*a.attr("href"));
    return out;
}

// The stage button whose text begins with the title (title and tagline run together).
Found stage_button(const TestApp& app, std::string_view title) {
    // Returns the first button whose text starts with the title; no two stage titles share a
    // prefix. Throws when none matches, so the test fails with the missing title.
    for (const auto& b : app.all_by_role("button"))
        if (b.text().starts_with(title)) return b;
    throw std::runtime_error("no stage button " + std::string(title));
}

// The panel's figures in reading order: each value, then its caption.
std::vector<std::string> figures(const TestApp& app) {
    std::vector<std::string> out;
    // The panel is the first element with bg-nuit, and its last child is the figure grid, each
    // figure holding a value span and a caption span. These tests use no household, so no address
    // or note follows the grid.
    for (const auto& f : app.get_by_class("bg-nuit").node().children.back()->children)
        for (const auto* part : f->children) out.push_back(Dom::text_of(*part));
    return out;
}

TEST(Hall, EachStageShowsItsFiguresAndClasses) {
    struct Case {
        const char* button;
        std::vector<std::string> figures;  // value, caption; three times
        std::vector<std::string> cards;
    };
    // The fixture: CP (5 lessons), CE1 (1), CM2 (none) are primary; 6e (1) is lower secondary;
    // "Petite section" has a stage the hall does not know. The lessons are counted as the class
    // page counts them, never the objectives.
    const Case cases[] = {
        {"École primaire", {"CP → CM2", "3 classes", "6", "matières", "6", "leçons"}, {"/classe/cp", "/classe/ce1", "/classe/cm2"}},
        {"Collège", {"6e → 3e", "1 classes", "8 à 10", "matières", "1", "leçons"}, {"/classe/6e"}},
        {"Lycée", {"2de → Tle", "0 classes", "6 à 10", "matières", "0", "leçons"}, {}},
        {"École supérieure", {"Bac +", "filières", "—", "matières", "Bientôt", "leçons"}, {}},
    };
    ScreenApp s;
    s.start();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        s.app->click(stage_button(*s.app, c.button));
        EXPECT_EQ(figures(*s.app), c.figures);
        EXPECT_EQ(card_targets(*s.app), c.cards);
        // The level whose stage the table lacks never appears, whichever stage is shown.
        EXPECT_EQ(s.app->query_by_text("Petite section"), std::nullopt);
        EXPECT_EQ(s.app->query_by_text("Le programme de l'école supérieure arrive.").has_value(),
                  std::string(c.button) == "École supérieure");
        // Every stage button is checked on each pass, so exactly the clicked one is pressed and
        // styled. The tutor's floating button is skipped.
        for (const auto& b : s.app->all_by_role("button")) {
            if (b.has_class("pibou-ticket-coin")) continue;  // the tutor floats over every screen
            bool picked = b.text().starts_with(c.button);
            EXPECT_EQ(b.attr("aria-pressed"), picked ? "true" : "false");
            EXPECT_EQ(b.attr("class"), picked ? "rounded-2xl border-2 border-or bg-or/10 p-4 text-left"
                                              : "rounded-2xl border bg-card p-4 text-left hover:bg-muted/40");
        }
    }
}

// Lycée is clicked and the user leaves for a class page and comes back. The hall then shows
// primaire again with its 3 cards, so the picked stage does not outlive the visit.
TEST(Hall, PrimaryIsPickedAgainOnEveryVisit) {
    ScreenApp s;
    s.start();
    s.app->click(stage_button(*s.app, "Lycée"));
    EXPECT_TRUE(card_targets(*s.app).empty());
    s.go("/classe/cp");
    s.history.back();
    s.settle();
    EXPECT_EQ(stage_button(*s.app, "École primaire").attr("aria-pressed"), "true");
    EXPECT_EQ(card_targets(*s.app).size(), 3u);
}

TEST(Hall, ClassCardNamesItsClassAndLeadsToIt) {
    ScreenApp s;
    s.start();
    auto card = link_to(*s.app, "/classe/cp");
    // The card's text runs together: label, "cycle · age", then the subjects, lessons and teacher
    // line.
    EXPECT_EQ(card.text(), "CPCycle 2 · 6-7 ans 3 matières · 0/5 leçons acquises — Mme Lune");
    EXPECT_TRUE(card.attr("class")->starts_with("group flex flex-col overflow-hidden rounded-xl border bg-card text-left"));
    s.app->click(card);
    EXPECT_EQ(s.history.path(), "/classe/cp");
}

// The hall's card and the class page count the same thing: the class's lessons, and those the
// notebook holds as acquired (a done key the curriculum no longer has is not counted).
TEST(Hall, ClassCardCountsTheLessonsAsTheClassPageDoes) {
    // Of the four done keys, fr-1 and fr-2 are CP lessons. "gone" is not in the curriculum and the
    // ce1 key belongs to another class, so both the card and the class page's flipped card read
    // 2/5.
    ScreenApp s;
    Carnet c;
    c.done = {"cp/francais/lesson/fr-1", "cp/maths/lesson/gone", "cp/francais/lesson/fr-2", "ce1/maths/lesson/ad-1"};
    s.seed_carnet(c);
    s.start();
    EXPECT_EQ(link_to(*s.app, "/classe/cp").text(), "CPCycle 2 · 6-7 ans 3 matières · 2/5 leçons acquises — Mme Lune");
    s.app->click(link_to(*s.app, "/classe/cp"));
    auto card = s.app->get_by_role("button", "Mme Luneprofesseure des écoles de CPCPCycle 2 · 6-7 ansCliquer pour retourner la carte");
    s.app->click(card);
    EXPECT_NE(card.text().find("Leçons acquises2/5"), std::string::npos) << card.text();
}

// Without a current pupil there is no banner and no note. The only images are the class frescoes
// and the tutor's portrait, so no school photo is shown.
TEST(Hall, WithoutAPupilThereIsNoBannerPhotoOrNote) {
    ScreenApp s;
    s.start();
    EXPECT_FALSE(s.app->query_by_text("Changer d'enfant").has_value());
    EXPECT_EQ(s.app->html().find("Parcours de"), std::string::npos);
    EXPECT_EQ(s.app->html().find("Cette école n'a pas encore de nom ici"), std::string::npos);
    EXPECT_TRUE(s.app->get_by_role("heading", "École primaire").exists());
    // Only the class cards' pictures: no school photo.
    for (const auto& img : s.app->all_by_role("img")) {
        if (img.has_class("pibou-ticket-avatar")) continue;  // the tutor's portrait
        EXPECT_TRUE(img.attr("src")->starts_with("fresques/")) << img.html();
    }
}

// A household with two pupils, Léa current; the schools document is the case's.
void household(ScreenApp& s, std::string schools) {
    // Léa is el-1 and Tom el-2. Léa's schools document is the case's own and Tom's is empty. The
    // stored pupil file makes Léa current at start.
    s.members["/api/eleves"] = R"({"eleves":[{"id":"el-1","firstName":"Léa"},{"id":"el-2","firstName":"Tom"}]})";
    s.members["/api/etablissements?membre=el-1"] = std::move(schools);
    s.members["/api/etablissements?membre=el-2"] = R"({"etablissements":[],"inscriptions":[]})";
    std::filesystem::create_directories(s.roaming / "marvelin-brindel/etat");
    std::ofstream(s.roaming / "marvelin-brindel/etat/brindel.eleve.v1.json") << R"("el-1")";
}

TEST(Hall, PanelShowsTheSchoolOfThePickedStage) {
    const std::string schools =
        R"({"etablissements":[)"
        R"({"id":"a","name":"École des Tilleuls","stage":"primaire","teachers":[]},)"
        R"({"id":"b","name":"École du Port","stage":"primaire","imageUrl":"https://img.test/port.jpg",)"
        R"("address":"2 quai Sud","teachers":[{"label":"CM2","name":"Mme Roux"},{"label":"  ","name":"M. Gris"}]},)"
        R"({"id":"c","name":"Collège Jean Moulin","stage":"college","teachers":[]}],)";
    struct Case {
        const char* what;
        std::string inscriptions;
        const char* stage;
        const char* heading;
    };
    // The schools string ends inside the object, so each case's inscriptions complete the JSON.
    // Case three: cm2 points to the unknown "zz", which ends the search, and the stage's first
    // school, Tilleuls, wins over the cp enrolment at "b".
    const Case cases[] = {
        {"the later level wins whatever the document order",
         R"("inscriptions":[{"level":"cm2","schoolId":"b"},{"level":"cp","schoolId":"a"}]})", "École primaire",
         "École du Port"},
        {"the later level wins, second order", R"("inscriptions":[{"level":"cp","schoolId":"a"},{"level":"cm2","schoolId":"b"}]})",
         "École primaire", "École du Port"},
        {"an unknown school falls back on the stage's first",
         R"("inscriptions":[{"level":"cm2","schoolId":"zz"},{"level":"cp","schoolId":"b"}]})", "École primaire",
         "École des Tilleuls"},
        {"no enrolment at the stage: the stage's first school", R"("inscriptions":[{"level":"cp","schoolId":"b"}]})",
         "Collège", "Collège Jean Moulin"},
        {"no school of the stage", R"("inscriptions":[{"level":"cp","schoolId":"b"}]})", "Lycée", "Lycée"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScreenApp s;
        household(s, schools + c.inscriptions);
        s.start();
        s.app->click(stage_button(*s.app, c.stage));
        auto heading = s.app->get_by_role("heading", c.heading);
        // The heading must be the panel's h2, not some other text with the same name.
        EXPECT_EQ(heading.tag(), "h2");
    }
}

TEST(Hall, SchoolPanelCarriesPhotoTeachersAddressAndTheStageLine) {
    ScreenApp s;
    // The teacher label "  " is blank, so M. Gris shows without a label while Mme Roux shows as
    // "CM2 — Mme Roux".
    household(s, 
        R"({"etablissements":[{"id":"b","name":"École du Port","stage":"primaire","imageUrl":"https://img.test/port.jpg",)"
        R"("address":"2 quai Sud","teachers":[{"label":"CM2","name":"Mme Roux"},{"label":"  ","name":"M. Gris"}]}],)"
        R"("inscriptions":[{"level":"cm2","schoolId":"b"}],"foyerUrl":"https://marvelin.test/foyer"})");
    s.start();
    EXPECT_EQ(s.app->get_by_role("img", "École du Port").attr("src"), "https://img.test/port.jpg");
    s.app->get_by_text("École primaire · Les fondations");
    s.app->get_by_text("CM2 — Mme Roux");
    s.app->get_by_text("M. Gris");
    s.app->get_by_text("2 quai Sud");
    // A school was found: no note.
    EXPECT_FALSE(s.app->query_by_text("Ouvrir mon espace Marvelin").has_value());
}

TEST(Hall, PupilWithoutSchoolGetsTheNoteAndTheLinkToTheirSpace) {
    ScreenApp s;
    // No school exists for any stage, so the panel carries the note, with the household link taken
    // from foyerUrl.
    household(s, R"({"etablissements":[],"inscriptions":[],"foyerUrl":"https://marvelin.test/foyer"})");
    s.start();
    s.app->get_by_text(
        "Cette école n'a pas encore de nom ici — le sien, sa photo, ses professeurs se renseignent dans votre espace, "
        "sur la fiche de votre enfant.");
    auto space = s.app->get_by_role("link", "Ouvrir mon espace Marvelin");
    EXPECT_EQ(space.attr("href"), "https://marvelin.test/foyer");
    EXPECT_EQ(space.attr("target"), "_blank");
    EXPECT_TRUE(space.attr("rel")->find("noreferrer") != std::string::npos);
}

TEST(Hall, BannerNamesThePupilAndItsChooserSwitchesPupil) {
    ScreenApp s;
    household(s, R"({"etablissements":[],"inscriptions":[]})");
    s.start();
    s.app->get_by_text("Parcours de Léa");
    s.app->click(s.app->get_by_role("button", "Changer d'enfant"));
    // Choosing Tom updates the banner and closes the chooser. Léa's name then appears nowhere, and
    // the stored pupil file now holds "el-2".
    s.app->click(s.app->get_by_role("button", "Tom"));
    s.app->get_by_text("Parcours de Tom");
    EXPECT_TRUE(s.app->get_by_role("button", "Changer d'enfant").exists());
    EXPECT_FALSE(s.app->query_by_text("Léa").has_value());
    std::ifstream in(s.roaming / "marvelin-brindel/etat/brindel.eleve.v1.json");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), R"("el-2")");
}

TEST(Hall, ChooserIsOfferedOnlyToAFamilyOfSeveralWithoutAccounts) {
    // A single pupil, and two pupils of whom one has an account, both hide the chooser. Only two
    // pupils without accounts get it.
    const std::pair<const char*, bool> cases[] = {
        {R"({"eleves":[{"id":"el-1","firstName":"Léa"}]})", false},
        {R"({"eleves":[{"id":"el-1","firstName":"Léa"},{"id":"el-2","firstName":"Tom","userId":"u-2"}]})", false},
        {R"({"eleves":[{"id":"el-1","firstName":"Léa"},{"id":"el-2","firstName":"Tom"}]})", true},
    };
    for (const auto& [pupils, offered] : cases) {
        SCOPED_TRACE(pupils);
        ScreenApp s;
        household(s, R"({"etablissements":[],"inscriptions":[]})");
        s.members["/api/eleves"] = pupils;
        s.start();
        s.app->get_by_text("Parcours de Léa");
        EXPECT_EQ(s.app->query_by_text("Changer d'enfant").has_value(), offered);
    }
}

}  // namespace
}  // namespace brindel
