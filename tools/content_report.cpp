/*
 * Checks a content pack against the engine built from it, gathers counts and findings into a
 * ContentReport, and renders that report as text. content_report builds one Checker from the
 * input, the engine and an empty report, then runs its passes in a fixed order: documents,
 * client_view, lessons, typed_questions, catalogue, sheets, geography, recitations, bank_choices.
 * The order matters. client_view fills primary_levels, lycee_levels and notions, which lessons
 * reads for word floors, knowledge-test counts and notion audits. lessons fills out.levels, which
 * recitations checks text levels against. Every finding is one sentence appended to out.problems,
 * and format_report prints the counters, the per-scope audit table and then those sentences.
 */
#include "content_report.hpp"

#include "pack_rules.hpp"
#include <algorithm>
#include <set>
#include <utility>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "engine/registry.hpp"
#include "pack_audit.hpp"
#include "pack_rules.hpp"
#include "sheets/fiche_figure.hpp"

namespace brindel::cli {

namespace {

using nlohmann::json;

// These two documents are looked up by name with find_document and parsed here as raw JSON, apart
// from what the engine reads.
constexpr std::string_view kRecitations = "recitations.json";
constexpr std::string_view kCurriculum = "curriculum.json";

// The continents the capitals lessons filter on, and the rivers the map of France can highlight.
constexpr std::array<std::string_view, 4> kContinents{"Europe", "Afrique", "Asie", "Amériques"};
// Continents only the lesson over every country asks; its distractors still come from the continent.
constexpr std::array<std::string_view, 1> kWorldOnlyContinents{"Océanie"};
// geography rejects any RiverEntry whose key is not exactly one of these.
constexpr std::array<std::string_view, 5> kMapRivers{"loire", "seine", "garonne", "rhone", "rhin"};
// client_view reports any non-empty stage outside this list; a missing stage has already been
// reported as a lacking field.
constexpr std::array<std::string_view, 4> kStages{"primaire", "college", "lycee", "superieure"};
// The world map is drawn in a 280 × 220 box.
constexpr std::int64_t kMapWidth = 280;
// The bounds are inclusive: a marker at (280, 220) passes, while (281, 0) or (-1, 5) is reported.
constexpr std::int64_t kMapHeight = 220;
// A knowledge test needs four lessons that give a question.
constexpr std::size_t kTestMinimum = 4;

// Scans every document and returns a pointer into docs, or null when no name matches. With two
// "curriculum.json" entries the pointer is to the second. The pointer stays valid only while docs
// is unchanged.
const Document* find_document(const std::vector<Document>& docs, std::string_view name) {
    // The last one wins, as in the engine build.
    const Document* found = nullptr;
    for (const Document& d : docs) {
        if (d.name == name) found = &d;
    }
    return found;
}

// The fixed pack documents. documents() counts every document whose name is not matched exactly
// and case-sensitively here as a bank.
bool is_known_name(std::string_view name) {
    static constexpr std::array<std::string_view, 9> known{
        "scopes.json",       "recitations.json",   "lessons.json",
        "coded-registry.json", "conjugations.json", "geo.json",
        "curriculum.json",   "fiches-engine.json", "fiches.json"};
    return std::find(known.begin(), known.end(), name) != known.end();
}

// An address to check on disk: no scheme, not rooted.
bool is_relative_address(std::string_view src) {
    // Empty or rooted values are rejected. A colon counts as a scheme only when no slash comes
    // before it. For example, "img/a.png" has no colon and passes; "data:abc" has a colon at 4 and
    // no slash, so it fails; "a/b:c" has its slash at 1 before the colon at 3, so it passes.
    if (src.empty() || src.front() == '/') return false;
    const auto colon = src.find(':');
    const auto slash = src.find('/');
    return colon == std::string_view::npos || (slash != std::string_view::npos && slash < colon);
}

// Gives "scope « title » (code)", the form used at the start of most per-lesson problem sentences.
std::string lesson_label(std::string_view scope, const Lesson& lesson) {
    return fmt::format("{} « {} » ({})", scope, lesson.title, lesson.code);
}

// Linear search using operator== against a string_view, so it works both for arrays of string_view
// and for containers of std::string.
template <class Container>
bool holds(const Container& c, std::string_view value) {
    return std::find(c.begin(), c.end(), value) != c.end();
}

// An aggregate holding references to the input, the engine and the report, so it must not outlive
// any of them. Its state sets start empty and are filled by client_view.
struct Checker {
    const ReportInput& in;
    const Engine& engine;
    ContentReport& out;

    // Problems are appended in the order the passes run, and within a pass in its iteration order.
    void problem(std::string text) { out.problems.push_back(std::move(text)); }

    // Client view of curriculum.json: the level records the screens read and the domain tree.
    std::set<std::string> primary_levels;
    // When curriculum.json is absent or unreadable, these stay empty. Every level then gets the
    // collège word floor, and no scope is given a knowledge-test count.
    std::set<std::string> lycee_levels;
    // The notions each subject page lists, by scope.
    std::map<std::string, std::vector<std::string>> notions;

