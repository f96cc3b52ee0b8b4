// The dossier side of the balance check, read once through the run's dossier database: the bank
// accounts and every transaction row with what decides whether it counts in its account's total.
// The dossier's total of an account is its opening balance (Soldeinit) plus each transaction row
// of the account that is neither a scheduled model (Genre "P") nor cancelled (Etat "A"), credits
// added and debits taken off (Sens, Mt in the account's currency). Amounts in ten-thousandths.
#pragma once

#include <cstdint>
#include <map>
#include <unordered_map>
#include <string>

namespace fvd {

struct CompteDossier {
    std::string sLib;
    std::string sDevise;
    int64_t iSoldeInit = 0;
};

// Whether a dossier row counts in its account's total or holding: neither a model ("P") nor
// cancelled ("A"). The same rule for transactions and security history.
bool CompteeParDossier(const std::string& sGenre, const std::string& sEtat);

struct EcriDossier {
    int32_t iCpte = 0;
    char cType = 'N';
    bool bCompte = true;     // counts in the account's total
    int32_t iNrventil = 0;
    int64_t iMontant = 0;    // signed: negative for a debit
};

struct EcrituresDossier {
    // Reads Compte and Ecri of the open dossier.
    static EcrituresDossier Lit();

    std::map<int32_t, CompteDossier> comptes;
    std::unordered_map<int32_t, EcriDossier> ecri;
    std::map<int32_t, CompteDossier> portefeuilles;   // Portef, for the holdings section
};

// A float amount of the dossier in ten-thousandths, rounded to the nearest.
int64_t DixMilliemes(double montant);

}  // namespace fvd
