// Table and query components on the run's dossier database ("dbnCible"). A
// component made here is closed when it goes out of scope, whatever the way
// out; closing cancels a pending insert or edit, so an error never leaves a
// half-filled row behind. Tables open on idxPrimaryKey.
#pragma once

#include <memory>
#include <string>

#include "engine/access/FVDQuery.h"
#include "engine/access/FVDTable.h"

namespace fvd {

inline constexpr const char* kBaseCible = "dbnCible";

// Opens the named dossier table on its primary index.
std::unique_ptr<TFVDTable> OuvreTableCible(const std::string& sTable);

// A query on the dossier with the given text, not opened yet (parameters come
// first).
std::unique_ptr<TFVDQuery> RequeteCible(const std::string& sNom, const std::string& sTexte);

// Today at midnight, as the dossier's date fields take it.
double DateDuJour();
// Now, date and time.
double MaintenantDateHeure();

}  // namespace fvd
