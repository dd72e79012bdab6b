// The window test of the daily review: a notebook with lessons practised 40 days ago shows
// "Révisions du jour" on the hall and the class screen, the mixed series runs to its recap, and
// the notebook holds one new attempt per lesson.

#include "e2e_support.hpp"

#include <chrono>
#include <cstdio>
#include <regex>

#include <unistd.h>

namespace {

using namespace e2e;
using nlohmann::json;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string kFixture = "file://" + std::string(BRINDEL_FIXTURE_DIR) + "/lecon";

// The home folder the next Session will take (TempDir's naming), so that a notebook can be put
// there before the program starts and reads it.
fs::path next_session_home() {
    return fs::temp_directory_path() /
           ("brindel-e2e-" + std::to_string(::getpid()) + "-" + std::to_string(TempDir::count()));
}

// Returns a UTC timestamp shaped like the one the notebook stores: whole days are taken from now
// truncated to seconds, then split at midnight into a calendar date and a time of day.
std::string iso_days_ago(int days) {
    using namespace std::chrono;
    const auto t = floor<seconds>(system_clock::now()) - std::chrono::days{days};
    const auto day = floor<std::chrono::days>(t);
    const year_month_day date{day};
    // The remainder after the day boundary is under 24 hours, so hh_mm_ss yields hours 0–23.
    const hh_mm_ss time{t - day};
    // A four-digit year gives a 24-character text, which leaves room in 32 bytes.
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.000Z", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                  static_cast<int>(time.seconds().count()));
    return text;
}

std::string prompt(Session& s) {
    return s.script("const p = document.querySelector('[data-testid=question-prompt]'); return p ? p.textContent : '';");
}

// The right answer of the fixture's three kinds of questions.
std::string right_answer(const std::string& text) {
    std::smatch m;
    // For example, "7 × 8 = ?" captures 7 and 8 and returns "56".
    if (std::regex_match(text, m, std::regex(R"((\d+) × (\d+) = \?)"))) return std::to_string(std::stol(m[1]) * std::stol(m[2]));
    if (std::regex_match(text, m, std::regex(R"(Le double de (\d+) = \?)"))) return std::to_string(2 * std::stol(m[1]));
    // Integer division: "La moitié de 14 = ?" gives "7", and an odd number would be truncated.
    if (std::regex_match(text, m, std::regex(R"(La moitié de (\d+) = \?)"))) return std::to_string(std::stol(m[1]) / 2);
    // Any other prompt gives "?", which the loop treats as a failure.
    return "?";
}

TEST_F(Window, DailyReviewFromTheHallToTheRecapAndTheNotebook) {
    const fs::path home = next_session_home();
    const fs::path notebook = home / "data/marvelin-brindel/etat/brindel.carnet.v1.json";
    fs::create_directories(notebook.parent_path());
    // Three lessons, each with a single attempt 40 days old, so all three fall due for review; the
    // series then asks three questions of each, nine in all.
    const json seeded = {
        {"done", json::array()},
        {"attempts",
         {{"cm1/maths/lesson/tables", {{{"at", iso_days_ago(40)}, {"errors", 0}, {"total", 10}, {"seconds", 95}}}},
          {"cm1/maths/lesson/moitie", {{{"at", iso_days_ago(40)}, {"errors", 2}, {"total", 10}, {"seconds", 80}}}},
          {"cm1/maths/lesson/double", {{{"at", iso_days_ago(40)}, {"errors", 6}, {"total", 10}, {"seconds", 70}}}}}}};
    // Written before the Session starts, so the program finds the notebook on its first read; a
    // non-fresh Session only adds the pupils' file beside it.
    std::ofstream(notebook) << seeded.dump();

    Session s(kFixture);
    ASSERT_EQ(s.home.path, home);
    ASSERT_TRUE(s.wait_text("Révisions du jour")) << s.body_text();
    ASSERT_TRUE(s.wait_text("leçons à revoir aujourd'hui")) << s.body_text();
    EXPECT_NE(s.body_text().find("Réviser · 9 questions"), std::string::npos) << s.body_text();
    s.screenshot("revisions-hall");

    s.open_internal("/classe/cm1");
    ASSERT_TRUE(wait_for([&] { return s.path() == "/classe/cm1"; }, 10s));
    ASSERT_TRUE(s.wait_text("Révisions du jour")) << s.body_text();
    s.screenshot("revisions-classe");

    s.call("POST", "/element/" + element(s, "//a[normalize-space()='Réviser · 9 questions']") + "/click");
    ASSERT_TRUE(wait_for([&] { return s.path() == "/classe/cm1/revisions"; }, 10s)) << s.path();
    int wrong = 0;
    for (int i = 0; i < 9; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(s.wait_text("Question " + std::to_string(i + 1) + " / 9")) << s.body_text();
        const std::string text = prompt(s);
        // The second question is answered wrong on purpose.
        const std::string answer = i == 1 ? "0" : right_answer(text);
        ASSERT_NE(answer, "?") << text;
        if (i == 0) s.screenshot("revisions-serie");
        s.call("POST", "/element/" + element(s, "//input[@aria-label='Votre réponse']") + "/value",
               {{"text", answer + "\xee\x80\x87"}});  // U+E007: the Enter key
        // A right and a wrong answer show different texts, so either one ends the wait.
        ASSERT_TRUE(wait_for([&] {
            const auto body = s.body_text();
            return body.find("✦ Juste !") != std::string::npos || body.find("La bonne réponse était") != std::string::npos;
        }, 10s));
        if (s.body_text().find("La bonne réponse était") != std::string::npos) {
            ++wrong;
            // The correction stays until the pupil goes on.
            ASSERT_TRUE(s.wait_text("Continuer")) << s.body_text();
            s.call("POST", "/element/" + element(s, "//button[@data-continue]") + "/click");
        }
    }
    // Exactly one error is expected, the deliberate one, so every computed answer must have been
    // accepted.
    EXPECT_EQ(wrong, 1);
    // The overline is shown in capitals: innerText gives it so.
    ASSERT_TRUE(s.wait_text("3 leçons revues")) << s.body_text();
    // 8 right out of 9 scales to 17.8 out of 20, shown as 18.
    EXPECT_NE(s.body_text().find("Note de la série : 18/20"), std::string::npos) << s.body_text();
    s.screenshot("revisions-recap");

    // The notebook is written after the recap appears, so this polls it. Parsing without
    // exceptions turns a half-written file into a discarded value, and the tables list growing to
    // two marks the write as done.
    ASSERT_TRUE(wait_for([&] {
        auto stored = json::parse(read_file(notebook), nullptr, false);
        return stored.is_object() && stored["attempts"]["cm1/maths/lesson/tables"].size() == 2;
    }, 10s));
    auto stored = json::parse(read_file(notebook));
    int total = 0, errors = 0;
    for (const char* key : {"cm1/maths/lesson/tables", "cm1/maths/lesson/moitie", "cm1/maths/lesson/double"}) {
        const auto& list = stored["attempts"][key];
        ASSERT_EQ(list.size(), 2u) << key << stored.dump();
        EXPECT_EQ(list[1]["total"], 3) << key;
        EXPECT_GE(list[1]["seconds"].get<int>(), 1) << key;
        total += list[1]["total"].get<int>();
        errors += list[1]["errors"].get<int>();
    }
    EXPECT_EQ(total, 9);
    EXPECT_EQ(errors, 1);
    // Reviewing adds attempts but marks no lesson as done.
    EXPECT_EQ(stored["done"], json::array());

    s.call("POST", "/element/" + element(s, "//a[normalize-space()='Retour à la classe']") + "/click");
    ASSERT_TRUE(wait_for([&] { return s.path() == "/classe/cm1"; }, 10s));
    // The three lessons have just been reviewed, so nothing is due again today.
    ASSERT_TRUE(s.wait_text("Rien à revoir aujourd'hui — prochaine révision demain.")) << s.body_text();
    s.screenshot("revisions-classe-after");
}

}  // namespace
