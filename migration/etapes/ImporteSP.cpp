#include <string>

#include "data/SourceTable.h"
#include "migration/etapes/DossierTransactions.h"
#include "migration/contexte/RapportMigration.h"
#include "migration/contexte/FormatsRapport.h"
#include "migration/contexte/Avancement.h"
#include "migration/etapes/Etapes.h"
#include "migration/etapes/TableDossier.h"
#include "migration/contexte/TfMigration.h"
#include "platform/Error.h"

namespace fvd {

int ImporteSP(TfMigration& ctx, VueMigration& view, SourceDatabase& src) {
    int nb = 0;
    {
        SourceTable tSP(src, "SP", "hsp");
        auto tCours = OuvreTableDossier("Cours");
        StepRowsShown lignes(view, tSP);
        for (tSP.Open(); !tSP.Eof() && !ctx.bAnnulation; tSP.Next()) {
            view.AfficheStatut("Récupération des cours des titres: " + std::to_string(nb) + " cours de titres");
            PompeParfois(ctx, view);
            if (tSP.IsNull("dPrice")) continue;
            const int32_t hsec = tSP.AsInteger("hsec");
            const double dt = tSP.AsDateTime("dt");
            // Prices of securities that were skipped or are absent go in too: nothing reads
            // Titre here. A second price at the same moment is refused by the key.
            try {
                InsereLigne(*tCours, [&] {
                    tCours->FieldByName("Titre").SetAsInteger(hsec);
                    tCours->FieldByName("Dtmaj").SetAsDateTime(dt);
                    tCours->FieldByName("Mtclo").SetAsFloat(tSP.AsFloat("dPrice"));
                });
            } catch (const Error& e) {
                // The insert is cancelled and the prices already written stay. Only a refused key
                // is a duplicate; a disk or file failure goes on as itself.
                if (e.Kind() != ErrorKind::KeyViolation) throw;
                ErreurAppli(view, "Migr", "ImporteSP", 50,
                            "Doublon d'historique de cours de titre " + std::to_string(hsec) + " au " +
                                DateCourte(dt) + " ");
            }
            ++nb;
        }
    }
    EcritLog(ctx, std::to_string(nb) + " cours de titre importés");
    return nb;
}

}  // namespace fvd
