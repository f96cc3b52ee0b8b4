/*
 * Opens and closes the run's link to the exported Money database, keeping the data module's
 * connection and schedules query in step with the context's own copies.
 */
#include "migration/BaseMNY.h"

#include "data/JetQueryTexts.h"
#include "data/SourceDatabase.h"
#include "data/SourceQuery.h"
#include "data/TdmBase.h"
#include "migration/TfMigration.h"

namespace fvd {

void OuvreBaseMNY(TfMigration& ctx, const std::string& path) {
    // Closing first means a repeated open replaces the earlier connection.
    FermeBaseMNY(ctx);
    DmBase().OuvreBaseMNY(path);
    ctx.adocSrce = SourceDatabase::Open(path);
}

void FermeBaseMNY(TfMigration& ctx) {
    ctx.qBILL.reset();   // a query never outlives its connection
    ctx.adocSrce.reset();
    if (DataModuleExiste()) DmBase().FermeBaseMNY();
}

void OuvreEcheancesActives(TfMigration& ctx) {
    if (!ctx.adocSrce || !DmBase().MNYConnecte()) throw SourceError("La base de données exportée n'est pas ouverte");
    // Closing before opening makes the query run again if it is already open.
    DmBase().qBILL->Close();
    DmBase().qBILL->Open();
    auto q = std::make_unique<SourceQuery>(*ctx.adocSrce, kQBILL);
    q->Open();
    ctx.qBILL = std::move(q);
}

void FermeEcheancesActives(TfMigration& ctx) {
    ctx.qBILL.reset();
    if (DataModuleExiste() && DmBase().qBILL) DmBase().qBILL->Close();
}

}  // namespace fvd
