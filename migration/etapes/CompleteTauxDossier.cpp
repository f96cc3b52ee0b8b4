#include "migration/etapes/AssureTaux.h"

#include <optional>

#include "migration/etapes/Etapes.h"
#include "migration/etapes/TableDossier.h"
#include "migration/contexte/TfMigration.h"

namespace fvd {

namespace {

struct TauxTrouve {
    double dtmaj;
    double cours;
};

// The rate of the pair (d1, d2) that comes last in key order, i.e. at the latest date.
std::optional<TauxTrouve> DernierTaux(TFVDTable& t, const std::string& d1, const std::string& d2) {
    if (t.IsEmpty()) return std::nullopt;
    t.FindNearest({TexteCle(d1), TexteCle(d2)});
    std::optional<TauxTrouve> dernier;
    for (; !t.Eof(); t.Next()) {
        if (t.FieldByName("Devise1").AsString() != d1 || t.FieldByName("Devise2").AsString() != d2) break;
        dernier = TauxTrouve{t.FieldByName("Dtmaj").AsDateTime(), t.FieldByName("Cours").AsFloat()};
    }
    return dernier;
}

void InsereTaux(TFVDTable& t, const std::string& a, const std::string& b, double dtmaj, double cours) {
    t.Insert();
    t.FieldByName("Devise1").SetAsString(a);
    t.FieldByName("Devise2").SetAsString(b);
    t.FieldByName("Dtmaj").SetAsDateTime(dtmaj);
    t.FieldByName("Cours").SetAsFloat(cours);
    t.Post();
}

}  // namespace

bool AssureTaux(TFVDTable& tChangedv, const std::string& a, const std::string& b) {
    if (DernierTaux(tChangedv, a, b)) return false;
    if (auto inverse = DernierTaux(tChangedv, b, a)) {
        const double r = inverse->cours == 0 ? 1.0 : inverse->cours;
        InsereTaux(tChangedv, a, b, inverse->dtmaj, 1.0 / r);
        return false;
    }
    InsereTaux(tChangedv, a, b, AujourdHuiLocal(), 1.0);
    return true;
}

void CompleteTauxDossier(TfMigration& ctx, VueMigration&, SourceDatabase&) {
    auto tDevise = OuvreTableDossier("Devise");
    auto tChangedv = OuvreTableDossier("Changedv");
    for (tDevise->First(); !tDevise->Eof(); tDevise->Next()) {
        const std::string c = tDevise->FieldByName("Code").AsString();
        // A rate made up for one way makes the other way its inverse, made up as well. The
        // dossier currency's own unit rate is no assumption.
        const bool bVersDossier = AssureTaux(*tChangedv, c, ctx.sDeviseDossier);
        const bool bDepuisDossier = AssureTaux(*tChangedv, ctx.sDeviseDossier, c) || bVersDossier;
        if (c == ctx.sDeviseDossier) continue;
        if (bVersDossier) NoteTauxInvente(ctx, c, ctx.sDeviseDossier, 1.0, AujourdHuiLocal());
        if (bDepuisDossier) NoteTauxInvente(ctx, ctx.sDeviseDossier, c, 1.0, AujourdHuiLocal());
    }
}

}  // namespace fvd
