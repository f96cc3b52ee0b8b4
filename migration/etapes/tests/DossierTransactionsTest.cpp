// Writing one dossier row: whatever fails while the row is filled or posted goes on as it was
// thrown, and the table is back to browsing with no half-filled row.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "migration/etapes/DossierTransactions.h"
#include "migration/etapes/tests/DossierInvFixture.h"
#include "platform/Error.h"

namespace fvd {
namespace {

using test::DossierInv;
using test::Txt;

TEST(DossierTransactions, AFailedRowIsCancelledAndItsErrorGoesOnUnchanged) {
    DossierInv d;
    d.Ajoute("Devise", {{"Code", Txt("USD")}});
    const int64_t avant = d.NbLignes("Devise");
    auto tDevise = OuvreTableDossier("Devise");

    struct Cas {
        const char* szNom;
        std::function<void()> ecrit;
        bool bErreurMaison;  // an fvd::Error, else any other exception
        ErrorKind kind;      // its kind when it is one
    };
    const Cas cas[] = {
        {"a fill that fails with a foreign exception",
         [&] { InsereLigne(*tDevise, [&] { throw std::logic_error("remplissage"); }); }, false, ErrorKind::Internal},
        {"a key the table refuses",
         [&] { InsereLigne(*tDevise, [&] { tDevise->FieldByName("Code").SetAsString("USD"); }); }, true,
         ErrorKind::KeyViolation},
        {"an edit that fails half-way",
         [&] {
             ASSERT_TRUE(CodeExiste(*tDevise, "USD"));
             ModifieLigne(*tDevise, [&] {
                 tDevise->FieldByName("Lib").SetAsString("Dollar");
                 throw std::logic_error("modification");
             });
         },
         false, ErrorKind::Internal},
    };
    for (const Cas& c : cas) {
        try {
            c.ecrit();
            ADD_FAILURE() << c.szNom << ": no error";
        } catch (const Error& e) {
            EXPECT_TRUE(c.bErreurMaison) << c.szNom << ": " << e.what();
            EXPECT_EQ(e.Kind(), c.kind) << c.szNom << ": " << e.what();
        } catch (const std::logic_error&) {
            EXPECT_FALSE(c.bErreurMaison) << c.szNom;
        }
        EXPECT_EQ(tDevise->State(), TDataSetState::dsBrowse) << c.szNom;
    }
    tDevise.reset();
    EXPECT_EQ(d.NbLignes("Devise"), avant);
    EXPECT_TRUE(d.Valeur("Devise", {Txt("USD")}, "Lib").IsNull()) << "the edit left nothing";
}

}  // namespace
}  // namespace fvd
