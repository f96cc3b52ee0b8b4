#include "migration/DossierPrep.h"

#include "migration/Stages.h"

namespace fvd {

// These wait for the dossier engine: no dossier file is written yet.
bool CreeBaseFVD(TfMigration& ctx, RunView&) {
    SignaleNonDisponible(ctx, "CreeBaseFVD");
    return true;
}

void EcritDerniersCodes(TfMigration& ctx, RunView&, bool) { SignaleNonDisponible(ctx, "EcritDerniersCodes"); }

void CreeDossier(TfMigration& ctx, RunView&) { SignaleNonDisponible(ctx, "CreeDossier"); }

void FermeBaseFVD(TfMigration&) {}

}  // namespace fvd
