// The printable worksheet of a lesson: the series of a seed, room to write, the answer key apart.

#include "screens/fiche_imprimee.hpp"

#include <gtest/gtest.h>

#include "engine/engine.hpp"
#include "engine/registry.hpp"
#include "screens/screen_testing.hpp"

namespace brindel {
namespace {

namespace fs = std::filesystem;

const fs::path kLecon = fs::path(BRINDEL_SOURCE_DIR) / "brindel-web/testdata/lecon/api/contenu";

std::shared_ptr<const Engine> lecon_engine() {
    std::vector<Document> docs;
    for (const auto& e : fs::directory_iterator(kLecon)) {
        std::ifstream in(e.path(), std::ios::binary);
        docs.push_back({e.path().filename().string(), std::string(std::istreambuf_iterator<char>(in), {})});
    }
    return std::get<std::shared_ptr<const Engine>>(build_engine(docs));
}

TEST(FicheImprimee, TheAnswerKeyOfThePrintedSheetIsTheSeriesOfItsSeed) {
    testing::ScreenApp s("/classe/cm1/maths/lecon/tables");
    s.service.serve_folder(kLecon);
    const std::int64_t now = 1'797'325'234'567;
    s.service.host.clock_ms = [now] { return now; };
    std::optional<PrintJob> job;
    s.service.host.print = [&](PrintJob j, PrintDone done) {
        job = std::move(j);
        done(std::nullopt);
    };
    s.start();
    s.app->click(s.app->get_by_role("button", "Imprimer une fiche d'exercices"));
    ASSERT_TRUE(job) << s.app->html();
    s.app->get_by_text("La fiche est imprimée.");

    const auto seed = static_cast<std::uint32_t>(now % 1000000);
    auto series = lesson_questions(*lecon_engine(), "cm1/maths", "Les tables de multiplication", seed);
    ASSERT_TRUE(series && !series->empty());
    const std::string& html = job->html;
    EXPECT_NE(html.find(fmt::format("Série n° {}", seed)), std::string::npos);
    const auto key = html.find("<section class=\"key\">");
    ASSERT_NE(key, std::string::npos);
    EXPECT_NE(html.find("break-before: page"), std::string::npos) << "the key on a page of its own";
    // The questions before the key, the answers in the key, in the series' order.
    std::size_t q_at = 0, a_at = key;
    for (const auto& q : *series) {
        q_at = html.find(ui::escape_html(q.prompt), q_at);
        ASSERT_LT(q_at, key) << q.prompt;
        a_at = html.find("<li>" + ui::escape_html(q.answer) + "</li>", a_at);
        ASSERT_NE(a_at, std::string::npos) << q.answer;
    }
    EXPECT_NE(html.find("<h1>Les tables de multiplication</h1>"), std::string::npos);
}

TEST(FicheImprimee, ChoicesGetBoxesAndTypedAnswersALineToWriteOn) {
    std::vector<Question> qs{typed_question("2 + <2> = ?", "4"),
                             Question{"Capitale ?", "Paris", std::vector<std::string>{"Lyon", "Paris"}, std::nullopt, false}};
    auto html = fiche_exercices_document("Essai", "CM1 · Maths", 42, qs);
    EXPECT_NE(html.find("2 + &lt;2&gt; = ?"), std::string::npos);
    EXPECT_NE(html.find("<div class=\"write\"></div>"), std::string::npos);
    EXPECT_NE(html.find("<span class=\"box\"></span>Lyon"), std::string::npos);
    EXPECT_NE(html.find("@page { size: A4"), std::string::npos);
}

}  // namespace
}  // namespace brindel
