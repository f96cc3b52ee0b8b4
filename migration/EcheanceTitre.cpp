/*
 * Writes the Echeanc row for the active bill whose model is a given investment transaction, then
 * moves that transaction's Ecri and Titrehist dates to the next due date. TrouveEcheanceTitre must
 * run first: EcritEcheanceTitre reads the bill at the query's current row.
 */
#include "migration/EcheanceTitre.h"

#include <optional>
#include <string>

#include "data/SourceQuery.h"
#include "engine/access/FVDTable.h"
#include "engine/access/FVDTableIndexSwitch.h"
#include "engine/access/FVDVariant.h"
#include "migration/Echeance.h"
#include "migration/EcritureTitre.h"
#include "migration/TfMigration.h"

namespace fvd {

namespace {

constexpr int kAnneeSansDate = 2200;  // Money's dates from this year on stand for none

// Edits the current row through `change` and posts, or cancels before the error
// goes on.
template <typename F>
void Modifie(TFVDTable& t, F change) {
    t.Edit();
    try {
        change();
        t.Post();
    } catch (...) {
        t.Cancel();
        throw;
    }
}

}  // namespace

bool TrouveEcheanceTitre(TfMigration& ctx, int htrn) {
    if (!ctx.qBILL) return false;
    SourceQuery& q = *ctx.qBILL;
    // Scans from the first row. On a match the cursor stays there; otherwise the query ends at
    // Eof. Without a bill query, nothing is found.
    for (q.First(); !q.Eof(); q.Next())
        if (q.AsInteger("lHtrn") == htrn) return true;
    return false;
}

void EcritEcheanceTitre(TfMigration& ctx, TFVDTable& tEcri, TFVDTable& tEcheanc, TFVDTable& tTitrehist,
                        const EcritureTitre& e) {
    const SourceQuery& bill = *ctx.qBILL;
    const int frq = bill.AsInteger("frq");
    const double cFrqInst = bill.AsFloat("cFrqInst");
    const std::optional<int32_t> dtdernech =
        bill.IsNull("dtdernech") ? std::nullopt : std::optional<int32_t>(JourOle(bill.AsDateTime("dtdernech")));
    // A null last-due date is passed as empty, and today's date takes part in computing the next
    // due date.
    const int32_t dtech = ProchaineEcheance(JourOle(bill.AsDateTime("dt")), dtdernech, frq, cFrqInst, AujourdhuiOle());
    const int32_t dtMax = JourOle(bill.AsDateTime("dtMax"));

    // The counter is raised first, so the code and the label number match: from 4, the row gets
    // code 5 and "Echéance récupérée n°5".
    ++ctx.iDerCodeEch;
    tEcheanc.Insert();
    try {
        tEcheanc.FieldByName("Code").SetAsInteger(ctx.iDerCodeEch);
        tEcheanc.FieldByName("Lib").SetAsString("Echéance récupérée n°" + std::to_string(ctx.iDerCodeEch));
        tEcheanc.FieldByName("Etat").SetAsString(e.sEtat);
        tEcheanc.FieldByName("Ecri").SetAsInteger(e.iCode);
        tEcheanc.FieldByName("Period").SetAsInteger(PeriodeMoney(frq, cFrqInst));
        // A year of 2200 or later means no end date, so Dtfin stays empty.
        if (AnneeOle(dtMax) < kAnneeSansDate) tEcheanc.FieldByName("Dtfin").SetAsDateTime(dtMax);
        tEcheanc.FieldByName("Dtech").SetAsDateTime(dtech);
        tEcheanc.FieldByName("Rmq").SetAsString(e.sNature);
        tEcheanc.FieldByName("AutoSai").SetAsString("N");
        tEcheanc.FieldByName("TypeEcri").SetAsString("T");
        tEcheanc.FieldByName("MoisValid").SetAsInteger(0);
        tEcheanc.FieldByName("Calcech").SetAsInteger(0);
        tEcheanc.Post();
    } catch (...) {
        tEcheanc.Cancel();
        throw;
    }

    // Without the Ecri row the schedule is kept, but no date is moved.
    if (!tEcri.FindKey({TFVDVariant::Int32(e.iCode)})) return;
    Modifie(tEcri, [&] { tEcri.FieldByName("Dt").SetAsDateTime(dtech); });
    // Titrehist is searched by its Ecri code through the I_Ecri index.
    TableIndexSwitch parEcri(tTitrehist, "I_Ecri");
    if (tTitrehist.FindKey({TFVDVariant::Int32(e.iCode)}))
        Modifie(tTitrehist, [&] { tTitrehist.FieldByName("Dt").SetAsDateTime(dtech); });
}

}  // namespace fvd
