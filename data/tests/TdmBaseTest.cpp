// The data module: the global's life, the source components made on opening the export (and
// nothing left half-open when that fails), every dossier component against the template
// (tables with their index, statements that parse and write what they say), and closing.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "data/TdmBase.h"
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

TEST(TdmBase, OneModuleForTheProgram) {
    ASSERT_FALSE(DataModuleExiste());
    EXPECT_THROW(DmBase(), std::logic_error);
    {
        DataModuleScope outer;
        TdmBase* first = &DmBase();
        EXPECT_FALSE(first->MNYConnecte());
        EXPECT_FALSE(first->dbCible.Connected());
        {
            DataModuleScope inner;   // one exists already: kept, not replaced
            DataModuleCreate();
            EXPECT_EQ(&DmBase(), first);
        }
        EXPECT_EQ(&DmBase(), first) << "an inner scope leaves the module it did not make";
    }
    EXPECT_FALSE(DataModuleExiste());
}

TEST(TdmBase, SourceComponentsLiveWithTheConnection) {
    test::ExportFixture fx(test::kLignesMenage);
    TdmBase dm;
    dm.OuvreBaseMNY(fx.Path());
    ASSERT_TRUE(dm.MNYConnecte());
    for (const SourceRows* c :
         {static_cast<SourceRows*>(dm.qCRNC.get()), static_cast<SourceRows*>(dm.qRechCRNC.get()),
          static_cast<SourceRows*>(dm.tCRNC_EXCHG.get()), static_cast<SourceRows*>(dm.tFI.get()),
          static_cast<SourceRows*>(dm.tACCT.get()), static_cast<SourceRows*>(dm.tCAT.get()),
          static_cast<SourceRows*>(dm.qCatRecDep.get()), static_cast<SourceRows*>(dm.qCAT.get()),
          static_cast<SourceRows*>(dm.tCT.get()), static_cast<SourceRows*>(dm.qPay.get()),
          static_cast<SourceRows*>(dm.qRechPay.get()), static_cast<SourceRows*>(dm.qTRN.get()),
          static_cast<SourceRows*>(dm.qTRNdetails.get()), static_cast<SourceRows*>(dm.qTRNv.get()),
          static_cast<SourceRows*>(dm.qBILL.get()), static_cast<SourceRows*>(dm.tSEC.get()),
          static_cast<SourceRows*>(dm.tSP.get()), static_cast<SourceRows*>(dm.qTRNt.get()),
          static_cast<SourceRows*>(dm.qTrnParent.get()), static_cast<SourceRows*>(dm.qCpteTresoACCT.get()),
          static_cast<SourceRows*>(dm.qTRNrej.get()), static_cast<SourceRows*>(dm.qACCTrej.get()),
          static_cast<SourceRows*>(dm.qPAYrej.get())}) {
        ASSERT_NE(c, nullptr);
        EXPECT_FALSE(c->Active());
    }
    // Classifications without a field are filtered out; rates come in pair order.
    dm.tCT->Open();
    std::vector<int> hct;
    for (; !dm.tCT->Eof(); dm.tCT->Next()) hct.push_back(dm.tCT->AsInteger("hct"));
    EXPECT_EQ(hct, std::vector<int>{1});
    dm.tCRNC_EXCHG->Open();
    std::vector<int> fHist;
    for (; !dm.tCRNC_EXCHG->Eof(); dm.tCRNC_EXCHG->Next()) fHist.push_back(dm.tCRNC_EXCHG->AsInteger("fHist"));
    EXPECT_EQ(fHist, (std::vector<int>{0, 1, 0}));
    dm.qRechCRNC->SetParam("hcrnc", 2);
    dm.qRechCRNC->Open();
    EXPECT_EQ(dm.qRechCRNC->AsString("szIsoCode"), "USD");

    dm.FermeBaseMNY();
    EXPECT_FALSE(dm.MNYConnecte());
    EXPECT_EQ(dm.qRechCRNC, nullptr);
    EXPECT_EQ(dm.tCT, nullptr);
    dm.FermeBaseMNY();   // closing twice is harmless
}

TEST(TdmBase, AnExportThatCannotBeOpenedLeavesTheModuleClosed) {
    test::ExportFixture bon(test::kLignesMenage);
    test::ExportFixture sansCT(test::kLignesMenage);
    test::ExecuteSql(sansCT.Path(), "DROP TABLE CT;");
    const std::string absent = test::CheminTemporaire("absent.db");
    for (const std::string& path : {absent, sansCT.Path()}) {
        TdmBase dm;
        dm.OuvreBaseMNY(bon.Path());   // an earlier connection goes, whatever follows
        EXPECT_THROW(dm.OuvreBaseMNY(path), SourceError) << path;
        EXPECT_FALSE(dm.MNYConnecte()) << path;
        EXPECT_EQ(dm.tCT, nullptr) << path;
        EXPECT_EQ(dm.qTRN, nullptr) << path;
    }
}

TEST(TdmBase, EveryDossierComponentMatchesTheTemplate) {
    CopieModele copie;
    TdmBase dm;
    dm.OuvreBaseFVD(copie.sPath);
    ASSERT_TRUE(dm.dbCible.Connected());
    for (TFVDTable* t : {&dm.tDevise, &dm.tChangedv, &dm.tBanque, &dm.tCompte, &dm.tPortef, &dm.tRubrique,
                         &dm.tClasse, &dm.tTiers, &dm.tEcri, &dm.tVentil, &dm.tEcridv, &dm.tViremnt, &dm.tEcheanc,
                         &dm.tTitre, &dm.tCours, &dm.tTitrehist, &dm.tPorteftitr}) {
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

    // Each counter statement writes its own row with its own label.
    struct Compteur {
        TFVDQuery* q;
        const char* sParam;
        const char* sCode;
        const char* sLib;
    };
    const Compteur compteurs[] = {
        {&dm.qMajDerCodeEcri, "DerCodeEcri", "DER_CODE_ECRI", "Dernier code écriture utilisé"},
        {&dm.qMajDerCodeVentil, "DerCodeVentil", "DER_CODE_VENTIL", "Dernier code ventilation  utilisé"},
        {&dm.qMajDerCodeEcheanc, "DerCodeEcheanc", "DER_CODE_ECHEANC", "Dernier code échéance utilisé"},
        {&dm.qMajDerCodeClasse, "DerCodeClasse", "DER_CODE_CLASSE", "Dernier code classe utilisé"},
        {&dm.qMajDerCodeBanque, "DerCodeBanque", "DER_CODE_BQE", "Dernier code banque utilisé"},
        {&dm.qMajDerCodeCpte, "DerCodeCpte", "DER_CODE_CPTE", "Dernier code compte utilisé"},
        {&dm.qMajDerCodePortef, "DerCodePortef", "DER_CODE_PORTEF", "Dernier code portefeuille utilisé"},
        {&dm.qMajDerCodeTiers, "DerCodeTiers", "DER_CODE_TIERS", "Dernier code tiers  utilisé"},
        {&dm.qMajDerCodeTitre, "DerCodeTitre", "DER_CODE_TITRE", "Dernier code titre  utilisé"},
    };
    int valeur = 100;
    for (const Compteur& c : compteurs) {
        c.q->ParamByName(c.sParam).SetAsInteger(++valeur);
        c.q->ExecSQL();
    }
    dm.qMajDerCodeRub.ParamByName("DerCodeRub").SetAsInteger(251);
    dm.qMajDerCodeRub.ExecSQL();
    EXPECT_EQ(dm.qMajDerCodeRub.RowsAffected(), 1) << "the template's row is updated";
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
