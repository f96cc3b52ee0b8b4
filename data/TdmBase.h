// The program's single data module: the connection to the exported Money database
// (adocSrce), the dossier database component (dbCible, database name "dbnCible") and every
// source and dossier component the run and the stages use. One instance lives from start-up
// (DataModuleCreate) to the end (DataModuleDestroy); everything reaches it through DmBase().
// Both connections are closed until a run opens them; closing is safe when nothing is open.
#pragma once

#include <memory>
#include <string>

#include "data/SourceDatabase.h"
#include "data/SourceQuery.h"
#include "data/SourceTable.h"
#include "engine/access/components/FVDDatabase.h"
#include "engine/access/components/FVDQuery.h"
#include "engine/access/components/FVDTable.h"

namespace fvd {

// The name every dossier table and query refers to.
inline constexpr const char* kDbnCible = "dbnCible";

class TdmBase {
public:
    TdmBase();    // both connections closed (DataModuleCreate's settings)
    ~TdmBase();   // FermeBaseMNY, then FermeBaseFVD; errors there are swallowed
    TdmBase(const TdmBase&) = delete;
    TdmBase& operator=(const TdmBase&) = delete;

    // The exported Money database. OuvreBaseMNY opens the file read-only and makes every source
    // component below on it (closed, parameters unset); FermeBaseMNY frees them with the
    // connection, so they are null while it is closed. Open errors (SourceError) propagate.
    void OuvreBaseMNY(const std::string& path);
    void FermeBaseMNY();
    bool MNYConnecte() const { return adocSrce != nullptr; }

    // The dossier: OuvreBaseFVD sets the file name of dbCible and opens it (engine errors
    // propagate); FermeBaseFVD flushes the buffers to disk, then closes, when it is open.
    void OuvreBaseFVD(const std::string& path);
    void FermeBaseFVD();

    // Connections.
    std::unique_ptr<SourceDatabase> adocSrce;   // null while disconnected
    TFVDDatabase dbCible{"dbCible"};

    // Source components on adocSrce (null while it is closed). Parameters: SetParam by name.
    std::unique_ptr<SourceQuery> qCRNC;            // currencies used
    std::unique_ptr<SourceQuery> qRechCRNC;        // :hcrnc
    std::unique_ptr<SourceTable> tCRNC_EXCHG;      // by hcrncFrom;hcrncTo;fHist
    std::unique_ptr<SourceTable> tFI;              // by hfi
    std::unique_ptr<SourceTable> tACCT;            // by hacct
    std::unique_ptr<SourceTable> tCAT;             // by hcat
    std::unique_ptr<SourceQuery> qCatRecDep;       // income and expense roots
    std::unique_ptr<SourceQuery> qCAT;             // :hcat, parent of a category
    std::unique_ptr<SourceTable> tCT;              // by hct, ctid > 0
    std::unique_ptr<SourceQuery> qPay;             // payees used
    std::unique_ptr<SourceQuery> qRechPay;         // :hpay
    std::unique_ptr<SourceQuery> qTRN;             // plain bank transactions
    std::unique_ptr<SourceQuery> qTRNdetails;      // :htrn, split lines
    std::unique_ptr<SourceQuery> qTRNv;            // transfers, both sides
    std::unique_ptr<SourceQuery> qBILL;            // active schedules
    std::unique_ptr<SourceTable> tSEC;             // by hsec
    std::unique_ptr<SourceTable> tSP;              // by hsp
    std::unique_ptr<SourceQuery> qTRNt;            // investment transactions
    std::unique_ptr<SourceQuery> qTrnParent;       // :htrn, linked transaction
    std::unique_ptr<SourceQuery> qCpteTresoACCT;   // :hacct, cash account of a portfolio
    std::unique_ptr<SourceQuery> qTRNrej;          // :htrn, for a report line
    std::unique_ptr<SourceQuery> qACCTrej;         // :hacct
    std::unique_ptr<SourceQuery> qPAYrej;          // :hpay

    // Dossier statements (ExecSQL; integer parameters named after the counter, e.g. DerCodeEcri).
    TFVDQuery qSupprChangedv{"qSupprChangedv"};
    TFVDQuery qSupprDevise{"qSupprDevise"};
    TFVDQuery qSupprRub{"qSupprRub"};
    TFVDQuery qMajAffContrevaleur{"qMajAffContrevaleur"};
    TFVDQuery qMajDerCodeEcri{"qMajDerCodeEcri"};          // :DerCodeEcri
    TFVDQuery qMajDerCodeVentil{"qMajDerCodeVentil"};      // :DerCodeVentil
    TFVDQuery qMajDerCodeEcheanc{"qMajDerCodeEcheanc"};    // :DerCodeEcheanc
    TFVDQuery qMajDerCodeRub{"qMajDerCodeRub"};            // :DerCodeRub (update of the template row)
    TFVDQuery qMajDerCodeClasse{"qMajDerCodeClasse"};      // :DerCodeClasse
    TFVDQuery qMajDerCodeBanque{"qMajDerCodeBanque"};      // :DerCodeBanque
    TFVDQuery qMajDerCodeCpte{"qMajDerCodeCpte"};          // :DerCodeCpte
    TFVDQuery qMajDerCodePortef{"qMajDerCodePortef"};      // :DerCodePortef
    TFVDQuery qMajDerCodeTiers{"qMajDerCodeTiers"};        // :DerCodeTiers
    TFVDQuery qMajDerCodeTitre{"qMajDerCodeTitre"};        // :DerCodeTitre
    // Dossier queries (Open).
    TFVDQuery qCpteNbOper{"qCpteNbOper"};   // Cpte, Nboper, MaxNr per account of Ecri
    TFVDQuery qDeviseUtil{"qDeviseUtil"};   // distinct Devise of Compte, Portef, Ecri, Titre

    // Dossier tables, opened with idxPrimaryKey active (tDossier: no index).
    TFVDTable tDossier{"tDossier"};
    TFVDTable tDevise{"tDevise"};
    TFVDTable tChangedv{"tChangedv"};
    TFVDTable tBanque{"tBanque"};
    TFVDTable tCompte{"tCompte"};
    TFVDTable tPortef{"tPortef"};
    TFVDTable tRubrique{"tRubrique"};
    TFVDTable tClasse{"tClasse"};
    TFVDTable tTiers{"tTiers"};
    TFVDTable tEcri{"tEcri"};
    TFVDTable tVentil{"tVentil"};
    TFVDTable tEcridv{"tEcridv"};
    TFVDTable tViremnt{"tViremnt"};
    TFVDTable tEcheanc{"tEcheanc"};
    TFVDTable tTitre{"tTitre"};
    TFVDTable tCours{"tCours"};
    TFVDTable tTitrehist{"tTitrehist"};
    TFVDTable tPorteftitr{"tPorteftitr"};

private:
    void PrepareComposantsDossier();
    void CloseComposantsDossier();
};

// Creates the module (both connections closed); a second call keeps the existing one.
void DataModuleCreate();
// Closes what is open (Money database first) and frees the module.
void DataModuleDestroy();
// The module; throws std::logic_error when DataModuleCreate has not run.
TdmBase& DmBase();
bool DataModuleExiste();

// Creates the module for the length of a scope when none exists (tests, command line) and
// destroys it again only if it made it.
class DataModuleScope {
public:
    DataModuleScope();
    ~DataModuleScope();
    DataModuleScope(const DataModuleScope&) = delete;
    DataModuleScope& operator=(const DataModuleScope&) = delete;

private:
    bool FCree = false;
};

}  // namespace fvd