    // Records each document's name and byte size. Then it walks every bank reference in
    // lessons.json and requires each one to name a held bank, to point to an existing and
    // non-empty list, and to name a lesson title of the curriculum. Finally it reports banks that
    // no reference names.
    void documents() {
        for (const Document& d : *in.documents) {
            out.documents.push_back({d.name, d.text.size()});
            if (!is_known_name(d.name)) ++out.banks;
        }
        // Holds every file named by a reference, including files missing from engine.banks, so the
        // reverse check below only sees held banks.
        std::set<std::string> named;
        for (const auto& [scope, titles] : engine.bank_index) {
            for (const auto& [title, ref] : titles) {
                named.insert(ref.file);
                if (!engine.banks.contains(ref.file)) {
                    problem(fmt::format("lessons.json: {} « {} » names the bank {}, which the pack does not hold "
                                        "(the client would fail to load the engine)",
                                        scope, title, ref.file));
                    // When the bank is missing, the list and curriculum checks for this reference
                    // are skipped, so it yields a single problem.
                    continue;
                }
                // A null result (the section or list does not exist) is told apart from an
                // existing but empty list, and each gets its own message.
                const auto* facts = bank_facts(engine, ref.file, ref.export_, ref.lesson);
                if (!facts) {
                    problem(fmt::format("lessons.json: {} « {} »: no list « {} » in section {} of {}", scope, title,
                                        ref.lesson, ref.export_, ref.file));
                } else if (facts->empty()) {
                    problem(fmt::format("lessons.json: {} « {} »: the list « {} » is empty", scope, title, ref.lesson));
                }
                // Titles are compared exactly. A scope with no lesson list counts as not holding
                // the title.
                bool in_curriculum = false;
                if (const auto* lessons = lessons_of(engine, scope)) {
                    in_curriculum = std::any_of(lessons->begin(), lessons->end(),
                                                [&](const Lesson& l) { return l.title == title; });
                }
                if (!in_curriculum) {
                    problem(fmt::format("lessons.json: {} « {} » is not a lesson of the curriculum", scope, title));
                }
            }
        }
        for (const auto& [name, bank] : engine.banks) {
            if (!named.contains(name)) {
                problem(fmt::format("{}: no lesson of lessons.json names this bank, so the client never loads it",
                                    name));
            }
        }
    }

