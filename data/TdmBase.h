// The program's single data module: the dossier database component (dbCible, database name
// "dbnCible") and the dossier statements and tables the run shares between its steps (template
// clean-up, last-code counters, account totals, used currencies, exchange rates); the stages
// open the other tables themselves (OuvreTableDossier). The program owns one instance from
// start-up to the end and hands it down: the wizard, then the run context (TfMigration::DmBase).
// The exported Money database is not here: the run owns that connection. The dossier is closed
// until a run opens it; closing is safe when nothing is open.
#pragma once

#include <string>

#include "engine/access/components/Database.h"
#include "engine/access/components/Query.h"
#include "engine/access/components/Table.h"

namespace fvd {

// The name every dossier table and query refers to.
inline constexpr const char* kDbnCible = "dbnCible";

class TdmBase {
public:
    TdmBase();    // the dossier closed (DataModuleCreate's settings)
    ~TdmBase();   // FermeBaseFVD; errors there are swallowed
    TdmBase(const TdmBase&) = delete;
    TdmBase& operator=(const TdmBase&) = delete;

    // The dossier: OuvreBaseFVD sets the file name of dbCible and opens it (engine errors
    // propagate); FermeBaseFVD flushes the buffers to disk, then closes, when it is open.
    // bConstructionPrivee opens it as a private build (DatasetOpenParams), when the module
    // allows it (bConstructionPriveePermise).
    void OuvreBaseFVD(const std::string& path, bool bConstructionPrivee = false);
    void FermeBaseFVD();
    // On by default; off, every dossier commits each post (to compare the two ways of
    // writing, or to measure them).
    bool bConstructionPriveePermise = true;

    TFVDDatabase dbCible{"dbCible"};

    // Dossier statements (ExecSQL; integer parameters named after the counter, e.g. DerCodeEcri).
    TFVDQuery qSupprChangedv{"qSupprChangedv"};
    TFVDQuery qSupprDevise{"qSupprDevise"};
    TFVDQuery qSupprRub{"qSupprRub"};
    TFVDQuery qMajAffContrevaleur{"qMajAffContrevaleur"};
    TFVDQuery qMajDerCodeEcri{"qMajDerCodeEcri"};          // :DerCodeEcri
    TFVDQuery qMajDerCodeVentil{"qMajDerCodeVentil"};      // :DerCodeVentil
    TFVDQuery qMajDerCodeEcheanc{"qMajDerCodeEcheanc"};    // :DerCodeEcheanc
    // Dossier queries (Open).
    TFVDQuery qCpteNbOper{"qCpteNbOper"};   // Cpte, Nboper, MaxNr per account of Ecri
    TFVDQuery qDeviseUtil{"qDeviseUtil"};   // distinct Devise of Compte, Portef, Ecri, Titre

    // Dossier tables, opened with idxPrimaryKey active (tDossier: no index).
    TFVDTable tDossier{"tDossier"};
    TFVDTable tDevise{"tDevise"};
    TFVDTable tChangedv{"tChangedv"};

private:
    void PrepareComposantsDossier();
    void CloseComposantsDossier();
};

}  // namespace fvd
