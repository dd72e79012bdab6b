#pragma once
// Naming the primary family a lesson title reaches, for content reports.

#include <optional>
#include <string>
#include <string_view>

namespace brindel {

// The family a title reaches, with its parameters (for instance "TimesTableOf(N=7)"); nothing
// when no rule accepts the title.
std::optional<std::string> family_label(std::string_view title);

}  // namespace brindel