    // Reads the client's own view of curriculum.json. It checks the fields each level and subject
    // must carry, collects the stage sets and the notions per scope, and compares each scope's
    // domain tree against the engine's flat lesson list.
    void client_view() {
        const Document* doc = find_document(*in.documents, kCurriculum);
        if (!doc) return;  // the engine build already requires it
        // With allow_exceptions false, malformed text yields a discarded value instead of
        // throwing. It is reported together with a valid non-object root.
        json root = json::parse(doc->text, nullptr, false);
        if (root.is_discarded() || !root.is_object()) {
            problem("curriculum.json: not a JSON object");
            return;
        }
        // Reports a missing or non-string field and returns an empty string. Callers then treat ""
        // as "not given", so an empty value written in the file looks the same to them.
        auto text_field = [&](const json& obj, std::string_view key, const std::string& where) -> std::string {
            auto it = obj.find(key);
            if (it == obj.end() || !it->is_string()) {
                problem(fmt::format("curriculum.json: {} lacks the text field {}", where, key));
                return {};
            }
            return it->get<std::string>();
        };
        // Returns a pointer into obj, or null after reporting. Callers that only check presence
        // ignore the result.
        auto list_field = [&](const json& obj, std::string_view key, const std::string& where) -> const json* {
            auto it = obj.find(key);
            if (it == obj.end() || !it->is_array()) {
                problem(fmt::format("curriculum.json: {} lacks the list {}", where, key));
                return nullptr;
            }
            return &*it;
        };

        // Without a levels list the per-level checks are skipped, but the domain tree below is
        // still compared.
        const json* levels = list_field(root, "levels", "the document");
        if (levels) {
            for (const json& level : *levels) {
                if (!level.is_object()) {
                    problem("curriculum.json: a level is not written as an object, which the client's view cannot "
                            "read");
                    continue;
                }
                const std::string key = text_field(level, "key", "a level");
                const std::string where = fmt::format("level {}", key);
                // These three fields are only required to be text; their values are never used.
                for (std::string_view f : {"label", "cycle", "age"}) text_field(level, f, where);
                const std::string stage = text_field(level, "stage", where);
                // An empty stage, which is missing or already reported, raises no second problem
                // here.
                if (!stage.empty() && !holds(kStages, stage)) {
                    problem(fmt::format("curriculum.json: level {} has the stage « {} », which the hall never shows",
                                        key, stage));
                }
                if (stage == "primaire") primary_levels.insert(key);
                if (stage == "lycee") lycee_levels.insert(key);
                auto teacher = level.find("teacher");
                if (teacher == level.end() || !teacher->is_object()) {
                    problem(fmt::format("curriculum.json: {} lacks its teacher", where));
                } else {
                    text_field(*teacher, "name", where + " teacher");
                    text_field(*teacher, "role", where + " teacher");
                }
                // Only relative addresses are looked for on disk. Rooted addresses and addresses
                // with a scheme pass unchecked.
                const std::string fresco = text_field(level, "fresco", where);
                if (!fresco.empty() && is_relative_address(fresco) && !in.picture_exists(fresco)) {
                    problem(fmt::format("curriculum.json: the picture {} of level {} is not in the pack", fresco, key));
                }
                if (const json* subjects = list_field(level, "subjects", where)) {
                    for (const json& s : *subjects) {
                        // Non-object subjects are skipped silently, unlike non-object levels,
                        // which are reported.
                        if (!s.is_object()) continue;
                        const std::string skey = text_field(s, "key", where + " subject");
                        const std::string swhere = fmt::format("subject {}/{}", key, skey);
                        text_field(s, "title", swhere);
                        // These three lists are checked only for presence; only notions is read
                        // further.
                        for (std::string_view f : {"objectifs", "notions", "activites"}) list_field(s, f, swhere);
                        // The key has the form "level/subject", the same scope form that lessons()
                        // builds, so audit_notions can find it. Non-string notions are dropped.
                        if (auto n = s.find("notions"); n != s.end() && n->is_array()) {
                            for (const json& notion : *n) {
                                if (notion.is_string()) notions[key + "/" + skey].push_back(notion.get<std::string>());
                            }
                        }
                    }
                }
            }
        }

        // Returning here keeps the notions already gathered, so the notion audits still run.
        auto curricula = root.find("curricula");
        if (curricula == root.end() || !curricula->is_object()) {
            problem("curriculum.json: the client's domain tree (curricula) is missing");
            return;
        }
        // Uses the union of both sides, so a scope present on only one side is compared against an
        // empty list and always reported.
        std::set<std::string> scopes;
        for (const auto& [scope, list] : engine.programme.lessons) scopes.insert(scope);
        for (const auto& [scope, domains] : curricula->items()) scopes.insert(scope);
        for (const std::string& scope : scopes) {
            // Flattens domains, then chapters, then lessons in file order. Malformed nodes are
            // skipped, so a dropped lesson shows up as a mismatch below.
            std::vector<std::pair<std::string, std::string>> tree;
            auto it = curricula->find(scope);
            if (it != curricula->end() && it->is_array()) {
                for (const json& d : *it) {
                    if (!d.is_object() || !d.contains("chapters") || !d["chapters"].is_array()) continue;
                    for (const json& ch : d["chapters"]) {
                        if (!ch.is_object() || !ch.contains("lessons") || !ch["lessons"].is_array()) continue;
                        for (const json& l : ch["lessons"]) {
                            if (l.is_object() && l.value("code", json()).is_string() &&
                                l.value("title", json()).is_string()) {
                                tree.emplace_back(l["code"].get<std::string>(), l["title"].get<std::string>());
                            }
                        }
                    }
                }
            }
            std::vector<std::pair<std::string, std::string>> flat;
            if (const auto* lessons = lessons_of(engine, scope)) {
                for (const Lesson& l : *lessons) flat.emplace_back(l.code, l.title);
            }
            // Compares (code, title) pairs position by position. For example, [(A,x),(B,y)]
            // against [(B,y),(A,x)] is reported even though both sizes are 2.
            if (tree != flat) {
                problem(fmt::format("curriculum.json: {}: the domain tree and the lesson list do not hold the same "
                                    "lessons in the same order ({} and {})",
                                    scope, tree.size(), flat.size()));
            }
        }
    }

