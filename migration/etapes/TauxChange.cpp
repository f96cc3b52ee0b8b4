#include "migration/etapes/TauxChange.h"

#include "data/TdmBase.h"
#include "engine/access/expressions/Lexer.h"

namespace fvd {

namespace {

// Puts Changedv back as it was found, also while an error or the silent abort unwinds.
class RemetChangedv {
public:
    explicit RemetChangedv(TFVDTable& t) : FTable(t), FEtaitOuverte(t.Active()) {}
    ~RemetChangedv() {
        try {
            FTable.SetFiltered(false);
            FTable.SetFilter("");
            if (!FEtaitOuverte) FTable.Close();
        } catch (...) {
            // A destructor must not throw; the error already unwinding is the one to show.
        }
    }
    RemetChangedv(const RemetChangedv&) = delete;
    RemetChangedv& operator=(const RemetChangedv&) = delete;

private:
    TFVDTable& FTable;
    bool FEtaitOuverte;
};

// Shows only the rows of the pair and stands on the last one, the latest Dtmaj. The codes go
// in as quoted literals: a quote in a code cannot change what the filter says.
bool DernierTauxDeLaPaire(TFVDTable& t, const std::string& sDevise1, const std::string& sDevise2) {
    t.SetFiltered(false);
    t.SetFilter("Devise1 = " + QuotedLiteral(sDevise1) + " and Devise2 = " + QuotedLiteral(sDevise2));
    t.SetFiltered(true);
    t.Last();
    return !t.IsEmpty();
}

}  // namespace

double TauxChange(TdmBase& dm, const std::string& sDevise, const std::string& sDeviseRef, VueMigration& view) {
    if (sDevise == sDeviseRef) return 1.0;

    TFVDTable& t = dm.tChangedv;
    RemetChangedv remet(t);
    if (!t.Active()) t.Open();
    if (DernierTauxDeLaPaire(t, sDevise, sDeviseRef)) return t.FieldByName("Cours").AsFloat();
    if (DernierTauxDeLaPaire(t, sDeviseRef, sDevise)) {
        const double cours = t.FieldByName("Cours").AsFloat();
        if (cours != 0.0) return 1.0 / cours;
    }
    view.AfficheErreurAppli("DmDoss", "w_TauxChange", 10,
                            "Taux de change non trouvé entre " + sDevise + " et " + sDeviseRef);
    throw AbandonSilencieux();
}

double TauxDuStage::Taux(TdmBase& dm, const std::string& sDevise, const std::string& sDeviseRef, VueMigration& view) {
    if (sDevise == sDeviseRef) return 1.0;
    auto cle = std::make_pair(sDevise, sDeviseRef);
    const auto it = FTaux.find(cle);
    if (it != FTaux.end()) return it->second;
    const double taux = TauxChange(dm, sDevise, sDeviseRef, view);
    FTaux.emplace(std::move(cle), taux);
    return taux;
}

}  // namespace fvd
