// Engine construction from a large generated content set, next to a raw On Demand traversal of
// the same bytes; and the cost of one bank lesson's series.

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <simdjson.h>

#include <string>
#include <vector>

#include "engine/engine.hpp"
#include "engine/registry.hpp"

namespace {

using brindel::Document;

// Wraps a string in double quotes without escaping anything. That is enough here because no
// generated code or title contains a quote or a backslash.
std::string quoted(const std::string& s) { return "\"" + s + "\""; }

// About 24 MB of documents in the shapes the engine reads, banks and sheets included.
std::vector<Document> generated_content() {
    std::vector<Document> docs;
    std::string curriculum = R"({"levels": [)";
    std::string lessons_index = "{";
    std::string lessons = R"(, "lessons": {)";
    std::string coded = "{";
    std::string fiches = "{";
    std::string bank = R"({"BANKS": {)";
    // 12 levels × 10 subjects × 80 lessons gives 9,600 lessons. Each gets an index entry, a coded
    // title, a sheet with three figures and a bank of 12 questions, 115,200 questions in all. The
    // six strings grow side by side and are closed after the loops.
    const int levels = 12, subjects = 10, per_subject = 80;
    for (int l = 0; l < levels; ++l) {
        // Every element of an array or object except the first gets a leading comma. Here l ? ","
        // : "" separates the level objects.
        curriculum += fmt::format(R"({}{{"key": "n{}", "label": "Niveau {}", "subjects": [)", l ? "," : "", l, l);
        for (int s = 0; s < subjects; ++s) {
            const std::string scope = fmt::format("n{}/m{}", l, s);
            curriculum += fmt::format(R"({}{{"key": "m{}", "title": "Matière {}", "objectifs": ["Lire", "Écrire", "Compter"]}})",
                                      s ? "," : "", s, s);
            // These per-scope maps are single objects spanning every level, so their comma test is
            // l || s. Only scope n0/m0 opens without a comma.
            lessons += fmt::format(R"({}"{}": [)", (l || s) ? "," : "", scope);
            lessons_index += fmt::format(R"({}"{}": {{)", (l || s) ? "," : "", scope);
            coded += fmt::format(R"({}"{}": [)", (l || s) ? "," : "", scope);
            fiches += fmt::format(R"({}"{}": {{)", (l || s) ? "," : "", scope);
            for (int k = 0; k < per_subject; ++k) {
                const std::string title = fmt::format("Leçon {} de {} — les nombres décimaux", k, scope);
                const std::string code = fmt::format("L{}-{}-{}", l, s, k);
                lessons += fmt::format(R"({}{{"code": {}, "title": {}}})", k ? "," : "", quoted(code), quoted(title));
                coded += fmt::format("{}{}", k ? "," : "", quoted(title));
                lessons_index += fmt::format(R"({}{}: {{"file": "bank.json", "export": "BANKS", "lesson": {}}})", k ? "," : "",
                                             quoted(title), quoted(code));
                // Each sheet is keyed by the lesson code. It carries markdown with a heading, a
                // table and a list, plus one figure each of the kinds svg, chart and image.
                fiches += fmt::format(
                    R"({}{}: {{"markdown": "# {}\n\nUn **nombre décimal** s'écrit avec une virgule : 3,5 ; 12,75.\n\n| a | b |\n|---|---|\n| 1 | 2 |\n\n- point un\n- point deux\n", "figures": [{{"kind": "svg", "primitive": "NumberLine", "props": {{"min": 0, "max": 10, "step": 1, "marks": [{{"value": 3.5, "label": "A"}}]}}, "caption": "Une droite"}}, {{"kind": "chart", "spec": {{"kind": "bar", "data": [{{"label": "lundi", "value": 3}}, {{"label": "mardi", "value": 5}}]}}}}, {{"kind": "image", "src": "images/a.svg", "alt": "Un dessin"}}]}})",
                    k ? "," : "", quoted(code), title);
                // The bank is one object for all 9,600 lessons, so only the very first code, with
                // l, s and k all zero, has no leading comma.
                bank += fmt::format(R"({}{}: [)", (l || s || k) ? "," : "", quoted(code));
                for (int f = 0; f < 12; ++f) {
                    // Question f of lesson k asks f × k with three choices, and the first choice
                    // is the answer. For f = 3 and k = 7, the choices are 21, 22 and 31, and the
                    // answer is 21.
                    bank += fmt::format(
                        R"({}{{"prompt": "Combien font {} × {} ? Écris le résultat en chiffres.", "choices": ["{}", "{}", "{}"], "answer": "{}"}})",
                        f ? "," : "", f, k, f * k, f * k + 1, f * k + 10, f * k);
                }
                bank += "]";
            }
            curriculum += "";
            lessons += "]";
            lessons_index += "}";
            coded += "]";
            fiches += "}";
        }
        curriculum += "]}";
    }
    // Closes the levels array and appends the lessons map. The raw string's braces then close
    // lessons and the root, so curriculum.json holds levels, lessons and a curricula member at its
    // top level.
    curriculum += "]" + lessons + R"(}, "curricula": {"ignored": [1, 2, 3]}})";
    docs.push_back({"curriculum.json", curriculum});
    // Each index entry sends its title to bank.json's BANKS export under the lesson code. That is
    // the same key the bank loop wrote, so every indexed lesson resolves to its 12 questions.
    docs.push_back({"lessons.json", lessons_index + "}"});
    docs.push_back({"coded-registry.json", coded + "}"});
    docs.push_back({"fiches.json", fiches + "}"});
    docs.push_back({"bank.json", bank + "}}"});
    std::string conj = R"({"PRESENT": {)";
    // 200 verbs under PRESENT, each with six forms.
    for (int v = 0; v < 200; ++v) {
        conj += fmt::format(R"({}"verbe{}": {{"infinitive": "verbe{}", "forms": ["je v", "tu v", "il v", "nous v", "vous v", "ils v"]}})",
                            v ? "," : "", v, v);
    }
    docs.push_back({"conjugations.json", conj + "}}"});
    // 200 capitals, followed by a single river.
    std::string geo = R"({"capitals": [)";
    for (int c = 0; c < 200; ++c) {
        geo += fmt::format(R"({}{{"country": "Pays {}", "countryOf": "du pays {}", "capital": "Ville {}", "continent": "Europe", "x": {}, "y": {}}})",
                           c ? "," : "", c, c, c, c, c);
    }
    geo += R"(], "rivers": [{"key": "loire", "name": "la Loire", "nameOf": "de la Loire", "mouth": "l'océan Atlantique", "cities": ["Nantes"]}]})";
    docs.push_back({"geo.json", geo});
    docs.push_back({"fiches-engine.json", R"({"a": "b"})"});
    return docs;
}

const std::vector<Document>& content() {
    // The content is generated on the first call only. Every later call, from any benchmark,
    // returns the same vector.
    static const std::vector<Document> docs = generated_content();
    return docs;
}

std::int64_t total_bytes() {
    std::int64_t n = 0;
    // Counts every document's text, as the byte total for the throughput figures.
    for (const auto& d : content()) n += static_cast<std::int64_t>(d.text.size());
    return n;
}

// Visits every value, as cheaply as On Demand allows.
void visit(simdjson::ondemand::value v, std::size_t& sink) {
    using simdjson::ondemand::json_type;
    // value_unsafe skips every error check, so the traversal assumes well-formed input. The sink
    // adds key and string lengths, numbers truncated to integers, and 1 for each true or null, so
    // every value is really read. On Demand reads forward only, so each field's value is visited
    // before the loop takes the next key.
    switch (v.type().value_unsafe()) {
        case json_type::object:
            for (auto field : v.get_object().value_unsafe()) {
                sink += field.unescaped_key().value_unsafe().size();
                visit(field.value().value_unsafe(), sink);
            }
            break;
        case json_type::array:
            for (auto element : v.get_array().value_unsafe()) visit(element.value_unsafe(), sink);
            break;
        case json_type::string: sink += v.get_string().value_unsafe().size(); break;
        case json_type::number: sink += static_cast<std::size_t>(v.get_double().value_unsafe()); break;
        case json_type::boolean: sink += v.get_bool().value_unsafe(); break;
        case json_type::null: sink += v.is_null().value_unsafe(); break;
    }
}

void traverse_all(simdjson::ondemand::parser& parser) {
    std::size_t sink = 0;
    for (const auto& d : content()) {
        // Copies each text into a padded buffer on every pass, so that copy is part of the timed
        // cost.
        simdjson::padded_string padded(d.text);
        auto doc = parser.iterate(padded).value_unsafe();
        visit(doc.get_value().value_unsafe(), sink);
    }
    benchmark::DoNotOptimize(sink);
}

// Each pass starts from a fresh parser, as one engine build does.
void BM_RawOnDemandTraversal(benchmark::State& state) {
    for (auto _ : state) {
        simdjson::ondemand::parser parser;
        traverse_all(parser);
    }
    state.SetBytesProcessed(state.iterations() * total_bytes());
}
BENCHMARK(BM_RawOnDemandTraversal)->Unit(benchmark::kMillisecond);

// The same traversal with the parser's buffers already allocated: the bare reading speed.
void BM_RawOnDemandTraversalWarmParser(benchmark::State& state) {
    simdjson::ondemand::parser parser;
    // One untimed pass first grows the parser's buffers to fit the largest document. The timed
    // passes then reuse those buffers.
    traverse_all(parser);
    for (auto _ : state) traverse_all(parser);
    state.SetBytesProcessed(state.iterations() * total_bytes());
}
BENCHMARK(BM_RawOnDemandTraversalWarmParser)->Unit(benchmark::kMillisecond);

void BM_BuildEngine(benchmark::State& state) {
    for (auto _ : state) {
        auto result = brindel::build_engine(content());
        if (!std::holds_alternative<std::shared_ptr<const brindel::Engine>>(result)) {
            // A failed build reports the engine's error text and stops the loop, so failures are
            // not timed.
            state.SkipWithError(std::get<std::string>(result).c_str());
            break;
        }
        benchmark::DoNotOptimize(result);
    }
    state.SetBytesProcessed(state.iterations() * total_bytes());
    // Also reports the content size, in millions of bytes.
    state.counters["MB"] = static_cast<double>(total_bytes()) / 1e6;
}
BENCHMARK(BM_BuildEngine)->Unit(benchmark::kMillisecond);

void BM_BankLessonQuestions(benchmark::State& state) {
    // The engine is built once, outside the timing. std::get throws if the build returned an error
    // instead of an engine.
    auto engine = std::get<std::shared_ptr<const brindel::Engine>>(brindel::build_engine(content()));
    // Follows the generated title pattern for k = 7 in scope n3/m4, so its index entry points to
    // bank code L3-4-7.
    const std::string title = "Leçon 7 de n3/m4 — les nombres décimaux";
    std::uint32_t seed = 1;
    for (auto _ : state) {
        auto qs = brindel::lesson_questions(*engine, "n3/m4", title, seed++);
        benchmark::DoNotOptimize(qs);
    }
}
BENCHMARK(BM_BankLessonQuestions)->Unit(benchmark::kMicrosecond);

}  // namespace
