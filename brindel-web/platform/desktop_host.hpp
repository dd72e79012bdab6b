#pragma once
// The real host of the desktop program: system clock, per-user folders, libcurl on worker threads.

#include "host.hpp"

namespace brindel {

Host make_desktop_host(Loop loop, std::function<void(std::string_view)> run_script);

}  // namespace brindel
