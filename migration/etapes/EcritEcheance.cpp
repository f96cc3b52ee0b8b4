/*
 * Finds and writes bills for the transaction stages. EcheancesActives reuses the run's open qBILL
 * or opens a query held in the caller's unique_ptr; TrouveEcheance leaves the bill of a model
 * transaction current; EcritEcheance reads the current Ecri row, takes the due date from the
 * current qBILL row, inserts the Echeanc row and only then moves the Ecri row's Dt. Each
 * EcritEcheance call takes a new code from ctx.iDerCodeEch.
 */
#include "migration/etapes/EcritEcheance.h"

#include <optional>
#include <string>

#include "data/JetQueryTexts.h"
#include "data/SourceQuery.h"
#include "engine/access/components/Table.h"
#include "migration/etapes/DossierTransactions.h"
#include "migration/etapes/Echeance.h"
#include "migration/contexte/TfMigration.h"

namespace fvd {

namespace {
// Dates from this year on stand for "no date" in Money.
constexpr int kAnneeSansDate = 2200;
}  // namespace

SourceQuery& EcheancesActives(TfMigration& ctx, SourceDatabase& src, std::unique_ptr<SourceQuery>& propre) {
    // The reference returned points into ctx or into propre, so propre must outlive every use of
    // it.
    if (ctx.qBILL && ctx.qBILL->Active()) return *ctx.qBILL;
    propre = std::make_unique<SourceQuery>(src, kQBILL);
    propre->Open();
    return *propre;
}

bool TrouveEcheance(SourceRows& qBILL, int32_t htrn) {
    for (qBILL.First(); !qBILL.Eof(); qBILL.Next()) {
        // Rows with a null lHtrn are skipped and the first match wins; with no match the query is
        // left at Eof.
        if (!qBILL.IsNull("lHtrn") && qBILL.AsInteger("lHtrn") == htrn) return true;
    }
    return false;
}

int32_t ProchaineEcheance(const SourceRows& qBILL, int32_t aujourdhui) {
    std::optional<int32_t> dtdernech;
    // A null dtdernech means the series has no transaction yet, so the bill's own date is the due
    // date.
    if (!qBILL.IsNull("dtdernech")) dtdernech = JourOle(qBILL.AsDateTime("dtdernech"));
    return ProchaineEcheance(JourOle(qBILL.AsDateTime("dt")), dtdernech, qBILL.AsInteger("frq"),
                             qBILL.AsFloat("cFrqInst"), aujourdhui);
}

void EcritEcheance(TfMigration& ctx, const SourceRows& qBILL, TFVDTable& tEcri, TFVDTable& tEcheanc,
                   int32_t aujourdhui) {
    // The code is taken before the insert, so a failed insert still uses it up.
    const int32_t iCode = ++ctx.iDerCodeEch;
    const int32_t iEcri = tEcri.FieldByName("Code").AsInteger();
    const std::string sNature = tEcri.FieldByName("Nature").AsString();
    const std::string sType = tEcri.FieldByName("Type").AsString();
    const int32_t dtech = ProchaineEcheance(qBILL, aujourdhui);
    // A null dtMax or one in year 2200 or later leaves Dtfin unset.
    const bool bSansFin = qBILL.IsNull("dtMax") || AnneeOle(JourOle(qBILL.AsDateTime("dtMax"))) >= kAnneeSansDate;
    InsereLigne(tEcheanc, [&] {
        tEcheanc.FieldByName("Code").SetAsInteger(iCode);
        tEcheanc.FieldByName("Lib").SetAsString("Echéance récupérée n°" + std::to_string(iCode));
        tEcheanc.FieldByName("Etat").SetAsString("E");
        tEcheanc.FieldByName("Ecri").SetAsInteger(iEcri);
        tEcheanc.FieldByName("Period").SetAsInteger(PeriodeMoney(qBILL.AsInteger("frq"), qBILL.AsFloat("cFrqInst")));
        if (!bSansFin) tEcheanc.FieldByName("Dtfin").SetAsDateTime(JourOle(qBILL.AsDateTime("dtMax")));
        tEcheanc.FieldByName("Dtech").SetAsDateTime(dtech);
        tEcheanc.FieldByName("Rmq").SetAsString(sNature);
        tEcheanc.FieldByName("AutoSai").SetAsString("N");
        tEcheanc.FieldByName("TypeEcri").SetAsString(sType);
        tEcheanc.FieldByName("MoisValid").SetAsInteger(0);
        tEcheanc.FieldByName("Calcech").SetAsInteger(0);
    });
    // Runs only after the Echeanc row is posted; when the insert fails its error goes on and the
    // Ecri row keeps its date.
    ModifieLigne(tEcri, [&] { tEcri.FieldByName("Dt").SetAsDateTime(dtech); });
}

}  // namespace fvd
