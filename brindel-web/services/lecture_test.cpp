// Reading aloud on the screens, with a voice that only records what it is asked and reports
// what the test tells it to.

#include "services/lecture.hpp"

#include <gtest/gtest.h>

#include "services/scripted_host.hpp"
#include "ui/headless.hpp"
#include "ui/runtime.hpp"

namespace brindel {
namespace {

using namespace ui;

// What `marked()` reports: the data-lu of the highlighted block and the first and last word
// indexes of the highlight.
struct Said {
    std::string scope;
    std::size_t first;
    std::size_t last;
    bool operator==(const Said&) const = default;
};

// The fake voice keeps only the latest report, so a test drives marks and the end of speech by
// calling it directly. `stops` counts calls to the host's stop.
struct FakeVoice {
    std::vector<Utterance> heard;
    SpeechReport report;
    int stops = 0;

    // Passing false leaves `speak` and `stop` unset, which exercises `lire`'s no-voice branch.
    void attach(Host& host, bool with_voice = true) {
        if (with_voice) {
            host.voice.speak = [this](Utterance u, SpeechReport r) {
                heard.push_back(std::move(u));
                report = std::move(r);
            };
            host.voice.stop = [this] { ++stops; };
        }
    }
};

// The paragraphs carry the same data-lu scopes as the passages, so highlight lookups resolve.
// `shown` removes the button so the tests can check that it stops the voice when it leaves.
Node Board(const Host* host, Signal<bool> shown) {
    provide_lecture(*host);
    std::vector<speech::Passage> passages{{"question", "3 × 4 = ?"}, {"choix-0", "12"}};
    return div({}, p({data("lu", "question")}, text("3 × 4 = ?")), p({data("lu", "choix-0")}, text("12")),
               shown.get() ? component(Ecouter, std::string("Écouter la question"), std::string("q1"), passages) : empty());
}

struct Fixture {
    testing::ScriptedHost service;
    FakeVoice voice;
    Signal<bool> shown{true};
    std::unique_ptr<TestApp> app;
    explicit Fixture(bool with_voice = true) {
        voice.attach(service.host, with_voice);
        app = std::make_unique<TestApp>(component(Board, static_cast<const Host*>(&service.host), shown));
    }
    Found button() const { return app->get_by_role("button", "Écouter la question"); }
    // The block whose words are marked (by its data-lu) and the words.
    std::optional<Said> marked() const {
        // No highlight in the headless DOM means nothing is marked.
        if (!app->dom.highlight) return std::nullopt;
        const auto& h = *app->dom.highlight;
        return Said{Found(app.get(), h.id).attr("data-lu").value_or(""), static_cast<std::size_t>(h.first),
                    static_cast<std::size_t>(h.last)};
    }
};

TEST(Ecouter, ReadsTheQuestionMarksItsWordsAndIsFreeAgainAtTheEnd) {
    Fixture f;
    EXPECT_EQ(f.button().attr("aria-pressed"), "false");
    f.app->click(f.button());
    ASSERT_EQ(f.voice.heard.size(), 1u);
    EXPECT_NE(f.voice.heard[0].ssml.find("trois <mark name=\"1\"/>fois"), std::string::npos) << f.voice.heard[0].ssml;
    EXPECT_NE(f.voice.heard[0].ssml.find("douze"), std::string::npos);
    EXPECT_FALSE(f.voice.heard[0].slower);
    EXPECT_EQ(f.button().attr("aria-pressed"), "true");

    // Mark 4 is the blank of the prompt, mark 5 the first word of the first choice.
    f.voice.report.mark(4);
    f.app->run_until_idle();
    EXPECT_EQ(f.marked(), (Said{"question", 4, 4}));
    f.voice.report.mark(5);
    f.app->run_until_idle();
    EXPECT_EQ(f.marked(), (Said{"choix-0", 0, 0}));
    // A normal end clears the mark and frees the button without calling stop, since the voice has
    // already finished.
    f.voice.report.end(SpeechEnd::Finished);
    f.app->run_until_idle();
    EXPECT_FALSE(f.app->dom.highlight);
    EXPECT_EQ(f.button().attr("aria-pressed"), "false");
    EXPECT_EQ(f.voice.stops, 0);
}

TEST(Ecouter, ASecondPressOrLeavingStopsTheVoice) {
    Fixture f;
    f.app->click(f.button());
    // The second press on the same id goes through `arreter`, which counts the first stop.
    f.app->click(f.button());
    EXPECT_EQ(f.voice.stops, 1);
    EXPECT_EQ(f.button().attr("aria-pressed"), "false");

    f.app->click(f.button());
    f.shown.set(false);  // the button leaves the page (next question, another screen)
    f.app->run_until_idle();
    // The button's cleanup effect stopped the reading it had started, which is the second stop.
    EXPECT_EQ(f.voice.stops, 2);
    EXPECT_FALSE(f.app->dom.highlight);
}

TEST(Ecouter, SaysWhenThereIsNoSound) {
    Fixture f;
    f.app->click(f.button());
    // `NoSound` puts the notice beside the button and frees it.
    f.voice.report.end(SpeechEnd::NoSound);
    f.app->run_until_idle();
    EXPECT_TRUE(f.app->query_by_text(std::string(kPasDeSon)));
    EXPECT_EQ(f.button().attr("aria-pressed"), "false");

    Fixture without(false);
    // With no speak function, the notice appears at once on the press.
    without.app->click(without.button());
    EXPECT_TRUE(without.app->query_by_text(std::string(kPasDeSon)));
}

TEST(ReglagesLecture, YoungPupilsHearEachQuestionAndStoredSettingsRoundTrip) {
    EXPECT_TRUE(reglages_par_defaut(std::string("cp")).lecture_auto);
    EXPECT_TRUE(reglages_par_defaut(std::string("ce1")).lecture_auto);
    EXPECT_FALSE(reglages_par_defaut(std::string("ce2")).lecture_auto);
    EXPECT_FALSE(reglages_par_defaut(std::nullopt).lecture_auto);
    // Each flag is checked on its own, so a swapped key would fail one of the two cases.
    for (const ReglagesLecture r : {ReglagesLecture{true, false}, ReglagesLecture{false, true}})
        EXPECT_EQ(decode_reglages(encode_reglages(r)), r);
    // Missing keys keep the defaults. An array, a string in place of a boolean and unparsable text
    // are all rejected.
    EXPECT_EQ(decode_reglages("{}"), (ReglagesLecture{}));
    EXPECT_FALSE(decode_reglages("[]"));
    EXPECT_FALSE(decode_reglages(R"({"lectureAuto": "oui"})"));
    EXPECT_FALSE(decode_reglages("{"));
}

}  // namespace
}  // namespace brindel
