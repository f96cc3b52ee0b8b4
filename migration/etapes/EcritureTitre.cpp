/*
 * Builds the rows of one investment transaction from a qTRNt source row. EcritureDe fills the
 * EcritureBancaire that the shared Ecri writer then stores. EcritHistoriqueTitre takes that value,
 * together with the same activity, source row and rate, and writes the matching Titrehist row. The
 * Titrehist row's date, Ecri code, Genre, Etat and Sens all come from `e`, so EcritureDe must run
 * first and both calls must receive the same activity.
 */
#include "migration/etapes/EcritureTitre.h"

#include <cstdlib>

#include "data/SourceRows.h"
#include "engine/access/components/Table.h"
#include "migration/etapes/Arrondi.h"
#include "migration/etapes/DossierTransactions.h"
#include "migration/etapes/Echeance.h"
#include "migration/etapes/TexteRogne.h"

namespace fvd {

namespace {

// The opposite amount, with no negative zero stored for a zero amount.
double Oppose(double x) { return x == 0 ? 0.0 : -x; }

}  // namespace

// Each field is read straight from the source row except four. The type is fixed to 'T', the
// currency and payee name come from the caller, and the direction comes from the activity. Only
// the converted amount is signed.
EcritureBancaire EcritureDe(const SourceRows& trn, const ActiviteTitre& activite, int cpte, const std::string& devise,
                            double taux, const std::string& sTiers) {
    EcritureBancaire e;
    e.iCode = trn.AsInteger("htrn");
    e.iCpte = cpte;
    e.iJour = JourOle(trn.AsDateTime("dt"));
    // Any non-null frequency of zero or more marks a model row (Genre "P"). A null or negative
    // frequency gives an ordinary row.
    e.bModele = !trn.IsNull("frq") && trn.AsInteger("frq") >= 0;
    e.cType = 'T';
    e.bAnnulee = (trn.AsInteger("grftt") & kGrfttAnnulee) != 0;
    e.bRapprochee = EstRapprochee(trn.AsInteger("cs"));
    e.sDevise = devise;
    e.bDebit = activite.cSens == 'D';
    // Fee-only activities take their amount from amtCmn, all others from amt. The sign is dropped
    // here because Sens carries the direction.
    e.iMtDixMillieme = std::llabs(trn.AsAmount(activite.bMontantFrais ? "amtCmn" : "amt"));
    const double converti = ArrondiMontant(e.iMtDixMillieme, taux);
    // For example, 1234500 ten-thousandths (123.45) at rate 1.1 gives 135.795, which a debit
    // stores as -135.795.
    e.fMtdvd = e.bDebit ? Oppose(converti) : converti;
    e.sTiers = sTiers;
    e.iCodeTiers = trn.AsInteger("lHpay");
    e.sNature = trn.AsMemo("mMemo");
    e.sSzId = trn.AsString("szId");
    return e;
}

void EcritHistoriqueTitre(TFVDTable& tTitrehist, const EcritureBancaire& e, const ActiviteTitre& activite,
                          const SourceRows& trn, double taux) {
    // The fee is read once, in ten-thousandths, and feeds the three Mtfrais fields.
    const int64_t frais = trn.AsAmount("amtCmn");
    const double prix = trn.AsFloat("dPrice");
    InsereLigne(tTitrehist, [&] {
        tTitrehist.FieldByName("Portef").SetAsInteger(trn.AsInteger("hacct"));
        tTitrehist.FieldByName("Titre").SetAsInteger(trn.AsInteger("hsec"));
        tTitrehist.FieldByName("Dt").SetAsDateTime(e.iJour);
        tTitrehist.FieldByName("Activ").SetAsString(activite.sLettre);
        tTitrehist.FieldByName("Ecri").SetAsInteger(e.iCode);
        tTitrehist.FieldByName("Genre").SetAsString(e.bModele ? "P" : "O");
        tTitrehist.FieldByName("Etat").SetAsString(e.bAnnulee ? "A" : "E");
        tTitrehist.FieldByName("Sens").SetAsString(e.bDebit ? "D" : "C");
        // Mtfrais and Mtfraisdvt both hold the fee in units, unconverted. For example, 25000 gives
        // 2.5.
        tTitrehist.FieldByName("Mtfrais").SetAsFloat(double(frais) / 1e4);
        tTitrehist.FieldByName("Mtfraisdvt").SetAsFloat(double(frais) / 1e4);
        // The converted fee is negated whatever the direction, so a non-zero fee is always stored
        // below zero in the dossier currency.
        tTitrehist.FieldByName("Mtfraisdvd").SetAsFloat(Oppose(ArrondiMontant(frais, taux)));
        tTitrehist.FieldByName("Nbpart").SetAsFloat(trn.AsFloat("qty"));
        tTitrehist.FieldByName("Mtpart").SetAsFloat(prix);
        tTitrehist.FieldByName("Mtpartdvt").SetAsFloat(prix);
        // The unit price is converted at the same rate and rounded to 5 decimals, like the other
        // dossier-currency amounts.
        tTitrehist.FieldByName("Mtpartdvd").SetAsFloat(Arrondi(5, prix * taux));
        tTitrehist.FieldByName("Verrnbpart").SetAsInteger(0);
        tTitrehist.FieldByName("Nature").SetAsString(Rogne(e.sNature));
    });
}

}  // namespace fvd
