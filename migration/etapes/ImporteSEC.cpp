/*
 * Copies each Money security into Titre under its handle, leaving out the cash pseudo-security.
 * Each security gets its currency from CodeDevise and a unique name. Every row starts with type 0
 * and no update settings. The highest code written becomes DerCodeTitre.
 */
#include <algorithm>
#include <cctype>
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

// Money's cash pseudo-security, whatever its case and padding.
bool EstLiquidite(const std::string& nom) {
    // For example, " *cash* " and "*Cash*" both become "*CASH*".
    std::string s = Rogne(nom);
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    return s == "*CASH*";
}

}  // namespace

int ImporteSEC(TfMigration& ctx, VueMigration& view, SourceDatabase& src) {
    int nb = 0;
    int32_t derCodeTitre = 0;
    {
        SourceTable tSEC(src, "SEC", "hsec");
        auto tTitre = OuvreTableDossier("Titre");
        StepRowsShown lignes(view, tSEC);
        for (tSEC.Open(); !tSEC.Eof() && !ctx.bAnnulation; tSEC.Next()) {
            view.AfficheStatut("Récupération des titres: " + std::to_string(nb) + " titres");
            PompeParfois(ctx, view);
            const int32_t hsec = tSEC.AsInteger("hsec");
            // The existence check comes first, so a cash row with a code already in the dossier is
            // skipped by it rather than by the name check.
            if (CodeExiste(*tTitre, hsec)) continue;
            const std::string szFull = tSEC.AsString("szFull");
            if (EstLiquidite(szFull)) continue;
            const int32_t hcrnc = tSEC.AsInteger("hcrnc");
            const std::string devise = CodeDevise(src, hcrnc);
            // An unknown currency handle gives an empty code and is reported with the security's
            // untrimmed name.
            if (devise.empty()) {
                ErreurAppli(view, "Migr", "ImporteSEC", 50,
                            "Erreur handle devise " + std::to_string(hcrnc) + " non trouvé pour le titre '" + szFull +
                                "'");
            }
            const std::string lib = NomLibreOuSuffixe(*tTitre, "I_Lib", Rogne(szFull), hsec);
            tTitre->Insert();
            tTitre->FieldByName("Code").SetAsInteger(hsec);
            tTitre->FieldByName("Lib").SetAsString(lib);
            // Type, update mode, search type and forced-update flag all start at 0.
            tTitre->FieldByName("Type").SetAsInteger(0);
            tTitre->FieldByName("Devise").SetAsString(devise);
            tTitre->FieldByName("Rmq").SetAsString(Rogne(tSEC.AsMemo("mComment")));
            tTitre->FieldByName("Modemaj").SetAsInteger(0);
            tTitre->FieldByName("Typerechmaj").SetAsInteger(0);
            // The update currency starts equal to the security's own currency.
            tTitre->FieldByName("Devisemaj").SetAsString(devise);
            tTitre->FieldByName("Forcurlmaj").SetAsInteger(0);
            tTitre->Post();
            if (hsec > derCodeTitre) derCodeTitre = hsec;
            ++nb;
        }
        // This runs after the loop, so it reflects only the securities written before any
        // cancellation.
        ExecuteParamDerCode(kSqlMajDerCodeTitre, "DerCodeTitre", derCodeTitre);
    }
    EcritLog(ctx, std::to_string(nb) + " titres importés");
    return nb;
}

}  // namespace fvd
