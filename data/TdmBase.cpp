#include "data/TdmBase.h"

#include "data/TdmBaseTextes.h"

namespace fvd {

namespace {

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
// with its database anyway, whatever the failure.
void FermeSansErreur(TFVDDataSet& ds) {
    try {
        if (ds.Active()) ds.Close();
    } catch (...) {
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
        FermeBaseFVD();
    } catch (...) {
        // A destructor must not throw; a run closes the dossier itself and reports its failure.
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
    PrepareQuery(qCpteNbOper, kSqlCpteNbOper);
    PrepareQuery(qDeviseUtil, kSqlDeviseUtil);

    PrepareTable(tDossier, "Dossier", false);
    PrepareTable(tDevise, "Devise");
    PrepareTable(tChangedv, "Changedv");
}

void TdmBase::CloseComposantsDossier() {
    for (TFVDDataSet* ds : std::initializer_list<TFVDDataSet*>{
             &qSupprChangedv, &qSupprDevise, &qSupprRub, &qMajAffContrevaleur, &qMajDerCodeEcri,
             &qMajDerCodeVentil, &qMajDerCodeEcheanc, &qCpteNbOper, &qDeviseUtil, &tDossier, &tDevise,
             &tChangedv}) {
        FermeSansErreur(*ds);
    }
}

void TdmBase::OuvreBaseFVD(const std::string& path, bool bConstructionPrivee) {
    dbCible.SetDatabaseFileName(path);
    if (!dbCible.Connected()) dbCible.PrivateBuild = bConstructionPrivee && bConstructionPriveePermise;
    dbCible.Open();
}

void TdmBase::FermeBaseFVD() {
    if (!dbCible.Connected()) return;
    CloseComposantsDossier();
    // Flush first; the database is closed even when the flush fails, then the error goes on,
    // whatever it is.
    try {
        dbCible.FlushBuffers();
    } catch (...) {
        dbCible.Close();
        throw;
    }
    dbCible.Close();
}

}  // namespace fvd
