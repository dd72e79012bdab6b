/*
 * Decodes the curriculum and the lesson index from JSON through the project's simdjson Reader, and
 * loads the content through the host. Each read_ function maps one JSON object onto a struct
 * through a Shape that lists its field names; the callback receives the index of the field in that
 * list. load_curriculum fetches and decodes curriculum.json. load_engine waits for the first
 * screen, fetches the index, fetches every engine document and bank at once, and builds the engine
 * on a background thread whose result is posted back to the loop. provide_contenu starts both
 * loads as resources and provides them as one context.
 */
#include "content.hpp"

#include <set>
#include <stdexcept>

#include "engine/json_reader.hpp"

namespace brindel {

namespace od = simdjson::ondemand;
using json::Reader;
using json::Shape;

namespace {

// JSON null becomes nullopt instead of an error; any other value is read as a string.
std::optional<std::string> optional_string(Reader& r, od::value v) {
    if (v.is_null()) return std::nullopt;
    return r.string(v);
}

TeacherUi read_teacher(Reader& r, od::value v) {
    static constexpr Shape<2> shape{"TeacherUi", {"name", "role"}};
    TeacherUi out;
    // Index 0 is name and index 1 is role, in the order the shape lists them.
    r.record(v, shape, [&](std::size_t i, od::value f) { (i == 0 ? out.name : out.role) = r.string(f); });
    return out;
}

SubjectUi read_subject(Reader& r, od::value v) {
    // icon and note, at indices 5 and 6, may be absent, as the tests show; the first five fields
    // are required.
    static constexpr Shape<7> shape{"SubjectUi", {"key", "title", "objectifs", "notions", "activites", "icon", "note"}, 5};
    SubjectUi out;
    r.record(v, shape, [&](std::size_t i, od::value f) {
        switch (i) {
            case 0: out.key = r.string(f); break;
            case 1: out.title = r.string(f); break;
            case 2: out.objectifs = r.strings(f); break;
            case 3: out.notions = r.strings(f); break;
            case 4: out.activites = r.strings(f); break;
            case 5: out.icon = optional_string(r, f); break;
            // The default branch handles index 6, note.
            default: out.note = optional_string(r, f); break;
        }
    });
    return out;
}

LevelUi read_level(Reader& r, od::value v) {
    static constexpr Shape<8> shape{"LevelUi", {"key", "label", "stage", "cycle", "age", "teacher", "fresco", "subjects"}};
    LevelUi out;
    r.record(v, shape, [&](std::size_t i, od::value f) {
        switch (i) {
            case 0: out.key = r.string(f); break;
            case 1: out.label = r.string(f); break;
            case 2: out.stage = r.string(f); break;
            case 3: out.cycle = r.string(f); break;
            case 4: out.age = r.string(f); break;
            case 5: out.teacher = read_teacher(r, f); break;
            case 6: out.fresco = r.string(f); break;
            // The default branch handles the last index, 7, the subject list.
            default: out.subjects = r.list<SubjectUi>(f, [&](od::value e) { return read_subject(r, e); });
        }
    });
    return out;
}

LessonRefUi read_lesson_ref(Reader& r, od::value v) {
    static constexpr Shape<2> shape{"LessonRefUi", {"code", "title"}};
    LessonRefUi out;
    r.record(v, shape, [&](std::size_t i, od::value f) { (i == 0 ? out.code : out.title) = r.string(f); });
    return out;
}

ChapterUi read_chapter(Reader& r, od::value v) {
    static constexpr Shape<3> shape{"ChapterUi", {"code", "title", "lessons"}};
    ChapterUi out;
    r.record(v, shape, [&](std::size_t i, od::value f) {
        if (i == 0) out.code = r.string(f);
        else if (i == 1) out.title = r.string(f);
        else out.lessons = r.list<LessonRefUi>(f, [&](od::value e) { return read_lesson_ref(r, e); });
    });
    return out;
}

DomainUi read_domain(Reader& r, od::value v) {
    static constexpr Shape<2> shape{"DomainUi", {"title", "chapters"}};
    DomainUi out;
    r.record(v, shape, [&](std::size_t i, od::value f) {
        if (i == 0) out.title = r.string(f);
        else out.chapters = r.list<ChapterUi>(f, [&](od::value e) { return read_chapter(r, e); });
    });
    return out;
}

// Each scope maps old codes to new ones. Clearing the table means a scope repeated in the JSON
// keeps only the entries of its last object instead of merging with the earlier one.
RenameTable read_rename_table(Reader& r, od::value v) {
    RenameTable out;
    r.map(v, [&](std::string scope, od::value codes) {
        auto& table = out[std::move(scope)];
        table.clear();
        // A repeated old code within a scope keeps its last new code.
        r.map(codes, [&](std::string old_code, od::value new_code) { table[std::move(old_code)] = r.string(new_code); });
    });
    return out;
}

CodeRenames read_renames(Reader& r, od::value v) {
    // Both tables may be absent; a missing table stays empty and renames nothing.
    static constexpr Shape<2> shape{"CodeRenames", {"lessons", "chapters"}, 0};
    CodeRenames out;
    r.record(v, shape, [&](std::size_t i, od::value f) { (i == 0 ? out.lessons : out.chapters) = read_rename_table(r, f); });
    return out;
}

}  // namespace

std::variant<CurriculumDoc, std::string> decode_curriculum(std::string_view text) {
    Reader reader;
    CurriculumDoc doc;
    // run returns an empty string on success and the reader's message otherwise.
    std::string error = reader.run(text, [&](Reader& r, od::value root) {
        // renames may be absent, so a pack without renames still decodes, as the service tests
        // show with an object holding only levels and curricula.
        static constexpr Shape<3> shape{"CurriculumDoc", {"levels", "curricula", "renames"}, 2};
        r.record(root, shape, [&](std::size_t i, od::value f) {
            if (i == 0) {
                doc.levels = r.list<LevelUi>(f, [&](od::value e) { return read_level(r, e); });
            } else if (i == 2) {
                doc.renames = read_renames(r, f);
            } else {
                // A curriculum key that appears twice keeps the domains of its last occurrence.
                r.map(f, [&](std::string key, od::value domains) {
                    doc.curricula[std::move(key)] =
                        r.list<DomainUi>(domains, [&](od::value e) { return read_domain(r, e); });
                });
            }
        });
    });
    // The file name prefix is what the pupil sees in the failed state.
    if (!error.empty()) return "curriculum.json: " + error;
    return doc;
}

std::variant<std::vector<std::string>, std::string> decode_bank_names(std::string_view text) {
    Reader reader;
    // The set drops repeats and sorts the names, so the result is in sorted order; the scope and
    // lesson keys are ignored.
    std::set<std::string> names;
    std::string error = reader.run(text, [&](Reader& r, od::value root) {
        r.map(root, [&](std::string, od::value lessons) {
            r.map(lessons, [&](std::string, od::value ref) {
                static constexpr Shape<1> shape{"BankRefLite", {"file"}};
                r.record(ref, shape, [&](std::size_t, od::value f) { names.insert(r.string(f)); });
            });
        });
    });
    if (!error.empty()) return "lessons.json: " + error;
    return std::vector<std::string>(names.begin(), names.end());
}

// Flattens domain by domain, chapter by chapter, lesson by lesson. An unknown scope gives an empty
// list, and each entry carries its own copy of its chapter.
std::vector<LessonEntry> lesson_entries(const CurriculumDoc& doc, std::string_view scope) {
    std::vector<LessonEntry> out;
    auto it = doc.curricula.find(scope);
    if (it == doc.curricula.end()) return out;
    for (const auto& domain : it->second)
        for (const auto& chapter : domain.chapters)
            for (const auto& lesson : chapter.lessons) out.push_back({lesson.code, lesson.title, domain.title, chapter});
    return out;
}

ui::Future<ContentResult> fetch_content_async(const Host& host, std::string name) {
    auto [promise, future] = ui::make_future<ContentResult>();
    // The promise is copied into the callback. The future is moved out explicitly, because a
    // structured binding is not moved implicitly on return.
    fetch_content(host, std::move(name), [promise = promise](ContentResult r) { promise.set_value(std::move(r)); });
    return std::move(future);
}

namespace {

// Turns a fetch error into an exception, so the coroutine fails with its message and the resource
// shows it as the failure text.
std::string take_text(ContentResult r) {
    if (auto* e = std::get_if<ContentError>(&r)) throw std::runtime_error(e->message);
    return std::move(std::get<std::string>(r));
}

}  // namespace

ui::Task<CurriculumDoc> load_curriculum(const Host& host) {
    std::string text = take_text(co_await fetch_content_async(host, "curriculum.json"));
    auto decoded = decode_curriculum(text);
    // A decode error fails the load with its prefixed message.
    if (auto* e = std::get_if<std::string>(&decoded)) throw std::runtime_error(*e);
    co_return std::move(std::get<CurriculumDoc>(decoded));
}

ui::Task<EngineRef> load_engine(const Host& host) {
    // The hall needs the curriculum only: the rest of the content is read once it is shown.
    auto [shown, on_screen] = ui::make_future<bool>();
    // Until the host calls this back, the coroutine stays suspended and nothing after it is
    // fetched; the tests check that only curriculum.json is requested meanwhile.
    when_first_screen_shown(host, [shown = shown]() mutable { shown.set_value(true); });
    co_await std::move(on_screen);
    std::string index = take_text(co_await fetch_content_async(host, "lessons.json"));
    auto banks = decode_bank_names(index);
    if (auto* e = std::get_if<std::string>(&banks)) throw std::runtime_error(*e);
    // The fixed documents come first, then the sorted banks; this is the request order the tests
    // expect.
    std::vector<std::string> names(std::begin(kEngineDocuments), std::end(kEngineDocuments));
    for (auto& b : std::get<std::vector<std::string>>(banks)) names.push_back(std::move(b));
    // Every fetch is started before any is awaited, so they overlap.
    std::vector<ui::Future<ContentResult>> pending;
    pending.reserve(names.size());
    for (const auto& n : names) pending.push_back(fetch_content_async(host, n));
    std::vector<ContentResult> results;
    results.reserve(names.size());
    // Every fetch is awaited before any result is read. take_text then throws on the first failure
    // in name order, so the first failed document in the list wins even if a later one failed
    // sooner.
    for (auto& f : pending) results.push_back(co_await std::move(f));
    // The index was already fetched, so its text goes in first.
    std::vector<Document> documents{{"lessons.json", std::move(index)}};
    for (std::size_t i = 0; i < names.size(); ++i) documents.push_back({names[i], take_text(std::move(results[i]))});
    // Built off the loop, which stays free for the pupil's first clicks.
    using Built = decltype(build_engine(documents));
    auto [done, building] = ui::make_future<Built>();
    run_in_background(host, [documents = std::move(documents), done = done, loop = host.loop]() mutable {
        // The result is placed in a shared_ptr so that the posted closure carries a pointer
        // instead of the result itself.
        auto result = std::make_shared<Built>(build_engine(documents));
        // set_value runs on the loop, so the coroutine resumes there and not on the build thread.
        loop.post([done, result] { done.set_value(std::move(*result)); });
    });
    auto built = co_await std::move(building);
    // A build error string fails the load like a fetch error does.
    if (auto* e = std::get_if<std::string>(&built)) throw std::runtime_error(*e);
    co_return std::get<EngineRef>(std::move(built));
}

// Both lambdas keep the host's address, so the host must outlive the component that provides the
// context.
Contenu& provide_contenu(const Host& host) {
    const Host* h = &host;
    auto curriculum = ui::use_resource([h] { return load_curriculum(*h); });
    auto engine = ui::use_resource([h] { return load_engine(*h); });
    return ui::provide_context(Contenu{curriculum, engine});
}

}  // namespace brindel