    // Builds one ScopeAudit for each level and subject, in programme order. For each lesson it
    // checks for duplicate codes, counts the source kind, checks the question series and the
    // sheet, and records gaps. It then checks the knowledge-test minimum, and looks for lesson
    // scopes and registry titles that match nothing.
    void lessons() {
        std::set<std::string> known_scopes;
        for (const Level& level : engine.programme.levels) {
            out.levels.push_back(level.key);
            for (const Subject& subject : level.subjects) {
                ++out.subjects;
                const std::string scope = level.key + "/" + subject.key;
                known_scopes.insert(scope);
                const auto* list = lessons_of(engine, scope);
                ScopeAudit audit;
                audit.scope = scope;
                // In strict scopes every recorded gap also becomes a problem; elsewhere gaps are
                // only listed in the audit.
                audit.strict = holds(in.strict_levels, level.key);
                audit.word_floor = word_floor_of(level.key);
                std::vector<std::string> lesson_texts;
                // A subject without a lesson list still gets a zero-lesson audit, so its listed
                // notions are reported as untaught. It skips the knowledge-test count below.
                if (!list) {
                    audit_notions(audit, lesson_texts);
                    out.audits.push_back(std::move(audit));
                    continue;
                }
                std::set<std::string> codes;
                std::size_t testable = 0;
                for (const Lesson& lesson : *list) {
                    ++out.lessons;
                    ++audit.lessons;
                    // insert reports false for a code already seen, so a code used three times
                    // raises two problems.
                    if (!codes.insert(lesson.code).second) {
                        problem(fmt::format("{}: two lessons share the code {}", scope, lesson.code));
                    }
                    const SourceKind kind = source_kind(engine, scope, lesson.title);
                    ++out.per_source[std::string(source_kind_name(kind))];
                    if (kind == SourceKind::coded_orphan) {
                        problem(fmt::format("{}: listed in coded-registry.json, but no catalogue entry serves it",
                                            lesson_label(scope, lesson)));
                    }
                    // has_value alone makes a lesson testable, even when the series it returns is
                    // empty.
                    const auto series = lesson_questions(engine, scope, lesson.title, 1);
                    const bool exercises = series.has_value();
                    if (exercises) ++testable;
                    // Lessons with no source, or with an orphaned registry entry (already reported
                    // above), are not expected to give questions.
                    if (kind != SourceKind::none && kind != SourceKind::coded_orphan) {
                        if (!series) {
                            problem(fmt::format("{}: its source gives no question", lesson_label(scope, lesson)));
                        } else if (series->empty()) {
                            problem(fmt::format("{}: its series is empty", lesson_label(scope, lesson)));
                        }
                    }
                    if (kind == SourceKind::families) {
                        // family_name is optional. When it is absent or returns "", the first
                        // prompt followed by an ellipsis is used instead. When there are no
                        // questions either, the family stays empty.
                        std::string family = in.family_name ? in.family_name(lesson.title) : std::string();
                        if (family.empty() && series && !series->empty()) {
                            family = fmt::format("« {} »…", series->front().prompt);
                        }
                        out.families.push_back({scope, lesson.title, std::move(family)});
                    }
                    // Sheets are found by lesson code, not by title.
                    const FicheDoc* sheet = fiche(engine, scope, lesson.code);
                    // A lesson with exercises and no sheet is always a problem. A lesson with
                    // neither is only listed.
                    if (!sheet) {
                        if (exercises) {
                            problem(fmt::format("{}: has exercises but no sheet", lesson_label(scope, lesson)));
                        } else {
                            out.lessons_without_sheet.push_back(lesson_label(scope, lesson));
                        }
                    }
                    // The short-circuit keeps series from being dereferenced when it holds no
                    // value. Here exercises means a non-empty series.
                    audit_lesson(audit, lesson, sheet, exercises && !series->empty());
                    audit_sheet_sections(audit, level.key, lesson, sheet);
                    // Each text is the title, a newline, and the sheet's markdown (empty when
                    // there is no sheet). audit_notions searches these texts.
                    lesson_texts.push_back(lesson.title + "\n" + (sheet ? sheet->markdown : std::string()));
                }
                audit_notions(audit, lesson_texts);
                out.audits.push_back(std::move(audit));
                // Only primary maths and francais scopes get a count. For example, 3 testable
                // lessons there raises "only 3 testable lessons, a knowledge test needs 4".
                if (primary_levels.contains(level.key) && (subject.key == "maths" || subject.key == "francais")) {
                    out.testable[scope] = testable;
                    if (testable < kTestMinimum) {
                        problem(fmt::format("{}: only {} testable lessons, a knowledge test needs {}", scope,
                                            testable, kTestMinimum));
                    }
                }
            }
        }
        // Catches lesson lists filed under a scope that no level and subject pair produced above.
        for (const auto& [scope, list] : engine.programme.lessons) {
            if (!known_scopes.contains(scope)) {
                problem(fmt::format("curriculum.json: lessons under {}, which is no subject of any level", scope));
            }
        }
        // Every title in the coded registry must name a lesson of its scope. A scope with no
        // lesson list fails all of its titles.
        for (const auto& [scope, titles] : engine.coded) {
            const auto* lessons = lessons_of(engine, scope);
            for (const std::string& title : titles) {
                const bool present = lessons && std::any_of(lessons->begin(), lessons->end(),
                                                            [&](const Lesson& l) { return l.title == title; });
                if (!present) {
                    problem(fmt::format("coded-registry.json: {} « {} » is not a lesson of the curriculum", scope,
                                        title));
                }
            }
        }
    }

    // A key in both sets gets the primary floor. A key in neither gets the collège floor.
    std::size_t word_floor_of(const std::string& level) const {
        if (primary_levels.contains(level)) return kSheetWordFloor;
        return lycee_levels.contains(level) ? kLyceeSheetWordFloor : kSecondarySheetWordFloor;
    }

