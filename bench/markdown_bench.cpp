// Sheet Markdown to HTML next to the parser library's own HTML renderer on the same text, texts
// that once froze the parser, and the drawing of the science and language figures.

#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm-extension_api.h>
#include <cmark-gfm.h>
#include <nlohmann/json.hpp>

#include "figures/render.hpp"
#include "sheets/markdown.hpp"

namespace {

// A long lesson sheet using every construct a sheet uses, a few hundred kilobytes in all.
const std::string& large_sheet() {
    // The static lambda builds the text once on first use, so both renderers are timed on the same
    // bytes.
    static const std::string sheet = [] {
        std::string s;
        // Whole chapters are appended until the text reaches 400 KiB, so the final size runs
        // slightly past 400 * 1024.
        for (int i = 0; s.size() < 400 * 1024; ++i) {
            const std::string n = std::to_string(i);
            s += "## Chapitre " + n + " : les fractions & les *nombres décimaux*\n\n";
            // The two spaces before the newline make a hard line break. The $x^2$ line checks that
            // maths delimiters stay plain text.
            s += "Une **fraction** s'écrit avec un numérateur et un dénominateur. Par exemple, "
                 "3/4 se lit « trois quarts ». On compare deux fractions de même dénominateur "
                 "en comparant leurs numérateurs : `3/4 > 1/4`. Voir [la leçon " + n +
                 "](https://exemple.fr/lecons/" + n + " \"Leçon " + n + "\") et ~~l'ancienne~~ la nouvelle.\n"
                 "Une ligne suivante avec &eacute; et &amp; et un <span class=\"mot\">mot</span>.  \n"
                 "Après un saut de ligne, $x^2$ reste du texte.\n\n";
            s += "- premier point avec _emphase_\n- deuxième point\n  - sous-point " + n + "\n  - autre sous-point\n"
                 "- troisième point\n\n";
            s += "1. [x] exercice fait\n2. [ ] exercice à faire\n3. [ ] encore un\n\n";
            // The delimiter row aligns the three columns left, centre and right.
            s += "| Fraction | Décimal | Pourcentage |\n|:--|:-:|--:|\n";
            for (int r = 1; r <= 4; ++r) {
                // For r = 2 this writes "| 2/4 | 50 | **50 %** |".
                s += "| " + std::to_string(r) + "/4 | " + std::to_string(r * 25) + " | **" + std::to_string(r * 25) + " %** |\n";
            }
            s += "\n> [!NOTE]\n> Retiens bien : un quart, c'est 0,25.\n\n";
            s += "```text\n3 ÷ 4 = 0,75\n< et > restent du texte\n```\n\n";
            s += "![Un disque coupé en quatre](/images/disque-" + n + ".png \"Disque\")\n\n---\n\n";
        }
        return s;
    }();
    return sheet;
}

void BM_markdown_to_html(benchmark::State& state) {
    const std::string& sheet = large_sheet();
    for (auto _ : state) {
        std::string html = brindel::markdown_to_html(sheet);
        benchmark::DoNotOptimize(html);
    }
    // Bytes are iterations times sheet size, which lets the report show throughput in bytes per
    // second.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(sheet.size()));
}
BENCHMARK(BM_markdown_to_html)->Unit(benchmark::kMillisecond);

// The baseline: the same parse (same options, same three extensions) and the library's renderer.
void BM_cmark_gfm_render_html(benchmark::State& state) {
    const std::string& sheet = large_sheet();
    // The core extensions must be registered before cmark_find_syntax_extension can find "table",
    // "strikethrough" and "tasklist" by name.
    cmark_gfm_core_extensions_ensure_registered();
    for (auto _ : state) {
        // The parser, document and HTML are all created and freed inside the loop, so their
        // allocation costs count in every iteration.
        cmark_parser* parser = cmark_parser_new(CMARK_OPT_VALIDATE_UTF8);
        for (const char* name : {"table", "strikethrough", "tasklist"}) {
            cmark_parser_attach_syntax_extension(parser, cmark_find_syntax_extension(name));
        }
        cmark_parser_feed(parser, sheet.data(), sheet.size());
        cmark_node* document = cmark_parser_finish(parser);
        // CMARK_OPT_UNSAFE keeps raw HTML and link targets in the output. Passing the parser's
        // extensions lets the renderer emit tables, strikethrough and task items.
        char* html = cmark_render_html(document, CMARK_OPT_UNSAFE, cmark_parser_get_syntax_extensions(parser));
        benchmark::DoNotOptimize(html);
        // cmark_render_html returns a malloc'd buffer, which is released with free. The document
        // is freed before the parser that built it.
        free(html);
        cmark_node_free(document);
        cmark_parser_free(parser);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(sheet.size()));
}
BENCHMARK(BM_cmark_gfm_render_html)->Unit(benchmark::kMillisecond);

// Concatenates n copies of piece. When n is 0 the result is an empty string.
std::string repeat(std::string_view piece, std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i) out += piece;
    return out;
}

