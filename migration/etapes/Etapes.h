// The mapping stages and finishing steps the run calls, in the order it calls them. Each stage
// reads the open exported database, writes dossier rows, stops its row loop as soon as
// ctx.bAnnulation is set, writes its count line into the report and returns the rows written.
#pragma once

#include "migration/contexte/VueMigration.h"

namespace fvd {

struct TfMigration;
class SourceDatabase;

int ImporteCAT(TfMigration& ctx, VueMigration& view, SourceDatabase& src);          // categories, classes
int ImporteCRNC(TfMigration& ctx, VueMigration& view, SourceDatabase& src);         // currencies
int ImporteCRNC_EXCHG(TfMigration& ctx, VueMigration& view, SourceDatabase& src);   // exchange rates
void CompleteTauxDossier(TfMigration& ctx, VueMigration& view, SourceDatabase& src);
int ImporteFI(TfMigration& ctx, VueMigration& view, SourceDatabase& src);           // banks
int ImporteACCT(TfMigration& ctx, VueMigration& view, SourceDatabase& src);         // accounts, portfolios
int ImportePAY(TfMigration& ctx, VueMigration& view, SourceDatabase& src);          // payees
int ImporteSEC(TfMigration& ctx, VueMigration& view, SourceDatabase& src);          // securities
int ImporteSP(TfMigration& ctx, VueMigration& view, SourceDatabase& src);           // security prices
int ImporteTRN(TfMigration& ctx, VueMigration& view, SourceDatabase& src);          // transactions, splits, bills
int ImporteTRN_XFER(TfMigration& ctx, VueMigration& view, SourceDatabase& src);     // transfers
int ImporteTRN_INV(TfMigration& ctx, VueMigration& view, SourceDatabase& src);      // investment transactions

// Finishing steps, on the dossier only (the exported database is closed by then).
void CompleteDevisesUtilisees(TfMigration& ctx, VueMigration& view);
void MajTotauxComptes(TfMigration& ctx, VueMigration& view);

}  // namespace fvd
