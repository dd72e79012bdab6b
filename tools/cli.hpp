#pragma once
// Shared pieces of brindel-cli: argument reading, content loading, output.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/engine.hpp"

namespace brindel::cli {

// A usage or input fault: printed on standard error, exit code 2.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Options of the form --name value; positional arguments kept in order.
class Args {
public:
    // `known` lists the accepted option names (without the dashes).
    Args(std::span<const std::string_view> args, std::initializer_list<std::string_view> known);
    std::string required(std::string_view name) const;
    std::optional<std::string> optional(std::string_view name) const;
    std::uint32_t seed(std::string_view name) const;
    const std::vector<std::string>& positional() const { return positional_; }

private:
    std::vector<std::pair<std::string, std::string>> options_;
    std::vector<std::string> positional_;
};

// Every *.json file of the folder, by file name, in name order.
std::vector<Document> read_content_dir(const std::string& dir);
// Builds the engine from a folder; a build failure is reported as a UsageError-free error text.
std::shared_ptr<const Engine> load_engine(const std::string& dir, std::string& error);

std::string read_stdin();
// Compact JSON, UTF-8 written as is.
void print_json(const nlohmann::ordered_json& value);
nlohmann::json parse_json_arg(std::string_view text, std::string_view what);

}  // namespace brindel::cli
