// Content documents and the engine build: one document of any name and text among minimal
// stand-ins for the others; when the engine builds, its lessons give questions and its sheets
// their figures, all without a fault.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/engine.hpp"
#include "engine/registry.hpp"
#include "content_names.hpp"
#include "fuzz_input.hpp"
#include "sheets/fiche_figure.hpp"

namespace {

using brindel::fuzz::kContentNames;
using brindel::fuzz::kRequiredDocuments;

// The smallest text each document reader accepts, found once.
const std::vector<std::string>& stand_ins() {
    static const std::vector<std::string> texts = [] {
        std::vector<std::string> out;
        for (std::size_t i = 0; i < kRequiredDocuments; ++i) {
            std::string found = "{}";
            for (const char* candidate : {"{}", "[]"}) {
                std::vector<brindel::Document> one{{kContentNames[i], candidate}};
                const auto result = brindel::build_engine(one);
                const auto* error = std::get_if<std::string>(&result);
                // A candidate is kept when the build still fails but blames a document other than
                // this one; a prefix check against "name:" tells them apart. If neither candidate
                // passes, "{}" stays.
                if (error && error->rfind(std::string(kContentNames[i]) + ":", 0) != 0) {
                    found = candidate;
                    break;
                }
            }
            out.push_back(found);
        }
        return out;
    }();
    return texts;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    brindel::fuzz::Input in(data, size);
    // Any of the eight names can be picked, including the optional last one; an empty input gives
    // 0, which picks lessons.json.
    const std::size_t which = in.byte() % std::size(kContentNames);
    // The next four bytes form the seed, most significant first; missing bytes count as zero.
    const std::uint32_t seed = in.u32();
    std::vector<brindel::Document> documents;
    for (std::size_t i = 0; i < kRequiredDocuments; ++i) {
        documents.push_back({kContentNames[i], i == which ? std::string(in.rest()) : stand_ins()[i]});
    }
    // The optional bank joins the set only when it is the chosen document.
    if (which >= kRequiredDocuments) documents.push_back({kContentNames[which], std::string(in.rest())});
    const auto result = brindel::build_engine(documents);
    const auto* engine = std::get_if<std::shared_ptr<const brindel::Engine>>(&result);
    if (!engine) return 0;
    int asked = 0;
    for (const auto& [scope, lessons] : (*engine)->programme.lessons) {
        for (const auto& lesson : lessons) {
            if (asked++ == 8) break;
            (void)brindel::lesson_questions(**engine, scope, lesson.title, seed);
        }
    }
    // Every figure of every sheet is prepared, with no cap.
    for (const auto& [scope, sheets] : (*engine)->fiches) {
        for (const auto& [code, sheet] : sheets) {
            for (const auto& figure : sheet.figures) (void)brindel::prepare_figure(figure);
        }
    }
    return 0;
}
