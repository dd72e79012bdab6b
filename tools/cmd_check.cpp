/*
 * Implements the check command. It reads the folder once and builds the engine; a build error is
 * printed on standard output and returns 1. Otherwise it fills a ReportInput with the documents,
 * the engine, the strict levels, the catalogue and two callbacks. It then prints the formatted
 * report and returns 1 if the report lists any problem, else 0.
 */
#include <filesystem>
#include <iostream>

#include "cli.hpp"
#include "commands.hpp"
#include "content_report.hpp"
#include "engine/family_label.hpp"
#include "engine/registry.hpp"
#include "pack_audit.hpp"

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
    const auto engine = std::get<std::shared_ptr<const Engine>>(std::move(built));

    namespace fs = std::filesystem;
    // input holds raw pointers to documents and engine; both outlive the report, which is computed
    // within this function.
    ReportInput input;
    input.documents = &documents;
    input.engine = engine.get();
    input.family_name = [](std::string_view title) { return family_label(title).value_or(std::string()); };
    for (std::string_view level : kStrictLevels) input.strict_levels.emplace_back(level);
    for (const CatalogueEntry& e : catalogue_entries()) {
        input.catalogue.push_back({std::string(e.scope), std::string(e.title), std::string(e.section)});
    }
    // Picture addresses are relative to the documents' folder and must stay inside it.
    input.picture_exists = [root = fs::path(dir)](std::string_view src) {
        const fs::path rel = fs::path(std::string(src)).lexically_normal();
        // lexical_normal folds "a/../../x" to "../x", whose first part is ".." and is rejected.
        // Absolute and empty paths are refused too. The error_code makes an unreadable path count
        // as missing instead of throwing.
        if (rel.empty() || rel.is_absolute() || *rel.begin() == "..") return false;
        std::error_code ec;
        return fs::is_regular_file(root / rel, ec);
    };

    const ContentReport report = content_report(input);
    std::cout << format_report(report);
    return report.problems.empty() ? 0 : 1;
}

}  // namespace brindel::cli
