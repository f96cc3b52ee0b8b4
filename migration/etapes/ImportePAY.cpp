/*
 * Copies each Money payee into Tiers under its handle. Existing codes and payees whose trimmed
 * name is empty are skipped. The bank, branch and account numbers come from memo fields, and the
 * highest code written becomes DerCodeTiers.
 */
#include <string>

#include "data/JetQueryTexts.h"
#include "data/SourceQuery.h"
#include "data/TdmBaseTextes.h"
#include "migration/contexte/RapportMigration.h"
#include "migration/contexte/Avancement.h"
#include "migration/etapes/Etapes.h"
#include "migration/etapes/TableDossier.h"
#include "migration/etapes/TexteRogne.h"
#include "migration/contexte/TfMigration.h"

namespace fvd {

int ImportePAY(TfMigration& ctx, VueMigration& view, SourceDatabase& src) {
    int nb = 0;
    int32_t derCodeTiers = 0;
    {
        SourceQuery qPay(src, kQPay);
        auto tTiers = OuvreTableDossier("Tiers");
        StepRowsShown lignes(view, qPay);
        for (qPay.Open(); !qPay.Eof() && !ctx.bAnnulation; qPay.Next()) {
            view.AfficheStatut("Récupération des tiers: " + std::to_string(nb) + " tiers");
            PompeParfois(ctx, view);
            const int32_t hpay = qPay.AsInteger("hpay");
            // A payee already in the dossier is skipped before its name is read.
            if (CodeExiste(*tTiers, hpay)) continue;
            const std::string nom = Rogne(qPay.AsString("szFull"));
            if (nom.empty()) continue;   // the transactions naming it still go in, without payee row
            // A name already taken is made unique with the handle, so two payees with the same
            // name both get a row.
            const std::string lib = NomLibreOuSuffixe(*tTiers, "I_Lib", nom, hpay);
            tTiers->Insert();
            tTiers->FieldByName("Code").SetAsInteger(hpay);
            tTiers->FieldByName("Lib").SetAsString(lib);
            tTiers->FieldByName("Rmq").SetAsString(Rogne(qPay.AsMemo("mComment")));
            tTiers->FieldByName("Codebqe").SetAsString(Rogne(qPay.AsMemo("mBankId")));
            tTiers->FieldByName("Guichetbqe").SetAsString(Rogne(qPay.AsMemo("mBranchId")));
            tTiers->FieldByName("NumCpte").SetAsString(Rogne(qPay.AsMemo("mAcctNum")));
            tTiers->Post();
            if (hpay > derCodeTiers) derCodeTiers = hpay;
            ++nb;
        }
        // Only written payees raise the counter. Skipped handles, including the unnamed ones,
        // never do.
        ExecuteParamDerCode(kSqlMajDerCodeTiers, "DerCodeTiers", derCodeTiers);
    }
    EcritLog(ctx, std::to_string(nb) + " tiers importés");
    return nb;
}

}  // namespace fvd
