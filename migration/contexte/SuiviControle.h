// What the run notes for the balance check while it runs, and what the check found. The stages
// note each transaction they reject (with the account and the amount the dossier would have
// held); the rate steps note each rate they make up. Amounts are Money's, in ten-thousandths.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "migration/contexte/ComptageGenre.h"
#include "migration/contexte/LigneSolde.h"

namespace fvd {

struct TfMigration;

struct RejetNote {
    int32_t htrn = 0;
    int32_t iCompte = 0;      // the dossier account the row was meant for, 0 when none is known
    int64_t iMontant = 0;     // signed as the account sees it: negative for money leaving it
};

struct TauxInvente {
    std::string sDevise1;
    std::string sDevise2;
    double fCours = 1;
    double dtJour = 0;        // OLE date
};

struct SuiviControle {
    std::vector<RejetNote> vRejets;
    std::vector<TauxInvente> vTauxInventes;

    // The outcome of the check; all 0 until it ran.
    int iNbComptesIdentiques = 0;
    int iNbEcartsExpliques = 0;
    int iNbEcartsInexpliques = 0;
    int iNbComptesModifiesParOption = 0;
    int iNbQuantitesInexpliquees = 0;   // holdings that differ from Money without explanation
    // Made-up rates for a currency an account, a security or a transaction uses: the user must
    // set them in Fintrove.
    int iNbTauxInventesUtilises = 0;
    // The balances the summary lists (those that differ or that the import options changed), in
    // code order: the closing state shows them as a table.
    std::vector<LigneSolde> vSoldesResume;
    // The rows of each kind: the one source of the counts the csv and the closing state show.
    std::vector<ComptageGenre> vComptages;
    // The "<dossier>_controle.csv" text, written beside the dossier once it is published.
    std::string sCsv;
};

void NoteRejet(TfMigration& ctx, int32_t htrn, int32_t iCompte, int64_t iMontant);
void NoteTauxInvente(TfMigration& ctx, const std::string& sDevise1, const std::string& sDevise2, double fCours,
                     double dtJour);

}  // namespace fvd
