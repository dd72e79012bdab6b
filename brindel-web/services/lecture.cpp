/*
 * Stores each pupil's reading settings and speaks passages aloud, one reading at a time. Settings
 * are saved as JSON through the host's state under a per-pupil key. Decoded values are cached in
 * the context's shared map, and the `version` signal is bumped on every write so that tracked
 * readers re-run. `lire` hands SSML to the host voice and gets mark and end callbacks back. Each
 * mark looks up the page block by its data-lu scope and highlights the words being read.
 * `provide_lecture` must run in an ancestor; without it the listen buttons and the settings view
 * render nothing.
 */
#include "services/lecture.hpp"

#include <nlohmann/json.hpp>

#include "kit/kit.hpp"
#include "services/foyer.hpp"
#include "ui/runtime.hpp"

namespace brindel {

using namespace ui;
using nlohmann::json;

ReglagesLecture reglages_par_defaut(const std::optional<std::string>& classe) {
    // Only the classes "cp" and "ce1" turn on `lecture_auto`, and `lente` always starts off. For
    // example, "ce2" or no class at all gives {false, false}.
    return ReglagesLecture{classe && (*classe == "cp" || *classe == "ce1"), false};
}

std::string encode_reglages(const ReglagesLecture& r) {
    // The keys here must match the ones `decode_reglages` looks up, or stored settings would
    // silently fall back to defaults.
    return json{{"lectureAuto", r.lecture_auto}, {"voixLente", r.lente}}.dump();
}

std::optional<ReglagesLecture> decode_reglages(std::string_view text) {
    // With exceptions turned off, malformed text such as "{" comes back as a discarded value
    // rather than throwing, and is turned into nullopt.
    auto doc = json::parse(text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) return std::nullopt;
    ReglagesLecture r;
    // A missing key keeps the field's default and still succeeds, so "{}" decodes to {false,
    // false}. A key present with a non-boolean value fails the whole document, so {"lectureAuto":
    // "oui"} gives nullopt.
    auto flag = [&doc](const char* k, bool& out) {
        auto it = doc.find(k);
        if (it == doc.end()) return true;
        if (!it->is_boolean()) return false;
        out = it->get<bool>();
        return true;
    };
    if (!flag("lectureAuto", r.lecture_auto) || !flag("voixLente", r.lente)) return std::nullopt;
    return r;
}

namespace {

// Without a household the bare `kLectureKey` is used. The untracked branch peeks at the signals so
// that handlers don't subscribe. It uses the selected id only once `pupils` holds a loaded list;
// before that it asks `per_pupil_key` with no pupil.
std::string settings_key(const LectureCtx& c, bool tracked) {
    if (!c.foyer) return std::string(kLectureKey);
    // eleve_courant reads the household's signals: tracked when asked during a render.
    if (tracked) return per_pupil_key(kLectureKey, c.foyer->eleve_courant());
    std::optional<std::string> pupil;
    {
        auto selected = c.foyer->selected.peek();
        if (std::holds_alternative<std::vector<Eleve>>(c.foyer->pupils.peek())) pupil = selected;
    }
    return per_pupil_key(kLectureKey, pupil);
}

// The untracked branch searches the loaded list for the selected id. It returns nullopt when the
// list isn't loaded, nothing is selected, or the id is not in the list.
std::optional<std::string> current_class(const LectureCtx& c, bool tracked) {
    if (!c.foyer) return std::nullopt;
    if (tracked) return c.foyer->classe_courante();
    const auto* list = std::get_if<std::vector<Eleve>>(&c.foyer->pupils.peek());
    const auto& id = c.foyer->selected.peek();
    if (!list || !id) return std::nullopt;
    for (const auto& e : *list)
        if (e.id == *id) return e.classe;
    return std::nullopt;
}

// The cache also keeps nullopt for a key whose stored text was absent or invalid, so `read_state`
// runs at most once per key until `store` overwrites it. The class default is worked out on every
// read and never saved, so it follows the pupil's class if that changes.
ReglagesLecture stored_or_default(const LectureCtx& c, const std::string& key, const std::optional<std::string>& classe) {
    auto it = c.lus->find(key);
    if (it == c.lus->end()) {
        auto text = read_state(*c.host, key);
        it = c.lus->emplace(key, text ? decode_reglages(*text) : std::nullopt).first;
    }
    return it->second.value_or(reglages_par_defaut(classe));
}

ReglagesLecture settings_of(const LectureCtx& c, bool tracked) {
    // The settings map is not a signal. Reading `version` is what makes a tracked caller re-run
    // after `store`.
    if (tracked) c.version.get();
    return stored_or_default(c, settings_key(c, tracked), current_class(c, tracked));
}

// The cache is updated before `version` is bumped, so anything re-run by the bump finds the new
// value without reading the host again.
void store(const LectureCtx& c, const std::string& key, ReglagesLecture r) {
    write_state(*c.host, key, encode_reglages(r));
    (*c.lus)[key] = r;
    c.version.update([](int& v) { ++v; });
}

void clear_mark(const LectureCtx& c) {
    if (c.runtime) c.runtime->clear_highlight();
}

}  // namespace

ReglagesLecture LectureCtx::reglages() const { return settings_of(*this, true); }
ReglagesLecture LectureCtx::reglages_actuels() const { return settings_of(*this, false); }

// The key is taken untracked because `regler` is called from handlers.
void LectureCtx::regler(ReglagesLecture r) const { store(*this, settings_key(*this, false), r); }

ReglagesLecture LectureCtx::reglages_de(const std::optional<std::string>& pupil, const std::optional<std::string>& classe) const {
    // Always subscribes to `version`, but ignores the household's current pupil: the key comes
    // only from `pupil`.
    version.get();
    return stored_or_default(*this, per_pupil_key(kLectureKey, pupil), classe);
}

void LectureCtx::regler_de(const std::optional<std::string>& pupil, ReglagesLecture r) const {
    store(*this, per_pupil_key(kLectureKey, pupil), r);
}

// Any reading in progress is stopped first. With no speak function, the "no sound" notice is shown
// beside this button and nothing plays. An empty list of marks also returns early, leaving
// `en_cours` at "" from `arreter`.
void LectureCtx::lire(std::string id, std::vector<speech::Passage> passages) const {
    arreter();
    if (!host->voice.speak) {
        avis.set(std::make_pair(id, std::string(kPasDeSon)));
        return;
    }
    auto script = speech::speech_script(passages);
    if (script.marks.empty()) return;
    std::vector<std::string> scopes;
    // Scopes are kept in passage order, so a mark's `passage` index picks the data-lu value of its
    // block.
    for (auto& p : passages) scopes.push_back(std::move(p.scope));
    en_cours.set(id);
    // Only this button's own earlier notice is cleared; a notice belonging to another button
    // stays.
    if (avis.peek() && avis.peek()->first == id) avis.set(std::nullopt);
    // The callbacks run after `lire` has returned, so they hold a copy of the context rather than
    // `this`.
    const LectureCtx self = *this;
    SpeechReport report;
    report.mark = [self, marks = std::move(script.marks), scopes = std::move(scopes)](std::size_t k) {
        // A mark index outside the script, or a context without a runtime, is ignored.
        if (k >= marks.size() || !self.runtime) return;
        const auto& m = marks[k];
        // Blocks are found when the mark comes: the page may have changed since the press.
        if (ui::NodeId block = self.runtime->element_with("data-lu", scopes[m.passage]))
            self.runtime->highlight(block, static_cast<int>(m.first_word), static_cast<int>(m.last_word));
        else
            self.runtime->clear_highlight();
    };
    // `en_cours` is reset only if it still names this reading, so a late end can't mark a newer
    // reading from another button as silent. `NoSound` also sets `sans_son`; `Finished` only
    // clears the state.
    report.end = [self, id](SpeechEnd how) {
        clear_mark(self);
        if (self.en_cours.peek() == id) self.en_cours.set("");
        if (how == SpeechEnd::NoSound) {
            self.sans_son.set(true);
            self.avis.set(std::make_pair(id, std::string(kPasDeSon)));
        } else if (how == SpeechEnd::Failed) {
            self.avis.set(std::make_pair(id, std::string(kVoixEnPanne)));
        }
    };
    // The speed is read untracked when speaking starts, so changing the speed mid-reading takes
    // effect at the next reading.
    host->voice.speak(Utterance{std::move(script.ssml), settings_of(*this, false).lente}, std::move(report));
}

// Returns early when silent, so the host's stop is called only while something is being read. A
// second press therefore counts one stop.
void LectureCtx::arreter() const {
    if (en_cours.peek().empty()) return;
    if (host->voice.stop) host->voice.stop();
    en_cours.set("");
    clear_mark(*this);
}

// Each provider gets its own empty settings cache. The effect reads no signal, so only its cleanup
// matters: it runs when the provider leaves.
LectureCtx& provide_lecture(const Host& host) {
    auto* foyer = try_use_context<FoyerCtx>();
    auto en_cours = use_signal(std::string());
    auto avis = use_signal<std::optional<std::pair<std::string, std::string>>>(std::nullopt);
    auto sans_son = use_signal(false);
    auto version = use_signal(0);
    auto& ctx = provide_context(LectureCtx{&host, &current_runtime(), foyer, en_cours, avis, sans_son, version,
                                           std::make_shared<std::map<std::string, std::optional<ReglagesLecture>>>()});
    // Nothing goes on speaking once the household's screens are gone.
    use_effect([ctx] { return std::function<void()>([ctx] { ctx.arreter(); }); });
    return ctx;
}

namespace {

// Both listen buttons: hooks of the component that calls it.
Node listen_button(std::string label, std::string id, std::vector<speech::Passage> passages, bool in_margin) {
    // The cleanup stops the voice only if this button's id is the one speaking. A button leaving
    // the page never cuts a reading started elsewhere.
    auto* lecture = try_use_context<LectureCtx>();
    if (!lecture) return empty();
    const LectureCtx ctx = *lecture;
    use_effect([ctx, id] { return std::function<void()>([ctx, id] {
                               if (ctx.en_cours.peek() == id) ctx.arreter();
                           }); });
    // `get` on `en_cours` and `avis` subscribes the button, so its pressed state and notice follow
    // the reading.
    const bool speaking = ctx.en_cours.get() == id;
    std::optional<std::string> notice;
    if (const auto& a = ctx.avis.get(); a && a->first == id) notice = a->second;
    return component(ListenButton, std::move(label), speaking, std::move(notice),
                     std::function<void()>([ctx, id, passages = std::move(passages)] {
                         // Pressing the speaking button stops it. Pressing another button goes
                         // through `lire`, which stops the current reading before starting.
                         if (ctx.en_cours.peek() == id) return ctx.arreter();
                         ctx.lire(id, passages);
                     }),
                     in_margin);
}

}  // namespace

Node Ecouter(std::string label, std::string id, std::vector<speech::Passage> passages) {
    return listen_button(std::move(label), std::move(id), std::move(passages), false);
}

Node EcouterEnMarge(std::string label, std::string id, std::vector<speech::Passage> passages) {
    return listen_button(std::move(label), std::move(id), std::move(passages), true);
}

Node ReglagesLectureView(std::optional<std::string> pupil, std::optional<std::string> classe) {
    auto* lecture = try_use_context<LectureCtx>();
    if (!lecture) return empty();
    const LectureCtx ctx = *lecture;
    // This is the tracked read used for display. The handlers read again at click time, so a
    // switch changes only its own field on top of the latest stored value.
    const ReglagesLecture r = ctx.reglages_de(pupil, classe);
    auto toggle = [ctx, pupil, classe](bool ReglagesLecture::*field) {
        return std::function<void(bool)>([ctx, pupil, classe, field](bool on) {
            ReglagesLecture next = ctx.reglages_de(pupil, classe);
            // The member pointer picks which of the two flags the switch writes.
            next.*field = on;
            ctx.regler_de(pupil, next);
        });
    };
    return div({cls("flex flex-wrap items-center gap-x-6 gap-y-2"), role("group"), aria("label", "Lecture à voix haute")},
               component(Switch, std::string("Lire chaque question"), r.lecture_auto, toggle(&ReglagesLecture::lecture_auto)),
               component(Switch, std::string("Voix plus lente"), r.lente, toggle(&ReglagesLecture::lente)));
}

}  // namespace brindel
