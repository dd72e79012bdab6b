// brindel-cli test: a knowledge test over the testable lessons of a scope or of some of its lessons.
#include <iostream>

#include "cli.hpp"
#include "commands.hpp"
#include "engine/test_builder.hpp"

namespace brindel::cli {

namespace {

// Splits "a,b" into "a" and "b". With npos as the count, substr takes the rest of the text. Any
// empty piece throws, as with "a,,b", ",a", "a," or "".
std::vector<std::string> split_codes(std::string_view text) {
    std::vector<std::string> codes;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = text.find(',', start);
        const std::string_view code = text.substr(start, comma == std::string_view::npos ? comma : comma - start);
        if (code.empty()) throw UsageError("--codes takes lesson codes separated by commas, without empty ones");
        codes.emplace_back(code);
        if (comma == std::string_view::npos) return codes;
        start = comma + 1;
    }
}

}  // namespace

// With --codes, only the listed lessons among the scope's testable ones are used; without it,
// every testable lesson is. An empty test prints null and exits with 0. Each entry is printed as
// an object with code first, then question.
int cmd_test(std::span<const std::string_view> raw) {
    Args args(raw, {"content", "scope", "seed", "codes"});
    if (!args.positional().empty()) throw UsageError("unexpected argument \"" + args.positional().front() + "\"");
    const std::string dir = args.required("content");
    const std::string scope = args.required("scope");
    const std::uint32_t seed = args.seed("seed");
    const std::optional<std::string> codes_text = args.optional("codes");
    const std::optional<std::vector<std::string>> codes =
        codes_text ? std::optional(split_codes(*codes_text)) : std::nullopt;

    std::string error;
    auto engine = load_engine(dir, error);
    if (!engine) {
        std::cerr << error << '\n';
        return 1;
    }
    const std::vector<Lesson> lessons =
        codes ? testable_lessons_among(*engine, scope, *codes) : testable_lessons(*engine, scope);
    const auto test = knowledge_test(*engine, scope, lessons, seed);
    if (!test) {
        print_json(nullptr);
        return 0;
    }
    nlohmann::ordered_json out = nlohmann::ordered_json::array();
    for (const TestEntry& entry : *test) {
        nlohmann::ordered_json item = nlohmann::ordered_json::object();
        item["code"] = entry.code;
        item["question"] = question_to_json(entry.question);
        out.push_back(std::move(item));
    }
    print_json(out);
    return 0;
}

}  // namespace brindel::cli
