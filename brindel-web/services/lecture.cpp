#include "services/lecture.hpp"

#include <nlohmann/json.hpp>

#include "kit/kit.hpp"
#include "services/foyer.hpp"
#include "ui/runtime.hpp"

namespace brindel {

using namespace ui;
using nlohmann::json;

ReglagesLecture reglages_par_defaut(const std::optional<std::string>& classe) {
    return ReglagesLecture{classe && (*classe == "cp" || *classe == "ce1"), false};
}

std::string encode_reglages(const ReglagesLecture& r) {
    return json{{"lectureAuto", r.lecture_auto}, {"voixLente", r.lente}}.dump();
}

std::optional<ReglagesLecture> decode_reglages(std::string_view text) {
    auto doc = json::parse(text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) return std::nullopt;
    ReglagesLecture r;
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

ReglagesLecture settings_of(const LectureCtx& c, bool tracked) {
    if (tracked) c.version.get();
    const std::string key = settings_key(c, tracked);
    auto it = c.lus->find(key);
    if (it == c.lus->end()) {
        auto text = read_state(*c.host, key);
        it = c.lus->emplace(key, text ? decode_reglages(*text) : std::nullopt).first;
    }
    return it->second.value_or(reglages_par_defaut(current_class(c, tracked)));
}

void clear_mark(const Host& host) {
    if (host.mark_words) host.mark_words("", 0, 0);
}

}  // namespace

ReglagesLecture LectureCtx::reglages() const { return settings_of(*this, true); }
ReglagesLecture LectureCtx::reglages_actuels() const { return settings_of(*this, false); }

void LectureCtx::regler(ReglagesLecture r) const {
    const std::string key = settings_key(*this, false);
    write_state(*host, key, encode_reglages(r));
    (*lus)[key] = r;
    version.update([](int& v) { ++v; });
}

void LectureCtx::lire(std::string id, std::vector<speech::Passage> passages) const {
    arreter();
    if (!host->voice.speak) {
        avis.set(std::make_pair(id, std::string(kPasDeSon)));
        return;
    }
    auto script = speech::speech_script(passages);
    if (script.marks.empty()) return;
    std::vector<std::string> scopes;
    for (auto& p : passages) scopes.push_back(std::move(p.scope));
    en_cours.set(id);
    if (avis.peek() && avis.peek()->first == id) avis.set(std::nullopt);
    const LectureCtx self = *this;
    SpeechReport report;
    report.mark = [self, marks = std::move(script.marks), scopes = std::move(scopes)](std::size_t k) {
        if (k >= marks.size() || !self.host->mark_words) return;
        const auto& m = marks[k];
        self.host->mark_words(scopes[m.passage], m.first_word, m.last_word);
    };
    report.end = [self, id](SpeechEnd how) {
        clear_mark(*self.host);
        if (self.en_cours.peek() == id) self.en_cours.set("");
        if (how == SpeechEnd::NoSound) {
            self.sans_son.set(true);
            self.avis.set(std::make_pair(id, std::string(kPasDeSon)));
        } else if (how == SpeechEnd::Failed) {
            self.avis.set(std::make_pair(id, std::string(kVoixEnPanne)));
        }
    };
    host->voice.speak(Utterance{std::move(script.ssml), settings_of(*this, false).lente}, std::move(report));
}

void LectureCtx::arreter() const {
    if (en_cours.peek().empty()) return;
    if (host->voice.stop) host->voice.stop();
    en_cours.set("");
    clear_mark(*host);
}

LectureCtx& provide_lecture(const Host& host) {
    auto* foyer = try_use_context<FoyerCtx>();
    auto en_cours = use_signal(std::string());
    auto avis = use_signal<std::optional<std::pair<std::string, std::string>>>(std::nullopt);
    auto sans_son = use_signal(false);
    auto version = use_signal(0);
    auto& ctx = provide_context(LectureCtx{&host, foyer, en_cours, avis, sans_son, version,
                                           std::make_shared<std::map<std::string, std::optional<ReglagesLecture>>>()});
    // Nothing goes on speaking once the household's screens are gone.
    use_effect([ctx] { return std::function<void()>([ctx] { ctx.arreter(); }); });
    return ctx;
}

Node Ecouter(std::string label, std::string id, std::vector<speech::Passage> passages) {
    auto* lecture = try_use_context<LectureCtx>();
    if (!lecture) return empty();
    const LectureCtx ctx = *lecture;
    use_effect([ctx, id] { return std::function<void()>([ctx, id] {
                               if (ctx.en_cours.peek() == id) ctx.arreter();
                           }); });
    const bool speaking = ctx.en_cours.get() == id;
    std::optional<std::string> notice;
    if (const auto& a = ctx.avis.get(); a && a->first == id) notice = a->second;
    return component(ListenButton, std::move(label), speaking, std::move(notice),
                     std::function<void()>([ctx, id, passages = std::move(passages)] {
                         if (ctx.en_cours.peek() == id) return ctx.arreter();
                         ctx.lire(id, passages);
                     }));
}

Node ReglagesLectureView() {
    auto* lecture = try_use_context<LectureCtx>();
    if (!lecture) return empty();
    const LectureCtx ctx = *lecture;
    const ReglagesLecture r = ctx.reglages();
    auto toggle = [ctx](bool ReglagesLecture::*field) {
        return [ctx, field](const std::string& v) {
            ReglagesLecture next = ctx.reglages_actuels();
            next.*field = v == "true";
            ctx.regler(next);
        };
    };
    auto box = [](std::string caption, bool on, std::function<void(const std::string&)> change) {
        return label({cls("inline-flex items-center gap-1.5")},
                      input({type("checkbox"), flag("checked", on), cls("size-4 accent-nuit dark:accent-ciel"),
                             on_change(std::move(change))}),
                      text(std::move(caption)));
    };
    return div({cls("flex flex-wrap items-center gap-x-4 gap-y-1 text-muted-foreground text-xs"),
                role("group"), aria("label", "Lecture à voix haute")},
               box("Lire chaque question", r.lecture_auto, toggle(&ReglagesLecture::lecture_auto)),
               box("Voix plus lente", r.lente, toggle(&ReglagesLecture::lente)));
}

}  // namespace brindel
