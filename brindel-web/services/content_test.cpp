/*
 * Tests content loading through a headless app whose one component shows both load states as text.
 * A scripted service either serves the bundled pack folder or gives a fixed answer per URL. Loaded
 * starts the app and keeps answering until no request or posted work remains. The cases cover the
 * order and overlap of requests, the wait for the first screen and the background build, which
 * failure is reported, the error texts, and the pure decoders.
 */
#include "services/content.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "services/scripted_host.hpp"
#include "ui/headless.hpp"

namespace brindel {
namespace {

using namespace ui;
using testing::ScriptedHost;

const std::filesystem::path kPack = std::filesystem::path(BRINDEL_SOURCE_DIR) / "content" / "api" / "contenu";

// Shows both states as text, so tests read them through the DOM.
Node Probe(const Host* host) {
    auto& c = provide_contenu(*host);
    auto show = [](const auto& s) -> std::string {
        if (s.is_pending()) return "pending";
        if (s.is_failed()) return "failed: " + s.error();
        return "ready";
    };
    return div({}, p({test_id("curriculum")}, text(show(c.curriculum.get()))),
               p({test_id("engine")}, text(show(c.engine.get()))));
}

struct Loaded {
    ScriptedHost service;
    std::unique_ptr<TestApp> app;
    void start() { app = std::make_unique<TestApp>(component(Probe, static_cast<const Host*>(&service.host))); }
    // Answers requests until no more are made.
    void finish() {
        // Answering can start new fetches and running the loop can post new work, so both are
        // repeated until neither remains.
        do {
            service.answer_all();
            app->run_until_idle();
        } while (!service.pending.empty() || !service.posted.empty());
    }
    std::string state(const char* which) { return app->get_by_test_id(which).text(); }
};

TEST(Contenu, LoadsBothStatesFromTheServiceWithConcurrentFetches) {
    Loaded l;
    l.service.serve_folder(kPack);
    l.start();
    EXPECT_EQ(l.state("curriculum"), "pending");
    // Only these two are requested on the first render; the engine documents follow once the index
    // has been answered.
    EXPECT_EQ(l.service.requested, (std::vector<std::string>{"/api/contenu/curriculum.json", "/api/contenu/lessons.json"}));
    l.finish();
    EXPECT_EQ(l.state("curriculum"), "ready");
    EXPECT_EQ(l.state("engine"), "ready");
    std::vector<std::string> expected{"/api/contenu/curriculum.json", "/api/contenu/lessons.json"};
    for (auto d : kEngineDocuments) expected.push_back("/api/contenu/" + std::string(d));
    ASSERT_GT(l.service.requested.size(), expected.size());
    // Eight is the curriculum, the lesson index and the six fixed documents; the banks follow
    // them.
    EXPECT_EQ(std::vector<std::string>(l.service.requested.begin(), l.service.requested.begin() + 8), expected);
    // Banks: sorted, each once.
    std::vector<std::string> banks(l.service.requested.begin() + 8, l.service.requested.end());
    // The banks come from decode_bank_names' set, so they are sorted and each appears once.
    EXPECT_TRUE(std::is_sorted(banks.begin(), banks.end()));
    EXPECT_EQ(std::adjacent_find(banks.begin(), banks.end()), banks.end());
}

// The rest of the content waits until the first screen is shown: its reading would compete with
// the page for the processor. The engine is then built off the loop: its documents go to another
// thread, and the engine comes back through the loop.
TEST(Contenu, TheEngineIsReadOnceTheFirstScreenIsShownAndBuiltOnAnotherThread) {
    Loaded l;
    l.service.serve_folder(kPack);
    std::vector<std::function<void()>> waiting, builds;
    // Both hooks are captured, so the test decides when the first screen counts as shown and when
    // the build runs.
    l.service.host.after_first_screen = [&waiting](std::function<void()> work) { waiting.push_back(std::move(work)); };
    l.service.host.background = [&builds](std::function<void()> work) { builds.push_back(std::move(work)); };
    l.start();
    l.finish();
    EXPECT_EQ(l.state("curriculum"), "ready");
    EXPECT_EQ(l.state("engine"), "pending");
    // load_engine is suspended before its index fetch, so only the curriculum has been requested.
    EXPECT_EQ(l.service.requested, std::vector<std::string>{"/api/contenu/curriculum.json"});
    EXPECT_TRUE(builds.empty());
    ASSERT_EQ(waiting.size(), 1u);
    // Running the stored callback resumes load_engine, which then fetches the index and the
    // documents.
    waiting.front()();
    l.finish();
    EXPECT_EQ(l.state("engine"), "pending");
    ASSERT_EQ(builds.size(), 1u);
    // The build runs on a real separate thread; its result is posted to the loop, so the state
    // stays pending until the loop runs.
    std::thread(std::move(builds.front())).join();
    EXPECT_EQ(l.state("engine"), "pending") << "the result waits for the loop";
    l.finish();
    EXPECT_EQ(l.state("engine"), "ready");
}

TEST(Contenu, EngineFetchesOverlapAndTheFirstFailureInOrderWins) {
    Loaded l;
    // A curriculum with empty levels and curricula and no renames decodes.
    l.service.answers["/api/contenu/curriculum.json"] = HttpResponse{200, R"({"levels":[],"curricula":{}})"};
    l.service.answers["/api/contenu/lessons.json"] =
        HttpResponse{200, R"({"cm1/maths":{"A":{"file":"b.json"},"B":{"file":"a.json"},"C":{"file":"b.json"}}})"};
    // geo.json and fiches.json fail, but coded-registry.json has no answer at all and comes first
    // in the list, so its connection error is the one reported.
    l.service.answers["/api/contenu/geo.json"] = HttpResponse{404, ""};
    l.service.answers["/api/contenu/fiches.json"] = HttpResponse{500, ""};
    l.start();
    // Serve the index alone and check that all other fetches are in flight together.
    auto index = std::move(l.service.pending.back());
    l.service.pending.pop_back();
    index.done(l.service.answers["/api/contenu/lessons.json"]);
    l.app->run_until_idle();
    // Nine requests stay pending: the unanswered curriculum, the six fixed documents and the two
    // distinct banks.
    EXPECT_EQ(l.service.pending.size(), 1u + 6u + 2u) << "curriculum, six fixed documents, two banks";
    // The banks are requested in sorted order, a.json then b.json, after the fixed documents.
    EXPECT_EQ(l.service.requested.back(), "/api/contenu/b.json");
    EXPECT_EQ(l.service.requested[l.service.requested.size() - 2], "/api/contenu/a.json");
    l.finish();
    EXPECT_EQ(l.state("curriculum"), "ready");
    EXPECT_EQ(l.state("engine"), "failed: coded-registry.json: Could not connect to server");
}

TEST(Contenu, FailedDocumentsGiveTheirTexts) {
    struct Case {
        const char* what;
        std::map<std::string, HttpResult> answers;
        std::string curriculum;
        std::string engine;
    };
    const Case cases[] = {
        {"service down", {}, "failed: curriculum.json: Could not connect to server",
         "failed: lessons.json: Could not connect to server"},
        {"server errors",
         {{"/api/contenu/curriculum.json", HttpResponse{500, ""}}, {"/api/contenu/lessons.json", HttpResponse{503, ""}}},
         "failed: curriculum.json: HTTP 500 Internal Server Error", "failed: lessons.json: HTTP 503 Service Unavailable"},
        {"undecodable",
         {{"/api/contenu/curriculum.json", HttpResponse{200, R"({"levels":[]})"}},
          {"/api/contenu/lessons.json", HttpResponse{200, R"({"s":{"t":{"fichier":"x"}}})"}}},
         "failed: curriculum.json: missing field `curricula` in CurriculumDoc", "failed: lessons.json: missing field `file`"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Loaded l;
        l.service.answers = c.answers;
        l.start();
        l.finish();
        // rfind with position 0 is a starts-with test, which leaves room for trailing detail such
        // as the position of the error.
        EXPECT_EQ(l.state("curriculum").rfind(c.curriculum, 0), 0u) << l.state("curriculum");
        EXPECT_EQ(l.state("engine").rfind(c.engine, 0), 0u) << l.state("engine");
    }
}

// The subject list is left as a %s marker, which doc_with_subject replaces by plain string
// replacement.
constexpr const char* kLevel =
    R"({"key":"cm1","label":"CM1","stage":"Primaire","cycle":"3","age":"9 ans",)"
    R"("teacher":{"name":"Mme Roux","role":"Maîtresse"},"fresco":"/f.png","subjects":[%s]})";

std::string doc_with_subject(const std::string& subject) {
    std::string level = kLevel;
    level.replace(level.find("%s"), 2, subject);
    // Two domains, three chapters and four lessons, so the flattening order can be checked across
    // domain and chapter boundaries.
    return R"({"levels":[)" + level + R"(],"curricula":{"cm1/maths":[)"
           R"({"title":"Nombres","chapters":[{"code":"N1","title":"Entiers","lessons":[{"code":"a","title":"A"},{"code":"b","title":"B"}]},)"
           R"({"code":"N2","title":"Fractions","lessons":[{"code":"c","title":"C"}]}]},)"
           R"({"title":"Mesures","chapters":[{"code":"M1","title":"Longueurs","lessons":[{"code":"d","title":"D"}]}]}]}})";
}

TEST(CurriculumDoc, OptionalFieldsMayBeMissingRequiredOnesMayNot) {
    auto ok = decode_curriculum(doc_with_subject(
        R"({"key":"maths","title":"Maths","objectifs":[],"notions":[],"activites":[],"extra":1})"));
    ASSERT_TRUE(std::holds_alternative<CurriculumDoc>(ok)) << std::get<std::string>(ok);
    const auto& subject = std::get<CurriculumDoc>(ok).levels.at(0).subjects.at(0);
    EXPECT_FALSE(subject.icon.has_value());
    EXPECT_FALSE(subject.note.has_value());
    auto with_icon = decode_curriculum(doc_with_subject(
        R"({"key":"maths","title":"Maths","icon":"Calculator","note":"n","objectifs":["o"],"notions":[],"activites":[]})"));
    ASSERT_TRUE(std::holds_alternative<CurriculumDoc>(with_icon));
    EXPECT_EQ(std::get<CurriculumDoc>(with_icon).levels[0].subjects[0].icon, "Calculator");

    // Missing a required field fails, and the message names the field and its line.
    auto missing = decode_curriculum(doc_with_subject(R"({"key":"maths","title":"Maths","notions":[],"activites":[]})"));
    ASSERT_TRUE(std::holds_alternative<std::string>(missing));
    const std::string& message = std::get<std::string>(missing);
    EXPECT_EQ(message.rfind("curriculum.json: missing field `objectifs`", 0), 0u) << message;
    EXPECT_NE(message.find("line 1"), std::string::npos) << message;
}

TEST(LessonEntries, FlattenInCurriculumOrderWithDomainAndChapter) {
    auto doc = std::get<CurriculumDoc>(decode_curriculum(doc_with_subject(
        R"({"key":"maths","title":"Maths","objectifs":[],"notions":[],"activites":[]})")));
    auto entries = lesson_entries(doc, "cm1/maths");
    std::vector<std::string> seen;
    for (const auto& e : entries) seen.push_back(e.code + "/" + e.domain + "/" + e.chapter.code);
    EXPECT_EQ(seen, (std::vector<std::string>{"a/Nombres/N1", "b/Nombres/N1", "c/Nombres/N2", "d/Mesures/M1"}));
    EXPECT_EQ(entries[2].chapter.title, "Fractions");
    EXPECT_EQ(entries[2].title, "C");
    EXPECT_TRUE(lesson_entries(doc, "cm2/maths").empty());
}

TEST(BankNames, DistinctAndSortedOrNamedError) {
    // z.json appears under two scopes but is listed once, and scope c has no lessons at all.
    auto names = decode_bank_names(R"({"a":{"x":{"file":"z.json"},"y":{"file":"b.json"}},"b":{"z":{"file":"z.json"}},"c":{}})");
    ASSERT_TRUE(std::holds_alternative<std::vector<std::string>>(names));
    EXPECT_EQ(std::get<std::vector<std::string>>(names), (std::vector<std::string>{"b.json", "z.json"}));
    auto empty_index = decode_bank_names("{}");
    EXPECT_TRUE(std::get<std::vector<std::string>>(empty_index).empty());
    // A top-level array is not an index and fails with the file prefix.
    auto bad = decode_bank_names("[1]");
    ASSERT_TRUE(std::holds_alternative<std::string>(bad));
    EXPECT_EQ(std::get<std::string>(bad).rfind("lessons.json: ", 0), 0u);
}

}  // namespace
}  // namespace brindel
