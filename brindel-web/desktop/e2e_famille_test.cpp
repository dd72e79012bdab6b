// The window tests of the family: two children created on a new computer, each practising in
// its own notebook, the parents' space and its report printed to a real PDF.

#include "e2e_support.hpp"

#include <regex>

namespace {

using namespace e2e;
using nlohmann::json;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The lesson content folder; its tables lesson is the one `practise` walks through for each child.
const std::string kFixture = "file://" + std::string(BRINDEL_FIXTURE_DIR) + "/lecon";

// A real WebDriver click, sent to the element id that `element` returns for the XPath.
void press(Session& s, const std::string& xpath) { s.call("POST", "/element/" + element(s, xpath) + "/click"); }

void type_into(Session& s, const std::string& xpath, const std::string& text) {
    s.call("POST", "/element/" + element(s, xpath) + "/value", {{"text", text}});
}

// Narrow is 390×844; otherwise 1280×900, the wide size the other steps expect.
void look(Session& s, bool narrow) {
    s.call("POST", "/window/rect", {{"width", narrow ? 390 : 1280}, {"height", narrow ? 844 : 900}});
}

// Ends back at the wide size, so the steps and pictures that follow are not taken narrow.
void shots(Session& s, const std::string& name) {
    look(s, false);
    s.screenshot(name);
    look(s, true);
    s.screenshot(name + "-narrow");
    look(s, false);
}

// Opens the path as an internal link, then waits up to 10 s for the router to report exactly that
// path.
void go_to(Session& s, const std::string& path) {
    s.open_internal(path);
    ASSERT_TRUE(wait_for([&] { return s.path() == path; }, 10s)) << s.path();
}

// Fills the chooser's form: first name, class, picture.
void add_child(Session& s, const std::string& name, const std::string& picture) {
    type_into(s, "//input[@id='eleve-prenom']", name);
    // Setting `value` from a script fires no event, so a bubbling `change` is sent for the page to
    // see the chosen class.
    s.script("const c = document.getElementById('eleve-classe'); c.value = 'cm1';"
             "c.dispatchEvent(new Event('change', {bubbles: true})); return '';");
    press(s, "//button[@aria-label='" + picture + "']");
    // Submitting the form should lead to the hall; the wait below checks it.
    press(s, "//button[normalize-space()=\"C'est parti !\"]");
    ASSERT_TRUE(wait_for([&] { return s.path() == "/hall"; }, 10s)) << s.path() << s.body_text();
}

using Missed = std::vector<std::pair<std::string, std::string>>;  // prompt, right answer

// A whole session of the tables lesson with `wrong` wrong answers first; the questions missed
// and their answers go to `missed` when given.
void practise(Session& s, int wrong, Missed* missed = nullptr) {
    go_to(s, "/classe/cm1/maths/lecon/tables");
    ASSERT_TRUE(s.wait_text("Commencer la leçon")) << s.body_text();
    press(s, "//button[normalize-space()='Commencer la leçon']");
    // `regex_match` needs the whole prompt to be a product, such as "7 × 8 = ?".
    const std::regex product(R"((\d+) × (\d+) = \?)");
    for (int i = 0; i < 10; ++i) {
        ASSERT_TRUE(s.wait_text("Question " + std::to_string(i + 1) + " / 10")) << s.body_text();
        std::smatch m;
        std::string text =
            s.script("const p = document.querySelector('[data-testid=question-prompt]'); return p ? p.textContent : '';");
        ASSERT_TRUE(std::regex_match(text, m, product)) << text;
        // For "7 × 8 = ?" this gives 56, the answer typed when the question is not to be missed.
        const long right = std::stol(m[1]) * std::stol(m[2]);
        // Only the first `wrong` questions are missed; their prompt and expected answer are kept
        // for checking the printed report.
        if (i < wrong && missed) missed->emplace_back(text, std::to_string(right));
        // A missed question gets "0"; the trailing bytes are the same Enter key the lesson tests
        // send, so the answer is submitted at once.
        type_into(s, "//input[@aria-label='Votre réponse']", (i < wrong ? "0" : std::to_string(right)) + "\xee\x80\x87");
        ASSERT_TRUE(s.wait_text(i < wrong ? "La bonne réponse était" : "✦ Juste !")) << s.body_text();
        // A wrong answer's correction stays until the pupil goes on.
        if (i < wrong) {
            // The Continue button is waited for because the correction stays on screen until it is
            // pressed.
            ASSERT_TRUE(wait_for([&] { return s.script("return String(!!document.querySelector('[data-continue]'));") == "true"; },
                                 10s));
            press(s, "//button[@data-continue]");
        }
    }
    // After the tenth answer the session's recap must show.
    ASSERT_TRUE(s.wait_text("Score de la séance")) << s.body_text();
}

// Each pupil has a notebook file named after their id; `json::parse` throws if the text is not
// JSON.
json notebook_of(Session& s, const std::string& id) {
    return json::parse(read_file(s.home.path / ("data/marvelin-brindel/etat/brindel.carnet.v1." + id + ".json")));
}

// Ids come in the file's order; the test reads the first as Léa's and the second as Tom's.
std::vector<std::string> pupil_ids(Session& s) {
    auto doc = json::parse(read_file(s.home.path / "data/marvelin-brindel/etat/brindel.eleves-locaux.v1.json"));
    std::vector<std::string> ids;
    for (const auto& e : doc["eleves"]) ids.push_back(e["id"]);
    return ids;
}

// Runs a shell command and returns everything it wrote to standard output, read in 4096-byte
// chunks; empty if the pipe cannot be opened. The exit status is not looked at.
std::string run(const std::string& command) {
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return out;
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    ::pclose(pipe);
    return out;
}

TEST_F(Window, TwoChildrenPractiseEachInItsOwnNotebookAndTheReportPrintsToPdf) {
    // A fresh home holds no pupil yet, so the program opens on the child chooser.
    Session s(kFixture, Session::FreshHome{});
    ASSERT_TRUE(s.wait_text("Qui travaille aujourd'hui ?")) << s.body_text();
    EXPECT_EQ(s.path(), "/eleves");
    shots(s, "famille-premier-demarrage");

    add_child(s, "Léa", "Renard");
    ASSERT_TRUE(s.wait_text("Ta classe")) << s.body_text();
    shots(s, "famille-hall");
    // Léa answers all ten right.
    practise(s, 0);

    // Back on the hall, the chip leads to the chooser, where a second child is added.
    go_to(s, "/hall");
    press(s, "//a[@href='/eleves']");
    ASSERT_TRUE(s.wait_text("Ajouter un enfant")) << s.body_text();
    press(s, "//button[normalize-space()='Ajouter un enfant']");
    add_child(s, "Tom", "Ours");
    Missed missed;
    // Tom misses two of ten, so 8 right, shown as 16/20 in his report.
    practise(s, 2, &missed);
    ASSERT_EQ(missed.size(), 2u);

    auto ids = pupil_ids(s);
    ASSERT_EQ(ids.size(), 2u);
    auto lea = notebook_of(s, ids[0]);
    auto tom = notebook_of(s, ids[1]);
    ASSERT_EQ(lea["attempts"]["cm1/maths/lesson/tables"].size(), 1u) << lea.dump();
    ASSERT_EQ(tom["attempts"]["cm1/maths/lesson/tables"].size(), 1u) << tom.dump();
    EXPECT_EQ(lea["attempts"]["cm1/maths/lesson/tables"][0]["errors"], 0);
    EXPECT_EQ(tom["attempts"]["cm1/maths/lesson/tables"][0]["errors"], 2);
    // Once pupils exist, work goes to their own notebooks and the shared notebook file is never
    // written.
    EXPECT_FALSE(fs::exists(s.home.path / "data/marvelin-brindel/etat/brindel.carnet.v1.json"));

    // Switching back to Léa: her own attempt shows on the lesson page.
    go_to(s, "/hall");
    press(s, "//a[@href='/eleves']");
    ASSERT_TRUE(s.wait_text("Qui travaille aujourd'hui ?"));
    shots(s, "famille-choix");
    press(s, "//button[.//span[normalize-space()='Léa']]");
    ASSERT_TRUE(wait_for([&] { return s.path() == "/hall"; }, 10s));
    go_to(s, "/classe/cm1/maths/lecon/tables");
    // Léa's ten right answers show as 20/20.
    ASSERT_TRUE(s.wait_text("20/20")) << s.body_text();

    // The parents' space, Léa's figures, then Tom's.
    go_to(s, "/parents");
    ASSERT_TRUE(s.wait_text("Espace parents")) << s.body_text();
    // The parents' space opens on Léa: 0 of 10 missed, matching her zero errors.
    EXPECT_NE(s.body_text().find("0 sur 10 questions"), std::string::npos) << s.body_text();
    shots(s, "famille-parents");
    press(s, "//nav[@aria-label='Enfants']//button[.//span[normalize-space()='Tom']]");
    ASSERT_TRUE(s.wait_text("2 sur 10 questions")) << s.body_text();

    press(s, "//button[normalize-space()='Imprimer le bilan']");
    ASSERT_TRUE(s.wait_text("Le bilan est imprimé.")) << s.body_text();
    const fs::path pdf = s.home.path / "impression.pdf";
    // Waits for more than 1000 bytes, not just for the file, so a half-written PDF is not read.
    ASSERT_TRUE(wait_for([&] { return fs::exists(pdf) && fs::file_size(pdf) > 1000; }, 20s));
    // A PDF file starts with the "%PDF-" header.
    EXPECT_EQ(read_file(pdf).substr(0, 5), "%PDF-");
    // `-layout` keeps the page layout and `-` sends the text to standard output; the path is
    // quoted for the shell.
    std::string text = run("pdftotext -layout '" + pdf.string() + "' -");
    // Tom's missed questions, from his journal, with the answers expected.
    const std::vector<std::string> parts{"Bilan de Tom", "16/20", "Temps passé", "Par matière", missed[0].first,
                                         missed[1].first, "réponse attendue : " + missed[0].second,
                                         "Les tables de multiplication · manquée"};
    for (const auto& part : parts)
        EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
    fs::create_directories(BRINDEL_ARTIFACT_DIR);
    const fs::path page = fs::path(BRINDEL_ARTIFACT_DIR) / "famille-bilan-page1";
    // Renders only page 1 at 70 dpi; `-singlefile` drops the page number, so the file is `page`
    // plus ".png".
    run("pdftoppm -png -r 70 -f 1 -l 1 -singlefile '" + pdf.string() + "' '" + page.string() + "'");
    EXPECT_TRUE(fs::exists(page.string() + ".png"));
}

}  // namespace
