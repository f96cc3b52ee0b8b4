// The dossier rows of one investment transaction: its Ecri row on the cash account and its
// Titrehist row on the security. Amounts stay exact (ten-thousandths) until converted, and
// dossier-currency amounts keep 5 decimals, halves to even. A failed post is cancelled before
// the error goes on, so no half-filled row stays pending.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "migration/LettreActivite.h"

namespace fvd {

class SourceRows;
class TFVDTable;
class RunView;
struct TfMigration;

// What the Ecri row holds, as the Titrehist row repeats part of it.
struct EcritureTitre {
    int iCode = 0;                  // = Nr = htrn
    int iCpte = 0;                  // the cash account
    double dDt = 0;                 // the transaction's date, no time
    const char* sGenre = "O";   // "O" ordinary, "P" model of a bill
    const char* sEtat = "E";    // "A" void, "E" otherwise
    std::optional<double> dtPoint;  // reconciliation date
    std::string sTiers;
    std::optional<int> iCodeTiers;
    std::string sDevise;
    std::string sActiv;   // the activity letter
    const char* sSens = "D";    // "D" or "C"
    double dMt = 0;       // absolute, in the account's currency
    double dMtdvd = 0;    // signed, in the dossier currency
    std::string sNature;  // the memo, trimmed
    std::string sNumchq;
    std::string sPaimnt;
};

// Fills the row from a qTRNt row; sTiers is the payee's name as stored.
EcritureTitre EcritureDe(const SourceRows& trn, const ActiviteTitre& activite, int cpte, const std::string& devise,
                         double taux, const std::string& sTiers);

// Cheque number and payment kind from Money's szId (a kind character, then the
// text).
void NumeroEtPaiement(const std::string& szId, std::string& sNumchq, std::string& sPaimnt);

// Insert and post; a failed post is cancelled before the error goes on.
void EcritEcriTitre(TFVDTable& tEcri, const EcritureTitre& e);
void EcritHistoriqueTitre(TFVDTable& tTitrehist, const EcritureTitre& e, const SourceRows& trn, double taux);

}  // namespace fvd
