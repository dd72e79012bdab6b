/*
 * Carries the notebook's item keys over when the curriculum renames lesson or chapter codes.
 * renamed_item_key rewrites one key, and follow_code_renames rebuilds a whole notebook with it,
 * merging entries that end up under one key. follow_pack_renames applies that to the shared
 * context whenever the loaded curriculum lists renames.
 */
#include "services/code_renames.hpp"

#include <algorithm>

#include "services/content.hpp"

namespace brindel {

// Only four-part keys change: the part before the second slash is the scope, and everything after
// the third slash is the code. With lessons["cm1/maths"]["a"] = "b", cm1/maths/lesson/a becomes
// cm1/maths/lesson/b; other kinds, scopes or codes come back unchanged.
std::string renamed_item_key(std::string_view key, const CodeRenames& renames) {
    // level / subject / kind / code
    const auto first = key.find('/');
    // Once a slash is missing, npos is carried forward, so the single check on third covers every
    // key with fewer than three slashes.
    const auto second = first == std::string_view::npos ? first : key.find('/', first + 1);
    const auto third = second == std::string_view::npos ? second : key.find('/', second + 1);
    if (third == std::string_view::npos) return std::string(key);
    const std::string_view scope = key.substr(0, second);
    const std::string_view kind = key.substr(second + 1, third - second - 1);
    const std::string_view code = key.substr(third + 1);
    const RenameTable* table = kind == "lesson" ? &renames.lessons : kind == "test" ? &renames.chapters : nullptr;
    if (!table) return std::string(key);
    auto in_scope = table->find(scope);
    if (in_scope == table->end()) return std::string(key);
    auto renamed = in_scope->second.find(code);
    if (renamed == in_scope->second.end()) return std::string(key);
    return std::string(key.substr(0, third + 1)) + renamed->second;
}

Carnet follow_code_renames(const Carnet& carnet, const CodeRenames& renames) {
    Carnet out;
    // Done keys keep their order; when two keys map to one name, only the first is kept.
    for (const auto& key : carnet.done) {
        std::string k = renamed_item_key(key, renames);
        if (std::find(out.done.begin(), out.done.end(), k) == out.done.end()) out.done.push_back(std::move(k));
    }
    for (const auto& [key, list] : carnet.attempts) {
        // The first list under a key is copied whole; a later list landing on the same renamed key
        // is folded in below.
        auto [it, fresh] = out.attempts.try_emplace(renamed_item_key(key, renames), list);
        if (fresh) continue;
        // The same item under its old and new key: the two lists are folded as copies are.
        auto& into = it->second;
        for (const auto& a : list) {
            // An attempt is added only when no attempt in the list has the same at text; the
            // stable sort by text keeps equal times in their existing order.
            bool present = std::any_of(into.begin(), into.end(), [&](const LessonAttempt& b) { return b.at == a.at; });
            if (!present) into.push_back(a);
        }
        std::stable_sort(into.begin(), into.end(), [](const LessonAttempt& a, const LessonAttempt& b) { return a.at < b.at; });
    }
    return out;
}

void follow_pack_renames(const Contenu& contenu, const CarnetCtx& carnet) {
    const auto& state = contenu.curriculum.get();
    const CurriculumDoc* doc = state.value();
    // Nothing happens until the curriculum has loaded and lists at least one rename.
    if (!doc || (doc->renames.lessons.empty() && doc->renames.chapters.empty())) return;
    Carnet renamed = follow_code_renames(carnet.carnet.get(), doc->renames);
    // Only a real change is set, so the effect settles after one round.
    if (renamed != carnet.carnet.peek()) carnet.carnet.set(std::move(renamed));
}

}  // namespace brindel
