#include "engine/access/FVDVariant.h"
#include "migration/ComposantsCible.h"
#include "migration/RunProgress.h"
#include "migration/Stages.h"
#include "migration/TfMigration.h"

namespace fvd {

namespace {

// Per account of Ecri: its number of rows and the highest transaction number.
constexpr const char* kQCpteNbOper =
    "SELECT \n"
    "   Cpte, Count(*) Nboper, Max(Nr) MaxNr\n"
    "FROM\n"
    "   Ecri\n"
    "GROUP BY\n"
    "   Cpte\n";

}  // namespace

// Gives every bank account its number of transactions and the number of the
// latest one. Codes that are no bank account (portfolios, accounts not
// imported) change nothing.
void MajTotauxComptes(TfMigration& ctx, RunView& view) {
    auto tCompte = OuvreTableCible("Compte");
    auto qCpteNbOper = RequeteCible("qCpteNbOper", kQCpteNbOper);
    qCpteNbOper->Open();
    TField& cpte = qCpteNbOper->FieldByName("Cpte");
    TField& nboper = qCpteNbOper->FieldByName("Nboper");
    TField& maxNr = qCpteNbOper->FieldByName("MaxNr");
    for (qCpteNbOper->First(); !qCpteNbOper->Eof() && !ctx.bAnnulation; qCpteNbOper->Next()) {
        PompeParfois(view);
        if (cpte.IsNull() || !tCompte->FindKey({TFVDVariant::Int32(cpte.AsInteger())})) continue;
        tCompte->Edit();
        tCompte->FieldByName("Nboper").SetAsInteger(nboper.AsInteger());
        tCompte->FieldByName("Dernecr").SetAsInteger(maxNr.AsInteger());
        tCompte->Post();
    }
}

}  // namespace fvd
