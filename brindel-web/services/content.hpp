#pragma once
// The content source: the client's view of the curriculum and the engine, loaded once at start.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/content.hpp"
#include "engine/engine.hpp"
#include "host.hpp"
#include "services/code_renames.hpp"
#include "ui/runtime.hpp"
#include "ui/signal.hpp"
#include "ui/task.hpp"

namespace brindel {

struct TeacherUi {
    std::string name;
    std::string role;
    bool operator==(const TeacherUi&) const = default;
};

struct SubjectUi {
    std::string key;
    std::string title;
    std::optional<std::string> icon;
    std::optional<std::string> note;
    std::vector<std::string> objectifs;
    std::vector<std::string> notions;
    std::vector<std::string> activites;
    bool operator==(const SubjectUi&) const = default;
};

struct LevelUi {
    std::string key;
    std::string label;
    std::string stage;
    std::string cycle;
    std::string age;
    TeacherUi teacher;
    std::string fresco;
    std::vector<SubjectUi> subjects;
    bool operator==(const LevelUi&) const = default;
};

struct LessonRefUi {
    std::string code;
    std::string title;
    bool operator==(const LessonRefUi&) const = default;
};

struct ChapterUi {
    std::string code;
    std::string title;
    std::vector<LessonRefUi> lessons;
    bool operator==(const ChapterUi&) const = default;
};

struct DomainUi {
    std::string title;
    std::vector<ChapterUi> chapters;
    bool operator==(const DomainUi&) const = default;
};

struct CurriculumDoc {
    std::vector<LevelUi> levels;
    StringMap<std::vector<DomainUi>> curricula;  // "level/subject" → domains
    CodeRenames renames;                         // codes of earlier packs, for the notebook
};

struct LessonEntry {
    std::string code;
    std::string title;
    std::string domain;
    ChapterUi chapter;
    bool operator==(const LessonEntry&) const = default;
};

// The document, or "curriculum.json: " and the reader's message.
std::variant<CurriculumDoc, std::string> decode_curriculum(std::string_view text);
// The distinct bank file names of a lesson index in text order, or "lessons.json: " and the
// reader's message.
std::variant<std::vector<std::string>, std::string> decode_bank_names(std::string_view text);

std::vector<LessonEntry> lesson_entries(const CurriculumDoc& doc, std::string_view scope);

using EngineRef = std::shared_ptr<const Engine>;

// The fixed engine documents, in fetch order.
inline constexpr std::string_view kEngineDocuments[] = {"coded-registry.json", "conjugations.json", "geo.json",
                                                        "curriculum.json",     "fiches-engine.json", "fiches.json"};

// The two loads; each fails with the text the pupil sees.
ui::Task<CurriculumDoc> load_curriculum(const Host& host);
ui::Task<EngineRef> load_engine(const Host& host);

// fetch_content as an awaitable.
ui::Future<ContentResult> fetch_content_async(const Host& host, std::string name);

// The shared context.
struct Contenu {
    ui::Signal<ui::LoadState<CurriculumDoc>> curriculum;
    ui::Signal<ui::LoadState<EngineRef>> engine;
};

// Starts both loads on the first render of the calling component and provides the context.
Contenu& provide_contenu(const Host& host);

}  // namespace brindel
