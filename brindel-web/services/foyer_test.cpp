/*
 * Tests the household context through a headless app that mounts a probe. The probe shows the
 * current pupil, the pupil count and the first school id, and has one button that chooses "el-7".
 * Household points its ScriptedHost at a fresh temp folder, can store a selection beforehand, and
 * can be given a member service before start(). The remaining tests call the decoders directly.
 */
#include "services/foyer.hpp"

#include <random>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "files.hpp"
#include "services/scripted_host.hpp"
#include "ui/headless.hpp"

namespace brindel {
namespace {

namespace fs = std::filesystem;
using namespace ui;
using testing::ScriptedHost;

struct Household {
    fs::path dir = fs::temp_directory_path() / fmt::format("foyer-test-{}", std::random_device{}());
    ScriptedHost service;
    std::unique_ptr<TestApp> app;
    Household() { service.host.roaming_dir = dir; }
    ~Household() {
        // The app goes first so nothing built on the host outlives the folder it writes to.
        app.reset();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    void store(std::string_view text) { ASSERT_TRUE(write_state(service.host, kEleveKey, text)); }
    void start();
    std::string shown(const char* id) { return app->get_by_test_id(id).text(); }
};

Node HouseholdProbe(const Host* host) {
    auto& f = provide_foyer(*host);
    const auto& schools = f.schools.get();
    return div({}, p({test_id("courant")}, text(f.eleve_courant().value_or("none"))),
               p({test_id("eleves")}, text(std::to_string(f.eleves().size()))),
               p({test_id("schools")}, text(schools ? schools->etablissements.at(0).id : "none")),
               button({on_click([&f] { f.choisir_eleve("el-7"); })}, text("choose")));
}

void Household::start() { app = std::make_unique<TestApp>(component(HouseholdProbe, static_cast<const Host*>(&service.host))); }

// Without a member service the pupils come from an empty local document, so the stored "el-42"
// names nobody, and the test expects no request recorded.
TEST(Foyer, OnThisHostNoPupilIsCurrentWhateverIsStored) {
    Household h;
    h.store(R"("el-42")");
    h.start();
    EXPECT_EQ(h.shown("courant"), "none");
    EXPECT_EQ(h.shown("eleves"), "0");
    EXPECT_TRUE(h.service.requested.empty()) << "no request at all";
}

TEST(Foyer, ChoosingWritesTheEntryAndSurvivesARestart) {
    Household h;
    h.start();
    h.app->click(h.app->get_by_text("choose"));
    EXPECT_EQ(read_state(h.service.host, kEleveKey), R"("el-7")");
    // Restarts with a member service that knows el-7, so the choice written before must come back
    // as current.
    h.app.reset();
    int asked = 0;
    h.service.host.member_service = [&](std::string_view path, std::optional<std::string>, std::function<void(ServiceResult)> done) {
        ++asked;
        // Every other path, the schools included, answers Unavailable.
        if (path == kElevesPath) return done(std::string(R"({"eleves":[{"id":"el-7","firstName":"Léa"}]})"));
        done(Unavailable{});
    };
    h.start();
    EXPECT_EQ(h.shown("courant"), "el-7");
    EXPECT_EQ(h.shown("eleves"), "1");
}

TEST(Foyer, SelectionEntryMustBeExactlyOneString) {
    struct Case {
        const char* stored;
        std::optional<std::string> selection;
    };
    const Case cases[] = {{R"("el-42")", "el-42"}, {"42", std::nullopt}, {R"(["el-42"])", std::nullopt},
                          {R"("a" "b")", std::nullopt}, {"", std::nullopt}};
    for (const auto& c : cases) EXPECT_EQ(decode_selection(c.stored), c.selection) << c.stored;
}

TEST(Foyer, SchoolsLoaderFollowsTheSelectedPupilWhenTheServiceAnswers) {
    Household h;
    h.store(R"("el-1")");
    std::vector<std::string> paths;
    h.service.host.member_service = [&](std::string_view path, std::optional<std::string>, std::function<void(ServiceResult)> done) {
        paths.emplace_back(path);
        if (path == kElevesPath) return done(std::string(R"({"eleves":[{"id":"el-1","firstName":"Léa"}]})"));
        // The schools path carries the selected pupil as a membre query.
        if (path == "/api/etablissements?membre=el-1")
            return done(std::string(
                R"({"etablissements":[{"id":"s1","stage":"primaire","teachers":[]}],"inscriptions":[{"level":"cm1","schoolId":"s1"}]})"));
        // An undecodable answer for el-7, checked below to leave the schools from el-1.
        if (path == "/api/etablissements?membre=el-7") return done(std::string("not json"));
        done(Unavailable{});
    };
    h.start();
    EXPECT_EQ(h.shown("schools"), "s1");
    h.app->click(h.app->get_by_text("choose"));
    // The pupils are asked once, then the schools once per selection.
    EXPECT_EQ(paths, (std::vector<std::string>{"/api/eleves", "/api/etablissements?membre=el-1",
                                               "/api/etablissements?membre=el-7"}));
    EXPECT_EQ(h.shown("schools"), "s1") << "an undecodable answer leaves the previous value";
}

TEST(Foyer, SchoolsDocumentDecoding) {
    auto doc = decode_etablissements(
        R"({"etablissements":[{"id":"s","name":"École","stage":"college","imageUrl":null,"teachers":[{"label":"Maths","name":"M. A"}]}],"inscriptions":[],"foyerUrl":"https://x"})");
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->etablissements[0].teachers[0].name, "M. A");
    EXPECT_EQ(doc->foyerUrl, "https://x");
    // In order: no schools list, a school without stage, an inscription without schoolId.
    const char* bad[] = {R"({"inscriptions":[]})", R"({"etablissements":[{"id":"s","teachers":[]}],"inscriptions":[]})",
                         R"({"etablissements":[],"inscriptions":[{"level":"cm1"}]})"};
    for (const char* text : bad) EXPECT_FALSE(decode_etablissements(text)) << text;
}

}  // namespace
}  // namespace brindel
