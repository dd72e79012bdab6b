#include "engine/mixed_source.hpp"

#include "engine/registry.hpp"

namespace brindel {

CompanionBank companion_bank(const Engine& engine, std::string_view file, std::string_view section,
                             std::string_view list) {
    const auto* facts = bank_facts(engine, file, section, list);
    // An empty list would leave the bank draw with nothing to take: treat it as no bank.
    return CompanionBank{file, section, list, facts != nullptr && !facts->empty()};
}

std::optional<Question> bank_question(const Engine& engine, const CompanionBank& bank, Rng& rng) {
    const auto* facts = bank_facts(engine, bank.file, bank.section, bank.list);
    if (facts == nullptr || facts->empty()) return std::nullopt;
    const Fact& fact = (*facts)[index_below(rng, facts->size())];
    return stored_question(fact);
}

}  // namespace brindel
