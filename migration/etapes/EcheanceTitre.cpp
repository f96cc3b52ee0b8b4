/*
 * Writes the schedule of an investment transaction's bill through EcritEcheance, then voids that
 * schedule when the transaction is void and copies the Ecri row's new date onto its Titrehist row.
 * The order is needed: EcritEcheance moves the Ecri row's Dt to the due date, so Dt is read only
 * after it.
 */
#include "migration/etapes/EcheanceTitre.h"

#include "engine/access/components/Table.h"
#include "engine/access/components/TableIndexSwitch.h"
#include "engine/access/values/Variant.h"
#include "migration/etapes/DossierTransactions.h"
#include "migration/etapes/Echeance.h"
#include "migration/etapes/EcritEcheance.h"
#include "migration/etapes/EcritureBancaire.h"
#include "migration/contexte/TfMigration.h"

namespace fvd {

void EcritEcheanceTitre(TfMigration& ctx, const SourceRows& qBILL, TFVDTable& tEcri, TFVDTable& tEcheanc,
                        TFVDTable& tTitrehist, const EcritureBancaire& e) {
    EcritEcheance(ctx, qBILL, tEcri, tEcheanc, AujourdhuiOle());
    // ctx.iDerCodeEch holds the code EcritEcheance has just taken, so this finds the row it
    // inserted.
    if (e.bAnnulee && tEcheanc.FindKey({TFVDVariant::Int32(ctx.iDerCodeEch)}))
        ModifieLigne(tEcheanc, [&] { tEcheanc.FieldByName("Etat").SetAsString("A"); });
    if (!tEcri.FindKey({TFVDVariant::Int32(e.iCode)})) return;
    const double dtech = tEcri.FieldByName("Dt").AsDateTime();
    // The Titrehist row is looked up by its Ecri code through I_Ecri rather than by its primary
    // key.
    TableIndexSwitch parEcri(tTitrehist, "I_Ecri");
    if (tTitrehist.FindKey({TFVDVariant::Int32(e.iCode)}))
        ModifieLigne(tTitrehist, [&] { tTitrehist.FieldByName("Dt").SetAsDateTime(dtech); });
}

}  // namespace fvd
