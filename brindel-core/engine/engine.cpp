/*
 * Builds the read-only engine from named content documents. Each document is dispatched by name to
 * its reader, which fills one optional slot; any other name is read as a bank and stored under
 * that name. The first reader error stops the build, with the document name prefixed. Then the
 * seven required slots are checked in a fixed order and moved into an engine shared as const. The
 * lookups walk nested maps and return a pointer into the engine, or nullptr when a key is absent
 * at any level.
 */
#include "engine/engine.hpp"

#include <optional>

#include "engine/documents.hpp"
#include "engine/json_reader.hpp"

namespace brindel {

namespace {

// The slots filled while the documents are read; an empty optional is a missing document.
struct Slots {
    std::optional<LessonIndex> bank_index;
    std::optional<CodedRegistry> coded;
    std::optional<ConjugationTable> conjugations;
    std::optional<Geo> geo;
    std::optional<Programme> programme;
    std::optional<StringMap<std::string>> fiches_engine;
    std::optional<FicheTable> fiches;
    // Banks are not optional, because no bank document is required.
    StringMap<Bank> banks;
};

// Reads into a local and assigns only on success, so a failed read leaves the slot as it was. A
// later document with the same name replaces the earlier value.
template <class T>
std::string read_slot(json::Reader& r, std::optional<T>& slot, std::string_view text,
                      std::string (*read)(json::Reader&, std::string_view, T&)) {
    T value;
    std::string error = read(r, text, value);
    if (error.empty()) slot = std::move(value);
    return error;
}

std::string read_document(json::Reader& r, Slots& s, const Document& doc) {
    const std::string& name = doc.name;
    // These two names return success without their text being read, so even malformed text in them
    // passes.
    if (name == "scopes.json" || name == "recitations.json") return {};
    if (name == "lessons.json") return read_slot(r, s.bank_index, doc.text, &read_lesson_index);
    if (name == "coded-registry.json") return read_slot(r, s.coded, doc.text, &read_coded_registry);
    if (name == "conjugations.json") return read_slot(r, s.conjugations, doc.text, &read_conjugations);
    if (name == "geo.json") return read_slot(r, s.geo, doc.text, &read_geo);
    if (name == "curriculum.json") return read_slot(r, s.programme, doc.text, &read_programme);
    if (name == "fiches-engine.json") return read_slot(r, s.fiches_engine, doc.text, &read_string_table);
    if (name == "fiches.json") return read_slot(r, s.fiches, doc.text, &read_fiches);
    // Every name not matched above is read as a bank, and insert_or_assign lets a later bank with
    // the same name replace the earlier one.
    Bank bank;
    std::string error = read_bank(r, doc.text, bank);
    if (error.empty()) s.banks.insert_or_assign(name, std::move(bank));
    return error;
}

}  // namespace

BuildResult build_engine(const std::vector<Document>& documents) {
    Slots s;
    // A single reader is reused for every document in turn.
    json::Reader reader;
    for (const Document& doc : documents) {
        std::string error = read_document(reader, s, doc);
        // Read errors return before any missing-document check, so a malformed document is
        // reported even when a required one is absent.
        if (!error.empty()) return doc.name + ": " + error;
    }
    // This order decides which name is reported when several documents are missing; for example,
    // with no input at all, lessons.json comes first.
    if (!s.bank_index) return std::string("lessons.json: missing");
    if (!s.coded) return std::string("coded-registry.json: missing");
    if (!s.conjugations) return std::string("conjugations.json: missing");
    if (!s.geo) return std::string("geo.json: missing");
    if (!s.programme) return std::string("curriculum.json: missing");
    if (!s.fiches_engine) return std::string("fiches-engine.json: missing");
    if (!s.fiches) return std::string("fiches.json: missing");

    auto engine = std::make_shared<Engine>();
    engine->geo = std::move(*s.geo);
    engine->programme = std::move(*s.programme);
    engine->banks = std::move(s.banks);
    engine->bank_index = std::move(*s.bank_index);
    engine->coded = std::move(*s.coded);
    engine->conjugations = std::move(*s.conjugations);
    engine->fiches_engine = std::move(*s.fiches_engine);
    engine->fiches = std::move(*s.fiches);
    // The engine is filled while mutable, then handed out as a pointer to const.
    return std::shared_ptr<const Engine>(std::move(engine));
}

namespace {
template <class Map>
auto find_in(const Map& map, std::string_view key) -> const typename Map::mapped_type* {
    auto it = map.find(key);
    return it == map.end() ? nullptr : &it->second;
}
}  // namespace

const std::vector<Lesson>* lessons_of(const Engine& e, std::string_view scope) {
    return find_in(e.programme.lessons, scope);
}

const BankRef* bank_ref(const Engine& e, std::string_view scope, std::string_view title) {
    const auto* titles = find_in(e.bank_index, scope);
    // Two levels: scope, then title; a missing scope short-circuits to nullptr.
    return titles ? find_in(*titles, title) : nullptr;
}

const std::vector<Fact>* bank_facts(const Engine& e, std::string_view file, std::string_view section,
                                    std::string_view list) {
    // Three levels: document name, section, list; an absent key at any level gives nullptr.
    const auto* bank = find_in(e.banks, file);
    if (!bank) return nullptr;
    const auto* lists = find_in(*bank, section);
    return lists ? find_in(*lists, list) : nullptr;
}

const std::vector<std::string>* coded_titles(const Engine& e, std::string_view scope) { return find_in(e.coded, scope); }

const Conjugation* conjugation(const Engine& e, std::string_view tense, std::string_view verb) {
    const auto* verbs = find_in(e.conjugations, tense);
    return verbs ? find_in(*verbs, verb) : nullptr;
}

const FicheDoc* fiche(const Engine& e, std::string_view scope, std::string_view code) {
    const auto* codes = find_in(e.fiches, scope);
    return codes ? find_in(*codes, code) : nullptr;
}

}  // namespace brindel
