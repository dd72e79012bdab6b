/*
 * Reads typed values out of a JSON object without throwing: each getter calls find, checks the
 * stored value's JSON type and returns the given fallback or an empty result on any mismatch.
 * Props keeps only a pointer to the JSON object it was built from, so that value must outlive the
 * Props and every Props derived from it through object or objects. A default-constructed Props,
 * like one built from a non-object, has a null pointer and misses every key.
 */
#include "figures/props.hpp"

#include "figures/svg.hpp"

namespace brindel {

Props::Props(const nlohmann::json& value) : object_(value.is_object() ? &value : nullptr) {}

// Every getter goes through here; a null object_ (default or non-object input) makes each key a
// miss.
const nlohmann::json* Props::find(std::string_view key) const {
    if (!object_) return nullptr;
    auto it = object_->find(key);
    return it == object_->end() ? nullptr : &*it;
}

double Props::number(std::string_view key, double fallback) const {
    const auto* v = find(key);
    return v && v->is_number() ? v->get<double>() : fallback;
}

std::int64_t Props::whole(std::string_view key, std::int64_t fallback) const {
    const auto* v = find(key);
    if (!v || !v->is_number()) return fallback;
    // Signed integers are returned as they are; unsigned and floating values are routed through
    // to_whole.
    if (v->is_number_integer() && !v->is_number_unsigned()) return v->get<std::int64_t>();
    return to_whole(v->get<double>());
}

std::string Props::string(std::string_view key, std::string_view fallback) const {
    const auto* v = find(key);
    return v && v->is_string() ? v->get<std::string>() : std::string(fallback);
}

std::optional<std::string> Props::optional_string(std::string_view key) const {
    const auto* v = find(key);
    if (v && v->is_string()) return v->get<std::string>();
    return std::nullopt;
}

bool Props::flag(std::string_view key, bool fallback) const {
    const auto* v = find(key);
    return v && v->is_boolean() ? v->get<bool>() : fallback;
}

// Array items of other types are dropped, not defaulted, so the result may be shorter than the
// JSON array.
std::vector<std::string> Props::strings(std::string_view key) const {
    std::vector<std::string> out;
    const auto* v = find(key);
    if (!v || !v->is_array()) return out;
    for (const auto& item : *v) {
        if (item.is_string()) out.push_back(item.get<std::string>());
    }
    return out;
}

std::vector<double> Props::numbers(std::string_view key) const {
    std::vector<double> out;
    const auto* v = find(key);
    if (!v || !v->is_array()) return out;
    for (const auto& item : *v) {
        if (item.is_number()) out.push_back(item.get<double>());
    }
    return out;
}

std::vector<std::int64_t> Props::integers(std::string_view key) const {
    std::vector<std::int64_t> out;
    const auto* v = find(key);
    if (!v || !v->is_array()) return out;
    for (const auto& item : *v) {
        // Unsigned integers go through to_whole, while floating values match neither branch and
        // are skipped.
        if (item.is_number_unsigned()) out.push_back(to_whole(item.get<double>()));
        else if (item.is_number_integer()) out.push_back(item.get<std::int64_t>());
    }
    return out;
}

std::optional<Props> Props::object(std::string_view key) const {
    const auto* v = find(key);
    if (v && v->is_object()) return Props(*v);
    return std::nullopt;
}

std::vector<Props> Props::objects(std::string_view key) const {
    std::vector<Props> out;
    const auto* v = find(key);
    if (!v || !v->is_array()) return out;
    out.reserve(v->size());
    // Each item becomes its own Props pointing into this array, so a non-object item still takes a
    // slot.
    for (const auto& item : *v) out.emplace_back(item);
    return out;
}

}  // namespace brindel
