#include "migration/BaseMNY.h"

#include "data/SourceDatabase.h"
#include "data/SourceQuery.h"
#include "migration/TfMigration.h"

namespace fvd {

const char* const kTexteQBILL =
    "select\n"
    " (select max(t2.dt) from trn t2 where t2.hbillhead = b1.hbillhead) as dtdernech,\n"
    " b1.*\n"
    "from\n"
    "  bill b1\n"
    "where\n"
    "  b1.hbill = (select max(b2.hbill) from bill b2 where b2.hbillhead = b1.hbillhead)\n"
    "  and (select iinstnextunpaid < cinstmax or cinstmax < 0 from bill b3 where b3.hbill = (select "
    "min(b4.hbill) from bill b4 where b4.hbillhead = b3.hbillhead) and b3.hbillhead = b1.hbillhead)\n"
    "  and ((select iif(max(t2.dt) is null,0,max(t2.dt)) from trn t2 where t2.hbillhead = b1.hbillhead) < "
    "b1.dtMax)\n"
    "  and b1.dt < b1.dtMax";

void OuvreBaseMNY(TfMigration& ctx, const std::string& path) {
    ctx.adocSrce.reset();
    ctx.adocSrce = SourceDatabase::Open(path);
}

void FermeBaseMNY(TfMigration& ctx) {
    ctx.qBILL.reset();   // a query never outlives its connection
    ctx.adocSrce.reset();
}

void OuvreEcheancesActives(TfMigration& ctx) {
    if (!ctx.adocSrce) throw SourceError("La base de données exportée n'est pas ouverte");
    auto q = std::make_unique<SourceQuery>(*ctx.adocSrce, kTexteQBILL);
    q->Open();
    ctx.qBILL = std::move(q);
}

void FermeEcheancesActives(TfMigration& ctx) { ctx.qBILL.reset(); }

}  // namespace fvd
