/*
 * Tests the pupils kept on this computer against a real temporary state folder. Each test builds a
 * Poste whose host writes under a fresh temp directory and reads a settable clock, then calls
 * add_eleve_local, remove_eleve_local, load_eleves_locaux and decode_eleves_locaux directly and
 * checks the files left behind. Two tests mount small headless components instead. One swaps the
 * notebook space per pupil through a keyed component. The other drives provide_foyer through
 * buttons, covering add, remove and restart.
 */
#include "services/eleves_locaux.hpp"

#include <fstream>
#include <random>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "files.hpp"
#include "services/carnet.hpp"
#include "services/scripted_host.hpp"
#include "ui/headless.hpp"

namespace brindel {
namespace {

namespace fs = std::filesystem;
using namespace ui;
using testing::ScriptedHost;

// The folder name carries a random number so repeated or parallel runs do not share a state
// folder; the destructor removes it through the error_code overload, so a failed cleanup does not
// throw.
struct Poste {
    fs::path dir = fs::temp_directory_path() / fmt::format("eleves-test-{}", std::random_device{}());
    ScriptedHost service;
    // Milliseconds returned by the host clock; tests bump it before a second add so the second
    // pupil is created at a later instant.
    std::int64_t now = 1'765'800'000'000;  // 2025-12-15
    Poste() {
        service.host.roaming_dir = dir;
        // The clock lambda captures this, so a Poste must stay where it was built: a copy would
        // still read the original's now.
        service.host.clock_ms = [this] { return now; };
    }
    ~Poste() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    const Host& host() const { return service.host; }
    // The state folder under the roaming directory, as these tests expect it; file() maps a store
    // key to its .json file there.
    fs::path etat() const { return dir / "marvelin-brindel/etat"; }
    fs::path file(std::string_view key) const { return etat() / (std::string(key) + ".json"); }
    // A missing file reads as a visible marker, so an equality check against expected bytes fails
    // and shows that marker.
    std::string bytes(const fs::path& p) const { return read_text_file(p).value_or("<missing>"); }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        // directory_iterator gives no fixed order, so the names are sorted to keep failure
        // messages stable.
        for (const auto& e : fs::directory_iterator(etat())) out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }
};

TEST(ElevesLocaux, TheFirstPupilAdoptsTheNotebookKeptSoFarByteForByte) {
    Poste p;
    fs::create_directories(p.etat());
    // Spacing and order no encoder of ours would write: the adoption must not re-encode.
    const std::string old = "{ \"attempts\": {\"cp/maths/lesson/a\": [{\"at\":\"2025-01-02T10:00:00.000Z\",\"errors\":1,"
                            "\"total\":6, \"seconds\": 90}]},\n  \"done\": [\"cp/maths/lesson/a\"] }\n";
    // Written before any pupil exists, under the bare notebook key, which per_pupil_key gives when
    // nobody is selected.
    std::ofstream(p.file(kCarnetKey)) << old;

    auto lea = add_eleve_local(p.host(), "  Léa ", "ce1", "renard");
    ASSERT_TRUE(lea);
    EXPECT_EQ(lea->firstName, "Léa");
    // The adopted notebook must sit under Léa's per-pupil key with identical bytes, and the bare
    // entry must be gone so a later pupil cannot adopt it again.
    EXPECT_EQ(p.bytes(p.file(per_pupil_key(kCarnetKey, lea->id))), old);
    EXPECT_FALSE(fs::exists(p.file(kCarnetKey)));

    // A later clock value for the second pupil, whose id must differ from Léa's.
    ++p.now;
    auto tom = add_eleve_local(p.host(), "Tom", "4e", "ours");
    ASSERT_TRUE(tom);
    EXPECT_NE(tom->id, lea->id);
    EXPECT_FALSE(fs::exists(p.file(per_pupil_key(kCarnetKey, tom->id)))) << "only the first pupil adopts";
    auto doc = load_eleves_locaux(p.host());
    ASSERT_EQ(doc.doc.eleves.size(), 2u);
    EXPECT_EQ(doc.doc.eleves[1].classe, "4e");
    // The first entry keeps the clock value from its own creation, written as ISO text with
    // milliseconds, not the bumped value.
    EXPECT_EQ(doc.doc.eleves[0].createdAt, "2025-12-15T12:00:00.000Z");
}

// The slot initializer counts how many scopes are built for this component; each click records one
// attempt in the notebook that provide_carnet gives for this pupil.
Node TwoNotebooks(const Host* host, std::optional<std::string> pupil, int* mounts) {
    current_scope().slot<int>([mounts] { return ++*mounts; });
    auto& c = provide_carnet(*host, pupil);
    return div({}, p({test_id("count")}, text(std::to_string(c.carnet.get().attempts.size()))),
               button({on_click([c] { c.record("cp/maths/lesson/x", LessonAttempt{"2025-12-15T10:00:00.000Z", 0, 5, 30}, true); })},
                      text("record")));
}

Node Switcher(const Host* host, Signal<std::optional<std::string>> pupil, int* mounts) {
    // Keyed by the pupil id (empty when none), so a change of pupil drops the subtree and mounts
    // TwoNotebooks anew with the new pupil instead of reusing one notebook for both.
    return keyed(pupil.get().value_or(""), component(TwoNotebooks, host, pupil.get(), mounts));
}

TEST(ElevesLocaux, TwoPupilsNotebooksStayApartWhenTheSpaceIsRemountedPerPupil) {
    Poste p;
    Signal<std::optional<std::string>> pupil(std::string("eleve-a"));
    int mounts = 0;
    TestApp app(component(Switcher, &p.host(), pupil, &mounts));
    app.click(app.get_by_text("record"));
    EXPECT_EQ(app.get_by_test_id("count").text(), "1");
    pupil.set(std::string("eleve-b"));
    app.run_until_idle();
    // Two mounts: the key change built a new scope rather than updating the old one.
    EXPECT_EQ(mounts, 2);
    EXPECT_EQ(app.get_by_test_id("count").text(), "0") << "the other child's notebook starts empty";
    pupil.set(std::string("eleve-a"));
    app.run_until_idle();
    EXPECT_EQ(app.get_by_test_id("count").text(), "1");
    // Only eleve-a's entry exists on disk: eleve-b never recorded anything, and the bare key was
    // never used because a pupil was always given.
    EXPECT_EQ(load_carnet(p.host(), per_pupil_key(kCarnetKey, std::string("eleve-a"))).attempts.size(), 1u);
    EXPECT_FALSE(fs::exists(p.file(per_pupil_key(kCarnetKey, std::string("eleve-b")))));
    EXPECT_FALSE(fs::exists(p.file(kCarnetKey)));
}

TEST(ElevesLocaux, RemovingAPupilMovesItsNotebookAsideAndNeverDeletesIt) {
    Poste p;
    auto lea = add_eleve_local(p.host(), "Léa", "ce1", "chat");
    ASSERT_TRUE(lea);
    const std::string key = per_pupil_key(kCarnetKey, lea->id);
    Carnet c;
    c.done.push_back("ce1/maths/lesson/a");
    ASSERT_TRUE(store_carnet(p.host(), c, key));
    const std::string bytes = p.bytes(p.file(key));

    // An unknown id returns false; Léa and her notebook must still be there for the next call.
    EXPECT_FALSE(remove_eleve_local(p.host(), "eleve-nobody"));
    ASSERT_TRUE(remove_eleve_local(p.host(), lea->id));
    EXPECT_TRUE(load_eleves_locaux(p.host()).doc.eleves.empty());
    EXPECT_FALSE(fs::exists(p.file(key)));
    // The aside file is found by its prefix because remove_eleve_local chooses the suffix; exactly
    // one must exist and hold the notebook's bytes unchanged.
    std::vector<std::string> aside;
    for (const auto& n : p.names())
        if (n.starts_with(key + ".removed-")) aside.push_back(n);
    ASSERT_EQ(aside.size(), 1u) << fmt::format("{}", fmt::join(p.names(), " "));
    EXPECT_EQ(p.bytes(p.etat() / aside[0]), bytes);
}

TEST(ElevesLocaux, AnUnreadablePupilsFileIsSetAsideWithAMessage) {
    Poste p;
    fs::create_directories(p.etat());
    // Truncated JSON, so decoding fails and the file must be moved aside.
    std::ofstream(p.file(kElevesLocauxKey)) << "{\"eleves\": [oops";
    auto read = load_eleves_locaux(p.host());
    EXPECT_TRUE(read.doc.eleves.empty());
    ASSERT_TRUE(read.notice);
    EXPECT_NE(read.notice->find("mise de côté"), std::string::npos) << *read.notice;
    bool kept = false;
    for (const auto& n : p.names())
        if (n.starts_with(std::string(kElevesLocauxKey) + ".unreadable-"))
            kept = p.bytes(p.etat() / n) == "{\"eleves\": [oops";
    EXPECT_TRUE(kept);
    // A new pupil can be added after that, into a fresh document.
    EXPECT_TRUE(add_eleve_local(p.host(), "Léa", "cp", "lapin"));
    EXPECT_EQ(load_eleves_locaux(p.host()).doc.eleves.size(), 1u);
}

TEST(ElevesLocaux, DocumentsThatCouldNameAnotherFileOrAreMalformedAreRefused) {
    const char* good = R"({"eleves":[{"id":"eleve-1","firstName":"Léa","classe":"ce1","avatar":"chat","createdAt":"x"}]})";
    EXPECT_TRUE(decode_eleves_locaux(good));
    // Each entry breaks one rule: an id with a parent step, an id with a slash, a missing
    // createdAt, two pupils sharing one id, eleves not a list, sansEnfant not a boolean, and a top
    // level that is not an object.
    const char* bad[] = {
        R"({"eleves":[{"id":"../carnet","firstName":"L","classe":"ce1","avatar":"chat","createdAt":"x"}]})",
        R"({"eleves":[{"id":"a/b","firstName":"L","classe":"ce1","avatar":"chat","createdAt":"x"}]})",
        R"({"eleves":[{"id":"eleve-1","firstName":"L","classe":"ce1","avatar":"chat"}]})",
        R"({"eleves":[{"id":"e","firstName":"L","classe":"c","avatar":"a","createdAt":"x"},{"id":"e","firstName":"M","classe":"c","avatar":"a","createdAt":"x"}]})",
        R"({"eleves":{}})",
        R"({"eleves":[],"sansEnfant":"yes"})",
        "[]",
    };
    for (const char* text : bad) EXPECT_FALSE(decode_eleves_locaux(text)) << text;
}

TEST(ElevesLocaux, RefusedInputAddsNobody) {
    Poste p;
    struct Case {
        const char* name;
        const char* classe;
        const char* avatar;
    };
    // In order: a name that is blank after trimming, an empty class, a class with a path step, an
    // avatar not among the drawn pictures, and a control character in the name (the literal is
    // split so the hex escape does not swallow the a).
    const Case cases[] = {{"   ", "ce1", "chat"}, {"Léa", "", "chat"}, {"Léa", "../x", "chat"},
                          {"Léa", "ce1", "dragon"}, {"L\x01" "a", "ce1", "chat"}};
    for (const auto& c : cases) EXPECT_FALSE(add_eleve_local(p.host(), c.name, c.classe, c.avatar)) << c.name;
    EXPECT_TRUE(load_eleves_locaux(p.host()).doc.eleves.empty());
}

Node FoyerProbe(const Host* host) {
    auto& f = provide_foyer(*host);
    std::string names;
    for (const auto& e : f.eleves()) names += e.firstName + ";";
    return div({}, p({test_id("courant")}, text(f.eleve_courant().value_or("none"))), p({test_id("names")}, text(names)),
               p({test_id("classe")}, text(f.classe_courante().value_or("none"))),
               button({on_click([&f] { f.ajouter_eleve("Léa", "ce1", "renard"); })}, text("add lea")),
               button({on_click([&f] { f.ajouter_eleve("Tom", "4e", "ours"); })}, text("add tom")),
               button({on_click([&f] {
                          for (const auto& e : f.eleves())
                              if (e.firstName == "Tom") f.retirer_eleve(e.id);
                      })},
                      text("remove tom")));
}

TEST(ElevesLocaux, TheHouseholdTakesItsPupilsFromThisComputer) {
    Poste p;
    // Held by pointer so the app can be destroyed and built again over the same folder, as a
    // restart would.
    auto app = std::make_unique<TestApp>(component(FoyerProbe, &p.host()));
    EXPECT_EQ(app->get_by_test_id("courant").text(), "none");
    app->click(app->get_by_text("add lea"));
    EXPECT_EQ(app->get_by_test_id("names").text(), "Léa;");
    EXPECT_EQ(app->get_by_test_id("classe").text(), "ce1");
    ++p.now;
    app->click(app->get_by_text("add tom"));
    EXPECT_EQ(app->get_by_test_id("classe").text(), "4e") << "adding selects the new child";
    // Tom was selected, so removing him clears the selection; with Léa alone left, eleve_courant
    // falls back to her id.
    app->click(app->get_by_text("remove tom"));
    EXPECT_EQ(app->get_by_test_id("courant").text().substr(0, 6), "eleve-") << "the lone pupil is current";
    EXPECT_EQ(app->get_by_test_id("classe").text(), "ce1");

    // A restart reads the same household.
    app.reset();
    app = std::make_unique<TestApp>(component(FoyerProbe, &p.host()));
    EXPECT_EQ(app->get_by_test_id("names").text(), "Léa;");
    EXPECT_EQ(app->get_by_test_id("classe").text(), "ce1");
}

}  // namespace
}  // namespace brindel
