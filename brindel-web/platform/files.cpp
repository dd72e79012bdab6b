/*
 * Reads and writes whole small files and holds locks shared across processes, with one Windows
 * branch and one POSIX branch for the same primitives. write_file_atomic names a unique temporary
 * file next to the target, writes and flushes it through write_new_file, then renames it over the
 * target with replace_file. A failure at either step deletes the temporary file. FileLock opens or
 * creates a lock file and blocks until it holds an exclusive lock, which is released when the
 * object is destroyed.
 */
#include "files.hpp"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <system_error>

namespace brindel {

namespace fs = std::filesystem;

// Binary mode hands the bytes over unchanged. A file that cannot be opened gives nothing; once it
// is open, only a stream error gives nothing, so an empty file gives an empty string.
std::optional<std::string> read_text_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream out;
    out << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return std::move(out).str();
}

bool ensure_dir(const fs::path& dir) {
    std::error_code ec;
    // The error code is ignored because the directory check below decides the result: a path
    // already taken by a plain file gives false.
    fs::create_directories(dir, ec);
    return fs::is_directory(dir, ec);
}

namespace {

#ifdef _WIN32

unsigned long process_id() { return GetCurrentProcessId(); }

// Writes a new file and flushes it to the disk.
bool write_new_file(const fs::path& path, std::string_view text) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    bool ok = true;
    const char* p = text.data();
    std::size_t left = text.size();
    while (ok && left > 0) {
        // WriteFile takes a DWORD count, so each call writes at most 1 GiB. A call that writes
        // zero bytes counts as a failure, which keeps the loop from spinning.
        DWORD chunk = left > (1u << 30) ? (1u << 30) : static_cast<DWORD>(left);
        DWORD written = 0;
        ok = WriteFile(file, p, chunk, &written, nullptr) && written > 0;
        p += written;
        left -= written;
    }
    // The data must reach the disk before the rename, or a crash could install a file whose
    // contents never landed.
    if (ok && !FlushFileBuffers(file)) ok = false;
    if (!CloseHandle(file)) ok = false;
    return ok;
}

bool replace_file(const fs::path& from, const fs::path& to) {
    return MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

#else

unsigned long process_id() { return static_cast<unsigned long>(::getpid()); }

bool write_new_file(const fs::path& path, std::string_view text) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    const char* p = text.data();
    std::size_t left = text.size();
    bool ok = true;
    while (left > 0) {
        // A short write moves the pointer on and loops again; an interruption by a signal retries
        // the same write.
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            ok = false;
            break;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    if (ok && ::fsync(fd) != 0) ok = false;
    if (::close(fd) != 0) ok = false;
    return ok;
}

bool replace_file(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    fs::rename(from, to, ec);
    return !ec;
}

#endif

}  // namespace

bool write_file_atomic(const fs::path& path, std::string_view text) {
    static std::atomic<unsigned> counter{0};
    // Unique per process and per call, so concurrent writers of the same file never share a
    // temporary file: the last rename wins and each rename installs a complete copy.
    fs::path tmp = path;
    // For process 4242 on its third call, "f.json" gets the temporary "f.json.tmp-4242-2".
    tmp += ".tmp-" + std::to_string(process_id()) + "-" + std::to_string(counter++);
    bool ok = write_new_file(tmp, text) && replace_file(tmp, path);
    // Removing the temporary file matters most when the rename fails after a complete write; when
    // the write itself failed, the file left behind may be partial.
    if (!ok) {
        std::error_code ec;
        fs::remove(tmp, ec);
    }
    return ok;
}

#ifdef _WIN32

FileLock::FileLock(const fs::path& lock_file) {
    HANDLE h = CreateFileW(lock_file.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return;
    handle_ = h;
    OVERLAPPED at{};
    // Locks one byte at offset zero and blocks until that byte is free. The sharing flags let
    // other processes open the same file so they can wait on it.
    held_ = LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &at) != 0;
}

FileLock::~FileLock() {
    if (!handle_) return;
    if (held_) {
        OVERLAPPED at{};
        UnlockFileEx(static_cast<HANDLE>(handle_), 0, 1, 0, &at);
    }
    CloseHandle(static_cast<HANDLE>(handle_));
}

#else

FileLock::FileLock(const fs::path& lock_file) {
    fd_ = ::open(lock_file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ < 0) return;
    int rc;
    do {
        // The call blocks until the exclusive lock is granted. Any error other than EINTR leaves
        // held_ false but keeps the descriptor open for the destructor to close.
        rc = ::flock(fd_, LOCK_EX);
    } while (rc != 0 && errno == EINTR);
    held_ = rc == 0;
}

FileLock::~FileLock() {
    // Closing the descriptor releases the lock.
    if (fd_ >= 0) ::close(fd_);
}

#endif

}  // namespace brindel
