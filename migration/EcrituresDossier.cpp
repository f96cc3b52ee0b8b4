/*
 * Reads the written dossier back for the balance check. It takes accounts with name, trimmed
 * currency and opening balance, portfolios with a zero balance, and each Ecri row with its
 * account, signed amount and whether it counts in a balance. Amounts become exact ten-thousandths.
 */
#include "migration/EcrituresDossier.h"

#include <cmath>

#include "engine/access/FVDTable.h"
#include "migration/DossierTransactions.h"
#include "migration/TexteRogne.h"

namespace fvd {

// Rounds to the nearest ten-thousandth: 12.34567 gives 123457.
int64_t DixMilliemes(double montant) { return std::llround(montant * 10000.0); }

EcrituresDossier EcrituresDossier::Lit() {
    EcrituresDossier d;
    auto compte = OuvreTableTransactions("Compte");
    TField& code = compte->FieldByName("Code");
    TField& lib = compte->FieldByName("Lib");
    TField& devise = compte->FieldByName("Devise");
    TField& soldeInit = compte->FieldByName("Soldeinit");
    for (compte->First(); !compte->Eof(); compte->Next()) {
        d.comptes[code.AsInteger()] = {lib.AsString(), Rogne(devise.AsString()), DixMilliemes(soldeInit.AsFloat())};
    }
    auto portef = OuvreTableTransactions("Portef");
    for (portef->First(); !portef->Eof(); portef->Next()) {
        d.portefeuilles[portef->FieldByName("Code").AsInteger()] = {portef->FieldByName("Lib").AsString(),
                                                                    Rogne(portef->FieldByName("Devise").AsString()), 0};
    }
    auto ecri = OuvreTableTransactions("Ecri");
    TField& eCode = ecri->FieldByName("Code");
    TField& cpte = ecri->FieldByName("Cpte");
    TField& genre = ecri->FieldByName("Genre");
    TField& etat = ecri->FieldByName("Etat");
    TField& type = ecri->FieldByName("Type");
    TField& sens = ecri->FieldByName("Sens");
    TField& mt = ecri->FieldByName("Mt");
    for (ecri->First(); !ecri->Eof(); ecri->Next()) {
        EcriDossier e;
        e.iCpte = cpte.AsInteger();
        const std::string sType = type.AsString();
        // An empty Type is read as 'N'.
        e.cType = sType.empty() ? 'N' : sType[0];
        // Bill models ("P") and voided rows ("A") are kept, but they do not count in a balance.
        e.bCompte = genre.AsString() != "P" && etat.AsString() != "A";
        const int64_t montant = DixMilliemes(std::fabs(mt.AsFloat()));
        // Mt is taken as absolute and Sens gives the sign: a debit of 5.5 becomes -55000.
        e.iMontant = sens.AsString() == "D" ? -montant : montant;
        e.iNrventil = ecri->FieldByName("Nrventil").AsInteger();
        d.ecri[eCode.AsInteger()] = e;
    }
    return d;
}

}  // namespace fvd
