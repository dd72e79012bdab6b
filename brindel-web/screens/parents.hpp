#pragma once
// The parents' space: each child's progress, time and mistakes, a printable report, the
// children of this computer and the parents' code.

#include <optional>
#include <string>
#include <vector>

#include "services/bilan.hpp"
#include "services/content.hpp"
#include "ui/node.hpp"

namespace brindel {

// Everything a report shows about one child, with the programme's names resolved.
struct BilanVue {
    std::string enfant;  // first name, or "Sans enfant"
    std::string classe;  // the class label, may be empty
    int days = 30;
    Bilan bilan;
    // Display names of item keys and subjects ("level/subject"), from the programme.
    std::map<std::string, std::string> titres;
};

// The names of the items and subjects the child's traces mention, and the lesson totals of the
// child's class.
BilanVue bilan_vue(const Traces& traces, const CurriculumDoc* doc, std::string enfant,
                   const std::optional<std::string>& classe, int days, std::int64_t now_ms, int utc_offset_minutes);

// The name of an item key: the lesson's title when the programme knows it, else its last part.
std::string titre_de(const BilanVue& vue, const std::string& key);

// The bar chart of time per day and the line chart of marks, as SVG (empty when there is nothing
// to draw).
std::string chart_temps(const Bilan& b);
std::string chart_notes(const Bilan& b);

// The report as a complete HTML document for A4 paper.
std::string bilan_document(const BilanVue& vue, std::string_view printed_on);

ui::Node EspaceParents();

}  // namespace brindel
