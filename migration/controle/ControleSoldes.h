// The balance of each bank account of the dossier set against Money's, and the part of the
// difference the run itself explains: transactions it rejected, investment movements the import
// options left out, and movements its own rules book where Money has none. Matching goes
// transaction by transaction (a dossier row's code is the Money handle), so what is left is a
// real unexplained difference, such as a dossier changed behind the run's back.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "migration/contexte/LigneSolde.h"

namespace fvd {

struct TfMigration;
struct MouvementsMoney;
struct EcrituresDossier;

// One line per dossier account, in code order.
std::vector<LigneSolde> ControleSoldes(const TfMigration& ctx, const MouvementsMoney& money,
                                       const EcrituresDossier& dossier);

// Money's account type in words ("Banque", "Carte de crédit", ...).
std::string TypeCompteMoney(int32_t at);

}  // namespace fvd
