/*
 * Loads the bundled pack from the source tree: every regular file with a .json extension directly
 * in the pack directory, not in its subdirectories, becomes a Document named by its file name and
 * holding its bytes read in binary mode. Sorting the paths first fixes the order, whatever order
 * the directory listing returns.
 */
#pragma once
// The bundled content pack's documents, read from the source tree in name order.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/engine.hpp"

namespace bench {

inline const std::filesystem::path pack_dir = std::filesystem::path(BRINDEL_SOURCE_DIR) / "content/api/contenu";

inline std::vector<brindel::Document> read_pack() {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(pack_dir)) {
        if (entry.is_regular_file() && entry.path().extension() == ".json") files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    std::vector<brindel::Document> docs;
    for (const auto& path : files) {
        std::ifstream in(path, std::ios::binary);
        docs.push_back({path.filename().string(),
                        std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>())});
    }
    return docs;
}

}  // namespace bench
