#include "engine/registry.hpp"

namespace brindel {

std::optional<QuestionSource> generator_source(const Engine&, std::string_view, std::string_view) {
    return std::nullopt;
}

}  // namespace brindel
