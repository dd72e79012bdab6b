// The store key of a per-pupil document; on its own so that the notebook reader builds without
// the household.
#include <optional>
#include <string>
#include <string_view>

#include "services/foyer.hpp"

namespace brindel {

std::string per_pupil_key(std::string_view base, const std::optional<std::string>& pupil) {
    std::string key(base);
    if (pupil && !pupil->empty()) key += "." + *pupil;
    return key;
}

}  // namespace brindel
