#pragma once
// Lesson and chapter codes renamed by a content pack: the notebook's items saved under an old
// code are read under the new one, so no progress is lost when a code changes.

#include <map>
#include <string>
#include <string_view>

#include "services/carnet.hpp"

namespace brindel {

struct Contenu;

// "level/subject" → old code → new code.
using RenameTable = std::map<std::string, std::map<std::string, std::string, std::less<>>, std::less<>>;

struct CodeRenames {
    RenameTable lessons;   // lesson items ("…/lesson/<code>")
    RenameTable chapters;  // knowledge tests of one chapter ("…/test/<code>")
    bool operator==(const CodeRenames&) const = default;
};

// The key under its new code; any other key (recitations, whole-subject tests, codes not
// renamed) unchanged.
std::string renamed_item_key(std::string_view key, const CodeRenames& renames);

// The notebook with every item under its new key. An item present under both keys gets the
// attempts of both (each `at` once, in time order); done keys keep their first place.
Carnet follow_code_renames(const Carnet& carnet, const CodeRenames& renames);

// Renames the notebook in memory once the curriculum is loaded and again whenever an older
// copy comes in (the file and the service keep the old keys, which are read again each time).
void follow_pack_renames(const Contenu& contenu, const CarnetCtx& carnet);

}  // namespace brindel
