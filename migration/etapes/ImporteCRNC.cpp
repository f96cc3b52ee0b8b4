/*
 * Maps each Money currency to a Devise row keyed by its trimmed ISO code, or by its handle when
 * the ISO code is blank. The code is tested against the dossier before anything is written, so
 * duplicates are skipped without a count. Every currency gets 2 decimals.
 */
#include <string>

#include "data/JetQueryTexts.h"
#include "data/SourceQuery.h"
#include "migration/contexte/RapportMigration.h"
#include "migration/contexte/Avancement.h"
#include "migration/etapes/Etapes.h"
#include "migration/etapes/TableDossier.h"
#include "migration/etapes/TexteRogne.h"
#include "migration/contexte/TfMigration.h"

namespace fvd {

int ImporteCRNC(TfMigration& ctx, VueMigration& view, SourceDatabase& src) {
    int nb = 0;
    {
        SourceQuery qCRNC(src, kQCRNC);
        auto tDevise = OuvreTableDossier("Devise");
        StepRowsShown lignes(view, qCRNC);
        for (qCRNC.Open(); !qCRNC.Eof() && !ctx.bAnnulation; qCRNC.Next()) {
            const int32_t hcrnc = qCRNC.AsInteger("hcrnc");
            const std::string iso = qCRNC.AsString("szIsoCode");
            const std::string isoRogne = Rogne(iso);
            // For example, a currency with handle 42 and a blank ISO code gets the code "42".
            const std::string code = isoRogne.empty() ? std::to_string(hcrnc) : isoRogne;
            // The code about to be written decides: a padded ISO code or a second currency with
            // the same code would otherwise be refused by the key and end the run.
            if (CodeExiste(*tDevise, code)) continue;

            // The status line and the event pump run only for currencies that are written, not for
            // skipped ones.
            view.AfficheStatut("Récupération des devises: " + std::to_string(nb) + " devises");
            PompeParfois(ctx, view);

            const std::string nom = Rogne(qCRNC.AsString("szName"));
            tDevise->Insert();
            tDevise->FieldByName("Code").SetAsString(code);
            tDevise->FieldByName("Lib").SetAsString(nom.empty() ? "Devise " + std::to_string(hcrnc) : nom);
            // A symbol is derived only for "USD". Every other currency gets the first character of
            // its raw ISO code, trimmed, which is empty for a blank ISO code.
            tDevise->FieldByName("Symb").SetAsString(iso == "USD" ? std::string("$") : Rogne(iso.substr(0, 1)));
            // Hidden currencies are marked "I" and every other currency "O".
            tDevise->FieldByName("Zoneuro").SetAsString(qCRNC.AsBoolean("fHidden") ? "I" : "O");
            tDevise->FieldByName("Nbdec").SetAsInteger(2);
            // CodeISO repeats Code, including the handle fallback, so a currency without ISO code
            // gets its handle here as well.
            tDevise->FieldByName("CodeISO").SetAsString(code);
            tDevise->Post();
            ++nb;
        }
    }
    EcritLog(ctx, std::to_string(nb) + " devises importées");
    return nb;
}

}  // namespace fvd
