/*
 * Decodes the household documents and keeps the household state in signals shared through a ui
 * context. provide_foyer reads the stored selection and, when the host has no member service,
 * loads the pupils on this computer at once. It then starts two effects. One asks the member
 * service for the pupils and falls back to the local document when no decodable list comes back.
 * The other asks for the schools each time the pupils state or the selection changes. The FoyerCtx
 * methods write to the store before setting the signals.
 */
#include "foyer.hpp"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "services/carnet.hpp"
#include "services/eleves_locaux.hpp"
#include "ui/runtime.hpp"

namespace brindel {

namespace {

using nlohmann::json;

// Absent and null both count as missing: a required field then clears ok, an optional one returns
// nothing and leaves ok alone; any non-string value clears ok. ok is only ever cleared, so several
// calls can share one flag.
std::optional<std::string> text_of(const json& j, const char* name, bool required, bool& ok) {
    auto it = j.find(name);
    if (it == j.end() || it->is_null()) {
        if (required) ok = false;
        return std::nullopt;
    }
    if (!it->is_string()) {
        ok = false;
        return std::nullopt;
    }
    return it->get<std::string>();
}

// Reads a required list of objects, each with `read`; false on any fault.
template <class T, class F>
bool list_of(const json& j, const char* name, std::vector<T>& out, F read) {
    // An absent key or a non-array fails at once; an empty array succeeds with nothing added.
    // Elements pushed before a later fault stay in out, so callers discard out on false.
    auto it = j.find(name);
    if (it == j.end() || !it->is_array()) return false;
    for (const auto& e : *it) {
        if (!e.is_object()) return false;
        bool ok = true;
        T v = read(e, ok);
        if (!ok) return false;
        out.push_back(std::move(v));
    }
    return true;
}

}  // namespace

std::optional<std::vector<Eleve>> decode_eleves(std::string_view text) {
    // With exceptions off, malformed text parses to a discarded value, which is not an object, so
    // it returns nothing.
    auto doc = json::parse(text, nullptr, false);
    if (!doc.is_object()) return std::nullopt;
    std::vector<Eleve> out;
    bool ok = list_of(doc, "eleves", out, [](const json& e, bool& good) {
        // The empty fallbacks for id and firstName only fill the value; good is already false then
        // and the whole list is refused. The member service sends no class or avatar, so both stay
        // empty.
        return Eleve{text_of(e, "id", true, good).value_or(""), text_of(e, "firstName", true, good).value_or(""),
                     text_of(e, "birthDate", false, good), text_of(e, "userId", false, good), std::nullopt, std::nullopt};
    });
    if (!ok) return std::nullopt;
    return out;
}

std::optional<EtablissementsDoc> decode_etablissements(std::string_view text) {
    auto doc = json::parse(text, nullptr, false);
    if (!doc.is_object()) return std::nullopt;
    EtablissementsDoc out;
    bool ok = list_of(doc, "etablissements", out.etablissements, [](const json& e, bool& good) {
        Etablissement s;
        s.id = text_of(e, "id", true, good).value_or("");
        s.name = text_of(e, "name", false, good);
        s.stage = text_of(e, "stage", true, good).value_or("");
        s.imageUrl = text_of(e, "imageUrl", false, good);
        s.address = text_of(e, "address", false, good);
        // teachers must be an array, even if empty; the result is ANDed into good so an earlier
        // field fault is not cleared.
        good = good && list_of(e, "teachers", s.teachers, [](const json& t, bool& g) {
                   return Enseignant{text_of(t, "label", true, g).value_or(""), text_of(t, "name", true, g).value_or("")};
               });
        return s;
    });
    // Short-circuits: inscriptions are not read once the schools list failed.
    ok = ok && list_of(doc, "inscriptions", out.inscriptions, [](const json& e, bool& good) {
             return Inscription{text_of(e, "level", true, good).value_or(""),
                                text_of(e, "schoolId", true, good).value_or("")};
         });
    // foyerUrl has its own flag: it may be absent or null, but any other non-string value refuses
    // the whole document.
    bool url_ok = true;
    out.foyerUrl = text_of(doc, "foyerUrl", false, url_ok);
    if (!ok || !url_ok) return std::nullopt;
    return out;
}

std::optional<std::string> decode_selection(std::string_view text) {
    auto doc = json::parse(text, nullptr, false);
    // Only a top-level JSON string is accepted; numbers, arrays and two strings in a row fail, the
    // last because parse refuses trailing content.
    if (!doc.is_string()) return std::nullopt;
    return doc.get<std::string>();
}

std::vector<Eleve> FoyerCtx::eleves() const {
    const auto& state = pupils.get();
    // Pending or unavailable pupils give an empty list.
    if (auto* list = std::get_if<std::vector<Eleve>>(&state)) return *list;
    return {};
}

std::optional<std::string> FoyerCtx::eleve_courant() const {
    const auto* list = std::get_if<std::vector<Eleve>>(&pupils.get());
    if (!list) return std::nullopt;
    const auto& id = selected.get();
    // With pupils from the member service the stored selection is returned as is, even if no pupil
    // in the list has that id.
    if (!local.get()) return id;
    // On this computer a stale selection (a removed pupil) names nobody; a lone pupil is current.
    if (id && std::any_of(list->begin(), list->end(), [&](const Eleve& e) { return e.id == *id; })) return id;
    // For example a list holding only Léa, with no selection or one naming a removed pupil, gives
    // Léa's id.
    if (list->size() == 1) return list->front().id;
    return std::nullopt;
}

std::optional<std::string> FoyerCtx::classe_courante() const {
    auto id = eleve_courant();
    if (!id) return std::nullopt;
    // Member-service pupils carry no class, so for them this ends in nothing.
    for (const auto& e : eleves())
        if (e.id == *id) return e.classe;
    return std::nullopt;
}

void FoyerCtx::choisir_eleve(std::string id) const {
    write_state(*host, kEleveKey, json(id).dump(-1, ' ', false, json::error_handler_t::replace));
    selected.set(std::move(id));
}

std::optional<std::string> FoyerCtx::ajouter_eleve(std::string_view first_name, std::string_view classe,
                                                   std::string_view avatar) const {
    auto added = add_eleve_local(*host, first_name, classe, avatar);
    if (!added) return std::nullopt;
    // Reloads before selecting, so the new id is already in the list that eleve_courant checks the
    // selection against.
    reload_local();
    choisir_eleve(added->id);
    return added->id;
}

bool FoyerCtx::retirer_eleve(std::string_view id) const {
    if (!remove_eleve_local(*host, id)) return false;
    // The selection is cleared in the store and the signal only when it named the removed pupil;
    // any other selection stays.
    if (selected.peek() == id) {
        write_state(*host, kEleveKey, "null");
        selected.set(std::nullopt);
    }
    reload_local();
    return true;
}

void FoyerCtx::continuer_sans_enfant() const {
    set_sans_enfant(*host);
    sans_enfant.set(true);
}

// Marks the pupils as local even when called after a failed member-service answer; a notice is
// only set when present, so an earlier one stays; the pupils list is set last.
void FoyerCtx::reload_local() const {
    auto read = load_eleves_locaux(*host);
    std::vector<Eleve> list;
    for (const auto& e : read.doc.eleves) list.push_back(as_eleve(e));
    local.set(true);
    sans_enfant.set(read.doc.sansEnfant);
    if (read.notice) notice.set(read.notice);
    pupils.set(std::move(list));
}

FoyerCtx& provide_foyer(const Host& host) {
    const Host* h = &host;
    // The stored selection is read when the scope first creates this slot; any text that is not
    // one JSON string means no selection.
    auto& selected = ui::current_scope().slot<ui::Signal<std::optional<std::string>>>([h] {
        auto text = read_state(*h, kEleveKey);
        return ui::Signal<std::optional<std::string>>(text ? decode_selection(*text) : std::nullopt);
    });
    // Without a member service the pupils of this computer are read at once, so the first screen
    // already knows who is working.
    auto& initial = ui::current_scope().slot<std::optional<ElevesLocauxLu>>([h] {
        // With a member service nothing is read here, and the pupils start pending until the
        // loader answers.
        return h->member_service ? std::nullopt : std::optional<ElevesLocauxLu>(load_eleves_locaux(*h));
    });
    ElevesState first_state = ElevesPending{};
    if (initial) {
        std::vector<Eleve> list;
        for (const auto& e : initial->doc.eleves) list.push_back(as_eleve(e));
        first_state = std::move(list);
    }
    auto pupils = ui::use_signal<ElevesState>(std::move(first_state));
    auto schools = ui::use_signal<std::optional<EtablissementsDoc>>(std::nullopt);
    // Numbers each schools request, so an answer overtaken by a newer request is dropped.
    auto generation = ui::use_signal(0);
    auto local = ui::use_signal(initial.has_value());
    auto sans_enfant = ui::use_signal(initial && initial->doc.sansEnfant);
    auto notice = ui::use_signal<std::optional<std::string>>(initial ? initial->notice : std::nullopt);
    auto& ctx = ui::provide_context(FoyerCtx{h, pupils, selected, schools, local, sans_enfant, notice});

    // Pupils loader, once (it reads no signal): without a member service answering, the pupils
    // kept on this computer.
    ui::use_effect([&ctx] {
        // The answer callback captures this copy by value rather than a reference to ctx.
        const FoyerCtx self = ctx;
        if (!self.host->member_service) return;
        // Any answer that is not a decodable pupils list, unavailability included, falls back to
        // the pupils kept on this computer.
        service_request(*self.host, kElevesPath, std::nullopt, [self](ServiceResult r) {
            auto* text = std::get_if<std::string>(&r);
            auto list = text ? decode_eleves(*text) : std::nullopt;
            if (list) self.pupils.set(std::move(*list));
            else self.reload_local();
        });
    });

    // Schools loader: again whenever the pupils state or the selection changes.
    ui::use_effect([h, pupils, selected, schools, generation] {
        // Waits until the pupils are a list. Reading pupils and selected here is what runs this
        // effect again when either changes.
        if (!std::holds_alternative<std::vector<Eleve>>(pupils.get())) return;
        const auto& id = selected.get();
        std::string path = id ? "/api/etablissements" + member_query(*id) : std::string("/api/etablissements");
        // Read with peek so the counter does not run this effect again. With el-1 then el-7
        // selected, the requests get 1 and 2; a late el-1 answer sees 2 and is dropped.
        int mine = generation.peek() + 1;
        generation.set(mine);
        service_request(*h, path, std::nullopt, [schools, generation, mine](ServiceResult r) {
            if (generation.peek() != mine) return;
            auto* text = std::get_if<std::string>(&r);
            // An unavailable or undecodable answer leaves the previous schools in place.
            if (!text) return;
            if (auto doc = decode_etablissements(*text)) schools.set(std::move(*doc));
        });
    });
    return ctx;
}

}  // namespace brindel
