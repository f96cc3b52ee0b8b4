#include "data/TdmBase.h"
#include "engine/access/components/DatasetScope.h"
#include "engine/access/values/DateTimeValues.h"
#include "engine/access/values/Variant.h"
#include "migration/etapes/Maintenant.h"
#include "migration/contexte/Avancement.h"
#include "migration/etapes/Etapes.h"
#include "migration/etapes/TexteRogne.h"
#include "migration/contexte/TfMigration.h"

namespace fvd {

namespace {

// A rate already stored for the same pair and day is kept: a second one would
// break the table's unique key and end the run for nothing.
void AjouteTaux(TFVDTable& tChangedv, const std::string& sDevise1, const std::string& sDevise2, double dtJour) {
    const CivilDate jour = CivilFromDayNumber(DateTimeFromPlatform(dtJour).Date);
    if (tChangedv.FindKey({TFVDVariant::Ansi(sDevise1), TFVDVariant::Ansi(sDevise2),
                           TFVDVariant::Date(jour.year, jour.month, jour.day)}))
        return;
    tChangedv.Insert();
    tChangedv.FieldByName("Devise1").SetAsString(sDevise1);
    tChangedv.FieldByName("Devise2").SetAsString(sDevise2);
    tChangedv.FieldByName("Dtmaj").SetAsDateTime(dtJour);
    tChangedv.FieldByName("Cours").SetAsFloat(1);
    tChangedv.Post();
}

}  // namespace

// A currency that a dossier row uses but Devise lacks gets its row and unit
// rates to and from the dossier currency, so that every amount of the dossier
// can be converted. Those rates are made up; the balance check lists them.
void CompleteDevisesUtilisees(TfMigration& ctx, VueMigration& view) {
    TdmBase& dm = ctx.DmBase();
    DatasetScope devises(dm.tDevise);
    DatasetScope taux(dm.tChangedv);
    DatasetScope requete(dm.qDeviseUtil);
    TFVDTable& tDevise = dm.tDevise;
    const double dtJour = DateDuJour();
    TField& devise = dm.qDeviseUtil.FieldByName("Devise");
    for (dm.qDeviseUtil.First(); !dm.qDeviseUtil.Eof(); dm.qDeviseUtil.Next()) {
        PompeParfois(ctx, view);
        const std::string sCode = Rogne(devise.AsString());
        if (sCode.empty() || tDevise.FindKey({TFVDVariant::Ansi(sCode)})) continue;
        tDevise.Insert();
        tDevise.FieldByName("Code").SetAsString(sCode);
        tDevise.FieldByName("Lib").SetAsString("Devise " + sCode);
        tDevise.FieldByName("Symb").SetAsString(sCode == "USD" ? "$" : sCode.substr(0, 1));
        tDevise.FieldByName("Zoneuro").SetAsString("O");
        tDevise.FieldByName("Nbdec").SetAsInteger(2);
        tDevise.FieldByName("CodeISO").SetAsString(sCode);
        tDevise.Post();
        AjouteTaux(dm.tChangedv, sCode, ctx.sDeviseDossier, dtJour);
        AjouteTaux(dm.tChangedv, ctx.sDeviseDossier, sCode, dtJour);
        NoteTauxInvente(ctx, sCode, ctx.sDeviseDossier, 1.0, dtJour);
        NoteTauxInvente(ctx, ctx.sDeviseDossier, sCode, 1.0, dtJour);
    }
}

}  // namespace fvd