    // A collège or lycée sheet gives the method, an example solved in full and the usual mistakes.
    void audit_sheet_sections(ScopeAudit& audit, const std::string& level, const Lesson& lesson,
                              const FicheDoc* sheet) {
        // Only levels listed in kSheetSectionLevels are checked. A missing sheet is left to
        // audit_lesson.
        if (!sheet || !holds(kSheetSectionLevels, level)) return;
        const std::vector<std::string> missing = missing_sheet_sections(sheet->markdown);
        if (missing.empty()) return;
        std::string names;
        // Joins the missing section names with ", ", so two names A and B give "A, B".
        for (const std::string& m : missing) names += (names.empty() ? "" : ", ") + m;
        std::string item = fmt::format("« {} » ({}): {}", lesson.title, lesson.code, names);
        // The item is always kept in the audit; it becomes a problem only in strict scopes.
        if (audit.strict) problem(fmt::format("{} {}: the sheet lacks a section", audit.scope, item));
        audit.without_sections.push_back(std::move(item));
    }

    // Per level, the stored questions asked as typed answers: at least a third at the levels that
    // require it, and each typed answer one the answer check can match.
    void typed_questions() {
        // Counts every stored bank question of the level, and counts a question as typed when it
        // has no choices. Each typed answer must pass typed_answer_matchable. Then it checks the
        // typed share where required.
        for (const Level& level : engine.programme.levels) {
            std::size_t total = 0, typed = 0;
            for (const Subject& subject : level.subjects) {
                const std::string scope = level.key + "/" + subject.key;
                auto s = engine.bank_index.find(scope);
                // Subjects with no bank entry add nothing to either count.
                if (s == engine.bank_index.end()) continue;
                for (const auto& [title, ref] : s->second) {
                    const auto* facts = bank_facts(engine, ref.file, ref.export_, ref.lesson);
                    if (!facts) continue;
                    for (const Fact& f : *facts) {
                        ++total;
                        if (!f.choices.empty()) continue;
                        ++typed;
                        if (!typed_answer_matchable(f.answer)) {
                            problem(fmt::format("{} « {} »: the typed answer « {} » of « {} » can never be matched",
                                                scope, title, f.answer, f.prompt));
                        }
                    }
                }
            }
            // A level with no bank questions gets no row in typed_per_level and no share check.
            if (total == 0) continue;
            out.typed_per_level.push_back({level.key, typed, total});
            const bool required = holds(kTypedShareLevels, level.key) && holds(in.strict_levels, level.key);
            // The share is checked with an integer product instead of a division, so no rounding
            // enters the comparison. It applies only to levels that are both in kTypedShareLevels
            // and strict.
            if (required && typed * kTypedShareDenominator < total) {
                problem(fmt::format("{}: only {} of {} bank questions are typed, at least a third must be", level.key,
                                    typed, total));
            }
        }
    }

    // Records the lesson's gaps in the scope audit: a missing sheet, no worked example, a
    // typography fault, a sheet under the word floor, and no exercises. It also records the first
    // typography fault in the lesson's bank questions.
    void audit_lesson(ScopeAudit& audit, const Lesson& lesson, const FicheDoc* sheet, bool exercises) {
        const std::string label = fmt::format("« {} » ({})", lesson.title, lesson.code);
        // Always lists the item, and raises a problem only when the scope is strict.
        auto gap = [&](std::vector<std::string>& list, std::string item, std::string_view what) {
            if (audit.strict) problem(fmt::format("{} {}: {}", audit.scope, item, what));
            list.push_back(std::move(item));
        };
        if (!sheet) {
            // A lesson with exercises and no sheet is already a problem at every level.
            if (!exercises) gap(audit.without_sheet, label, "no sheet");
            else audit.without_sheet.push_back(label);
        } else {
            // These sheet checks run only when a sheet exists, so a missing sheet is recorded
            // once, above.
            if (!has_worked_example(sheet->markdown)) gap(audit.without_example, label, "the sheet solves no example");
            // typography_fault yields the offending text, which is quoted in the item.
            if (auto fault = typography_fault(sheet->markdown)) {
                gap(audit.typography, fmt::format("{} sheet: « {} »", label, *fault), "a breakable space in the sheet");
            }
            const std::size_t words = word_count(sheet->markdown);
            if (words < audit.word_floor) {
                gap(audit.short_sheets, fmt::format("{} {} words", label, words),
                    fmt::format("the sheet is under {} words", audit.word_floor));
            }
        }
        // Here exercises means a non-empty series, so a lesson whose source gives an empty series
        // is listed too.
        if (!exercises) gap(audit.without_exercises, label, "no exercises");
        // Only bank-served lessons are checked. For each question the prompt is checked, then each
        // choice until the first fault. The break keeps it to at most one bank entry per lesson.
        // Answers are not checked.
        if (const auto* facts = bank_facts_of(audit.scope, lesson.title)) {
            for (const Fact& f : *facts) {
                std::optional<std::string> fault = typography_fault(f.prompt);
                for (std::size_t i = 0; !fault && i < f.choices.size(); ++i) fault = typography_fault(f.choices[i]);
                if (fault) {
                    gap(audit.typography, fmt::format("{} question: « {} »", label, *fault),
                        "a breakable space in a bank question");
                    break;
                }
            }
        }
    }

