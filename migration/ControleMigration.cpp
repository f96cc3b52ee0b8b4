/*
 * Checks a finished run against its Money file. ControleMigration reads the source and the written
 * dossier, then builds four results: balances, share quantities, row counts and invented rates. It
 * tallies the balance lines into ctx.controle and turns everything into a French summary, a csv
 * text and the csv's file name. Resume only formats, so the counters it prints are filled just
 * before it is called, and ControleAReserves reads the same counters afterwards.
 */
#include "migration/ControleMigration.h"

#include <filesystem>

#include "data/SourceDatabase.h"
#include "migration/ComptagesLignes.h"
#include "migration/CsvControle.h"
#include "migration/DossierTransactions.h"
#include "migration/EcrituresDossier.h"
#include "migration/MontantControle.h"
#include "migration/MouvementsMoney.h"
#include "migration/TfMigration.h"
#include "platform/Paths.h"

namespace fvd {

namespace {

// Singular for 0 and 1, plural above: Nombre(0, ...) gives "0 compte identique", Nombre(3, ...)
// gives "3 comptes identiques".
std::string Nombre(int n, const char* singulier, const char* pluriel) {
    return std::to_string(n) + " " + (n > 1 ? pluriel : singulier);
}

std::string Resume(const SuiviControle& s, const ResultatControle& r, bool bOperationsTitres) {
    std::string t = "Contrôle des soldes : " + Nombre(s.iNbComptesIdentiques, "compte identique", "comptes identiques") +
                    ", " + Nombre(s.iNbEcartsExpliques, "écart expliqué", "écarts expliqués") + ", " +
                    Nombre(s.iNbEcartsInexpliques, "écart inexpliqué", "écarts inexpliqués") + "\n";
    for (const LigneSolde& l : r.soldes) {
        // Only accounts with a difference or touched by the investment import options get a line;
        // an identical account is not listed.
        if (l.Ecart() == 0 && !l.bModifieParOption) continue;
        t += "  " + l.sCompte + " (" + l.sDevise + ") : écart " + MontantControle(l.Ecart());
        // A fully explained difference is marked "expliqué"; an account modified by options with
        // no difference gets neither mention.
        if (l.Inexplique() != 0) t += ", dont inexpliqué " + MontantControle(l.Inexplique());
        else if (l.Ecart() != 0) t += ", expliqué";
        if (l.bModifieParOption) t += ", modifié par les options d'import des titres";
        t += "\n";
    }
    // Without investment transactions the dossier holds no shares on purpose: the csv says so.
    int nbQuantites = 0;
    for (const LigneQuantite& q : r.quantites) nbQuantites += q.Ecart() ? 1 : 0;
    if (nbQuantites > 0 && bOperationsTitres)
        t += "Quantités de titres : " + Nombre(nbQuantites, "ligne diffère", "lignes diffèrent") + " de Money\n";
    std::string desequilibres;
    for (const ComptageGenre& g : r.comptages) {
        // Only kinds with rows left unaccounted for are named, e.g. two kinds give "<kind> 2,
        // <kind> 1"; a negative count is named too.
        if (g.NonExpliques() == 0) continue;
        desequilibres += (desequilibres.empty() ? "" : ", ") + g.sGenre + " " + std::to_string(g.NonExpliques());
    }
    t += desequilibres.empty() ? "Lignes : toutes les lignes de Money sont reprises, rejetées ou écartées par une règle\n"
                               : "Lignes non expliquées : " + desequilibres + "\n";
    for (const TauxInvente& ti : r.tauxInventes) {
        t += "Taux inventé : 1 " + ti.sDevise1 + " = " + NombreControle(ti.fCours) + " " + ti.sDevise2 + " au " +
             DateControle(ti.dtJour) + ", à corriger dans Fintrove\n";
    }
    return t;
}

}  // namespace

// "/d/compta.fvd" gives "/d/compta_controle.csv": the extension is dropped and the csv sits beside
// the dossier.
std::string NomFicControlePour(const std::string& sNomFicFVD) {
    const std::filesystem::path p = platform::PathFromUtf8(sNomFicFVD);
    return platform::Utf8FromPath(p.parent_path() / platform::PathFromUtf8(platform::Utf8FromPath(p.stem()) + "_controle.csv"));
}

bool ControleAReserves(const TfMigration& ctx) {
    // A run is flagged when any difference is unexplained, or when any account was changed by the
    // import options even if its difference is fully explained.
    return ctx.controle.iNbEcartsInexpliques > 0 || ctx.controle.iNbComptesModifiesParOption > 0;
}

void ControleMigration(TfMigration& ctx, RunView& view) {
    if (ctx.bAnnulation) return;
    view.Pump();
    SuiviControle& s = ctx.controle;
    ResultatControle r;
    try {
        const auto src = SourceDatabase::Open(ctx.sNomFicMDB);
        const MouvementsMoney money = MouvementsMoney::Lit(*src);
        const EcrituresDossier dossier = EcrituresDossier::Lit();
        r.soldes = ControleSoldes(ctx, money, dossier);
        r.quantites = QuantitesTitres(*src, money);
        r.comptages = ComptagesLignes(ctx, *src, money, dossier);
        r.tauxInventes = s.vTauxInventes;
    } catch (const std::exception& e) {
        ctx.sResumeControle = std::string("Contrôle des soldes impossible : ") + e.what() + "\n";
        return;
    }
    // Counters are reset, so a second call does not add to the first.
    s.iNbComptesIdentiques = s.iNbEcartsExpliques = s.iNbEcartsInexpliques = s.iNbComptesModifiesParOption = 0;
    for (const LigneSolde& l : r.soldes) {
        // Each account lands in exactly one of the three counts, unexplained first; modified
        // accounts are counted besides, so they also appear among the others.
        if (l.Inexplique() != 0) ++s.iNbEcartsInexpliques;
        else if (l.Ecart() != 0 || l.bModifieParOption) ++s.iNbEcartsExpliques;
        else ++s.iNbComptesIdentiques;
        if (l.bModifieParOption) ++s.iNbComptesModifiesParOption;
    }
    ctx.sResumeControle = Resume(s, r, ctx.bImportTitres && ctx.bImportOperTitres);
    ctx.sNomFicControle = NomFicControlePour(ctx.sNomFicFVD);
    s.sCsv = ContenuCsvControle(r);
    view.Pump();
}

}  // namespace fvd
