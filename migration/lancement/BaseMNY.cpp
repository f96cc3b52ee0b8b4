/*
 * Opens and closes the run's connection to the exported database and the query of active schedules
 * it carries, all held in the run context.
 */
#include "migration/lancement/BaseMNY.h"

#include "data/JetQueryTexts.h"
#include "data/SourceDatabase.h"
#include "data/SourceQuery.h"
#include "migration/contexte/RapportMigration.h"
#include "migration/contexte/TfMigration.h"

namespace fvd {

void OuvreBaseMNY(TfMigration& ctx, const std::string& path) {
    // Closing first drops any earlier connection and its queries before the new one replaces it.
    FermeBaseMNY(ctx);
    ctx.adocSrce = SourceDatabase::Open(path);
}

void FermeBaseMNY(TfMigration& ctx) {
    ctx.qBILL.reset();   // a query never outlives its connection
    ctx.qRejets.reset();
    ctx.adocSrce.reset();
}

void OuvreEcheancesActives(TfMigration& ctx) {
    if (!ctx.adocSrce) throw SourceError(ErrorKind::Internal, "La base de données exportée n'est pas ouverte");
    auto q = std::make_unique<SourceQuery>(*ctx.adocSrce, kQBILL);
    q->Open();
    // Stored only once Open returns.
    ctx.qBILL = std::move(q);
}

void FermeEcheancesActives(TfMigration& ctx) { ctx.qBILL.reset(); }

}  // namespace fvd
