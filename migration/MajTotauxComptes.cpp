#include "data/TdmBase.h"
#include "engine/access/components/DatasetScope.h"
#include "engine/access/values/FVDVariant.h"
#include "migration/RunProgress.h"
#include "migration/Stages.h"
#include "migration/TfMigration.h"

namespace fvd {

// Gives every bank account its number of transactions and the number of the latest one. Codes
// that are no bank account (portfolios, accounts not imported) change nothing.
void MajTotauxComptes(TfMigration& ctx, RunView& view) {
    TdmBase& dm = DmBase();
    DatasetScope compte(dm.tCompte);
    DatasetScope requete(dm.qCpteNbOper);
    TFVDQuery& q = dm.qCpteNbOper;
    TField& cpte = q.FieldByName("Cpte");
    TField& nboper = q.FieldByName("Nboper");
    TField& maxNr = q.FieldByName("MaxNr");
    for (q.First(); !q.Eof() && !ctx.bAnnulation; q.Next()) {
        PompeParfois(ctx, view);
        if (cpte.IsNull() || !dm.tCompte.FindKey({TFVDVariant::Int32(cpte.AsInteger())})) continue;
        dm.tCompte.Edit();
        dm.tCompte.FieldByName("Nboper").SetAsInteger(nboper.AsInteger());
        dm.tCompte.FieldByName("Dernecr").SetAsInteger(maxNr.AsInteger());
        dm.tCompte.Post();
    }
}

}  // namespace fvd
