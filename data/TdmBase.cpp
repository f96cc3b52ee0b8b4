#include "data/TdmBase.h"

#include <stdexcept>

#include "data/JetQueryTexts.h"
#include "data/TdmBaseTextes.h"

namespace fvd {

namespace {

TdmBase* gDmBase = nullptr;

void PrepareTable(TFVDTable& t, const char* tableName, bool bIndexPrimaire = true) {
    t.SetDatabaseName(kDbnCible);
    t.SetTableName(tableName);
    if (bIndexPrimaire) t.SetIndexName("idxPrimaryKey");
}

void PrepareQuery(TFVDQuery& q, const char* sql) {
    q.SetDatabaseName(kDbnCible);
    q.SetSQLText(sql);
}

// Closing must not stop the rest of the clean-up: a dataset that fails to close is dropped
// with its database anyway.
void FermeSansErreur(TFVDDataSet& ds) {
    try {
        if (ds.Active()) ds.Close();
    } catch (const std::exception&) {
    }
}

}  // namespace

TdmBase::TdmBase() {
    // dbCible as every dossier component expects it: single-user, not exclusive, shared handle.
    dbCible.SetDatabaseName(kDbnCible);
    dbCible.Exclusive = false;
    dbCible.HandleShared = true;
    dbCible.MaxConnections = 10;
    dbCible.MultiUser = false;
    dbCible.SetSessionName("Default");
    PrepareComposantsDossier();
}

TdmBase::~TdmBase() {
    try {
        FermeBaseMNY();
    } catch (const std::exception&) {
    }
    try {
        FermeBaseFVD();
    } catch (const std::exception&) {
    }
}

void TdmBase::PrepareComposantsDossier() {
    PrepareQuery(qSupprChangedv, kSqlSupprChangedv);
    PrepareQuery(qSupprDevise, kSqlSupprDevise);
    PrepareQuery(qSupprRub, kSqlSupprRub);
    PrepareQuery(qMajAffContrevaleur, kSqlMajAffContrevaleur);
    PrepareQuery(qMajDerCodeEcri, kSqlMajDerCodeEcri);
    PrepareQuery(qMajDerCodeVentil, kSqlMajDerCodeVentil);
    PrepareQuery(qMajDerCodeEcheanc, kSqlMajDerCodeEcheanc);
    PrepareQuery(qMajDerCodeRub, kSqlMajDerCodeRub);
    PrepareQuery(qMajDerCodeClasse, kSqlMajDerCodeClasse);
    PrepareQuery(qMajDerCodeBanque, kSqlMajDerCodeBanque);
    PrepareQuery(qMajDerCodeCpte, kSqlMajDerCodeCpte);
    PrepareQuery(qMajDerCodePortef, kSqlMajDerCodePortef);
    PrepareQuery(qMajDerCodeTiers, kSqlMajDerCodeTiers);
    PrepareQuery(qMajDerCodeTitre, kSqlMajDerCodeTitre);
    PrepareQuery(qCpteNbOper, kSqlCpteNbOper);
    PrepareQuery(qDeviseUtil, kSqlDeviseUtil);

    PrepareTable(tDossier, "Dossier", false);
    PrepareTable(tDevise, "Devise");
    PrepareTable(tChangedv, "Changedv");
    PrepareTable(tBanque, "Banque");
    PrepareTable(tCompte, "Compte");
    PrepareTable(tPortef, "Portef");
    PrepareTable(tRubrique, "Rubrique");
    PrepareTable(tClasse, "Classe");
    PrepareTable(tTiers, "Tiers");
    PrepareTable(tEcri, "Ecri");
    PrepareTable(tVentil, "Ventil");
    PrepareTable(tEcridv, "Ecridv");
    PrepareTable(tViremnt, "Viremnt");
    PrepareTable(tEcheanc, "Echeanc");
    PrepareTable(tTitre, "Titre");
    PrepareTable(tCours, "Cours");
    PrepareTable(tTitrehist, "Titrehist");
    PrepareTable(tPorteftitr, "Porteftitr");
}

void TdmBase::CloseComposantsDossier() {
    for (TFVDDataSet* ds : std::initializer_list<TFVDDataSet*>{
             &qSupprChangedv, &qSupprDevise, &qSupprRub, &qMajAffContrevaleur, &qMajDerCodeEcri,
             &qMajDerCodeVentil, &qMajDerCodeEcheanc, &qMajDerCodeRub, &qMajDerCodeClasse, &qMajDerCodeBanque,
             &qMajDerCodeCpte, &qMajDerCodePortef, &qMajDerCodeTiers, &qMajDerCodeTitre, &qCpteNbOper,
             &qDeviseUtil, &tDossier, &tDevise, &tChangedv, &tBanque, &tCompte, &tPortef, &tRubrique, &tClasse,
             &tTiers, &tEcri, &tVentil, &tEcridv, &tViremnt, &tEcheanc, &tTitre, &tCours, &tTitrehist,
             &tPorteftitr}) {
        FermeSansErreur(*ds);
    }
}

void TdmBase::OuvreBaseMNY(const std::string& path) {
    FermeBaseMNY();
    std::unique_ptr<SourceDatabase> db = SourceDatabase::Open(path);
    const SourceDatabase& s = *db;
    // Built before the connection is published, so a missing table leaves the module closed.
    auto q = [&s](const char* text) { return std::make_unique<SourceQuery>(s, text); };
    auto t = [&s](const char* table, const char* order, const char* filter = "") {
        return std::make_unique<SourceTable>(s, table, order, filter);
    };
    auto qCRNC_ = q(kQCRNC);
    auto qRechCRNC_ = q(kQRechCRNC);
    auto tCRNC_EXCHG_ = t("CRNC_EXCHG", "hcrncFrom;hcrncTo;fHist");
    auto tFI_ = t("FI", "hfi");
    auto tACCT_ = t("ACCT", "hacct");
    auto tCAT_ = t("CAT", "hcat");
    auto qCatRecDep_ = q(kQCatRecDep);
    auto qCAT_ = q(kQCAT);
    auto tCT_ = t("CT", "hct", "ctid > 0");
    auto qPay_ = q(kQPay);
    auto qRechPay_ = q(kQRechPay);
    auto qTRN_ = q(kQTRN);
    auto qTRNdetails_ = q(kQTRNdetails);
    auto qTRNv_ = q(kQTRNv);
    auto qBILL_ = q(kQBILL);
    auto tSEC_ = t("SEC", "hsec");
    auto tSP_ = t("SP", "hsp");
    auto qTRNt_ = q(kQTRNt);
    auto qTrnParent_ = q(kQTrnParent);
    auto qCpteTresoACCT_ = q(kQCpteTresoACCT);
    auto qTRNrej_ = q(kQTRNrej);
    auto qACCTrej_ = q(kQACCTrej);
    auto qPAYrej_ = q(kQPAYrej);

    adocSrce = std::move(db);
    qCRNC = std::move(qCRNC_);
    qRechCRNC = std::move(qRechCRNC_);
    tCRNC_EXCHG = std::move(tCRNC_EXCHG_);
    tFI = std::move(tFI_);
    tACCT = std::move(tACCT_);
    tCAT = std::move(tCAT_);
    qCatRecDep = std::move(qCatRecDep_);
    qCAT = std::move(qCAT_);
    tCT = std::move(tCT_);
    qPay = std::move(qPay_);
    qRechPay = std::move(qRechPay_);
    qTRN = std::move(qTRN_);
    qTRNdetails = std::move(qTRNdetails_);
    qTRNv = std::move(qTRNv_);
    qBILL = std::move(qBILL_);
    tSEC = std::move(tSEC_);
    tSP = std::move(tSP_);
    qTRNt = std::move(qTRNt_);
    qTrnParent = std::move(qTrnParent_);
    qCpteTresoACCT = std::move(qCpteTresoACCT_);
    qTRNrej = std::move(qTRNrej_);
    qACCTrej = std::move(qACCTrej_);
    qPAYrej = std::move(qPAYrej_);
}

void TdmBase::FermeBaseMNY() {
    // The components go first: none may outlive the connection its statements belong to.
    qCRNC.reset();
    qRechCRNC.reset();
    tCRNC_EXCHG.reset();
    tFI.reset();
    tACCT.reset();
    tCAT.reset();
    qCatRecDep.reset();
    qCAT.reset();
    tCT.reset();
    qPay.reset();
    qRechPay.reset();
    qTRN.reset();
    qTRNdetails.reset();
    qTRNv.reset();
    qBILL.reset();
    tSEC.reset();
    tSP.reset();
    qTRNt.reset();
    qTrnParent.reset();
    qCpteTresoACCT.reset();
    qTRNrej.reset();
    qACCTrej.reset();
    qPAYrej.reset();
    adocSrce.reset();
}

void TdmBase::OuvreBaseFVD(const std::string& path) {
    dbCible.SetDatabaseFileName(path);
    dbCible.Open();
}

void TdmBase::FermeBaseFVD() {
    if (!dbCible.Connected()) return;
    CloseComposantsDossier();
    // Flush first; the database is closed even when the flush fails, then the error goes on.
    try {
        dbCible.FlushBuffers();
    } catch (...) {
        dbCible.Close();
        throw;
    }
    dbCible.Close();
}

void DataModuleCreate() {
    if (!gDmBase) gDmBase = new TdmBase();
}

void DataModuleDestroy() {
    delete gDmBase;
    gDmBase = nullptr;
}

TdmBase& DmBase() {
    if (!gDmBase) throw std::logic_error("Le module de données n'est pas créé");
    return *gDmBase;
}

bool DataModuleExiste() { return gDmBase != nullptr; }

DataModuleScope::DataModuleScope() {
    if (!gDmBase) {
        DataModuleCreate();
        FCree = true;
    }
}

DataModuleScope::~DataModuleScope() {
    if (FCree) DataModuleDestroy();
}

}  // namespace fvd