    // The stored questions of a lesson served by a bank, if it is one.
    const std::vector<Fact>* bank_facts_of(const std::string& scope, const std::string& title) const {
        // Null when the scope or title has no bank reference, or when bank_facts finds no such
        // list.
        auto s = engine.bank_index.find(scope);
        if (s == engine.bank_index.end()) return nullptr;
        auto t = s->second.find(title);
        if (t == s->second.end()) return nullptr;
        return bank_facts(engine, t->second.file, t->second.export_, t->second.lesson);
    }

    // Scopes with no listed notions are skipped. A notion counts as taught when teaches_notion
    // matches it in any lesson text. Untaught notions are listed, and are problems only in strict
    // scopes.
    void audit_notions(ScopeAudit& audit, const std::vector<std::string>& lesson_texts) {
        auto it = notions.find(audit.scope);
        if (it == notions.end()) return;
        for (const std::string& notion : it->second) {
            const bool taught = std::any_of(lesson_texts.begin(), lesson_texts.end(),
                                            [&](const std::string& text) { return teaches_notion(notion, text); });
            if (taught) continue;
            if (audit.strict) problem(fmt::format("{}: the notion « {} » is taught by no lesson", audit.scope, notion));
            audit.untaught_notions.push_back(notion);
        }
    }

    // Each catalogue entry must match a lesson title of its scope. When it does not, the registry
    // check is skipped, so the entry raises one problem.
    void catalogue() {
        for (const CatalogueLesson& entry : in.catalogue) {
            const auto* lessons = lessons_of(engine, entry.scope);
            const bool present = lessons && std::any_of(lessons->begin(), lessons->end(),
                                                        [&](const Lesson& l) { return l.title == entry.title; });
            if (!present) {
                problem(fmt::format("the {} entry {} « {} » has no lesson in the curriculum", entry.section,
                                    entry.scope, entry.title));
                continue;
            }
            const auto* coded = coded_titles(engine, entry.scope);
            if (!coded || !holds(*coded, entry.title)) {
                problem(fmt::format("the {} entry {} « {} » is not listed in coded-registry.json, so it never "
                                    "reaches the catalogue",
                                    entry.section, entry.scope, entry.title));
            }
        }
    }

    // Counts every sheet and figure. Each sheet must belong to a lesson code of its scope. Each
    // figure must prepare. Image figures with a relative source must exist on disk. Figure numbers
    // in messages start at 1.
    void sheets() {
        for (const auto& [scope, docs] : engine.fiches) {
            const auto* lessons = lessons_of(engine, scope);
            for (const auto& [code, doc] : docs) {
                ++out.sheets;
                const bool present = lessons && std::any_of(lessons->begin(), lessons->end(),
                                                            [&](const Lesson& l) { return l.code == code; });
                if (!present) {
                    problem(fmt::format("fiches.json: {} {} belongs to no lesson", scope, code));
                }
                for (std::size_t i = 0; i < doc.figures.size(); ++i) {
                    ++out.figures;
                    const FicheFigure& figure = doc.figures[i];
                    // A figure that fails to prepare is still counted, and its image check is
                    // skipped.
                    if (!prepare_figure(figure)) {
                        problem(fmt::format("fiches.json: {} {}: figure {} does not render", scope, code, i + 1));
                        continue;
                    }
                    if (const auto* image = std::get_if<ImageFigure>(&figure)) {
                        if (is_relative_address(image->src) && !in.picture_exists(image->src)) {
                            problem(fmt::format("fiches.json: {} {}: the picture {} is not in the pack", scope, code,
                                                image->src));
                        }
                    }
                }
            }
        }
    }

