#pragma once
// Texts to learn by heart, passage by passage: the class's cards and the recitation screen.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host.hpp"
#include "ui/node.hpp"
#include "ui/task.hpp"

namespace brindel {

struct Passage {
    std::string title;
    std::vector<std::string> lines;
    bool operator==(const Passage&) const = default;
};

struct Texte {
    std::string key;
    std::string title;
    std::string author;
    std::string level;
    std::vector<Passage> passages;
    std::optional<std::string> source;  // the edition the text comes from
    bool operator==(const Texte&) const = default;
};

// The texts of a recitation document; nothing when it is not one (not JSON, a field missing).
std::optional<std::vector<Texte>> decode_textes(std::string_view text);

// The texts of a level: the bundled document's, then the service's, in order. Never fails.
ui::Task<std::vector<Texte>> load_recitations(const Host& host, std::string level);

ui::Node CartesRecitation(std::string level);
ui::Node Recitation(std::string level, std::string texte);

}  // namespace brindel
