#include "foyer.hpp"

#include <nlohmann/json.hpp>

#include "services/carnet.hpp"
#include "ui/runtime.hpp"

namespace brindel {

namespace {

using nlohmann::json;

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
    auto doc = json::parse(text, nullptr, false);
    if (!doc.is_object()) return std::nullopt;
    std::vector<Eleve> out;
    bool ok = list_of(doc, "eleves", out, [](const json& e, bool& good) {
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
        good = good && list_of(e, "teachers", s.teachers, [](const json& t, bool& g) {
                   return Enseignant{text_of(t, "label", true, g).value_or(""), text_of(t, "name", true, g).value_or("")};
               });
        return s;
    });
    ok = ok && list_of(doc, "inscriptions", out.inscriptions, [](const json& e, bool& good) {
             return Inscription{text_of(e, "level", true, good).value_or(""),
                                text_of(e, "schoolId", true, good).value_or("")};
         });
    bool url_ok = true;
    out.foyerUrl = text_of(doc, "foyerUrl", false, url_ok);
    if (!ok || !url_ok) return std::nullopt;
    return out;
}

std::optional<std::string> decode_selection(std::string_view text) {
    auto doc = json::parse(text, nullptr, false);
    if (!doc.is_string()) return std::nullopt;
    return doc.get<std::string>();
}

std::vector<Eleve> FoyerCtx::eleves() const {
    const auto& state = pupils.get();
    if (auto* list = std::get_if<std::vector<Eleve>>(&state)) return *list;
    return {};
}

std::optional<std::string> FoyerCtx::eleve_courant() const {
    if (!std::holds_alternative<std::vector<Eleve>>(pupils.get())) return std::nullopt;
    return selected.get();
}

std::optional<std::string> FoyerCtx::classe_courante() const {
    auto id = eleve_courant();
    if (!id) return std::nullopt;
    for (const auto& e : eleves())
        if (e.id == *id) return e.classe;
    return std::nullopt;
}

std::string per_pupil_key(std::string_view base, const std::optional<std::string>& pupil) {
    std::string key(base);
    if (pupil && !pupil->empty()) key += "." + *pupil;
    return key;
}

void FoyerCtx::choisir_eleve(std::string id) const {
    write_state(*host, kEleveKey, json(id).dump(-1, ' ', false, json::error_handler_t::replace));
    selected.set(std::move(id));
}

FoyerCtx& provide_foyer(const Host& host) {
    const Host* h = &host;
    auto& selected = ui::current_scope().slot<ui::Signal<std::optional<std::string>>>([h] {
        auto text = read_state(*h, kEleveKey);
        return ui::Signal<std::optional<std::string>>(text ? decode_selection(*text) : std::nullopt);
    });
    auto pupils = ui::use_signal<ElevesState>(ElevesPending{});
    auto schools = ui::use_signal<std::optional<EtablissementsDoc>>(std::nullopt);
    // Numbers each schools request, so an answer overtaken by a newer request is dropped.
    auto generation = ui::use_signal(0);
    auto& ctx = ui::provide_context(FoyerCtx{h, pupils, selected, schools});

    // Pupils loader, once (it reads no signal): without a member service the list is unavailable at once.
    ui::use_effect([h, pupils] {
        if (!h->member_service) return pupils.set(ElevesUnavailable{});
        service_request(*h, kElevesPath, std::nullopt, [pupils](ServiceResult r) {
            auto* text = std::get_if<std::string>(&r);
            auto list = text ? decode_eleves(*text) : std::nullopt;
            if (list) pupils.set(std::move(*list));
            else pupils.set(ElevesUnavailable{});
        });
    });

    // Schools loader: again whenever the pupils state or the selection changes.
    ui::use_effect([h, pupils, selected, schools, generation] {
        if (!std::holds_alternative<std::vector<Eleve>>(pupils.get())) return;
        const auto& id = selected.get();
        std::string path = id ? "/api/etablissements" + member_query(*id) : std::string("/api/etablissements");
        int mine = generation.peek() + 1;
        generation.set(mine);
        service_request(*h, path, std::nullopt, [schools, generation, mine](ServiceResult r) {
            if (generation.peek() != mine) return;
            auto* text = std::get_if<std::string>(&r);
            if (!text) return;
            if (auto doc = decode_etablissements(*text)) schools.set(std::move(*doc));
        });
    });
    return ctx;
}

}  // namespace brindel