    void geography() {
        // A set per continent, so a country repeated within one continent is counted once there.
        std::map<std::string, std::set<std::string>> countries;
        std::set<std::string> seen;
        for (const CapitalEntry& c : engine.geo.capitals) {
            countries[c.continent].insert(c.country);
            // seen spans all continents, so the same country under two continents is also
            // reported.
            if (!seen.insert(c.country).second) {
                problem(fmt::format("geo.json: the country {} is listed twice", c.country));
            }
            if (!holds(kContinents, c.continent) && !holds(kWorldOnlyContinents, c.continent)) {
                problem(fmt::format("geo.json: {} is in « {} », which no capitals lesson asks", c.country,
                                    c.continent));
            }
            // A marker off the map is reported, but its country still counts for its continent.
            if (c.x < 0 || c.x > kMapWidth || c.y < 0 || c.y > kMapHeight) {
                problem(fmt::format("geo.json: the marker of {} ({}, {}) is off the world map", c.country, c.x, c.y));
            }
        }
        // The four main continents are always checked, so an absent one is reported with 0
        // countries. A world-only continent is checked only when some country uses it.
        std::vector<std::string_view> asked(kContinents.begin(), kContinents.end());
        for (std::string_view continent : kWorldOnlyContinents)
            if (countries.contains(std::string(continent))) asked.push_back(continent);
        for (std::string_view continent : asked) {
            // operator[] inserts an empty set for an absent continent, giving n = 0, which is then
            // reported.
            const std::size_t n = countries[std::string(continent)].size();
            out.capitals_per_continent[std::string(continent)] = n;
            if (n < 3) {
                problem(fmt::format("geo.json: {} has {} countries, a capitals question needs 3", continent, n));
            }
        }
        const auto& rivers = engine.geo.rivers;
        out.rivers = rivers.size();
        std::set<std::string> mouths;
        for (const RiverEntry& r : rivers) {
            mouths.insert(r.mouth);
            if (!holds(kMapRivers, r.key)) {
                problem(fmt::format("geo.json: the river key {} is not drawn on the map of France", r.key));
            }
            if (r.cities.empty()) problem(fmt::format("geo.json: the river {} has no city", r.key));
            std::set<std::string> names, names_of, cities;
            // The wrong answers for a river come from every river with a different key. For
            // example, with three rivers, if the other two share a name_of, that set has size 1
            // and the river is reported.
            for (const RiverEntry& o : rivers) {
                if (o.key == r.key) continue;
                names.insert(o.name);
                names_of.insert(o.name_of);
                cities.insert(o.cities.begin(), o.cities.end());
            }
            if (names.size() < 2 || names_of.size() < 2 || cities.size() < 2) {
                problem(fmt::format("geo.json: the other rivers leave too few wrong answers for {}", r.key));
            }
        }
        // Counts distinct mouths over all rivers together, not per river.
        if (mouths.size() < 3) {
            problem(fmt::format("geo.json: the rivers have {} different mouths, the questions need 3", mouths.size()));
        }
    }

    // A structural fault (an unparsable document, a missing texts list, or a text or passage
    // missing a field) raises one problem and stops the pass. Content faults are reported and the
    // pass goes on.
    void recitations() {
        const Document* doc = find_document(*in.documents, kRecitations);
        if (!doc) return;
        json root = json::parse(doc->text, nullptr, false);
        auto bad = [&](std::string_view why) {
            problem(fmt::format("recitations.json: {}; the client would show no text at all", why));
        };
        if (root.is_discarded() || !root.is_object() || !root.contains("texts") || !root["texts"].is_array()) {
            bad("not a list of texts");
            return;
        }
        // out.levels was filled by lessons(), so this pass must run after it; otherwise every
        // level would be unknown.
        std::set<std::string> levels(out.levels.begin(), out.levels.end());
        std::set<std::pair<std::string, std::string>> keys;
        for (const json& t : root["texts"]) {
            const bool whole = t.is_object() && t.value("key", json()).is_string() &&
                               t.value("title", json()).is_string() && t.value("author", json()).is_string() &&
                               t.value("level", json()).is_string() && t.value("passages", json()).is_array();
            if (!whole) {
                bad("a text lacks one of key, title, author, level and passages");
                return;
            }
            const std::string key = t["key"].get<std::string>();
            const std::string level = t["level"].get<std::string>();
            ++out.recitations_per_level[level];
            if (!levels.contains(level)) {
                problem(fmt::format("recitations.json: « {} » belongs to the unknown level {}",
                                    t["title"].get<std::string>(), level));
            }
            // Keys need to be unique only within a level; the same key under two levels passes.
            if (!keys.emplace(level, key).second) {
                problem(fmt::format("recitations.json: two texts of {} share the key {}", level, key));
            }
            const json& passages = t["passages"];
            if (passages.empty()) problem(fmt::format("recitations.json: {} has no passage", key));
            for (const json& p : passages) {
                if (!p.is_object() || !p.value("title", json()).is_string() || !p.value("lines", json()).is_array()) {
                    bad("a passage lacks its title or its lines");
                    return;
                }
                if (p["lines"].empty()) problem(fmt::format("recitations.json: {} has a passage without lines", key));
            }
        }
        // The credit check is reached only when the whole structure was readable.
        for (auto& p : recitations_without_credit(root)) problem(std::move(p));
    }

