/*
 * Copies Money exchange rates into Changedv. Only pairs in which one side is the dossier currency
 * are kept, and each kept rate is stored both ways. Currency handles are turned into dossier codes
 * through CodeDevise. Rows whose currency, date and direction are already present are skipped. The
 * count returned is the number of Changedv rows written, so one source rate can count twice.
 */
#include <string>

#include "data/SourceTable.h"
#include "migration/etapes/CodeDevise.h"
#include "migration/contexte/RapportMigration.h"
#include "migration/contexte/Avancement.h"
#include "migration/etapes/Etapes.h"
#include "migration/etapes/TableDossier.h"
#include "migration/contexte/TfMigration.h"

namespace fvd {

namespace {

// Writes (d1, d2, date, cours) unless the key is there already; true when written.
bool AjouteTaux(TFVDTable& t, const std::string& d1, const std::string& d2, double date, double cours) {
    // The lookup uses the full three-part key of currency pair and date. A rate already written
    // for that day is therefore never overwritten.
    if (t.FindKey({TexteCle(d1), TexteCle(d2), DateCle(date)})) return false;
    t.Insert();
    t.FieldByName("Devise1").SetAsString(d1);
    t.FieldByName("Devise2").SetAsString(d2);
    t.FieldByName("Dtmaj").SetAsDateTime(date);
    t.FieldByName("Cours").SetAsFloat(cours);
    t.Post();
    return true;
}

// Returns the empty code when the handle is unknown, after reporting it. `sens` only names the
// side in the message.
std::string CodeDeviseOuErreur(VueMigration& view, const SourceDatabase& src, int32_t hcrnc, const char* sens) {
    std::string code = CodeDevise(src, hcrnc);
    if (code.empty()) {
        ErreurAppli(view, "Migr", "ImporteCRNC_EXCHG", 50,
                    std::string("Erreur handle devise \"") + sens + "\" " + std::to_string(hcrnc) + " non trouvé");
    }
    return code;
}

}  // namespace

int ImporteCRNC_EXCHG(TfMigration& ctx, VueMigration& view, SourceDatabase& src) {
    int nb = 0;
    {
        // Rows are read in the order of source pair and history flag.
        SourceTable tCRNC_EXCHG(src, "CRNC_EXCHG", "hcrncFrom;hcrncTo;fHist");
        auto tChangedv = OuvreTableDossier("Changedv");
        StepRowsShown lignes(view, tCRNC_EXCHG);
        for (tCRNC_EXCHG.Open(); !tCRNC_EXCHG.Eof() && !ctx.bAnnulation; tCRNC_EXCHG.Next()) {
            view.AfficheStatut("Récupération des taux de change: " + std::to_string(nb) + " taux de change");
            PompeParfois(ctx, view);
            // A missing date is replaced by DateOuAn2000, so every rate gets a usable key.
            const double date = DateOuAn2000(tCRNC_EXCHG.AsDateTime("dt"));
            const std::string de = CodeDeviseOuErreur(view, src, tCRNC_EXCHG.AsInteger("hcrncFrom"), "from");
            const std::string vers = CodeDeviseOuErreur(view, src, tCRNC_EXCHG.AsInteger("hcrncTo"), "to");
            // A pair of two foreign currencies is dropped. For example, USD to GBP is dropped in a
            // EUR dossier.
            if (de != ctx.sDeviseDossier && vers != ctx.sDeviseDossier) continue;
            const double rate = tCRNC_EXCHG.AsFloat("rate");
            // For example, EUR to USD at 1.25 writes 1.25 one way and 0.8 back, and counts 2.
            if (AjouteTaux(*tChangedv, de, vers, date, rate)) ++nb;
            // A zero rate has no inverse; the completion step derives one later.
            if (rate != 0 && AjouteTaux(*tChangedv, vers, de, date, 1.0 / rate)) ++nb;
        }
    }
    EcritLog(ctx, std::to_string(nb) + " taux de change de devise importés");
    return nb;
}

}  // namespace fvd
