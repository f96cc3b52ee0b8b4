/*
 * Copies each Money bank into Banque, keeping its handle as the code. Banks already in the dossier
 * are skipped. Names are made unique against index I_Nom, and the highest code written becomes the
 * next-code counter.
 */
#include <string>

#include "data/SourceTable.h"
#include "data/TdmBaseTextes.h"
#include "migration/contexte/RapportMigration.h"
#include "migration/contexte/Avancement.h"
#include "migration/etapes/Etapes.h"
#include "migration/etapes/TableDossier.h"
#include "migration/etapes/TexteRogne.h"
#include "migration/contexte/TfMigration.h"

namespace fvd {

int ImporteFI(TfMigration& ctx, VueMigration& view, SourceDatabase& src) {
    int nb = 0;
    int32_t derCodeBanque = 0;
    {
        SourceTable tFI(src, "FI", "hfi");
        auto tBanque = OuvreTableDossier("Banque");
        // This loop shows no row count and no status line; only the event pump and the cancel flag
        // are checked.
        for (tFI.Open(); !tFI.Eof() && !ctx.bAnnulation; tFI.Next()) {
            PompeParfois(ctx, view);
            const int32_t hfi = tFI.AsInteger("hfi");
            // An existing code is skipped before its name is looked up, so a rerun adds nothing.
            if (CodeExiste(*tBanque, hfi)) continue;
            const std::string nom = NomLibreOuSuffixe(*tBanque, "I_Nom", Rogne(tFI.AsString("szFull")), hfi);
            tBanque->Insert();
            tBanque->FieldByName("Code").SetAsInteger(hfi);
            tBanque->FieldByName("Nom").SetAsString(nom);
            tBanque->FieldByName("Rmq").SetAsString(Rogne(tFI.AsMemo("mComment")));
            tBanque->FieldByName("URL").SetAsString(Rogne(tFI.AsMemo("mActiveStmtURL")));
            tBanque->FieldByName("WebIdCpte").SetAsInteger(0);
            tBanque->Post();
            if (hfi > derCodeBanque) derCodeBanque = hfi;
            ++nb;
        }
        // The counter stays 0 when no bank is written.
        ExecuteParamDerCode(kSqlMajDerCodeBanque, "DerCodeBanque", derCodeBanque);
    }
    EcritLog(ctx, std::to_string(nb) + " banques importées");
    return nb;
}

}  // namespace fvd
