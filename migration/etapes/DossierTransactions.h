// Dossier components for the transaction stages, on the run's database "dbnCible": tables open
// on idxPrimaryKey and close when they go out of scope; InsereLigne cancels a pending insert
// or edit before an error goes on, so no half-filled row is ever left behind.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/access/components/Table.h"
#include "migration/etapes/TableDossier.h"   // CodeExiste
#include "migration/etapes/TexteRogne.h"

namespace fvd {

// Insert, fill, Post; on any error the pending insert is cancelled and the error goes on.
void InsereLigne(TFVDTable& table, const std::function<void()>& remplit);
// Edit, change, Post; on any error the pending edit is cancelled and the error goes on.
void ModifieLigne(TFVDTable& table, const std::function<void()>& modifie);


}  // namespace fvd
