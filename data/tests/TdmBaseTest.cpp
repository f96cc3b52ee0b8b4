// The data module: opening and closing, every dossier component against the template (tables
// with their index, statements that parse and write what they say, the stages' counter texts
// too), and closing.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "data/TdmBase.h"
#include "data/TdmBaseTextes.h"
#include "data/tests/ExportFixture.h"

namespace fvd {
namespace {

namespace fs = std::filesystem;

struct CopieModele {
    std::string sPath = test::CheminTemporaire("dm.fvd");
    CopieModele() { fs::copy_file(std::string(FVD_BIN_DIR) + "/Fintrove9.fvm", sPath); }
    ~CopieModele() {
        std::error_code ignored;
        fs::remove(sPath, ignored);
    }
};

TEST(TdmBase, ANewModuleHasTheDossierClosedAndClosesAgainQuietly) {
    CopieModele copie;
    TdmBase dm;
    EXPECT_FALSE(dm.dbCible.Connected());
    EXPECT_EQ(dm.dbCible.DatabaseName(), kDbnCible);
    EXPECT_NO_THROW(dm.FermeBaseFVD()) << "closing with nothing open";
    dm.OuvreBaseFVD(copie.sPath);
    ASSERT_TRUE(dm.dbCible.Connected());
    dm.FermeBaseFVD();
    EXPECT_FALSE(dm.dbCible.Connected());
    EXPECT_NO_THROW(dm.FermeBaseFVD()) << "a second close";
    // The module opens a dossier again after closing it: the program keeps one for all its runs.
    dm.OuvreBaseFVD(copie.sPath);
    EXPECT_TRUE(dm.dbCible.Connected());
}

TEST(TdmBase, EveryDossierComponentMatchesTheTemplate) {
    CopieModele copie;
    TdmBase dm;
    dm.OuvreBaseFVD(copie.sPath);
    ASSERT_TRUE(dm.dbCible.Connected());
    for (TFVDTable* t : {&dm.tDevise, &dm.tChangedv}) {
        EXPECT_NO_THROW(t->Open()) << t->Name();
        EXPECT_EQ(t->IndexName(), "idxPrimaryKey") << t->Name();
        t->Close();
    }
    EXPECT_NO_THROW(dm.tDossier.Open());
    EXPECT_EQ(dm.tDossier.IndexName(), "");
    dm.tDossier.Close();
    for (TFVDQuery* q : {&dm.qCpteNbOper, &dm.qDeviseUtil}) {
        EXPECT_NO_THROW(q->Open()) << q->Name();
        EXPECT_TRUE(q->IsEmpty()) << q->Name();
        q->Close();
    }

    // Each counter statement writes its own row with its own label: the module's own, and the
    // texts the stages run themselves.
    TFVDQuery qTexte("qTexte");
    qTexte.SetDatabaseName(kDbnCible);
    struct Compteur {
        TFVDQuery* q;
        const char* sTexte;   // for a statement the stages run, null for the module's
        const char* sParam;
        const char* sCode;
        const char* sLib;
    };
    const Compteur compteurs[] = {
        {&dm.qMajDerCodeEcri, nullptr, "DerCodeEcri", "DER_CODE_ECRI", "Dernier code écriture utilisé"},
        {&dm.qMajDerCodeVentil, nullptr, "DerCodeVentil", "DER_CODE_VENTIL", "Dernier code ventilation  utilisé"},
        {&dm.qMajDerCodeEcheanc, nullptr, "DerCodeEcheanc", "DER_CODE_ECHEANC", "Dernier code échéance utilisé"},
        {&qTexte, kSqlMajDerCodeClasse, "DerCodeClasse", "DER_CODE_CLASSE", "Dernier code classe utilisé"},
        {&qTexte, kSqlMajDerCodeBanque, "DerCodeBanque", "DER_CODE_BQE", "Dernier code banque utilisé"},
        {&qTexte, kSqlMajDerCodeCpte, "DerCodeCpte", "DER_CODE_CPTE", "Dernier code compte utilisé"},
        {&qTexte, kSqlMajDerCodePortef, "DerCodePortef", "DER_CODE_PORTEF", "Dernier code portefeuille utilisé"},
        {&qTexte, kSqlMajDerCodeTiers, "DerCodeTiers", "DER_CODE_TIERS", "Dernier code tiers  utilisé"},
        {&qTexte, kSqlMajDerCodeTitre, "DerCodeTitre", "DER_CODE_TITRE", "Dernier code titre  utilisé"},
    };
    int valeur = 100;
    for (const Compteur& c : compteurs) {
        if (c.sTexte) c.q->SetSQLText(c.sTexte);
        c.q->ParamByName(c.sParam).SetAsInteger(++valeur);
        c.q->ExecSQL();
    }
    qTexte.SetSQLText(kSqlMajDerCodeRub);
    qTexte.ParamByName("DerCodeRub").SetAsInteger(251);
    qTexte.ExecSQL();
    EXPECT_EQ(qTexte.RowsAffected(), 1) << "the template's row is updated";
    dm.FermeBaseFVD();
    EXPECT_FALSE(dm.dbCible.Connected());
    dm.FermeBaseFVD();   // closing twice is harmless

    // Read back after closing: what FermeBaseFVD flushed is on disk.
    dm.OuvreBaseFVD(copie.sPath);
    TFVDTable param("tParam");
    param.SetDatabaseName(kDbnCible);
    param.SetTableName("Param");
    param.SetIndexName("idxPrimaryKey");
    param.Open();
    EXPECT_EQ(param.Database(), &dm.dbCible) << "a component naming the dossier reaches the module's own connection";
    valeur = 100;
    for (const Compteur& c : compteurs) {
        ASSERT_TRUE(param.FindKey({TFVDVariant::Ansi(c.sCode)})) << c.sCode;
        EXPECT_EQ(param.FieldByName("Vn1").AsInteger(), ++valeur) << c.sCode;
        EXPECT_EQ(param.FieldByName("Lib").AsString(), c.sLib) << c.sCode;
        EXPECT_TRUE(param.FieldByName("Type").IsNull()) << c.sCode << ": an empty text is stored as null";
    }
    ASSERT_TRUE(param.FindKey({TFVDVariant::Ansi("DER_CODE_RUB")}));
    EXPECT_EQ(param.FieldByName("Vn1").AsInteger(), 251);
    // A dataset still open when the dossier closes is closed with it.
    dm.FermeBaseFVD();
    EXPECT_FALSE(param.Active());
}

}  // namespace
}  // namespace fvd
