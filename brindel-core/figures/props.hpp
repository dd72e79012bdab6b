#pragma once
// Reading a figure's properties: a missing key or a value of another type gives the default.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace brindel {

class Props {
public:
    // Any value that is not an object reads as an object without keys.
    explicit Props(const nlohmann::json& value);
    Props() = default;

    bool has(std::string_view key) const { return find(key) != nullptr; }
    double number(std::string_view key, double fallback) const;
    // A number truncated toward zero (NaN 0, saturating).
    std::int64_t whole(std::string_view key, std::int64_t fallback) const;
    std::string string(std::string_view key, std::string_view fallback) const;
    std::optional<std::string> optional_string(std::string_view key) const;
    bool flag(std::string_view key, bool fallback) const;
    std::vector<std::string> strings(std::string_view key) const;
    std::vector<double> numbers(std::string_view key) const;
    // JSON integers only; fractional numbers are skipped.
    std::vector<std::int64_t> integers(std::string_view key) const;
    // A nested object; null or another type counts as absent.
    std::optional<Props> object(std::string_view key) const;
    // Items that are not objects read as objects without keys.
    std::vector<Props> objects(std::string_view key) const;

    // The raw value under a key, or nullptr.
    const nlohmann::json* find(std::string_view key) const;

private:
    const nlohmann::json* object_ = nullptr;
};

}  // namespace brindel
