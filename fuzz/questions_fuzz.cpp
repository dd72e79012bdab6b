// Lesson questions for any scope, title and seed over the bundled pack; run with a per-input time
// limit, so a generator that loops shows up as a timeout.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/engine.hpp"
#include "engine/registry.hpp"
#include "engine/test_builder.hpp"
#include "fuzz_input.hpp"

namespace {

std::shared_ptr<const brindel::Engine> pack_engine() {
    namespace fs = std::filesystem;
    std::vector<brindel::Document> documents;
    for (const auto& entry : fs::directory_iterator(fs::path(BRINDEL_SOURCE_DIR) / "content/api/contenu")) {
        if (!entry.is_regular_file() || entry.path().extension() != ".json") continue;
        std::ifstream file(entry.path(), std::ios::binary);
        std::ostringstream text;
        text << file.rdbuf();
        documents.push_back({entry.path().filename().string(), text.str()});
    }
    auto result = brindel::build_engine(documents);
    if (auto* engine = std::get_if<std::shared_ptr<const brindel::Engine>>(&result)) return *engine;
    std::abort();  // the bundled pack always builds
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::shared_ptr<const brindel::Engine> engine = pack_engine();
    brindel::fuzz::Input in(data, size);
    const std::uint8_t mode = in.byte();
    const std::uint32_t seed = in.u32();
    const std::string_view scope = in.field();
    const std::string_view title = in.field();
    const auto questions = brindel::lesson_questions(*engine, scope, title, seed);
    if (questions && questions->size() > 10) std::abort();
    // Now and then a whole knowledge test over the scope's first lessons.
    if (mode == 't') {
        const auto* lessons = brindel::lessons_of(*engine, scope);
        if (lessons) {
            const std::vector<brindel::Lesson> few(lessons->begin(), lessons->begin() + std::min<std::size_t>(lessons->size(), 6));
            (void)brindel::knowledge_test(*engine, scope, few, seed);
        }
    }
    return 0;
}
