/*
 * Implements the questions command. It reads the four required options, then builds the engine
 * from the folder; on failure it writes the error to standard error and returns 1. It prints the
 * lesson's series as one compact JSON array, or null with exit 0 when the lesson gives none.
 */
#include <iostream>

#include "cli.hpp"
#include "commands.hpp"
#include "engine/registry.hpp"

namespace brindel::cli {

int cmd_questions(std::span<const std::string_view> raw) {
    Args args(raw, {"content", "scope", "title", "seed"});
    const std::string dir = args.required("content");
    const std::string scope = args.required("scope");
    const std::string title = args.required("title");
    // Every option is checked before the folder is read, so a bad seed fails without loading the
    // content.
    const std::uint32_t seed = args.seed("seed");
    std::string error;
    auto engine = load_engine(dir, error);
    if (!engine) {
        std::cerr << error << '\n';
        return 1;
    }
    auto questions = lesson_questions(*engine, scope, title, seed);
    if (!questions) {
        print_json(nullptr);
        return 0;
    }
    nlohmann::ordered_json out = nlohmann::ordered_json::array();
    for (const Question& q : *questions) out.push_back(question_to_json(q));
    print_json(out);
    return 0;
}

}  // namespace brindel::cli
