// The window tests of reading aloud: the question read into a WAV file with its words
// highlighted in turn, the reading stopped by leaving the screen, each new question read by
// itself once the pupil asks for it, and the notice on a computer without sound.

#include "e2e_support.hpp"

#include <sys/stat.h>

#include <cmath>
#include <set>
#include <sstream>
#include <thread>

namespace {

using namespace e2e;
using nlohmann::json;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string kFixture = "file://" + std::string(BRINDEL_FIXTURE_DIR) + "/lecon";

// The loudness of a 16-bit mono WAV file's samples (0 for anything else).
double wav_loudness(const fs::path& file) {
    std::string bytes = read_file(file);
    if (bytes.size() <= 44 || bytes.compare(0, 4, "RIFF") != 0) return 0;
    double sum = 0;
    std::size_t n = 0;
    for (std::size_t i = 44; i + 1 < bytes.size(); i += 2, ++n) {
        const auto v = static_cast<std::int16_t>(static_cast<unsigned char>(bytes[i]) |
                                                 (static_cast<unsigned char>(bytes[i + 1]) << 8));
        sum += static_cast<double>(v) * v;
    }
    return n ? std::sqrt(sum / static_cast<double>(n)) : 0;
}

ino_t inode_of(const fs::path& file) {
    struct stat st {};
    return ::stat(file.c_str(), &st) == 0 ? st.st_ino : 0;
}

constexpr const char* kMarked =
    "const h = window.CSS && CSS.highlights && CSS.highlights.get('brindel-lu');"
    "if (!h) return ''; let t = ''; h.forEach(r => { t = r.toString(); }); return t;";

void set_dark(Session& s, bool dark) {
    s.script(std::string("document.documentElement.classList.toggle('dark', ") + (dark ? "true" : "false") +
             "); return '';");
}

void go_to(Session& s, const std::string& path) {
    s.open_internal(path);
    // Leaving a running series asks first.
    if (wait_for([&] { return s.body_text().find("Quitter la série ?") != std::string::npos || s.path() == path; }, 10s) &&
        s.path() != path)
        s.script("[...document.querySelectorAll('button')].find(b => b.textContent.trim() === 'Quitter la série').click();"
                 "return '';");
    ASSERT_TRUE(wait_for([&] { return s.path() == path; }, 10s)) << s.path();
}

// The fixture's lesson on the tables, and its series started when `start`.
void open_tables_lesson(Session& s, bool start) {
    go_to(s, "/classe/cm1/maths/lecon/tables");
    ASSERT_TRUE(s.wait_text("Commencer la leçon"));
    if (start)
        s.script("[...document.querySelectorAll('button')].find(b => b.textContent.includes('Commencer la leçon')).click(); return '';");
}

std::string pressed(Session& s, const std::string& label) {
    return s.script("const b = document.querySelector('button[aria-label=\"" + label +
                    "\"]'); return b ? b.getAttribute('aria-pressed') : 'none';");
}

// Follows the highlight until the reading ends: the distinct words marked, in order.
std::vector<std::string> follow_reading(Session& s, const std::string& label) {
    std::vector<std::string> seen;
    wait_for(
        [&] {
            std::string now = s.script(kMarked);
            if (!now.empty() && (seen.empty() || seen.back() != now)) seen.push_back(now);
            return !seen.empty() && now.empty() && pressed(s, label) == "false";
        },
        20s);
    return seen;
}

std::string prompt(Session& s) {
    return s.script("const p = document.querySelector('[data-testid=question-prompt]'); return p ? p.textContent : '';");
}

void answer(Session& s, const std::string& text) {
    auto found = s.call("POST", "/element", {{"using", "css selector"}, {"value", "input[aria-label='Votre réponse']"}});
    s.call("POST", "/element/" + found.begin().value().get<std::string>() + "/value",
           {{"text", text + "\xee\x80\x87"}});  // U+E007: the Enter key
}

// Whether every marked text is a word of the prompt, in the prompt's order.
bool in_reading_order(const std::vector<std::string>& marked, const std::string& shown) {
    std::vector<std::string> words;
    std::istringstream in(shown);
    for (std::string w; in >> w;) words.push_back(w);
    std::size_t at = 0;
    for (const auto& m : marked) {
        while (at < words.size() && words[at] != m) ++at;
        if (at == words.size()) return false;
        ++at;
    }
    return true;
}

TEST_F(Window, ListenReadsTheQuestionIntoTheFileWordByWordAndLeavingStopsIt) {
    TempDir sound;
    const fs::path wav = sound.path / "parole.wav";
    Session s(kFixture, BRINDEL_EXE, {"BRINDEL_SPEECH_WAV=" + wav.string()});
    ASSERT_TRUE(s.wait_text("CM1")) << s.body_text();
    ASSERT_NO_FATAL_FAILURE(open_tables_lesson(s, true));
    ASSERT_TRUE(s.wait_text("Question 1 / 10")) << s.body_text();
    const std::string shown = prompt(s);
    const std::string height = s.script("return String(document.querySelector('[data-testid=question-prompt]').getBoundingClientRect().height);");

    // Nobody asked for the questions to be read: the first one stays silent until the press.
    std::this_thread::sleep_for(1s);
    EXPECT_FALSE(fs::exists(wav));
    s.click("button[aria-label='Écouter la question']");
    const auto marked = follow_reading(s, "Écouter la question");
    EXPECT_GE(marked.size(), 3u) << shown;
    EXPECT_TRUE(in_reading_order(marked, shown)) << shown << " / " << json(marked).dump();
    EXPECT_EQ(s.script(kMarked), "");
    EXPECT_EQ(pressed(s, "Écouter la question"), "false");
    ASSERT_TRUE(fs::exists(wav));
    EXPECT_GT(wav_loudness(wav), 300.0);

    // Again, pictured while a word is marked: the highlight only colours the text, the prompt
    // keeps its size.
    s.click("button[aria-label='Écouter la question']");
    ASSERT_TRUE(wait_for([&] { return !s.script(kMarked).empty(); }, 10s));
    EXPECT_EQ(pressed(s, "Écouter la question"), "true");
    EXPECT_EQ(s.script("return String(document.querySelector('[data-testid=question-prompt]').getBoundingClientRect().height);"),
              height);
    s.screenshot("voix-mot-lu");
    ASSERT_TRUE(wait_for([&] { return pressed(s, "Écouter la question") == "false"; }, 20s));

    // Leaving the screen while it speaks: the reading stops and no word is marked afterwards.
    s.click("button[aria-label='Écouter la question']");
    ASSERT_TRUE(wait_for([&] { return !s.script(kMarked).empty(); }, 10s));
    go_to(s, "/classe/cm1");
    bool marked_after = false;
    wait_for([&] { marked_after = marked_after || !s.script(kMarked).empty(); return false; }, 2s);
    EXPECT_FALSE(marked_after);
}

TEST_F(Window, EachNewQuestionIsReadOnceWhenThePupilAsks) {
    TempDir sound;
    const fs::path wav = sound.path / "parole.wav";
    Session s(kFixture, BRINDEL_EXE, {"BRINDEL_SPEECH_WAV=" + wav.string()});
    ASSERT_TRUE(s.wait_text("CM1")) << s.body_text();
    // The family sets it once, in the parents' space.
    go_to(s, "/parents");
    ASSERT_TRUE(s.wait_text("Lecture à voix haute"));
    s.click("[aria-label='Lecture à voix haute'] button[role=switch]");
    const fs::path stored = s.home.path / "data/marvelin-brindel/etat/brindel.lecture.v1.json";
    ASSERT_TRUE(wait_for([&] { return fs::exists(stored); }, 5s));
    EXPECT_EQ(json::parse(read_file(stored))["lectureAuto"], true);
    s.script("document.querySelector(\"[aria-label='Lecture à voix haute']\").scrollIntoView({block: 'center'}); return '';");
    for (bool dark : {false, true}) {
        set_dark(s, dark);
        s.screenshot(std::string("voix-reglages-parents") + (dark ? "-dark" : "-light"));
    }
    set_dark(s, false);
    ASSERT_NO_FATAL_FAILURE(open_tables_lesson(s, true));
    ASSERT_TRUE(s.wait_text("Question 1 / 10")) << s.body_text();
    // The first question is read by itself too; the test follows the next one.
    ASSERT_TRUE(wait_for([&] { return fs::exists(wav); }, 10s));
    ASSERT_TRUE(wait_for([&] { return pressed(s, "Écouter la question") == "false"; }, 20s));

    const ino_t before = inode_of(wav);
    answer(s, "1");
    // A wrong answer's correction stays until the pupil goes on.
    ASSERT_TRUE(s.wait_text("Continuer")) << s.body_text();
    s.click("button[data-continue]");
    ASSERT_TRUE(s.wait_text("Question 2 / 10")) << s.body_text();
    // The new question is read by itself, once: the file is written once, its words marked.
    ino_t first = before;
    int writes = 0;
    bool marked = false;
    wait_for(
        [&] {
            const ino_t now = inode_of(wav);
            if (now != 0 && now != first) {
                first = now;
                ++writes;
            }
            marked = marked || !s.script(kMarked).empty();
            return false;
        },
        4s);
    EXPECT_EQ(writes, 1);
    EXPECT_TRUE(marked);
    EXPECT_GT(wav_loudness(wav), 300.0);
}

// A sheet paragraph read by its own button: the file is written, the mark walks the paragraph's
// words in order and never changes its height, then goes. The sheet with its buttons is
// pictured in both themes, wide and narrow.
TEST_F(Window, ListenToASheetParagraphMarksItsWordsInPlace) {
    TempDir sound;
    const fs::path wav = sound.path / "parole.wav";
    Session s(kFixture, BRINDEL_EXE, {"BRINDEL_SPEECH_WAV=" + wav.string()});
    ASSERT_TRUE(s.wait_text("CM1")) << s.body_text();
    ASSERT_NO_FATAL_FAILURE(open_tables_lesson(s, false));
    const std::string kBlock = "document.querySelector('[data-lu=\"fiche-1\"]')";
    const std::string shown = s.script("return " + kBlock + ".textContent;");
    const auto height = [&] { return s.script("return String(" + kBlock + ".getBoundingClientRect().height);"); };
    const std::string before = height();
    ASSERT_NE(shown.find("paquets"), std::string::npos) << shown;

    s.click("button[aria-label='Écouter ce paragraphe']");
    std::vector<std::string> marked;
    std::set<std::string> heights;
    bool inside = true;
    wait_for(
        [&] {
            const std::string now = s.script(kMarked);
            if (!now.empty() && (marked.empty() || marked.back() != now)) {
                marked.push_back(now);
                heights.insert(height());
                // The marked range lies in the paragraph's block.
                inside = inside && s.script("const h = CSS.highlights.get('brindel-lu'); let ok = true;"
                                            "h.forEach(r => { ok = ok && " + kBlock + ".contains(r.startContainer); });"
                                            "return String(ok);") == "true";
            }
            return !marked.empty() && now.empty() && pressed(s, "Écouter ce paragraphe") == "false";
        },
        20s);
    EXPECT_GE(marked.size(), 5u) << shown;
    EXPECT_TRUE(in_reading_order(marked, shown)) << shown << " / " << json(marked).dump();
    EXPECT_TRUE(inside);
    EXPECT_EQ(heights, std::set<std::string>{before});
    EXPECT_EQ(s.script(kMarked), "");
    ASSERT_TRUE(fs::exists(wav));
    EXPECT_GT(wav_loudness(wav), 300.0);

    for (bool narrow : {false, true}) {
        s.call("POST", "/window/rect", {{"width", narrow ? 390 : 1280}, {"height", narrow ? 844 : 900}});
        s.script(kBlock + ".scrollIntoView({block: 'center'}); return '';");
        for (bool dark : {false, true}) {
            set_dark(s, dark);
            s.screenshot(std::string("voix-fiche") + (narrow ? "-390" : "-1280") + (dark ? "-dark" : "-light"));
        }
    }
    set_dark(s, false);
    s.call("POST", "/window/rect", {{"width", 1280}, {"height", 900}});
    s.script("document.getElementById('sheet-title').scrollIntoView({block: 'start'}); return '';");
    s.screenshot("voix-fiche-titre");
    s.script(kBlock + ".scrollIntoView({block: 'center'}); return '';");
    // A word marked, pictured.
    s.click("button[aria-label='Écouter ce paragraphe']");
    ASSERT_TRUE(wait_for([&] { return !s.script(kMarked).empty(); }, 10s));
    s.screenshot("voix-fiche-mot-lu");
}

// Without a sound device the press says so, and the button is free again.
TEST_F(Window, ListenOnAComputerWithoutSoundSaysSo) {
    if (fs::exists("/dev/snd")) GTEST_SKIP() << "this computer has a sound device";
    Session s(kFixture);
    ASSERT_TRUE(s.wait_text("CM1")) << s.body_text();
    ASSERT_NO_FATAL_FAILURE(open_tables_lesson(s, true));
    ASSERT_TRUE(s.wait_text("Question 1 / 10")) << s.body_text();
    s.click("button[aria-label='Écouter la question']");
    ASSERT_TRUE(s.wait_text("Pas de son sur cet ordinateur")) << s.body_text();
    EXPECT_EQ(pressed(s, "Écouter la question"), "false");
    s.screenshot("voix-pas-de-son");
}

}  // namespace
