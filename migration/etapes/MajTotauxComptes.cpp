#include "data/TdmBase.h"
#include "engine/access/components/DatasetScope.h"
#include "migration/etapes/DossierTransactions.h"
#include "migration/contexte/Avancement.h"
#include "migration/etapes/Etapes.h"
#include "migration/etapes/TableDossier.h"
#include "migration/contexte/TfMigration.h"

namespace fvd {

// Gives every bank account its number of transactions and the number of the latest one. Codes
// that are no bank account (portfolios, accounts not imported) change nothing.
void MajTotauxComptes(TfMigration& ctx, VueMigration& view) {
    auto tCompte = OuvreTableDossier("Compte");
    TFVDQuery& q = ctx.DmBase().qCpteNbOper;
    DatasetScope requete(q);
    TField& cpte = q.FieldByName("Cpte");
    TField& nboper = q.FieldByName("Nboper");
    TField& maxNr = q.FieldByName("MaxNr");
    for (q.First(); !q.Eof() && !ctx.bAnnulation; q.Next()) {
        PompeParfois(ctx, view);
        if (cpte.IsNull() || !CodeExiste(*tCompte, cpte.AsInteger())) continue;
        ModifieLigne(*tCompte, [&] {
            tCompte->FieldByName("Nboper").SetAsInteger(nboper.AsInteger());
            tCompte->FieldByName("Dernecr").SetAsInteger(maxNr.AsInteger());
        });
    }
}

}  // namespace fvd
