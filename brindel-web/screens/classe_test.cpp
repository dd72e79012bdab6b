/*
 * Tests the class screen through a `ScreenApp` started on a route, sometimes with a seeded
 * notebook. Each test queries the rendered tree by text and role, clicks, and checks the history.
 * `subject_button` finds a subject's header by its aria-expanded attribute and leading title, and
 * `tile_of` reads that header's first child. The seeded notebooks mix keys inside and outside the
 * curriculum so the counts can be traced.
 */
#include "screens/classe.hpp"

#include <gtest/gtest.h>

#include "screens/screen_testing.hpp"

namespace brindel {
namespace {

using testing::link_to;
using testing::ScreenApp;
using namespace ui;

// Only the subject headers carry aria-expanded among these buttons. A missing subject throws,
// which fails the test.
Found subject_button(const TestApp& app, std::string_view title) {
    for (const auto& b : app.all_by_role("button"))
        if (b.attr("aria-expanded") && b.text().starts_with(title)) return b;
    throw std::runtime_error("no subject " + std::string(title));
}

// The subject header's tile: its first child.
const DomNode& tile_of(const Found& header) { return *header.node().children.front(); }

TEST(Classe, UnknownLevelLeadsToTheHall) {
    // "zz" is no level of the test curriculum.
    ScreenApp s("/classe/zz");
    s.start();
    EXPECT_EQ(s.history.path(), "/hall");
    // A single history entry shows the redirect replaced the class URL rather than pushing after
    // it.
    EXPECT_EQ(s.history.entries(), std::vector<std::string>{"/hall"});
}

TEST(Classe, WaitsForTheCurriculum) {
    ScreenApp s("/classe/cp");
    // With `start(false)` the curriculum stays pending, as the waiting text checked below shows,
    // and no redirect happens.
    s.start(false);
    s.app->get_by_text("Chargement — le programme…");
    EXPECT_EQ(s.history.path(), "/classe/cp");
}

// The notebook: every French lesson, one maths lesson, a CP key the curriculum lacks and a CE1
// lesson are done.
Carnet seeded() {
    Carnet c;
    // The "gone" key names a lesson the curriculum lacks, and the CE1 key belongs to another
    // level; neither may count for CP.
    c.done = {"cp/francais/lesson/fr-1", "cp/maths/lesson/gone", "cp/francais/lesson/fr-2",
              "cp/francais/lesson/fr-3", "ce1/maths/lesson/ad-1", "cp/maths/lesson/ma-1"};
    return c;
}

// The same, with series finished: one of a lesson not acquired, one of an acquired lesson, and
// one validated by hand (no questions) that is no practice.
Carnet seeded_with_practice() {
    Carnet c = seeded();
    // Each attempt holds a time, wrong answers, questions and seconds, the order `Curriculum`
    // records. So this is one mistake in 5 on a lesson not acquired.
    c.attempts["cp/maths/lesson/ma-2"] = {{"2026-01-01T10:00:00.000Z", 1, 5, 30}};
    c.attempts["cp/maths/lesson/ma-1"] = {{"2026-01-01T10:00:00.000Z", 0, 5, 30}};
    c.attempts["cp/maths/lesson/gone"] = {{"2026-01-01T10:00:00.000Z", 0, 5, 30}};
    return c;
}

TEST(Classe, ProgressCountsAcquiredAndPractisedLessonsOfTheCurriculumOnly) {
    ScreenApp s("/classe/cp");
    s.seed_carnet(seeded_with_practice());
    s.start();
    s.app->get_by_text("Classe de CP");
    // Acquired: fr-1, fr-2, fr-3 and ma-1; "gone" and the CE1 key are left out. Practised: only
    // ma-2, since ma-1 is already acquired. Total: 3 French plus 2 maths lessons gives 5.
    s.app->get_by_text("4 acquises · 1 pratiquée sur 5");
    struct Case {
        const char* subject;
        const char* chip;
        bool gold;
    };
    // French is 3 of 3, so gold. Maths is 1 of 2. Arts is 0 of 0, and an empty subject never turns
    // gold.
    const Case cases[] = {
        {"Français", "3 acquises · 0 pratiquée sur 3", true},
        {"Mathématiques", "1 acquise · 1 pratiquée sur 2", false},
        {"Arts plastiques", "0 acquise · 0 pratiquée sur 0", false},  // no entry in the curriculum
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.subject);
        auto header = subject_button(*s.app, c.subject);
        EXPECT_NE(header.text().find(c.chip), std::string::npos) << header.text();
        EXPECT_EQ(tile_of(header).has_class("bg-or/25"), c.gold);
        EXPECT_EQ(tile_of(header).has_class("bg-nuit/10"), !c.gold);
    }
}

TEST(Classe, SubjectOpensOnItsMissionsAndLessons) {
    ScreenApp s("/classe/cp");
    s.start();
    auto francais = subject_button(*s.app, "Français");
    EXPECT_EQ(francais.attr("aria-expanded"), "false");
    // Objectives are not in the tree until the panel opens.
    EXPECT_FALSE(s.app->query_by_text("Ce qu'on vise cette année").has_value());
    s.app->click(francais);
    EXPECT_EQ(subject_button(*s.app, "Français").attr("aria-expanded"), "true");
    s.app->get_by_text("Un peu de lecture chaque soir.");
    s.app->get_by_text("Ce qu'on vise cette année");
    s.app->get_by_text("Écrire son prénom");
    s.app->get_by_text("Notions travaillées");
    s.app->get_by_text("Les syllabes");
    s.app->get_by_text("Activités à la maison");
    s.app->get_by_text("Lire une histoire ensemble");
    auto lessons = link_to(*s.app, "/classe/cp/francais");
    // Three lessons give the plural wording with the count.
    EXPECT_EQ(lessons.text(), "Ouvrir les 3 leçons");

    // Without lessons: objectives, but no way to lessons that do not exist.
    s.app->click(subject_button(*s.app, "Arts plastiques"));
    s.app->get_by_text("Dessiner un paysage");
    // Arts has no curriculum lessons, so its open panel has no lessons link.
    EXPECT_THROW(link_to(*s.app, "/classe/cp/arts"), std::runtime_error);

    // A second click closes the panel and drops its body.
    s.app->click(subject_button(*s.app, "Français"));
    EXPECT_FALSE(s.app->query_by_text("Un peu de lecture chaque soir.").has_value());
}

TEST(Classe, BannerLinksTheClassesOfTheSameStage) {
    ScreenApp s("/classe/ce1");
    s.start();
    auto banner = s.app->get_by_role("navigation", "Les classes de l'école");
    std::vector<std::string> labels, hrefs;
    // The navigation's children are the links in document order: CE1's stage holds CP, CE1 and CM2
    // in the test data.
    for (const auto* a : banner.node().children) {
        labels.push_back(Dom::text_of(*a));
        hrefs.push_back(*a->attr("href"));
    }
    EXPECT_EQ(labels, (std::vector<std::string>{"CP", "CE1", "CM2"}));
    EXPECT_EQ(link_to(*s.app, "/classe/ce1").attr("class"),
              "rounded-full bg-white px-3 py-1.5 text-nuit text-sm hover:bg-white/90");
    EXPECT_EQ(link_to(*s.app, "/classe/ce1").attr("aria-current"), "page");
    EXPECT_EQ(link_to(*s.app, "/classe/cp").attr("class"),
              "rounded-full border border-white/25 bg-white/10 px-3 py-1.5 text-sm text-white backdrop-blur-sm "
              "hover:bg-white/20");
    // Another class is a screen of its own: its flags start again.
    s.app->click(subject_button(*s.app, "Mathématiques"));
    // After navigating, maths shows closed again: the new class is a fresh screen whose signals
    // start from false.
    s.app->click(link_to(*s.app, "/classe/cp"));
    s.app->get_by_text("Classe de CP");
    EXPECT_EQ(subject_button(*s.app, "Mathématiques").attr("aria-expanded"), "false");
    s.app->click(link_to(*s.app, "/hall"));
    EXPECT_EQ(s.history.path(), "/hall");
}

TEST(Classe, TeacherCardFlipsToTheClassInFigures) {
    ScreenApp s("/classe/cp");
    s.seed_carnet(seeded());
    s.start();
    // The card's accessible name runs the front face's texts together.
    auto card = s.app->get_by_role("button", "Mme Luneprofesseure des écoles de CPCPCycle 2 · 6-7 ansCliquer pour retourner la carte");
    EXPECT_EQ(card.attr("aria-pressed"), "false");
    EXPECT_EQ(card.attr("class"), "w-60 overflow-hidden rounded-2xl border bg-card text-left shadow-sm");
    s.app->click(card);
    EXPECT_EQ(card.attr("aria-pressed"), "true");
    // The back face counts 3 subjects and, from the seeded notebook, 4 of 5 lessons acquired.
    EXPECT_EQ(card.text(), "Mme LuneLa classe en chiffres Matières3 Leçons acquises4/5 CycleCycle 2 · 6-7 ans");
    s.app->click(card);
    s.app->get_by_text("Cliquer pour retourner la carte");
}

TEST(Classe, ListsTheClassRecitations) {
    ScreenApp s("/classe/cp");
    s.start();
    auto card = link_to(*s.app, "/classe/cp/recitation/la-pluie");
    EXPECT_EQ(card.text(), "Récitation — La pluieAtelier des tests · 3 passages, à apprendre par cœur");
    EXPECT_EQ(card.attr("class"), "flex items-center justify-between gap-3 rounded-2xl border bg-card p-5 text-left hover:bg-muted/40");
    link_to(*s.app, "/classe/cp/recitation/vide");
    // That recitation belongs to CE1, so the CP screen has no link to it.
    EXPECT_THROW(link_to(*s.app, "/classe/cp/recitation/le-vent"), std::runtime_error);  // a CE1 text
    s.app->get_by_text("Programmes officiels de l'Éducation nationale — les missions se cochent au rythme de l'enfant.");
}

}  // namespace
}  // namespace brindel
