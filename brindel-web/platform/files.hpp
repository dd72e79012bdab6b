#pragma once
// Small local files: whole-file reads and atomic replacement.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace brindel {

std::optional<std::string> read_text_file(const std::filesystem::path& path);

// Writes a temporary file in the same folder, flushes it and renames it over the target, so a
// crash never leaves a half-written file behind.
bool write_file_atomic(const std::filesystem::path& path, std::string_view text);

// Creates the folder and its parents; false when it is not a usable folder afterwards.
bool ensure_dir(const std::filesystem::path& dir);

}  // namespace brindel
