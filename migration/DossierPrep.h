// Preparation and completion of the new dossier: the template copy and clean-up (CreeBaseFVD,
// which leaves the dossier open), the last-code counters and the dossier header row. The
// dossier is closed by FermeBaseFVD, also after an error.
#pragma once

#include "migration/RunView.h"

namespace fvd {

struct TfMigration;

bool CreeBaseFVD(TfMigration& ctx, RunView& view);   // true when created, opened and cleaned
// DER_CODE_ECRI always; DER_CODE_VENTIL and DER_CODE_ECHEANC only when bToutes.
void EcritDerniersCodes(TfMigration& ctx, RunView& view, bool bToutes);
void CreeDossier(TfMigration& ctx, RunView& view);    // the Dossier row; throws on failure
void FermeBaseFVD(TfMigration& ctx);                   // flush and close when open

}  // namespace fvd
