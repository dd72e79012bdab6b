#pragma once
// The household: the family's pupils, the pupil selected on this computer and the schools and
// enrolments that tell the hall which stage and class to put forward.

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "host.hpp"
#include "ui/signal.hpp"

namespace brindel {

struct Eleve {
    std::string id;
    std::string firstName;
    std::optional<std::string> birthDate;
    std::optional<std::string> userId;
    // Pupils kept on this computer carry their class (a level key such as "ce1") and a drawn
    // picture; the member service sends neither.
    std::optional<std::string> classe;
    std::optional<std::string> avatar;
    bool operator==(const Eleve&) const = default;
};

struct Enseignant {
    std::string label;
    std::string name;
    bool operator==(const Enseignant&) const = default;
};

struct Etablissement {
    std::string id;
    std::optional<std::string> name;
    std::string stage;
    std::optional<std::string> imageUrl;
    std::optional<std::string> address;
    std::vector<Enseignant> teachers;
    bool operator==(const Etablissement&) const = default;
};

struct Inscription {
    std::string level;
    std::string schoolId;
    bool operator==(const Inscription&) const = default;
};

struct EtablissementsDoc {
    std::vector<Etablissement> etablissements;
    std::vector<Inscription> inscriptions;
    std::optional<std::string> foyerUrl;
    bool operator==(const EtablissementsDoc&) const = default;
};

inline constexpr std::string_view kEleveKey = "brindel.eleve.v1";
// Where a host that reaches the service asks for the family's pupils.
inline constexpr std::string_view kElevesPath = "/api/eleves";

struct ElevesPending {
    bool operator==(const ElevesPending&) const = default;
};
struct ElevesUnavailable {
    bool operator==(const ElevesUnavailable&) const = default;
};
using ElevesState = std::variant<ElevesPending, ElevesUnavailable, std::vector<Eleve>>;

std::optional<std::vector<Eleve>> decode_eleves(std::string_view text);
std::optional<EtablissementsDoc> decode_etablissements(std::string_view text);
// The stored selection: exactly one JSON string, else nothing.
std::optional<std::string> decode_selection(std::string_view text);

struct FoyerCtx {
    const Host* host;
    ui::Signal<ElevesState> pupils;
    ui::Signal<std::optional<std::string>> selected;
    ui::Signal<std::optional<EtablissementsDoc>> schools;
    // The pupils come from this computer (no member service answered): they can be added and
    // removed here.
    ui::Signal<bool> local;
    // The parent chose to carry on without a child at the first start.
    ui::Signal<bool> sans_enfant;
    // A message for the family (the pupils file could not be read and was set aside).
    ui::Signal<std::optional<std::string>> notice;

    // The pupils when ready, else none.
    std::vector<Eleve> eleves() const;
    // The selected id, only once the pupils are ready.
    std::optional<std::string> eleve_courant() const;
    // The class of the current pupil, when it is known.
    std::optional<std::string> classe_courante() const;
    void choisir_eleve(std::string id) const;

    // Pupils kept on this computer. Adding selects the new pupil; its id, or nothing when the
    // input is refused or nothing could be written.
    std::optional<std::string> ajouter_eleve(std::string_view first_name, std::string_view classe,
                                             std::string_view avatar) const;
    bool retirer_eleve(std::string_view id) const;
    void continuer_sans_enfant() const;
    // Reads the pupils kept on this computer again.
    void reload_local() const;
};

// The state key of something kept per pupil (unfinished series, settings, conversation): the base
// key alone when nobody is selected. Pupil ids are plain names, so the key stays a file name.
std::string per_pupil_key(std::string_view base, const std::optional<std::string>& pupil);

// Reads the selection, starts the pupils loader and the schools loader, and provides the context.
FoyerCtx& provide_foyer(const Host& host);

}  // namespace brindel
