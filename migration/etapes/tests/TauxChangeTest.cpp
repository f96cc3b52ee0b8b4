// The exchange-rate lookup on a real dossier (a copy of the template): the latest rate of the
// pair, the reverse pair, the zero rates, codes that carry a quote, and Changedv left closed
// and unfiltered whichever way the lookup ends.
#include <gtest/gtest.h>

#include <filesystem>

#include "migration/etapes/TauxChange.h"
#include "data/TdmBase.h"
#include "data/tests/ExportFixture.h"
#include "engine/access/values/DateTimeValues.h"

namespace fvd {
namespace {

// One Changedv row to insert: the pair, the year whose January 1 becomes Dtmaj, and the rate.
struct Taux {
    const char* sDevise1;
    const char* sDevise2;
    int iAnnee;
    double fCours;
};

// Records the application error report; everything else does nothing.
class VueErreurs : public VueMigration {
public:
    // One entry per AfficheErreurAppli call, joined as s/r/c: m, so a test compares the full text
    // in one string.
    std::vector<std::string> erreursAppli;
    void AfficheStatut(const std::string&) override {}
    void AfficheBarres(const BarreProgression&, const BarreProgression&) override {}
    void TraiteEvenements() override {}
    void Pause(int) override {}
    void AfficheSablier(bool) override {}
    void ActiveAnnulation(bool) override {}
    int MsgConfirmation(const TexteDialogue&) override { return idNo; }
    void MsgErreur(const TexteDialogue&) override {}
    void AfficheErreurAppli(const std::string& s, const std::string& r, int c, const std::string& m) override {
        erreursAppli.push_back(s + "/" + r + "/" + std::to_string(c) + ": " + m);
    }
    int ChoisitClassification(const std::vector<Classification>&) override { return -1; }
};

// A dossier copied from the template, opened on its own data module, Changedv holding `taux`.
class DossierTaux {
public:
    // Each case builds its own dossier from the template, so rows of one case never reach the
    // next.
    explicit DossierTaux(const std::vector<Taux>& taux) : FPath(test::CheminTemporaire("taux.fvd")) {
        std::filesystem::copy_file(std::string(FVD_BIN_DIR) + "/Fintrove9.fvm", FPath,
                                   std::filesystem::copy_options::overwrite_existing);
        dm.OuvreBaseFVD(FPath);
        TFVDTable& t = dm.tChangedv;
        t.Open();
        for (const Taux& r : taux) {
            t.Insert();
            t.FieldByName("Devise1").SetAsString(r.sDevise1);
            t.FieldByName("Devise2").SetAsString(r.sDevise2);
            // Only the year varies, so a later year always gives a larger day number counted from
            // 1899-12-30.
            t.FieldByName("Dtmaj").SetAsDateTime(double(DayNumberFromCivil(r.iAnnee, 1, 1) - kDayNumberOf18991230));
            t.FieldByName("Cours").SetAsFloat(r.fCours);
            t.Post();
        }
        // Changedv is left closed, the state the lookup sees in every case except the last test.
        t.Close();
    }
    ~DossierTaux() {
        dm.FermeBaseFVD();
        std::error_code ignored;
        std::filesystem::remove(FPath, ignored);
    }
    TdmBase dm;

private:
    std::string FPath;
};

TEST(TauxChange, RatesFoundDirectlyOrThroughTheReversePair) {
    struct Cas {
        const char* sNom;
        std::vector<Taux> taux;
        const char* sDevise;
        double fAttendu;
    };
    // The target is always EUR. In the reverse case the latest EUR/USD rate, 1.25, is inverted: 1
    // / 1.25 = 0.8, while the older 2.0 would give 0.5.
    const Cas cas[] = {
        {"equal codes need no table", {}, "EUR", 1.0},
        {"latest date of the pair", {{"USD", "EUR", 2001, 0.9}, {"USD", "EUR", 2003, 0.8}, {"USD", "CHF", 2004, 5}},
         "USD", 0.8},
        {"latest date whatever the order of insertion",
         {{"USD", "EUR", 2003, 0.8}, {"USD", "EUR", 2001, 0.9}}, "USD", 0.8},
        {"only the reverse pair", {{"EUR", "USD", 2003, 1.25}, {"EUR", "USD", 2001, 2.0}}, "USD", 0.8},
        {"a direct zero is the rate, the reverse pair is not read",
         {{"USD", "EUR", 2003, 0.0}, {"EUR", "USD", 2003, 1.25}}, "USD", 0.0},
        {"a quote in a code is data, not filter syntax", {{"U'S", "EUR", 2003, 2.0}}, "U'S", 2.0},
    };
    for (const Cas& c : cas) {
        DossierTaux d(c.taux);
        VueErreurs vue;
        // EXPECT_DOUBLE_EQ allows a few units in the last place, so 1 / 1.25 matches 0.8.
        EXPECT_DOUBLE_EQ(TauxChange(d.dm, c.sDevise, "EUR", vue), c.fAttendu) << c.sNom;
        EXPECT_TRUE(vue.erreursAppli.empty()) << c.sNom;
        // Whatever the case, the table the lookup opened must be closed again and carry no filter
        // text.
        EXPECT_FALSE(d.dm.tChangedv.Active()) << c.sNom;
        EXPECT_FALSE(d.dm.tChangedv.Filtered()) << c.sNom;
        EXPECT_EQ(d.dm.tChangedv.Filter(), "") << c.sNom;
    }
}

TEST(TauxChange, MissingRateIsFatalAndLeavesTheTableClosed) {
    struct Cas {
        const char* sNom;
        std::vector<Taux> taux;
        const char* sDevise;
    };
    // A zero reverse rate counts as missing, a lowercase usd does not match USD, and the quoted
    // code must match no row.
    const Cas cas[] = {
        {"empty table", {}, "USD"},
        {"reverse rate of zero", {{"EUR", "USD", 2003, 0.0}}, "USD"},
        {"other pairs only", {{"GBP", "EUR", 2003, 1.4}, {"USD", "GBP", 2003, 0.6}}, "USD"},
        {"codes compare with case", {{"usd", "EUR", 2003, 0.8}}, "USD"},
        {"a quote cannot widen the filter", {{"USD", "EUR", 2003, 0.8}}, "' or ''='"},
    };
    for (const Cas& c : cas) {
        DossierTaux d(c.taux);
        VueErreurs vue;
        // The failure is reported once through the view, then AbandonSilencieux is thrown.
        EXPECT_THROW(TauxChange(d.dm, c.sDevise, "EUR", vue), AbandonSilencieux) << c.sNom;
        ASSERT_EQ(vue.erreursAppli.size(), 1u) << c.sNom;
        // The view joins the arguments, so this checks the two names, code 10 and the message
        // ending with both currencies.
        EXPECT_EQ(vue.erreursAppli[0],
                  std::string("DmDoss/w_TauxChange/10: Taux de change non trouvé entre ") + c.sDevise + " et EUR")
            << c.sNom;
        // The table is closed and its filter cleared even on the error path.
        EXPECT_FALSE(d.dm.tChangedv.Active()) << c.sNom;
        EXPECT_EQ(d.dm.tChangedv.Filter(), "") << c.sNom;
    }
}

TEST(TauxChange, ATableTheCallerHoldsOpenStaysOpenWithoutFilter) {
    DossierTaux d({{"USD", "EUR", 2003, 0.8}, {"CHF", "EUR", 2003, 0.6}});
    VueErreurs vue;
    // Opened by the test before the call, so the lookup must leave it open.
    d.dm.tChangedv.Open();
    EXPECT_DOUBLE_EQ(TauxChange(d.dm, "USD", "EUR", vue), 0.8);
    ASSERT_TRUE(d.dm.tChangedv.Active());
    EXPECT_FALSE(d.dm.tChangedv.Filtered());
    // Both rows are visible, so no filter of the USD pair remains.
    EXPECT_EQ(d.dm.tChangedv.RecordCount(), 2);
}

}  // namespace
}  // namespace fvd