    void bank_choices() {
        for (auto& p : distractors_equal_to_answer(engine)) problem(std::move(p));
    }
};

}  // namespace

// The passes share state through the checker, so they must keep this order (see the notes on the
// stage sets and on out.levels).
ContentReport content_report(const ReportInput& input) {
    ContentReport report;
    // Aggregate initialisation: the three references, then the three state members, which start
    // empty.
    Checker checker{input, *input.engine, report, {}, {}, {}};
    checker.documents();
    checker.client_view();
    checker.lessons();
    checker.typed_questions();
    checker.catalogue();
    checker.sheets();
    checker.geography();
    checker.recitations();
    checker.bank_choices();
    return report;
}

// Renders the report as newline-ended lines: the documents, then counts, families, testable
// scopes, the per-scope audit table with details for incomplete scopes, typed shares, geography,
// recitations, and finally every problem.
std::string format_report(const ContentReport& r) {
    std::string out;
    auto line = [&](std::string text) {
        out += text;
        out += '\n';
    };
    std::size_t total = 0;
    for (const auto& d : r.documents) total += d.bytes;
    line(fmt::format("documents: {} ({} banks), {} bytes", r.documents.size(), r.banks, total));
    // Names are left-aligned in 28 columns and sizes right-aligned in 9; longer names push the
    // columns out of line.
    for (const auto& d : r.documents) line(fmt::format("  {:<28} {:>9} bytes", d.name, d.bytes));
    std::string keys;
    for (const auto& k : r.levels) keys += (keys.empty() ? "" : " ") + k;
    line(fmt::format("levels: {} ({})", r.levels.size(), keys));
    line(fmt::format("subjects: {}", r.subjects));
    line(fmt::format("lessons: {}", r.lessons));
    for (const auto& [kind, n] : r.per_source) line(fmt::format("  {}: {}", kind, n));
    line(fmt::format("lessons served by the families: {}", r.families.size()));
    for (const auto& f : r.families) line(fmt::format("  {} « {} » → {}", f.scope, f.title, f.family));
    line("testable lessons (knowledge tests):");
    for (const auto& [scope, n] : r.testable) line(fmt::format("  {}: {}", scope, n));
    line(fmt::format("sheets: {} with {} figures", r.sheets, r.figures));
    line(fmt::format("lessons without exercises and without a sheet: {}", r.lessons_without_sheet.size()));
    for (const auto& l : r.lessons_without_sheet) line("  " + l);
    line(fmt::format("teaching gaps per level and subject (sheets under {} words in primary, {} in collège, "
                     "{} in lycée; * = gaps are problems):",
                     kSheetWordFloor, kSecondarySheetWordFloor, kLyceeSheetWordFloor));
    line(fmt::format("  {:<22} {:>7} {:>8} {:>10} {:>6} {:>9} {:>12} {:>8} {:>10}", "scope", "lessons", "no sheet",
                     "no example", "short", "sections", "no exercises", "notions", "typography"));
    for (const ScopeAudit& a : r.audits) {
        // The first column holds '*' for strict scopes and a space otherwise, so the rows line up
        // with the header's two leading spaces.
        line(fmt::format("{} {:<22} {:>7} {:>8} {:>10} {:>6} {:>9} {:>12} {:>8} {:>10}", a.strict ? '*' : ' ',
                         a.scope, a.lessons, a.without_sheet.size(), a.without_example.size(), a.short_sheets.size(),
                         a.without_sections.size(), a.without_exercises.size(), a.untaught_notions.size(),
                         a.typography.size()));
    }
    for (const ScopeAudit& a : r.audits) {
        // Scopes whose audit reports complete() get only their table row, with no detail lines.
        if (a.complete()) continue;
        line(fmt::format("  {}:", a.scope));
        auto list = [&](std::string_view what, const std::vector<std::string>& items) {
            for (const auto& item : items) line(fmt::format("    {}: {}", what, item));
        };
        list("no sheet", a.without_sheet);
        list("no worked example", a.without_example);
        list("short sheet", a.short_sheets);
        list("sheet without", a.without_sections);
        list("no exercises", a.without_exercises);
        list("notion without lesson", a.untaught_notions);
        list("typography", a.typography);
    }
    std::string typed;
    for (const auto& t : r.typed_per_level) typed += fmt::format(" {} {}/{}", t.level, t.typed, t.total);
    // Prints " none" when no level had any bank question.
    line(fmt::format("typed bank questions per level:{}", typed.empty() ? " none" : typed));
    std::string continents;
    for (const auto& [c, n] : r.capitals_per_continent) continents += fmt::format(" {} {}", c, n);
    line(fmt::format("geography: countries per continent:{}; rivers {}", continents, r.rivers));
    std::string texts;
    std::size_t text_count = 0;
    for (const auto& [level, n] : r.recitations_per_level) {
        texts += fmt::format(" {} {}", level, n);
        text_count += n;
    }
    // substr(1) drops the leading space, so " a 2 b 3" prints as "5 (a 2 b 3)".
    line(fmt::format("recitation texts: {}{}", text_count, texts.empty() ? "" : " (" + texts.substr(1) + ")"));
    line(fmt::format("problems: {}", r.problems.size()));
    for (const auto& p : r.problems) line("  " + p);
    return out;
}

}  // namespace brindel::cli
