/*
 * Turns one Money investment transaction row into dossier rows. EcritureDe builds the Ecri values,
 * and EcritEcriTitre writes them. EcritHistoriqueTitre writes the Titrehist row, repeating code,
 * date, activity, genre, state, direction and memo from the same EcritureTitre and adding
 * quantity, price and fees from the source row. So EcritureDe runs first.
 */
#include "migration/EcritureTitre.h"

#include <cmath>
#include <cstdlib>

#include "data/SourceRows.h"
#include "engine/access/FVDTable.h"
#include "migration/Arrondi.h"
#include "migration/TexteRogne.h"

namespace fvd {

namespace {

constexpr int kTransactionAnnulee = 0x100;
constexpr int kPointee = 2;  // cs from 2 on: reconciled

// Posts the pending row, or cancels it before the error goes on.
void PosteOuAnnule(TFVDTable& t) {
    try {
        t.Post();
    } catch (...) {
        t.Cancel();
        throw;
    }
}

}  // namespace

void NumeroEtPaiement(const std::string& szId, std::string& sNumchq, std::string& sPaimnt) {
    sNumchq.clear();
    sPaimnt.clear();
    // An empty or one-character szId carries no text, and both outputs stay empty.
    if (szId.size() <= 1) return;
    const std::string reste = TexteRogne(szId.substr(1));
    // Kind '0' is a cheque: "0123" gives cheque number "123" and payment "Chèque". Any other kind
    // puts the text in the payment field.
    if (szId[0] == '0') {
        sNumchq = reste;
        sPaimnt = "Chèque";
    } else {
        sPaimnt = reste;
    }
}

EcritureTitre EcritureDe(const SourceRows& trn, const ActiviteTitre& activite, int cpte, const std::string& devise,
                         double taux, const std::string& sTiers) {
    EcritureTitre e;
    e.iCode = trn.AsInteger("htrn");
    e.iCpte = cpte;
    // The fraction of the date-time is the time; truncation keeps only the day.
    e.dDt = std::trunc(trn.AsDateTime("dt"));
    const int frq = trn.IsNull("frq") ? -1 : trn.AsInteger("frq");
    // A null frq gives -1 and an ordinary row; any frq from 0 up marks the row as a bill's model.
    e.sGenre = frq < 0 ? "O" : "P";
    // A voided transaction is never marked reconciled, whatever its cs.
    if (trn.AsInteger("grftt") & kTransactionAnnulee) {
        e.sEtat = "A";
    } else {
        e.sEtat = "E";
        if (trn.AsInteger("cs") >= kPointee) e.dtPoint = e.dDt;
    }
    e.sTiers = sTiers;
    // The payee code is written only when a payee name was given.
    if (!sTiers.empty()) e.iCodeTiers = trn.AsInteger("lHpay");
    e.sDevise = devise;
    e.sActiv = activite.sLettre;
    e.sSens = activite.cSens == 'D' ? "D" : "C";
    // Amounts are ten-thousandths, and bMontantFrais picks the fee amount instead of the main one.
    // E.g. -1234500 gives Mt 123.45, and a debit makes Mtdvd negative.
    const int64_t montant = std::llabs(trn.AsAmount(activite.bMontantFrais ? "amtCmn" : "amt"));
    e.dMt = double(montant) / 1e4;
    const double converti = ArrondiMontant(montant, taux);
    e.dMtdvd = activite.cSens == 'D' ? -converti : converti;
    e.sNature = TexteRogne(trn.AsMemo("mMemo"));
    NumeroEtPaiement(trn.AsString("szId"), e.sNumchq, e.sPaimnt);
    return e;
}

void EcritEcriTitre(TFVDTable& tEcri, const EcritureTitre& e) {
    tEcri.Insert();
    tEcri.FieldByName("Code").SetAsInteger(e.iCode);
    tEcri.FieldByName("Nr").SetAsInteger(e.iCode);
    tEcri.FieldByName("Cpte").SetAsInteger(e.iCpte);
    tEcri.FieldByName("Dt").SetAsDateTime(e.dDt);
    tEcri.FieldByName("Dtdeb").SetAsDateTime(e.dDt);
    tEcri.FieldByName("Genre").SetAsString(e.sGenre);
    tEcri.FieldByName("Type").SetAsString("T");
    tEcri.FieldByName("Etat").SetAsString(e.sEtat);
    // Optional values are set only when present; otherwise the fields keep what the insert gave
    // them.
    if (e.dtPoint) tEcri.FieldByName("Dtpoint").SetAsDateTime(*e.dtPoint);
    tEcri.FieldByName("Tiers").SetAsString(e.sTiers);
    if (e.iCodeTiers) tEcri.FieldByName("CodeTiers").SetAsInteger(*e.iCodeTiers);
    tEcri.FieldByName("Devise").SetAsString(e.sDevise);
    tEcri.FieldByName("Sens").SetAsString(e.sSens);
    tEcri.FieldByName("Mt").SetAsFloat(e.dMt);
    tEcri.FieldByName("Nrventil").SetAsInteger(0);
    tEcri.FieldByName("Ventil").SetAsInteger(0);
    tEcri.FieldByName("Nature").SetAsString(e.sNature);
    tEcri.FieldByName("Mtdvd").SetAsFloat(e.dMtdvd);
    tEcri.FieldByName("Numchq").SetAsString(e.sNumchq);
    tEcri.FieldByName("Paimnt").SetAsString(e.sPaimnt);
    PosteOuAnnule(tEcri);
}

void EcritHistoriqueTitre(TFVDTable& tTitrehist, const EcritureTitre& e, const SourceRows& trn, double taux) {
    const int64_t frais = trn.AsAmount("amtCmn");
    const double prix = trn.AsFloat("dPrice");
    tTitrehist.Insert();
    tTitrehist.FieldByName("Portef").SetAsInteger(trn.AsInteger("hacct"));
    tTitrehist.FieldByName("Titre").SetAsInteger(trn.AsInteger("hsec"));
    tTitrehist.FieldByName("Dt").SetAsDateTime(e.dDt);
    tTitrehist.FieldByName("Activ").SetAsString(e.sActiv);
    tTitrehist.FieldByName("Ecri").SetAsInteger(e.iCode);
    tTitrehist.FieldByName("Genre").SetAsString(e.sGenre);
    tTitrehist.FieldByName("Etat").SetAsString(e.sEtat);
    tTitrehist.FieldByName("Sens").SetAsString(e.sSens);
    // Fees go in twice in the account's currency and once, converted and negated, in the dossier
    // currency.
    tTitrehist.FieldByName("Mtfrais").SetAsFloat(double(frais) / 1e4);
    tTitrehist.FieldByName("Mtfraisdvt").SetAsFloat(double(frais) / 1e4);
    tTitrehist.FieldByName("Mtfraisdvd").SetAsFloat(-ArrondiMontant(frais, taux));
    tTitrehist.FieldByName("Nbpart").SetAsFloat(trn.AsFloat("qty"));
    tTitrehist.FieldByName("Mtpart").SetAsFloat(prix);
    tTitrehist.FieldByName("Mtpartdvt").SetAsFloat(prix);
    // The unit price in the dossier currency is rounded to 5 decimals: price 10 at rate
    // 0.333333333 gives 3.33333.
    tTitrehist.FieldByName("Mtpartdvd").SetAsFloat(Arrondi(5, prix * taux));
    tTitrehist.FieldByName("Verrnbpart").SetAsInteger(0);
    tTitrehist.FieldByName("Nature").SetAsString(e.sNature);
    PosteOuAnnule(tTitrehist);
}

}  // namespace fvd
