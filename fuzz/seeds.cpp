// Writes the seed corpora of the harnesses from the bundled content pack: every document for the
// content reader, every lesson for the questions, every sheet text, figure and chart found in it.
// Usage: fuzz_seeds PACK_FOLDER OUT_FOLDER

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "content_names.hpp"
#include "engine/engine.hpp"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Stores seeds in one folder per harness under the root. Files are named seed-0, seed-1, and so
// on, by a counter that each harness keeps in counts_.
class Writer {
public:
    explicit Writer(fs::path root) : root_(std::move(root)) {}
    void put(const std::string& harness, const std::string& bytes) {
        const fs::path dir = root_ / harness;
        fs::create_directories(dir);
        // counts_[harness]++ inserts 0 for a harness seen for the first time, so its first file is
        // seed-0. create_directories runs on every put, so that first seed also creates the
        // folder. The ofstream is a temporary, so the file is closed at the end of the statement.
        std::ofstream(dir / ("seed-" + std::to_string(counts_[harness]++)), std::ios::binary) << bytes;
    }

private:
    fs::path root_;
    std::map<std::string, int> counts_;
};

// Four bytes, most significant first. For example, 0x01020304 gives the bytes 1, 2, 3, 4, and
// u32(1) gives three zero bytes followed by 1.
std::string u32(std::uint32_t v) {
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}

// Sheet texts, drawings and charts wherever they sit in a document.
void walk(const json& value, Writer& out) {
    if (value.is_object()) {
        if (auto m = value.find("markdown"); m != value.end() && m->is_string()) out.put("markdown", m->get<std::string>());
        auto primitive = value.find("primitive");
        auto props = value.find("props");
        // A figure seed is the primitive name, a NUL, then the dumped props. The seeds for specs
        // and for objects with a "kind" key begin with the NUL directly, so their name is empty.
        if (primitive != value.end() && primitive->is_string() && props != value.end()) {
            out.put("figures", primitive->get<std::string>() + std::string(1, '\0') + props->dump());
        }
        if (auto spec = value.find("spec"); spec != value.end()) out.put("figures", std::string(1, '\0') + spec->dump());
        // One object can give several seeds: for example, one with both "markdown" and "kind" adds
        // a markdown seed and a figure seed.
        if (value.contains("kind")) out.put("figures", std::string(1, '\0') + value.dump());
        // Recursion reaches every member, including ones already written out, so nested sheets and
        // figures inside a figure also become seeds of their own.
        for (const auto& [key, item] : value.items()) walk(item, out);
    } else if (value.is_array()) {
        for (const auto& item : value) walk(item, out);
    }
}

}  // namespace

int main(int argc, char** argv) {
    // A wrong argument count exits with 2; a pack that does not build exits with 1.
    if (argc != 3) {
        std::cerr << "usage: fuzz_seeds PACK_FOLDER OUT_FOLDER\n";
        return 2;
    }
    Writer out{fs::path(argv[2])};
    std::vector<brindel::Document> documents;
    for (const auto& entry : fs::directory_iterator(argv[1])) {
        if (!entry.is_regular_file() || entry.path().extension() != ".json") continue;
        std::ifstream file(entry.path(), std::ios::binary);
        std::ostringstream text;
        text << file.rdbuf();
        const std::string name = entry.path().filename().string();
        documents.push_back({name, text.str()});

        // The content harness's first byte names the document; banks share the last name.
        std::size_t which = std::size(brindel::fuzz::kContentNames) - 1;
        for (std::size_t i = 0; i < std::size(brindel::fuzz::kContentNames); ++i) {
            if (name == brindel::fuzz::kContentNames[i]) which = i;
        }
        // Content seed layout: one byte holding the document index, four bytes holding 1, then the
        // whole file text.
        out.put("content", std::string(1, static_cast<char>(which)) + u32(1) + text.str());
        // The parse is called with exceptions off, so a malformed file gives a discarded value.
        // Such a file still gets its content seed but is not walked.
        const json doc = json::parse(text.str(), nullptr, false);
        if (!doc.is_discarded()) walk(doc, out);
    }
    // The engine is built only after every file is read. If the build fails, the content, markdown
    // and figure seeds are already written; only the question seeds are missing.
    const auto built = brindel::build_engine(documents);
    const auto* engine = std::get_if<std::shared_ptr<const brindel::Engine>>(&built);
    if (!engine) {
        std::cerr << "fuzz_seeds: the pack does not build: " << std::get<std::string>(built) << "\n";
        return 1;
    }
    // The seed grows over every question seed, so no two seeds share it. A "q" seed is the mode
    // byte, the u32 seed, the scope, a NUL and the lesson title. The "t" seed has an empty title,
    // and that mode byte makes the questions harness also run a knowledge test.
    std::uint32_t seed = 1;
    for (const auto& [scope, lessons] : (*engine)->programme.lessons) {
        for (const auto& lesson : lessons) {
            out.put("questions", "q" + u32(seed++) + scope + std::string(1, '\0') + lesson.title);
        }
        out.put("questions", "t" + u32(seed++) + scope + std::string(1, '\0'));
    }
    return 0;
}
