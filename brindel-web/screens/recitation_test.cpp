/*
 * Checks how recitation documents are decoded and merged per level, and how the recitation screen
 * behaves when passages are hidden, marked and chosen. It also checks when the notebook receives
 * an attempt, and the redirect, waiting and empty-text cases. The screen tests run in a ScreenApp
 * against the hall test content, with service answers set per test.
 */
#include "screens/recitation.hpp"

#include <gtest/gtest.h>

#include "screens/screen_testing.hpp"

namespace brindel {
namespace {

using testing::ScreenApp;
using namespace ui;

std::string read(const std::filesystem::path& p) {
    std::ifstream in(p);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The bundled file decodes into three texts. Each listed string must then fail: a missing passages
// field, a passage without lines, a wrong root key, text that is not JSON, and an array root.
TEST(Textes, DocumentWithAFieldMissingCountsAsNoTexts) {
    auto bundled = decode_textes(read(testing::kHallContent / "recitations.json"));
    ASSERT_TRUE(bundled.has_value());
    ASSERT_EQ(bundled->size(), 3u);
    EXPECT_EQ((*bundled)[0].passages[1].lines[0], "Une flaque s'étale,");
    for (const char* text : {R"({"texts":[{"key":"a","title":"A","author":"B","level":"cp"}]})",
                             R"({"texts":[{"key":"a","title":"A","author":"B","level":"cp","passages":[{"title":"x"}]}]})",
                             R"({"textes":[]})", "not json", R"([])"}) {
        EXPECT_FALSE(decode_textes(text).has_value()) << text;
    }
}

// Present, absent and null sources all decode, while a numeric source rejects the document.
TEST(Textes, SourceIsOptional) {
    auto textes = decode_textes(
        R"({"texts":[{"key":"a","title":"A","author":"Victor Hugo","level":"cp","passages":[],"source":"Les Contemplations, 1856"},)"
        R"({"key":"b","title":"B","author":"C","level":"cp","passages":[]},)"
        R"({"key":"c","title":"C","author":"C","level":"cp","passages":[],"source":null}]})");
    ASSERT_TRUE(textes.has_value());
    EXPECT_EQ((*textes)[0].source, "Les Contemplations, 1856");
    EXPECT_EQ((*textes)[1].source, std::nullopt);
    EXPECT_EQ((*textes)[2].source, std::nullopt);
    EXPECT_FALSE(decode_textes(R"({"texts":[{"key":"a","title":"A","author":"B","level":"cp","passages":[],"source":3}]})"));
}

// The service adds two cp texts, one of which reuses the bundled key "la-pluie", and one ce1 text
// that must not appear. The expected card texts run the title, author and count together because
// the link's text joins its spans.
TEST(Textes, LoadKeepsTheLevelsTextsBundledFirstThenTheService) {
    ScreenApp s("/classe/cp");
    s.members["/api/eleves"] = R"({"eleves":[]})";
    s.members["/api/recitations"] =
        R"({"texts":[{"key":"maison","title":"La maison","author":"Famille","level":"cp","passages":[]},)"
        R"({"key":"la-pluie","title":"Autre pluie","author":"Famille","level":"cp","passages":[]},)"
        R"({"key":"ailleurs","title":"Ailleurs","author":"Famille","level":"ce1","passages":[]}]})";
    s.start();
    std::vector<std::string> cards;
    for (const auto& a : s.app->all_by_role("link"))
        if (a.attr("href")->find("/recitation/") != std::string::npos) cards.push_back(a.text());
    EXPECT_EQ(cards, (std::vector<std::string>{
                         "Récitation — La pluieAtelier des tests · 3 passages, à apprendre par cœur",
                         "Récitation — Page blancheAtelier des tests · 0 passages, à apprendre par cœur",
                         "Récitation — La maisonFamille · 0 passages, à apprendre par cœur",
                         "Récitation — Autre pluieFamille · 0 passages, à apprendre par cœur"}));
    // The first text with a key wins.
    s.go("/classe/cp/recitation/la-pluie");
    s.app->get_by_role("heading", "La pluie");
}

// The clock is fixed so that the recorded attempt's timestamp can be compared exactly.
struct Reciting : ::testing::Test {
    ScreenApp s{"/classe/cp/recitation/la-pluie"};
    void SetUp() override {
        s.service.host.clock_ms = [] { return std::int64_t{1'780'000'000'000}; };
        s.start();
    }
    void press_known() { s.app->click(s.app->get_by_role("button", "Je le sais")); }
    void chip(int number) { s.app->click(s.app->get_by_role("button", std::to_string(number))); }
    std::string passage_label() {
        for (const auto& p : s.app->all_by_class("uppercase"))
            if (p.text().starts_with("Passage ")) return p.text();
        return "";
    }
    bool blurred() {
        // Looks only at the first "text-lg" element, which is the passage's verse block.
        for (const auto& d : s.app->all_by_class("text-lg")) return d.has_class("blur-sm");
        return false;
    }
    // The notebook key under which recitation_key files this text's attempts.
    std::vector<LessonAttempt> attempts() { return s.carnet_on_disk().attempts["cp/francais/recitation/la-pluie"]; }
};

// After three presses on a three-passage text, exactly one attempt with zero errors out of 3 is
// recorded. The notebook file holds no "seconds" entry for it.
TEST_F(Reciting, MarkingEachPassageInTurnRecordsTheTextOnce) {
    s.app->get_by_text("Classe de CP");
    s.app->get_by_text("0/3 passages");
    EXPECT_EQ(passage_label(), "Passage 1 — Le nuage");
    s.app->click(s.app->get_by_role("button", "Je le cache"));
    EXPECT_TRUE(blurred());
    press_known();
    EXPECT_EQ(passage_label(), "Passage 2 — La flaque");
    EXPECT_FALSE(blurred());
    press_known();
    EXPECT_TRUE(attempts().empty());
    EXPECT_FALSE(s.app->query_by_text("✦ Tout le texte est à toi.").has_value());
    s.app->click(s.app->get_by_role("button", "Je le cache"));
    press_known();
    // The last passage stays, still hidden.
    EXPECT_EQ(passage_label(), "Passage 3 — Le soleil");
    EXPECT_TRUE(blurred());
    s.app->get_by_text("3/3 passages");
    s.app->get_by_text("✦ Tout le texte est à toi.");
    s.app->get_by_text("La récitation est notée dans ton carnet.");
    EXPECT_EQ(attempts(), (std::vector<LessonAttempt>{{"2026-05-28T20:26:40.000Z", 0, 3, std::nullopt}}));
    EXPECT_EQ(s.carnet_on_disk().done, std::vector<std::string>{"cp/francais/recitation/la-pluie"});
    EXPECT_EQ(read(s.carnet_file()).find("seconds"), std::string::npos);

    // Each later press is one more recitation; the text stays done once.
    press_known();
    EXPECT_EQ(attempts().size(), 2u);
    EXPECT_EQ(s.carnet_on_disk().done.size(), 1u);
}

// The attempts persist across visits, so each order is measured against the count it started with.
// Only the third press, the one that completes the set, may add one.
TEST_F(Reciting, TheRecordComesAtThePressThatCompletesTheSetWhateverTheOrder) {
    const std::vector<int> orders[] = {{3, 1, 2}, {2, 3, 1}, {1, 3, 2}};
    for (const auto& order : orders) {
        // A fresh screen each time: leaving it forgets what was marked.
        s.go("/classe/cp");
        s.go("/classe/cp/recitation/la-pluie");
        const std::size_t before = attempts().size();
        for (std::size_t i = 0; i < order.size(); ++i) {
            chip(order[i]);
            press_known();
            EXPECT_EQ(attempts().size(), before + (i + 1 == order.size() ? 1 : 0)) << order[i];
        }
    }
}

// After a chip jump and a press, chip 1 has the plain class, chip 2 the known class and chip 3 the
// current class, title and aria-current.
TEST_F(Reciting, ChipsShowWhereThePupilIsAndUnblurTheChosenPassage) {
    s.app->click(s.app->get_by_role("button", "Je le cache"));
    EXPECT_EQ(s.app->get_by_role("button", "Le revoir").tag(), "button");
    chip(2);
    EXPECT_EQ(passage_label(), "Passage 2 — La flaque");
    EXPECT_FALSE(blurred());
    press_known();  // passage 2 known, on to 3
    EXPECT_EQ(s.app->get_by_role("button", "1").attr("class"),
              "h-8 rounded-full border border-border bg-card px-2.5 font-medium text-muted-foreground text-xs");
    EXPECT_EQ(s.app->get_by_role("button", "2").attr("class"),
              "h-8 rounded-full border border-or/50 bg-or/5 px-2.5 font-medium text-xs");
    EXPECT_EQ(s.app->get_by_role("button", "3").attr("class"),
              "h-8 rounded-full border border-or bg-or/15 px-2.5 font-medium text-xs");
    EXPECT_EQ(s.app->get_by_role("button", "3").attr("title"), "Le soleil");
    EXPECT_EQ(s.app->get_by_role("button", "3").attr("aria-current"), "step");
}

// Both an unknown key and a key outside cp end on the class page, with the history holding no
// entry for the recitation address.
TEST(Recitation, TextThatIsNotThisLevelsGoesBackToTheClass) {
    for (const char* path : {"/classe/cp/recitation/le-vent", "/classe/cp/recitation/absent"}) {
        SCOPED_TRACE(path);
        ScreenApp s("/hall");
        s.start();
        s.go(path);
        EXPECT_EQ(s.history.path(), "/classe/cp");
        EXPECT_EQ(s.history.entries(), (std::vector<std::string>{"/hall", "/classe/cp"}));
    }
}

// Starting without settling shows the waiting message. With the curriculum answer removed, the
// back link keeps the raw level key.
TEST(Recitation, WaitsForTheTextsAndNamesTheClassByKeyUntilTheCurriculumIsThere) {
    ScreenApp s("/classe/cp/recitation/la-pluie");
    s.service.answers.erase("/api/contenu/curriculum.json");
    s.start(false);
    s.app->get_by_text("Chargement — la récitation…");
    s.settle();
    EXPECT_EQ(s.app->get_by_role("heading", "La pluie").tag(), "h1");
    s.app->get_by_text("Classe de cp");
}

// A text with no passages shows 0/0 with no card, no chips and no completion banner.
TEST(Recitation, TextWithoutPassagesShowsNoCardAndNoChips) {
    ScreenApp s("/classe/cp/recitation/vide");
    s.start();
    s.app->get_by_text("0/0 passages");
    EXPECT_FALSE(s.app->query_by_text("Je le sais").has_value());
    EXPECT_TRUE(s.app->all_by_role("navigation", "Passages").empty());
    // Nothing was learnt nor recorded: no claim that it was.
    EXPECT_FALSE(s.app->query_by_text("La récitation est notée dans ton carnet.").has_value());
}

}  // namespace
}  // namespace brindel
