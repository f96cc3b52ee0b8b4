// The mapping stages and finishing steps the run calls, in the order it calls them. Each stage
// reads the open exported database, writes dossier rows, stops its row loop as soon as
// ctx.bAnnulation is set, writes its count line into the report and returns the rows written.
#pragma once

#include "migration/RunView.h"

namespace fvd {

struct TfMigration;
class SourceDatabase;

int ImporteCAT(TfMigration& ctx, RunView& view, SourceDatabase& src);          // categories, classes
int ImporteCRNC(TfMigration& ctx, RunView& view, SourceDatabase& src);         // currencies
int ImporteCRNC_EXCHG(TfMigration& ctx, RunView& view, SourceDatabase& src);   // exchange rates
void CompleteTauxDossier(TfMigration& ctx, RunView& view, SourceDatabase& src);
int ImporteFI(TfMigration& ctx, RunView& view, SourceDatabase& src);           // banks
int ImporteACCT(TfMigration& ctx, RunView& view, SourceDatabase& src);         // accounts, portfolios
int ImportePAY(TfMigration& ctx, RunView& view, SourceDatabase& src);          // payees
int ImporteSEC(TfMigration& ctx, RunView& view, SourceDatabase& src);          // securities
int ImporteSP(TfMigration& ctx, RunView& view, SourceDatabase& src);           // security prices
int ImporteTRN(TfMigration& ctx, RunView& view, SourceDatabase& src);          // transactions, splits, bills
int ImporteTRN_XFER(TfMigration& ctx, RunView& view, SourceDatabase& src);     // transfers
int ImporteTRN_INV(TfMigration& ctx, RunView& view, SourceDatabase& src);      // investment transactions

// Finishing steps, on the dossier only (the exported database is closed by then).
void CompleteDevisesUtilisees(TfMigration& ctx, RunView& view);
void MajTotauxComptes(TfMigration& ctx, RunView& view);

}  // namespace fvd