// Texts that once froze the parser; each must render in well under 100 ms.
struct Hostile {
    const char* name;
    std::string text;
};

const std::vector<Hostile>& hostile_texts() {
    // Built once. For example, "![[]()" is 6 bytes, so 25000 copies make a 150,000-byte input.
    static const std::vector<Hostile> all{
        {"padded table 3000 columns", "|" + repeat("a|", 3000) + "\n|" + repeat("-|", 3000) + "\n" + repeat("x\n", 2000)},
        {"![[]() x 25000", repeat("![[]()", 25000)},
        {"|a x 30000 over |- x 30000", repeat("|a", 30000) + "\n" + repeat("|-", 30000)},
        {"128 columns x 60000 rows", "|" + repeat("a|", 128) + "\n|" + repeat("-|", 128) + "\n" + repeat("x\n", 60000)},
        {"table rows of 30000 pipes", "|a|b|\n|-|-|\n" + repeat(repeat("|", 30000) + "\n", 4)},
        {"<? x 100000", repeat("a <?", 100000)},
        {"<![CDATA[ x 50000", repeat("a <![CDATA[", 50000)},
        {"<!-- x 100000", "</" + repeat("<!--", 100000)},
    };
    return all;
}

void BM_markdown_hostile(benchmark::State& state) {
    // state.range(0) indexes this vector. DenseRange(0, 7) runs the 8 entries, so adding a text
    // means widening that range.
    const Hostile& h = hostile_texts()[static_cast<std::size_t>(state.range(0))];
    state.SetLabel(h.name);
    for (auto _ : state) {
        std::string html = brindel::markdown_to_html(h.text);
        benchmark::DoNotOptimize(html);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(h.text.size()));
}
BENCHMARK(BM_markdown_hostile)->DenseRange(0, 7)->Unit(benchmark::kMillisecond);

// Pairs a figure primitive's name with its properties written as JSON text.
struct Figure {
    const char* primitive;
    const char* props;
};

const std::vector<Figure>& figures() {
    static const std::vector<Figure> all{
        {"SolarSystem", R"({"highlight": ["Terre", "Mars"]})"},
        {"WaterCycle", R"({"width": 420})"},
        {"Timeline", R"({"from": 1400, "to": 1900, "events": [
            {"year": 1492, "label": "Christophe Colomb atteint l'Amérique"}, {"year": 1515, "label": "Marignan"},
            {"year": 1610, "label": "Mort d'Henri IV"}, {"year": 1789, "label": "Révolution française", "accent": true},
            {"year": 1815, "label": "Waterloo"}, {"year": 1848, "label": "Abolition de l'esclavage"}]})"},
        {"FlowChain", R"({"loop": true, "steps": [{"label": "La graine germe", "emoji": "🌱"},
            {"label": "La plante pousse"}, {"label": "Elle fleurit", "accent": true}, {"label": "Les fruits donnent des graines"}]})"},
        {"PictureCards", R"({"cards": [{"emoji": "🐱", "title": "chat", "note": "un animal domestique qui miaule"},
            {"emoji": "🐶", "title": "chien", "note": "il aboie"}, {"emoji": "🐦", "title": "oiseau", "note": "il vole"}]})"},
        {"SoundCard", R"({"sound": "o", "spellings": ["o", "au", "eau"], "words": [
            {"word": "bateau", "spelling": "eau", "emoji": "⛵"}, {"word": "auto", "spelling": "au", "emoji": "🚗"},
            {"word": "vélo", "spelling": "o", "emoji": "🚲"}]})"},
        {"SentenceParts", R"({"parts": [{"text": "Le petit chat gris", "label": "sujet", "accent": true},
            {"text": "mange", "label": "verbe"}, {"text": "une souris dans la cuisine", "label": "complément"}]})"},
        {"ConjugationCard", R"({"infinitive": "aimer", "tense": "présent",
            "forms": ["j'aime", "tu aimes", "il aime", "nous aimons", "vous aimez", "ils aiment"]})"},
    };
    return all;
}

void BM_render_figure(benchmark::State& state) {
    const Figure& figure = figures()[static_cast<std::size_t>(state.range(0))];
    // The JSON is parsed once outside the loop, so only render_figure is timed.
    const nlohmann::json props = nlohmann::json::parse(figure.props);
    state.SetLabel(figure.primitive);
    for (auto _ : state) {
        auto svg = brindel::render_figure(figure.primitive, props);
        benchmark::DoNotOptimize(svg);
    }
}
// DenseRange(0, 7) covers exactly the 8 figures listed above.
BENCHMARK(BM_render_figure)->DenseRange(0, 7)->Unit(benchmark::kMicrosecond);

}  // namespace
