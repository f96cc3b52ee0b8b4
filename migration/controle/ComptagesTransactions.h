// The counts of the transaction kinds: transactions, split lines, transfers, bills and
// investment transactions. Every Money transaction row falls in exactly one of the first two or
// the last; a transfer is a TRN_XFER row and a bill a BILL row. See ComptagesLignes.
#pragma once

#include <vector>

#include "migration/controle/ComptagesLignes.h"

namespace fvd {

std::vector<ComptageGenre> ComptagesTransactions(const TfMigration& ctx, const SourceDatabase& src,
                                                 const MouvementsMoney& money, const EcrituresDossier& dossier);

}  // namespace fvd
