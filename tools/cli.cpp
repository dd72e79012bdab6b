/*
 * Shared helpers of brindel-cli. Args sorts the raw arguments into --name value pairs, checked
 * against the known names, and positional arguments, then answers lookups. read_content_dir and
 * load_engine turn a folder of JSON files into an engine. The other helpers read standard input
 * and print or parse JSON. Input faults are thrown as UsageError, while a failed engine build
 * comes back as text through load_engine's error parameter.
 */
#include "cli.hpp"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

#include <fmt/format.h>

namespace brindel::cli {

Args::Args(std::span<const std::string_view> args, std::initializer_list<std::string_view> known) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string_view a = args[i];
        // Only arguments longer than two characters that start with "--" are options, so "--"
        // alone and "-x" stay positional. The next argument is always taken as the value, even
        // when it starts with "--": "--seed --scope" sets seed to "--scope".
        if (a.size() > 2 && a.starts_with("--")) {
            std::string_view name = a.substr(2);
            if (std::find(known.begin(), known.end(), name) == known.end()) {
                throw UsageError(fmt::format("unknown option --{}", name));
            }
            if (i + 1 >= args.size()) throw UsageError(fmt::format("option --{} needs a value", name));
            options_.emplace_back(std::string(name), std::string(args[++i]));
        } else {
            positional_.emplace_back(a);
        }
    }
}

// When an option is repeated, the loop keeps overwriting found, so the last value wins.
std::optional<std::string> Args::optional(std::string_view name) const {
    std::optional<std::string> found;
    for (const auto& [key, value] : options_) {
        if (key == name) found = value;
    }
    return found;
}

std::string Args::required(std::string_view name) const {
    auto value = optional(name);
    if (!value) throw UsageError(fmt::format("missing option --{}", name));
    return *value;
}

std::uint32_t Args::seed(std::string_view name) const {
    const std::string text = required(name);
    std::uint32_t value = 0;
    // from_chars on an unsigned type accepts no sign and no spaces, and reports an error on
    // overflow. The end check rejects trailing text. So "-1", "99999999999", "" and "7x" all
    // throw.
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc{} || end != text.data() + text.size()) {
        throw UsageError(fmt::format("--{} must be a whole number from 0 to 4294967295, got \"{}\"", name, text));
    }
    return value;
}

std::vector<Document> read_content_dir(const std::string& dir) {
    namespace fs = std::filesystem;
    // Error codes turn a missing or unopenable folder into a UsageError; an error from opening the
    // folder is reported after the loop.
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) throw UsageError(fmt::format("{}: not a readable folder", dir));
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
        if (entry.is_regular_file() && entry.path().extension() == ".json") files.push_back(entry.path());
    }
    if (ec) throw UsageError(fmt::format("{}: {}", dir, ec.message()));
    // Sorting makes the document order follow the file names, whatever order the directory listing
    // gives.
    std::sort(files.begin(), files.end());
    std::vector<Document> docs;
    docs.reserve(files.size());
    for (const auto& path : files) {
        std::ifstream in(path, std::ios::binary);
        if (!in) throw UsageError(fmt::format("{}: cannot be read", path.string()));
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // bad() after the read reports an I/O failure part-way through instead of passing on a
        // truncated document.
        if (in.bad()) throw UsageError(fmt::format("{}: cannot be read", path.string()));
        docs.push_back({path.filename().string(), std::move(text)});
    }
    return docs;
}

std::shared_ptr<const Engine> load_engine(const std::string& dir, std::string& error) {
    BuildResult built = build_engine(read_content_dir(dir));
    if (auto* message = std::get_if<std::string>(&built)) {
        error = std::move(*message);
        return nullptr;
    }
    return std::get<std::shared_ptr<const Engine>>(std::move(built));
}

std::string read_stdin() {
    std::ostringstream buf;
    buf << std::cin.rdbuf();
    return buf.str();
}

void print_json(const nlohmann::ordered_json& value) {
    // Indent -1 gives one line. ensure_ascii false writes UTF-8 as is. The replace handler puts
    // U+FFFD in place of invalid UTF-8 instead of throwing.
    std::cout << value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << '\n';
}

// Only parse errors are turned into a UsageError that names the argument.
nlohmann::json parse_json_arg(std::string_view text, std::string_view what) {
    try {
        return nlohmann::json::parse(text);
    } catch (const nlohmann::json::parse_error& e) {
        throw UsageError(fmt::format("{} is not valid JSON: {}", what, e.what()));
    }
}

}  // namespace brindel::cli
