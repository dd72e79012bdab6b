#include "engine/registry.hpp"

namespace brindel {

std::optional<QuestionSource> family_source(std::string_view) {
    return std::nullopt;
}

}  // namespace brindel
