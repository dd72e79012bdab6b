#pragma once
// UTF-8 checks for text that comes from outside: environment, command output, files.

#include <string>
#include <string_view>

namespace brindel {

bool is_valid_utf8(std::string_view s);

// Decodes bytes as UTF-8, replacing each invalid byte with U+FFFD.
std::string utf8_lossy(std::string_view bytes);

}  // namespace brindel
