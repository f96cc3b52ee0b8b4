/*
 * Builds the Ecri row of a bank transaction from an EcritureBancaire in one InsereLigne call, with
 * cheque number and payment method decoded from the Money szId text by PaiementDepuisSzId. A
 * failure cancels the pending insert and the error goes on.
 */
#include "migration/etapes/EcritureBancaire.h"

#include <cstdlib>

#include "engine/access/components/Table.h"
#include "migration/etapes/DossierTransactions.h"

namespace fvd {

Paiement PaiementDepuisSzId(const std::string& szId) {
    // A szId of zero or one character gives an empty Paiement: no number, no method.
    if (szId.size() <= 1) return {};
    const std::string reste = Rogne(szId.substr(1));
    // Example: "01234" gives Numchq "1234" and Paimnt "Chèque"; with any other first character the
    // rest, after Rogne, becomes the payment method and Numchq is empty.
    if (szId[0] == '0') return {reste, "Chèque"};
    return {"", reste};
}

void EcritEcri(TFVDTable& tEcri, const EcritureBancaire& e) {
    const Paiement p = PaiementDepuisSzId(e.sSzId);
    InsereLigne(tEcri, [&] {
        tEcri.FieldByName("Code").SetAsInteger(e.iCode);
        // Nr takes the same value as Code.
        tEcri.FieldByName("Nr").SetAsInteger(e.iCode);
        tEcri.FieldByName("Cpte").SetAsInteger(e.iCpte);
        tEcri.FieldByName("Dt").SetAsDateTime(e.iJour);
        tEcri.FieldByName("Dtdeb").SetAsDateTime(e.iJour);
        tEcri.FieldByName("Genre").SetAsString(e.bModele ? "P" : "O");
        tEcri.FieldByName("Type").SetAsString(std::string(1, e.cType));
        tEcri.FieldByName("Etat").SetAsString(e.bAnnulee ? "A" : "E");
        // Dtpoint is set to the transaction day only for a reconciled transaction that is not
        // void.
        if (!e.bAnnulee && e.bRapprochee) tEcri.FieldByName("Dtpoint").SetAsDateTime(e.iJour);
        tEcri.FieldByName("Tiers").SetAsString(e.sTiers);
        // CodeTiers stays unset when there is no payee text.
        if (!e.sTiers.empty()) tEcri.FieldByName("CodeTiers").SetAsInteger(e.iCodeTiers);
        tEcri.FieldByName("Devise").SetAsString(e.sDevise);
        // Sens comes from bDebit, not from the amount's sign, and Mt stores the magnitude only.
        tEcri.FieldByName("Sens").SetAsString(e.bDebit ? "D" : "C");
        tEcri.FieldByName("Mt").SetAsFloat(static_cast<double>(std::llabs(e.iMtDixMillieme)) / 10000.0);
        tEcri.FieldByName("Mtdvd").SetAsFloat(e.fMtdvd);
        tEcri.FieldByName("Nature").SetAsString(Rogne(e.sNature));
        tEcri.FieldByName("Numchq").SetAsString(p.sNumchq);
        tEcri.FieldByName("Paimnt").SetAsString(p.sPaimnt);
        tEcri.FieldByName("Nrventil").SetAsInteger(e.iNrventil);
        tEcri.FieldByName("Ventil").SetAsInteger(e.iVentil);
    });
}

}  // namespace fvd
