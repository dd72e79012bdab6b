/*
 * Tests how notebook keys follow code renames, at three levels. The pure key mapping is checked
 * against a small hand-built table. A notebook holding items under both old and new keys is folded
 * into one. The bundled pack's own rename table is checked against its curriculum. A last test
 * runs a headless app against a scripted service that serves the pack, with an old-key notebook
 * written to a temporary roaming directory, and checks that the window reads it under the new code
 * once the curriculum has loaded.
 */
#include "services/code_renames.hpp"

#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <unistd.h>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "files.hpp"
#include "services/content.hpp"
#include "services/scripted_host.hpp"
#include "ui/headless.hpp"

namespace brindel {
namespace {

namespace fs = std::filesystem;
using namespace ui;
using testing::ScriptedHost;

const fs::path kPack = fs::path(BRINDEL_SOURCE_DIR) / "content" / "api" / "contenu";

// Only the time and the error count vary between attempts; the last two fields are fixed, so two
// attempts compare equal exactly when their time and errors match.
LessonAttempt at(std::string when, std::uint64_t errors = 0) { return {std::move(when), errors, 10, 30}; }

// Renames are set for two lesson scopes but for chapters in cm1/maths only, so the cases can show
// that a code renamed in one scope or kind is left alone in another.
CodeRenames small_renames() {
    CodeRenames r;
    r.lessons["cm1/maths"] = {{"les-fractions", "CM1-MAT-04"}, {"les-angles", "CM1-MAT-09"}};
    r.lessons["cp/francais"] = {{"les-voyelles", "CP-FRA-01"}};
    r.chapters["cm1/maths"] = {{"ch-fractions", "CM1-MAT-CH02"}};
    return r;
}

TEST(CodeRenames, ItemKeys) {
    const auto r = small_renames();
    const struct {
        const char* key;
        const char* expected;
    } cases[] = {
        {"cm1/maths/lesson/les-fractions", "cm1/maths/lesson/CM1-MAT-04"},
        {"cp/francais/lesson/les-voyelles", "cp/francais/lesson/CP-FRA-01"},
        {"cm1/maths/test/ch-fractions", "cm1/maths/test/CM1-MAT-CH02"},
        // A chapter code under a lesson item, or the reverse, is not the same thing.
        {"cm1/maths/lesson/ch-fractions", "cm1/maths/lesson/ch-fractions"},
        {"cm1/maths/test/les-fractions", "cm1/maths/test/les-fractions"},
        {"cm1/maths/test/all", "cm1/maths/test/all"},
        {"cm2/maths/lesson/les-fractions", "cm2/maths/lesson/les-fractions"},
        {"cm1/maths/lesson/CM1-MAT-04", "cm1/maths/lesson/CM1-MAT-04"},
        {"cp/francais/recitation/les-voyelles", "cp/francais/recitation/les-voyelles"},
        {"cm1/maths/lesson/", "cm1/maths/lesson/"},
        {"cm1/maths", "cm1/maths"},
        {"", ""},
    };
    // Streaming the key into the failure message names the row that failed.
    for (const auto& c : cases) EXPECT_EQ(renamed_item_key(c.key, r), c.expected) << c.key;
}

TEST(CodeRenames, OldAndNewKeysFoldWithoutLoss) {
    Carnet c;
    c.done = {"cm1/maths/lesson/CM1-MAT-04", "cm1/maths/lesson/les-fractions", "cm1/maths/lesson/les-angles",
              "cm1/maths/test/all"};
    // The third-day attempt is identical under both keys, and the expected list holds it once: an
    // attempt present under both keys is merged, not repeated.
    c.attempts["cm1/maths/lesson/les-fractions"] = {at("2026-01-01T10:00:00.000Z", 3), at("2026-01-03T10:00:00.000Z")};
    c.attempts["cm1/maths/lesson/CM1-MAT-04"] = {at("2026-01-02T10:00:00.000Z", 1), at("2026-01-03T10:00:00.000Z")};
    c.attempts["cm1/maths/test/ch-fractions"] = {at("2026-01-05T10:00:00.000Z", 2)};

    const Carnet r = follow_code_renames(c, small_renames());
    // CM1-MAT-04 is already first; les-fractions maps onto it again and is dropped, les-angles
    // becomes CM1-MAT-09 in its place, and test/all is untouched.
    EXPECT_EQ(r.done, (std::vector<std::string>{"cm1/maths/lesson/CM1-MAT-04", "cm1/maths/lesson/CM1-MAT-09",
                                                "cm1/maths/test/all"}));
    EXPECT_EQ(r.attempts.at("cm1/maths/lesson/CM1-MAT-04"),
              (std::vector<LessonAttempt>{at("2026-01-01T10:00:00.000Z", 3), at("2026-01-02T10:00:00.000Z", 1),
                                          at("2026-01-03T10:00:00.000Z")}));
    EXPECT_EQ(r.attempts.at("cm1/maths/test/CM1-MAT-CH02"), c.attempts.at("cm1/maths/test/ch-fractions"));
    // Two keys remain: the two lesson keys fold into one and the chapter test is renamed.
    EXPECT_EQ(r.attempts.size(), 2u);
    // Renaming twice changes nothing more: the loaded notebook settles at once.
    EXPECT_EQ(follow_code_renames(r, small_renames()), r);
}

// Reads the whole file as bytes; a file that cannot be opened gives an empty string.
std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every code the pack renamed: a notebook holding the old keys shows the lessons and chapter
// tests of the current curriculum done, one for one.
TEST(CodeRenames, TheBundledPackKeepsEveryOldKeyDone) {
    auto decoded = decode_curriculum(read_file(kPack / "curriculum.json"));
    ASSERT_TRUE(std::holds_alternative<CurriculumDoc>(decoded)) << std::get<std::string>(decoded);
    const auto& doc = std::get<CurriculumDoc>(decoded);
    // Without this guard an empty table would make the loops below check nothing and pass.
    ASSERT_FALSE(doc.renames.lessons.empty());

    Carnet old;
    std::vector<std::string> expected;
    for (const auto& [scope, codes] : doc.renames.lessons) {
        std::set<std::string> current;
        // The scope's current lesson codes, so that every rename target can be checked to exist.
        for (const auto& e : lesson_entries(doc, scope)) current.insert(e.code);
        for (const auto& [from, to] : codes) {
            EXPECT_TRUE(current.contains(to)) << scope << " " << from << " → " << to;
            old.done.push_back(scope + "/lesson/" + from);
            expected.push_back(scope + "/lesson/" + to);
        }
    }
    for (const auto& [scope, codes] : doc.renames.chapters) {
        std::set<std::string> current;
        for (const auto& e : lesson_entries(doc, scope)) current.insert(e.chapter.code);
        for (const auto& [from, to] : codes) {
            EXPECT_TRUE(current.contains(to)) << scope << " " << from << " → " << to;
            // Each old chapter test gets one attempt, so its renaming shows in the attempts keys.
            old.attempts[scope + "/test/" + from] = {at("2026-02-01T09:00:00.000Z")};
        }
    }
    const Carnet renamed = follow_code_renames(old, doc.renames);
    // No two old codes of a subject land on one lesson, and none is left behind.
    EXPECT_EQ(renamed.done, expected);
    // An equal count means no two chapter renames merged into one key.
    EXPECT_EQ(renamed.attempts.size(), old.attempts.size());
    for (const auto& [key, _] : renamed.attempts) EXPECT_EQ(key.find("/test/ch-"), std::string::npos) << key;
}

// A directory named with the process id and a random number, removed with its contents on
// destruction; the error_code overload keeps the destructor from throwing.
struct TempDir {
    fs::path path;
    TempDir() {
        path = fs::temp_directory_path() / fmt::format("renames-test-{}-{}", ::getpid(), std::random_device{}());
        fs::create_directories(path);
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

// The effect renames the notebook in memory once the contents change; the notebook context is
// captured by value and the content context by reference.
Node RenamesProbe(const Host* host) {
    auto& contenu = provide_contenu(*host);
    auto& carnet = provide_carnet(*host);
    use_effect([&contenu, carnet] { follow_pack_renames(contenu, carnet); });
    const bool done = carnet.is_done("cm1/sciences/lesson/CM1-SCI-01");
    return p({test_id("done")}, text(done ? "done" : "not done"));
}

// The stored notebook keeps its old keys; the window shows them under the new codes once the
// curriculum is in.
TEST(CodeRenames, TheLoadedNotebookFollowsThePack) {
    TempDir dir;
    ScriptedHost service;
    service.host.roaming_dir = dir.path;
    service.serve_folder(kPack);
    // The stored notebook holds only the old lesson key.
    ASSERT_TRUE(write_file_atomic(*state_path(service.host, kCarnetKey),
                                  R"({"done":["cm1/sciences/lesson/le-cycle-de-l-eau"],"attempts":{}})"));
    TestApp app(component(RenamesProbe, static_cast<const Host*>(&service.host)));
    // Before any answer the curriculum is pending, so the old key has not been renamed yet.
    EXPECT_EQ(app.get_by_test_id("done").text(), "not done");
    // Each answer can start new fetches or post loop work, so answering repeats until neither
    // remains.
    do {
        service.answer_all();
        app.run_until_idle();
    } while (!service.pending.empty() || !service.posted.empty());
    EXPECT_EQ(app.get_by_test_id("done").text(), "done");
}

}  // namespace
}  // namespace brindel
