#pragma once
// Reading aloud on the screens: one reading at a time, the word being read marked in the page,
// the "Écouter" buttons, and the current pupil's settings (read each new question by itself;
// slower voice).

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host.hpp"
#include "speech/diction.hpp"
#include "ui/node.hpp"
#include "ui/runtime.hpp"
#include "ui/signal.hpp"

namespace brindel {

// Where a pupil's reading settings are stored (per pupil).
inline constexpr std::string_view kLectureKey = "brindel.lecture.v1";

inline constexpr std::string_view kPasDeSon = "Pas de son sur cet ordinateur";
inline constexpr std::string_view kVoixEnPanne = "La voix ne marche pas pour l'instant";

struct ReglagesLecture {
    bool lecture_auto = false;  // read each new question by itself
    bool lente = false;         // the slower voice
    bool operator==(const ReglagesLecture&) const = default;
};

// Young pupils (CP, CE1) hear each new question by default.
ReglagesLecture reglages_par_defaut(const std::optional<std::string>& classe);
std::string encode_reglages(const ReglagesLecture& r);
// Nothing for a document that is not a settings object.
std::optional<ReglagesLecture> decode_reglages(std::string_view text);

struct FoyerCtx;

struct LectureCtx {
    const Host* host;
    ui::Runtime* runtime;  // where the words being read are marked
    const FoyerCtx* foyer;
    ui::Signal<std::string> en_cours;  // the reading being spoken ("" when silent)
    // A reading that could not be heard, and why (shown beside its button).
    ui::Signal<std::optional<std::pair<std::string, std::string>>> avis;
    ui::Signal<bool> sans_son;  // no sound here: nothing is read by itself any more
    ui::Signal<int> version;    // bumped when settings are stored
    std::shared_ptr<std::map<std::string, std::optional<ReglagesLecture>>> lus;  // stored settings read, by key

    // Speaks the passages (page blocks named by their data-lu scope), replacing any reading.
    void lire(std::string id, std::vector<speech::Passage> passages) const;
    void arreter() const;
    // The current pupil's settings: stored ones, else the defaults of their class. Tracked.
    ReglagesLecture reglages() const;
    ReglagesLecture reglages_actuels() const;  // the same, untracked (handlers, effects)
    void regler(ReglagesLecture r) const;
    // Any child's settings (the parents' space sets each one's): tracked; no pupil is the
    // computer's own settings.
    ReglagesLecture reglages_de(const std::optional<std::string>& pupil, const std::optional<std::string>& classe) const;
    void regler_de(const std::optional<std::string>& pupil, ReglagesLecture r) const;
};

// Provides the context, following the current pupil of the household (FoyerCtx).
LectureCtx& provide_lecture(const Host& host);

// The "Écouter" button of a reading: a press starts or stops it; it stops when the button leaves
// the page (the pupil leaves the screen, the next question comes).
ui::Node Ecouter(std::string label, std::string id, std::vector<speech::Passage> passages);
// The same in the right margin of a positioned block (ListenButton's in_margin).
ui::Node EcouterEnMarge(std::string label, std::string id, std::vector<speech::Passage> passages);

// A child's two switches (see reglages_de): read each question by itself, slower voice.
ui::Node ReglagesLectureView(std::optional<std::string> pupil, std::optional<std::string> classe);

}  // namespace brindel
