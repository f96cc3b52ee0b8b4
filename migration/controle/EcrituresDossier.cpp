/*
 * Reads the dossier's accounts, portfolios and transaction rows into the maps of EcrituresDossier.
 * Each float amount is turned into signed ten-thousandths, so the check compares exact integers
 * with Money's amounts. Every table is opened through OuvreTableDossier, so the dossier must
 * already be open.
 */
#include "migration/controle/EcrituresDossier.h"

#include <cmath>

#include "data/TdmBase.h"
#include "engine/access/components/DatasetScope.h"
#include "engine/access/components/Query.h"
#include "engine/access/components/Table.h"
#include "migration/etapes/DossierTransactions.h"
#include "migration/etapes/TexteRogne.h"

namespace fvd {

// Rounds to the nearest integer, so 45.505, stored inexactly as a double, still gives 455050.
int64_t DixMilliemes(double montant) { return std::llround(montant * 10000.0); }

bool CompteeParDossier(const std::string& sGenre, const std::string& sEtat) { return sGenre != "P" && sEtat != "A"; }

EcrituresDossier EcrituresDossier::Lit() {
    EcrituresDossier d;
    auto compte = OuvreTableDossier("Compte");
    TField& code = compte->FieldByName("Code");
    TField& lib = compte->FieldByName("Lib");
    TField& devise = compte->FieldByName("Devise");
    TField& soldeInit = compte->FieldByName("Soldeinit");
    for (compte->First(); !compte->Eof(); compte->Next()) {
        // Devise is trimmed with Rogne; Soldeinit becomes the opening balance in ten-thousandths.
        d.comptes[code.AsInteger()] = {lib.AsString(), Rogne(devise.AsString()), DixMilliemes(soldeInit.AsFloat())};
    }
    auto portef = OuvreTableDossier("Portef");
    for (portef->First(); !portef->Eof(); portef->Next()) {
        // Portfolios reuse CompteDossier and keep a zero opening balance.
        d.portefeuilles[portef->FieldByName("Code").AsInteger()] = {portef->FieldByName("Lib").AsString(),
                                                                    Rogne(portef->FieldByName("Devise").AsString()), 0};
    }
    // Walked in place, in storage order: a query would first copy every row into a result
    // table in memory, and the key order would read the records out of their page order.
    auto q = OuvreTableDossier("Ecri");
    IndexProvisoire ordreStockage(*q, "");
    TField& eCode = q->FieldByName("Code");
    TField& cpte = q->FieldByName("Cpte");
    TField& genre = q->FieldByName("Genre");
    TField& etat = q->FieldByName("Etat");
    TField& sens = q->FieldByName("Sens");
    TField& mt = q->FieldByName("Mt");
    TField& nrventil = q->FieldByName("Nrventil");
    // Reserving room for every row avoids rehashing while the map fills.
    d.ecri.reserve(size_t(q->RecordCount()));
    for (q->First(); !q->Eof(); q->Next()) {
        EcriDossier e;
        e.iCpte = cpte.AsInteger();
        e.bCompte = CompteeParDossier(genre.AsString(), etat.AsString());
        // Mt's sign is ignored: the direction comes only from Sens, where "D" subtracts and any
        // other value adds.
        const int64_t montant = DixMilliemes(std::fabs(mt.AsFloat()));
        e.iMontant = sens.AsString() == "D" ? -montant : montant;
        e.iNrventil = nrventil.AsInteger();
        // Rows are keyed by Code; a repeated Code keeps the last row read.
        d.ecri[eCode.AsInteger()] = e;
    }
    return d;
}

}  // namespace fvd
