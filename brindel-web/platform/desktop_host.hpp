#pragma once
// The real host of the desktop program: system clock, XDG folders, libcurl on worker threads.

#include <filesystem>
#include <optional>

#include "host.hpp"

namespace brindel {

// XDG stand-ins for the Windows known folders: data home for Roaming, cache home for Local.
std::optional<std::filesystem::path> xdg_folder(const char* variable, const char* fallback_under_home);

Host make_desktop_host(Loop loop, std::function<void(std::string_view)> run_script);

}  // namespace brindel
