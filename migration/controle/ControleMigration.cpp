/*
 * Runs the final check of a migration: it opens the Money database named in the context, reads its
 * movements and the dossier's rows, and gathers balance lines, holding lines, row counts and
 * made-up rates into one ResultatControle. From that result it recounts the tallies in
 * ctx.controle and keeps the accounts worth showing. It then stores the French summary, the csv
 * file name and the csv text in the context. Any exception while reading ends the check with a
 * one-line message in ctx.sResumeControle and leaves the tallies as they were. ControleAReserves
 * reads those tallies, so it is only meaningful after ControleMigration has run.
 */
#include "migration/controle/ControleMigration.h"

#include <filesystem>
#include <set>

#include "data/SourceDatabase.h"
#include "data/SourceQuery.h"
#include "migration/controle/ComptagesLignes.h"
#include "migration/controle/CsvControle.h"
#include "migration/etapes/DossierTransactions.h"
#include "migration/controle/EcrituresDossier.h"
#include "migration/controle/MontantControle.h"
#include "migration/controle/MouvementsMoney.h"
#include "migration/etapes/TexteRogne.h"
#include "migration/contexte/TfMigration.h"
#include "platform/Paths.h"

namespace fvd {

namespace {

// Any count above one takes the plural, so 0 and 1 take the singular: Nombre(0, "compte
// identique", ...) gives "0 compte identique".
std::string Nombre(int n, const char* singulier, const char* pluriel) {
    return std::to_string(n) + " " + (n > 1 ? pluriel : singulier);
}

// The codes of the currencies an account, a security or a transaction uses, as the run names
// them (the ISO code, or the handle when that is blank).
std::set<std::string> DevisesUtilisees(const SourceDatabase& src, const MouvementsMoney& money) {
    // Starts from the transaction currencies (lHcrncUser), then adds each account's and each
    // security's currency handle; duplicates collapse in the set.
    std::set<int32_t> handles(money.devisesUtilisees.begin(), money.devisesUtilisees.end());
    for (const auto& [hacct, c] : money.comptes) handles.insert(c.hcrnc);
    SourceQuery sec(src, "select hcrnc from SEC");
    for (sec.Open(); !sec.Eof(); sec.Next()) handles.insert(sec.AsInteger("hcrnc"));
    std::set<std::string> codes;
    SourceQuery crnc(src, "select hcrnc, szIsoCode from CRNC");
    for (crnc.Open(); !crnc.Eof(); crnc.Next()) {
        const int32_t hcrnc = crnc.AsInteger("hcrnc");
        // CRNC rows whose handle no account, security or transaction refers to are skipped.
        if (!handles.count(hcrnc)) continue;
        const std::string iso = Rogne(crnc.AsString("szIsoCode"));
        // A blank ISO code after trimming falls back to the handle's digits, e.g. handle 45 with
        // an empty szIsoCode becomes "45", so it can be compared with the codes in the made-up
        // rates.
        codes.insert(iso.empty() ? std::to_string(hcrnc) : iso);
    }
    return codes;
}

// The made-up rates in one line: how many, and the used currencies among them, which the user
// must set in Fintrove; the csv lists them all.
std::string LigneTauxInventes(const std::vector<TauxInvente>& taux, const std::set<std::string>& utilisees,
                              const std::string& sDeviseDossier, int& nbUtilises) {
    std::set<std::string> devises;
    nbUtilises = 0;
    // A rate counts once as used when either of its currencies is used and is not the dossier's; a
    // rate between two used foreign currencies adds both codes but counts once.
    for (const TauxInvente& t : taux) {
        bool bUtilise = false;
        for (const std::string& d : {t.sDevise1, t.sDevise2}) {
            // The dossier's own currency is never listed: with EUR as dossier currency, a EUR/USD
            // rate where USD is used lists only USD.
            if (d == sDeviseDossier || !utilisees.count(d)) continue;
            devises.insert(d);
            bUtilise = true;
        }
        nbUtilises += bUtilise ? 1 : 0;
    }
    std::string l = "Taux de change inventés faute de taux dans Money : " + std::to_string(taux.size());
    // When no rate touches a used currency, the line gives only the total, and nbUtilises stays 0.
    if (devises.empty()) return l + " pour des devises qu'aucun compte, titre ni transaction n'utilise\n";
    l += " ; " + std::to_string(nbUtilises) + " pour des devises utilisées, à corriger dans Fintrove :";
    for (const std::string& d : devises) l += " " + d;
    return l + "\n";
}

// Assembles the summary in a fixed order: the three balance counts, one line per account in
// vSoldesResume, a holdings line only when some holding differs, the row-kind line, and finally
// the rate line built beforehand.
std::string Resume(const SuiviControle& s, const ResultatControle& r, const std::string& sTaux) {
    std::string t = "Contrôle des soldes : " + Nombre(s.iNbComptesIdentiques, "compte identique", "comptes identiques") +
                    ", " + Nombre(s.iNbEcartsExpliques, "écart expliqué", "écarts expliqués") + ", " +
                    Nombre(s.iNbEcartsInexpliques, "écart inexpliqué", "écarts inexpliqués") + "\n";
    for (const LigneSolde& l : s.vSoldesResume) {
        // An account kept only because the options changed it shows "écart 0,00" followed by the
        // option note.
        t += "  " + l.sCompte + " (" + l.sDevise + ") : écart " + MontantControle(l.Ecart());
        if (l.Inexplique() != 0) t += ", dont inexpliqué " + MontantControle(l.Inexplique());
        else if (l.Ecart() != 0) t += ", expliqué";
        if (l.bModifieParOption) t += ", modifié par les options d'import des titres";
        t += "\n";
    }
    int nbQuantites = 0;
    // Differing holdings are counted here from r, while the unexplained ones come from the tally
    // ControleMigration has just set.
    for (const LigneQuantite& q : r.quantites) nbQuantites += q.Differe() ? 1 : 0;
    if (nbQuantites > 0) {
        t += "Quantités de titres : " + Nombre(nbQuantites, "ligne diffère", "lignes diffèrent") + " de Money, " +
             Nombre(s.iNbQuantitesInexpliquees, "sans explication", "sans explication") + "\n";
    }
    std::string desequilibres;
    for (const ComptageGenre& g : r.comptages) {
        // Only kinds with unexplained rows are listed, as "kind n" joined by commas.
        if (g.NonExpliques() == 0) continue;
        desequilibres += (desequilibres.empty() ? "" : ", ") + g.sGenre + " " + std::to_string(g.NonExpliques());
    }
    t += desequilibres.empty() ? "Lignes : toutes les lignes de Money sont reprises, rejetées ou écartées par une règle\n"
                               : "Lignes non expliquées : " + desequilibres + "\n";
    // sTaux is empty when the run made up no rate; otherwise it already ends with a line break.
    return t + sTaux;
}

}  // namespace

// Replaces the last extension with "_controle.csv" in the same folder: "d/compta.fvd" gives
// "d/compta_controle.csv", and "a.b.fvd" gives "a.b_controle.csv".
std::string NomFicControlePour(const std::string& sNomFicFVD) {
    const std::filesystem::path p = platform::PathFromUtf8(sNomFicFVD);
    return platform::Utf8FromPath(p.parent_path() / platform::PathFromUtf8(platform::Utf8FromPath(p.stem()) + "_controle.csv"));
}

// True when any of these four tallies is positive; identical accounts and explained differences
// never make it true.
bool ControleAReserves(const TfMigration& ctx) {
    const SuiviControle& s = ctx.controle;
    return s.iNbEcartsInexpliques > 0 || s.iNbComptesModifiesParOption > 0 || s.iNbQuantitesInexpliquees > 0 ||
           s.iNbTauxInventesUtilises > 0;
}

void ControleMigration(TfMigration& ctx, VueMigration& view) {
    // A cancelled run skips the check entirely and leaves the summary and the tallies untouched.
    if (ctx.bAnnulation) return;
    view.TraiteEvenements();
    SuiviControle& s = ctx.controle;
    ResultatControle r;
    std::set<std::string> utilisees;
    // All the reads share one try block, so a failure in any reader leaves r partly filled and
    // unused.
    try {
        const auto src = SourceDatabase::Open(ctx.sNomFicMDB);
        const MouvementsMoney money = MouvementsMoney::Lit(*src);
        const EcrituresDossier dossier = EcrituresDossier::Lit();
        r.soldes = ControleSoldes(ctx, money, dossier);
        r.quantites = QuantitesTitres(ctx, *src, money);
        r.comptages = ComptagesLignes(ctx, *src, money, dossier);
        // The made-up rates were recorded in the tally by earlier steps; here they are only copied
        // into the result for the csv.
        r.tauxInventes = s.vTauxInventes;
        utilisees = DevisesUtilisees(*src, money);
    } catch (const std::exception& e) {
        ctx.sResumeControle = std::string("Contrôle des soldes impossible : ") + e.what() + "\n";
        return;
    }
    // The tallies are reset before counting, so running the check twice does not add up.
    s.iNbComptesIdentiques = s.iNbEcartsExpliques = s.iNbEcartsInexpliques = s.iNbComptesModifiesParOption = 0;
    for (const LigneSolde& l : r.soldes) {
        // Each account falls into exactly one of three counts: unexplained when a part remains,
        // explained when there is a difference or an option change (even with no difference), and
        // identical otherwise.
        if (l.Inexplique() != 0) ++s.iNbEcartsInexpliques;
        else if (l.Ecart() != 0 || l.bModifieParOption) ++s.iNbEcartsExpliques;
        else ++s.iNbComptesIdentiques;
        if (l.bModifieParOption) ++s.iNbComptesModifiesParOption;
    }
    s.iNbQuantitesInexpliquees = 0;
    for (const LigneQuantite& q : r.quantites) s.iNbQuantitesInexpliquees += q.Inexpliquee() ? 1 : 0;
    const std::string sTaux =
        r.tauxInventes.empty() ? "" : LigneTauxInventes(r.tauxInventes, utilisees, ctx.sDeviseDossier, s.iNbTauxInventesUtilises);
    s.vSoldesResume.clear();
    for (const LigneSolde& l : r.soldes)
        if (l.Ecart() != 0 || l.bModifieParOption) s.vSoldesResume.push_back(l);
    s.vComptages = r.comptages;
    ctx.sResumeControle = Resume(s, r, sTaux);
    // Nothing is written to disk here: only the file name and the csv text are stored.
    ctx.sNomFicControle = NomFicControlePour(ctx.sNomFicFVD);
    s.sCsv = ContenuCsvControle(r);
    view.TraiteEvenements();
}

}  // namespace fvd
