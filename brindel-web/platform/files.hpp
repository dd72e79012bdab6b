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

namespace brindel {

// An exclusive lock on a small lock file, held for the object's life, so two processes never
// interleave a read-modify-write of the same store. Without a usable lock file the work goes on
// unlocked.
class FileLock {
public:
    explicit FileLock(const std::filesystem::path& lock_file);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    bool held() const { return held_; }

private:
#ifdef _WIN32
    void* handle_ = nullptr;
#else
    int fd_ = -1;
#endif
    bool held_ = false;
};

}  // namespace brindel
