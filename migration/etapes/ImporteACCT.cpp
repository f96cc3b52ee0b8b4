/*
 * Maps each Money account to a dossier row. Investment accounts become Portef rows, but only when
 * securities are imported; every other kind becomes a Compte row of type "B" carrying its bank's
 * name. Codes already in the dossier are skipped. After the loop, the highest code written for
 * each table is stored as the next-code counter, even when the run was cancelled. One favourite
 * counter numbers favourites across both tables in table order.
 */
#include <string>

#include "data/SourceTable.h"
#include "data/TdmBaseTextes.h"
#include "migration/etapes/CodeDevise.h"
#include "migration/contexte/RapportMigration.h"
#include "migration/contexte/Avancement.h"
#include "migration/etapes/Etapes.h"
#include "migration/etapes/TableDossier.h"
#include "migration/etapes/TexteRogne.h"
#include "migration/contexte/TfMigration.h"

namespace fvd {

namespace {

constexpr int32_t kTypeInvestissement = 5;   // a Money investment account becomes a portfolio

// Turns an exact amount in ten-thousandths into units. For example, 1234500 gives 123.45.
double Montant(int64_t dixMilliemes) { return double(dixMilliemes) / 10000.0; }

// Writes one Compte row. Its name is made unique against index I_Lib. The counters and the real,
// bank and deferred balances all start at zero, and only the opening balance comes from Money.
void InsereCompte(TFVDTable& tCompte, TFVDTable& tBanque, const SourceRows& acct, int32_t hacct,
                  const std::string& devise, int& compteurFavoris) {
    const std::string lib = NomLibreOuSuffixe(tCompte, "I_Lib", Rogne(acct.AsString("szFull")), hacct);
    // The bank name is read before the insert starts: the row is then built in one go.
    std::string nomBqe;
    // When the bank's code is found, its name is read from tBanque's current row. This assumes
    // that ImporteFI has already written the banks; otherwise NomBqe stays empty.
    if (!acct.IsNull("hfi") && CodeExiste(tBanque, acct.AsInteger("hfi"))) nomBqe = tBanque.FieldByName("Nom").AsString();
    const double maintenant = MaintenantLocal();

    tCompte.Insert();
    tCompte.FieldByName("Code").SetAsInteger(hacct);
    tCompte.FieldByName("Lib").SetAsString(lib);
    tCompte.FieldByName("Type").SetAsString("B");
    tCompte.FieldByName("Dtcreat").SetAsDateTime(maintenant);
    tCompte.FieldByName("Dtmodif").SetAsDateTime(maintenant);
    for (const char* zero : {"Nboper", "Nboperarch", "Numchq1", "Numchq2", "Numchq3", "NumChq4", "Dernecr"}) {
        tCompte.FieldByName(zero).SetAsInteger(0);
    }
    tCompte.FieldByName("Verrouille").SetAsInteger(acct.AsBoolean("fClosed") ? 1 : 0);
    tCompte.FieldByName("Devise").SetAsString(devise);
    tCompte.FieldByName("Aff").SetAsInteger(1);
    tCompte.FieldByName("Soldeinit").SetAsFloat(Montant(acct.AsAmount("amtOpen")));
    for (const char* zero : {"Soldereel", "Soldebqe", "Soldediff"}) tCompte.FieldByName(zero).SetAsFloat(0);
    // Soldemax is written only when Money has a credit limit, so a null limit leaves the field
    // untouched.
    if (!acct.IsNull("amtLimit")) tCompte.FieldByName("Soldemax").SetAsFloat(Montant(acct.AsAmount("amtLimit")));
    tCompte.FieldByName("Rmq").SetAsString(Rogne(acct.AsMemo("mComment")));
    tCompte.FieldByName("Debitdiff").SetAsInteger(0);
    tCompte.FieldByName("Classeur").SetAsInteger(0);
    // Favourites get 1, 2, 3 and so on in the order the loop meets them; every other account gets
    // 0.
    tCompte.FieldByName("Nrfavori").SetAsInteger(acct.AsBoolean("fFavorite") ? ++compteurFavoris : 0);
    tCompte.FieldByName("NomBqe").SetAsString(nomBqe);
    tCompte.Post();
}

// Writes one Portef row. It has no bank, it is never locked, and it is linked to its cash account
// only when hacctRel is positive.
void InserePortef(TFVDTable& tPortef, const SourceRows& acct, int32_t hacct, const std::string& devise,
                  int& compteurFavoris) {
    const std::string lib = NomLibreOuSuffixe(tPortef, "I_Lib", Rogne(acct.AsString("szFull")), hacct);
    const double maintenant = MaintenantLocal();

    tPortef.Insert();
    tPortef.FieldByName("Code").SetAsInteger(hacct);
    tPortef.FieldByName("Lib").SetAsString(lib);
    if (acct.AsInteger("hacctRel") > 0) tPortef.FieldByName("Cpte").SetAsInteger(acct.AsInteger("hacctRel"));
    tPortef.FieldByName("Verrouille").SetAsInteger(0);
    tPortef.FieldByName("Devise").SetAsString(devise);
    tPortef.FieldByName("Aff").SetAsInteger(1);
    tPortef.FieldByName("Rmq").SetAsString(Rogne(acct.AsMemo("mComment")));
    tPortef.FieldByName("WebIdCpte").SetAsInteger(0);
    tPortef.FieldByName("Dtcreat").SetAsDateTime(maintenant);
    tPortef.FieldByName("Dtmodif").SetAsDateTime(maintenant);
    tPortef.FieldByName("Classeur").SetAsInteger(0);
    tPortef.FieldByName("Nrfavori").SetAsInteger(acct.AsBoolean("fFavorite") ? ++compteurFavoris : 0);
    tPortef.Post();
}

}  // namespace

// Returns the number of Compte and Portef rows written. Investment accounts skipped because
// securities are not imported are left out of that count.
int ImporteACCT(TfMigration& ctx, VueMigration& view, SourceDatabase& src) {
    int nb = 0;
    int32_t derCodeCpte = 0;
    int32_t derCodePortef = 0;
    int compteurFavoris = 0;   // shared: favourites are numbered across accounts and portfolios
    {
        auto tBanque = OuvreTableDossier("Banque");
        SourceTable tACCT(src, "ACCT", "hacct");
        auto tCompte = OuvreTableDossier("Compte");
        auto tPortef = OuvreTableDossier("Portef");
        StepRowsShown lignes(view, tACCT);
        for (tACCT.Open(); !tACCT.Eof() && !ctx.bAnnulation; tACCT.Next()) {
            view.AfficheStatut("Récupération des comptes: " + std::to_string(nb) + " comptes");
            PompeParfois(ctx, view);
            const int32_t hacct = tACCT.AsInteger("hacct");
            const int32_t hcrnc = tACCT.AsInteger("hcrnc");
            // An unknown currency handle gives an empty code, which is reported through
            // ErreurAppli.
            const std::string devise = CodeDevise(src, hcrnc);
            if (devise.empty()) {
                ErreurAppli(view, "Migr", "ImporteACCT", 50,
                            "Erreur handle devise " + std::to_string(hcrnc) + " non trouvé pour le compte '" +
                                tACCT.AsString("szFull") + "'");
            }
            // Every type other than 5 goes to Compte. Type 5 goes to Portef only when
            // bImportTitres is set, and is otherwise dropped without a count.
            if (tACCT.AsInteger("at") != kTypeInvestissement) {
                // An account already in the dossier is left as it is, and it is not counted and
                // does not raise derCodeCpte.
                if (CodeExiste(*tCompte, hacct)) continue;
                InsereCompte(*tCompte, *tBanque, tACCT, hacct, devise, compteurFavoris);
                if (hacct > derCodeCpte) derCodeCpte = hacct;
                ++nb;
            } else if (ctx.bImportTitres) {
                if (CodeExiste(*tPortef, hacct)) continue;
                InserePortef(*tPortef, tACCT, hacct, devise, compteurFavoris);
                if (hacct > derCodePortef) derCodePortef = hacct;
                ++nb;
            }
        }
        // The counters are written inside the scope, after the loop, so they reflect whatever rows
        // were written before a cancellation.
        ExecuteParamDerCode(kSqlMajDerCodeCpte, "DerCodeCpte", derCodeCpte);
        ExecuteParamDerCode(kSqlMajDerCodePortef, "DerCodePortef", derCodePortef);
    }
    EcritLog(ctx, std::to_string(nb) + " comptes/portefeuilles importés");
    return nb;
}

}  // namespace fvd
