// How many rows of each kind the Money file holds and what became of each: carried into the
// dossier (checked there), rejected by the run, or left out by a rule, each rule named in plain
// French. A row that fits none of these is counted as unexplained, so that source = migrated +
// rejected + left out holds exactly when the dossier has what the run meant to write.
#pragma once

#include <vector>

#include "migration/contexte/ComptageGenre.h"

namespace fvd {

struct TfMigration;
class SourceDatabase;
struct MouvementsMoney;
struct EcrituresDossier;

// The fourteen kinds, in the order the run meets them.
std::vector<ComptageGenre> ComptagesLignes(const TfMigration& ctx, const SourceDatabase& src,
                                           const MouvementsMoney& money, const EcrituresDossier& dossier);

}  // namespace fvd
