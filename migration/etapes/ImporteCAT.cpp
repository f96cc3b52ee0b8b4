/*
 * Maps the Money category table to the dossier. Rows of category type 0 become Rubrique rows
 * classed "R" (income) or "D" (expense) by their distance from the income root. Rows of the run's
 * class type become Classe rows, and every other type is skipped. The income and expense roots are
 * found once, before the loop. After the loop, an extra Rubrique for loan capital gets the next
 * free code, its code is kept in ctx.iRubCapital, and both next-code counters are stored.
 */
#include <string>
#include <utility>
#include <vector>

#include "data/JetQueryTexts.h"
#include "data/SourceQuery.h"
#include "data/SourceTable.h"
#include "data/TdmBaseTextes.h"
#include "migration/contexte/RapportMigration.h"
#include "migration/contexte/Avancement.h"
#include "migration/etapes/Etapes.h"
#include "migration/etapes/TableDossier.h"
#include "migration/etapes/TexteRogne.h"
#include "migration/contexte/TfMigration.h"

namespace fvd {

namespace {

// "R" for the income root, its children and grandchildren; "D" for everything else.
std::string CategRubrique(const SourceDatabase& src, int32_t hcat, const SourceRows& cat, int32_t rec) {
    // With rec 130, three cases are traced here. A category whose parent is 130 is "R". A category
    // whose parent 140 has 130 as its single parent is "R". A category further down is "D". When
    // no root was found, rec is 0, so every category without a parent also matches and becomes
    // "R".
    const int32_t parent = cat.AsInteger("hcatParent");   // a null parent reads as 0
    if (parent == rec || hcat == rec) return "R";
    if (cat.IsNull("hcatParent")) return "D";
    SourceQuery qCAT(src, kQCAT);
    qCAT.SetParam("hcat", parent);
    qCAT.Open();
    if (qCAT.Eof()) return "D";
    // The grandparent counts only when the query returns exactly one row. An empty result or a
    // second row gives "D".
    const int32_t grandParent = qCAT.AsInteger("hcatparent");
    qCAT.Next();
    return qCAT.Eof() && grandParent == rec ? "R" : "D";
}

// A free name: a taken name gets its parent's name in front when the parent is in Rubrique
// ("Loisirs, Divers"), otherwise its handle behind ("Divers 37").
std::string NomRubrique(TFVDTable& tRubrique, const std::string& nom, const SourceRows& cat, int32_t hcat) {
    if (!NomPris(tRubrique, "I_Lib", nom)) return nom;
    const int32_t parent = cat.AsInteger("hcatParent");
    // CodeExiste leaves tRubrique on the parent's row, so the Lib read here is the parent's. This
    // works only when the parent was written earlier in hcat order.
    if (parent > 0 && CodeExiste(tRubrique, parent)) return tRubrique.FieldByName("Lib").AsString() + ", " + nom;
    return nom + " " + std::to_string(hcat);
}

// Every imported heading is written with Affect 1 and Type "I". A parent of 0 means the heading
// has no parent.
void InsereRubrique(TFVDTable& t, int32_t code, const std::string& lib, const std::string& categ,
                    const std::string& rmq, int32_t parent) {
    t.Insert();
    t.FieldByName("Code").SetAsInteger(code);
    t.FieldByName("Lib").SetAsString(lib);
    t.FieldByName("Categ").SetAsString(categ);
    t.FieldByName("Affect").SetAsInteger(1);
    t.FieldByName("Rmq").SetAsString(rmq);
    t.FieldByName("RubParent").SetAsInteger(parent);
    t.FieldByName("Type").SetAsString("I");
    t.Post();
}

// The income and expense roots of the category tree: the French names first, so French files
// keep their reading; otherwise the two level-0 categories Money creates in every edition,
// income first (INCOME 130 and EXPENSE 131 in English files). Handles 0 when not found.
struct Racines {
    int32_t rec = 0;
    int32_t dep = 0;
    std::string sRec, sDep;
};

// The French query wins as soon as it returns a non-zero income handle. Its names are then fixed,
// and "aucune" is logged when no expense root comes with it.
Racines RacinesCategories(const SourceDatabase& src) {
    Racines r;
    SourceQuery qCatRecDep(src, kQCatRecDep);
    qCatRecDep.Open();
    r.rec = qCatRecDep.Eof() ? 0 : qCatRecDep.AsInteger("hCatRec");
    if (r.rec != 0) {
        r.dep = qCatRecDep.AsInteger("hCatDep");
        r.sRec = "REVENUS";
        r.sDep = r.dep != 0 ? "DÉPENSES" : "aucune";
        return r;
    }
    SourceQuery q(src, "select hcat, szFull from CAT where hct = 0 and hcatParent is null and nLevel = 0 order by hcat");
    std::vector<std::pair<int32_t, std::string>> niveau0;
    for (q.Open(); !q.Eof(); q.Next()) niveau0.emplace_back(q.AsInteger("hcat"), Rogne(q.AsString("szFull")));
    // Any count of level-0 categories other than two leaves both handles at 0. In that case no
    // roots are logged and the classing falls back on rec 0.
    if (niveau0.size() != 2) return r;
    r.rec = niveau0[0].first;
    r.sRec = niveau0[0].second;
    r.dep = niveau0[1].first;
    r.sDep = niveau0[1].second;
    return r;
}

}  // namespace

int ImporteCAT(TfMigration& ctx, VueMigration& view, SourceDatabase& src) {
    int nb = 0;
    int32_t derCodeRub = 0;
    int32_t derCodeClasse = 0;
    {
        SourceTable tCAT(src, "CAT", "hcat");
        auto tRubrique = OuvreTableDossier("Rubrique");
        auto tClasse = OuvreTableDossier("Classe");
        const Racines racines = RacinesCategories(src);
        const int32_t rec = racines.rec;
        if (rec != 0) {
            EcritLog(ctx, "Racine des catégories de revenus : " + racines.sRec + " (" + std::to_string(rec) +
                              "), racine des catégories de dépenses : " + racines.sDep + " (" +
                              std::to_string(racines.dep) + ")");
        }

        StepRowsShown lignes(view, tCAT);
        for (tCAT.Open(); !tCAT.Eof() && !ctx.bAnnulation; tCAT.Next()) {
            view.AfficheStatut("Récupération des catégories: " + std::to_string(nb) + " catégories");
            PompeParfois(ctx, view);
            const int32_t hcat = tCAT.AsInteger("hcat");
            const int32_t hct = tCAT.AsInteger("hct");
            const std::string nom = Rogne(tCAT.AsString("szFull"));
            // Headings and classes are told apart by hct alone. A category of any other type is
            // neither written nor counted.
            if (hct == 0) {
                // The name is worked out before the existence check. A category already in the
                // dossier therefore still costs one name lookup before it is skipped.
                const std::string lib = NomRubrique(*tRubrique, nom, tCAT, hcat);
                if (CodeExiste(*tRubrique, hcat)) continue;
                // hcatParent is copied as it stands, so a null parent is stored as 0.
                InsereRubrique(*tRubrique, hcat, lib, CategRubrique(src, hcat, tCAT, rec),
                               Rogne(tCAT.AsMemo("mComment")), tCAT.AsInteger("hcatParent"));
                if (hcat > derCodeRub) derCodeRub = hcat;
                ++nb;
            } else if (hct == ctx.hctClasse) {
                if (CodeExiste(*tClasse, hcat)) continue;
                const std::string lib = NomLibreOuSuffixe(*tClasse, "I_Lib", nom, hcat);
                tClasse->Insert();
                tClasse->FieldByName("Code").SetAsInteger(hcat);
                tClasse->FieldByName("Lib").SetAsString(lib);
                tClasse->FieldByName("Rmq").SetAsString(Rogne(tCAT.AsMemo("mComment")));
                tClasse->Post();
                if (hcat > derCodeClasse) derCodeClasse = hcat;
                ++nb;
            }
        }

        // Loan repayments need a category of their own, also after a cancelled loop.
        ++derCodeRub;
        // For example, when the highest imported heading is 245, the capital heading gets code
        // 246. That code is then written as DerCodeRub, so later headings cannot take it.
        InsereRubrique(*tRubrique, derCodeRub, "Capital (Import MS Money)", "D", "Capital d'emprunt remboursé", 0);
        ctx.iRubCapital = derCodeRub;
        ++nb;
        ExecuteParamDerCode(kSqlMajDerCodeRub, "DerCodeRub", derCodeRub);
        ExecuteParamDerCode(kSqlMajDerCodeClasse, "DerCodeClasse", derCodeClasse);
    }
    EcritLog(ctx, std::to_string(nb) + " catégories importées");
    return nb;
}

}  // namespace fvd
