#include <iostream>
#include <map>

#include <fmt/format.h>

#include "cli.hpp"
#include "commands.hpp"
#include "engine/registry.hpp"

namespace brindel::cli {

int cmd_check(std::span<const std::string_view> raw) {
    Args args(raw, {"content"});
    const std::string dir = args.required("content");
    const auto documents = read_content_dir(dir);
    BuildResult built = build_engine(documents);
    if (auto* error = std::get_if<std::string>(&built)) {
        std::cout << *error << '\n';
        return 1;
    }
    const Engine& engine = *std::get<std::shared_ptr<const Engine>>(built);

    std::size_t lessons = 0;
    std::map<SourceKind, std::size_t> per_kind;
    std::vector<std::string> without_source;
    for (const Level& level : engine.programme.levels) {
        for (const Subject& subject : level.subjects) {
            const std::string scope = level.key + "/" + subject.key;
            const auto* list = lessons_of(engine, scope);
            if (!list) continue;
            for (const Lesson& lesson : *list) {
                ++lessons;
                const SourceKind kind = source_kind(engine, scope, lesson.title);
                ++per_kind[kind];
                if (kind == SourceKind::none || kind == SourceKind::coded_orphan) {
                    without_source.push_back(fmt::format("{} \"{}\" ({})", scope, lesson.title, lesson.code));
                }
            }
        }
    }
    std::cout << fmt::format("documents: {} ({} banks)\n", documents.size(), engine.banks.size());
    std::cout << fmt::format("levels: {}\n", engine.programme.levels.size());
    std::cout << fmt::format("lessons: {}\n", lessons);
    for (const auto& [kind, count] : per_kind) std::cout << fmt::format("  {}: {}\n", source_kind_name(kind), count);
    std::cout << fmt::format("lessons without any source: {}\n", without_source.size());
    for (const auto& line : without_source) std::cout << "  " << line << '\n';
    return 0;
}

}  // namespace brindel::cli
