// The split-line writer shared by the transaction stages: one Ventil row per category line
// with a non-zero amount. The account amount stays exact (ten-thousandths) until stored.
#pragma once

#include <cstdint>
#include <string>

namespace fvd {

class TFVDTable;

// Writes line iNr of split iCodeVentil and returns true; writes nothing and returns false when
// the category is below 1 or the account amount is 0. The class is stored only when above 0.
// The dossier amount fMtdvd is stored signed as given. Post errors cancel the insert and go on.
bool EcritVentil(TFVDTable& tVentil, int32_t iCodeVentil, int32_t iNr, int32_t iRubrique, const std::string& sMemo,
                 double fMtdvd, int64_t iMtDixMillieme, int32_t iClasse);

}  // namespace fvd
