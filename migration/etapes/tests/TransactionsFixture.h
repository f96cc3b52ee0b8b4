// A run context for the transaction stages: an exported database built from SQL, a dossier
// made through the engine with the tables of the dossier schema (opened as the run's database
// "dbnCible"), accounts and rates in it, and the report on a temporary file. Dossier rows are
// read back through table components.
#pragma once

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "data/DossierSchema.h"
#include "data/SourceDatabase.h"
#include "data/TdmBase.h"
#include "data/tests/ExportFixture.h"
#include "engine/access/components/Database.h"
#include "engine/access/components/Table.h"
#include "engine/access/values/CollatingKeyComparer.h"
#include "engine/storage/tables/DiskDatabaseData.h"
#include "migration/etapes/DossierTransactions.h"
#include "migration/etapes/Echeance.h"
#include "migration/contexte/RapportMigration.h"
#include "migration/contexte/TfMigration.h"
#include "migration/tests/ReportFile.h"
#include "migration/tests/ScriptedView.h"

namespace fvd::test {

// A date as the exported database writes it: the OLE day number, as SQL text.
inline std::string J(int y, unsigned m, unsigned d) { return std::to_string(JourOle(y, m, d)); }

// Whether one of the report lines holds the text.
inline bool Contient(const std::vector<std::string>& lignes, const std::string& texte) {
    for (const auto& l : lignes)
        if (l.find(texte) != std::string::npos) return true;
    return false;
}

inline TFVDFieldDef ChampDuSchema(const SchemaField& s) {
    TFVDFieldDef f;
    f.Name = s.sName;
    switch (s.type) {
    case SchemaFieldType::Integer: f.AdvancedFieldType = aftInteger; f.BaseFieldType = bftSignedInt32; break;
    case SchemaFieldType::SmallInt: f.AdvancedFieldType = aftSmallint; f.BaseFieldType = bftSignedInt16; break;
    case SchemaFieldType::Float: f.AdvancedFieldType = aftDouble; f.BaseFieldType = bftDouble; break;
    case SchemaFieldType::String: f.AdvancedFieldType = aftString; f.BaseFieldType = bftVarchar; f.FieldSize = s.iSize; break;
    case SchemaFieldType::Memo: f.AdvancedFieldType = aftMemo; f.BaseFieldType = bftClob; break;
    case SchemaFieldType::Date: f.AdvancedFieldType = aftDate; f.BaseFieldType = bftDate; break;
    case SchemaFieldType::DateTime: f.AdvancedFieldType = aftDateTime; f.BaseFieldType = bftDateTime; break;
    case SchemaFieldType::AutoInc: f.AdvancedFieldType = aftAutoInc; f.BaseFieldType = bftSignedInt32; break;
    }
    return f;
}

// Every table of the dossier schema, empty, in a new file.
inline void CreeDossierVide(const std::string& path) {
    TFVDDiskDatabaseData db(TFVDCollatingKeyComparer::Instance());
    db.CreateDatabase(path);
    for (const auto& t : DossierSchema()) {
        std::vector<TFVDFieldDef> fields;
        for (const auto& f : t.fields) fields.push_back(ChampDuSchema(f));
        std::vector<TFVDIndexDef> indexes;
        for (const auto& s : t.indexes) {
            TFVDIndexDef i;
            i.Name = s.sName;
            i.Primary = s.bPrimary;
            i.Unique = s.bUnique || s.bPrimary;
            for (const auto& name : s.fields) {
                TFVDIndexColumn c;
                c.FieldName = name;
                c.Descending = s.bDescending;
                c.CaseInsensitive = s.bCaseInsensitive;
                i.Columns.push_back(c);
            }
            indexes.push_back(i);
        }
        db.CreateTable(t.sName, fields, indexes);
    }
    db.CloseDatabase();
}

// The Money rows every transaction test shares: accounts 1 (EUR), 2 (USD), 3 (none in the
// dossier) and two payees.
inline const char* kBaseTransactions = R"SQL(
INSERT INTO CRNC (hcrnc, szName, szIsoCode, fHidden) VALUES (1, 'Euro', 'EUR', 0), (2, 'Dollar US', 'USD', 0);
INSERT INTO ACCT (hacct, at, szFull, hcrnc) VALUES (1, 0, 'Compte courant', 1), (2, 0, 'Compte USD', 2),
  (3, 5, 'Placements', 1), (7, 0, 'Livret', 1), (12, 0, 'Emprunt', 1);
INSERT INTO PAY (hpay, szFull) VALUES (1, 'Boulangerie Martin'), (2, '   ');
)SQL";

class TransactionsFixture {
public:
    explicit TransactionsFixture(const std::string& lignesMoney)
        : FExport(std::string(kBaseTransactions) + lignesMoney),
          FDossier(CheminTemporaire("dossier.fvd")),
          FLog(CheminTemporaire("trn_log.txt")) {
        CreeDossierVide(FDossier);
        ctx.dmBase = &FModule;
        FModule.OuvreBaseFVD(FDossier);
        ctx.fLog = RapportMigration::Cree(FLog);
        ctx.adocSrce = SourceDatabase::Open(FExport.Path());
        AjouteCompte(1, "EUR");
        AjouteCompte(2, "USD");
        AjouteCompte(7, "EUR");
        AjouteCompte(12, "EUR");
        AjouteTaux("USD", "EUR", 38000, 0.9);
        AjouteTaux("USD", "EUR", 38300, 0.8);
    }
    ~TransactionsFixture() {
        ctx.adocSrce.reset();
        FModule.FermeBaseFVD();
        std::error_code ignored;
        std::filesystem::remove(FDossier, ignored);
        std::filesystem::remove(FLog, ignored);
    }

    void AjouteCompte(int code, const std::string& devise) {
        auto t = OuvreTableDossier("Compte");
        InsereLigne(*t, [&] {
            t->FieldByName("Code").SetAsInteger(code);
            t->FieldByName("Lib").SetAsString("Compte " + std::to_string(code));
            t->FieldByName("Devise").SetAsString(devise);
        });
    }
    void AjouteTaux(const std::string& d1, const std::string& d2, int jour, double cours) {
        auto t = OuvreTableDossier("Changedv");
        InsereLigne(*t, [&] {
            t->FieldByName("Devise1").SetAsString(d1);
            t->FieldByName("Devise2").SetAsString(d2);
            t->FieldByName("Dtmaj").SetAsDateTime(jour);
            t->FieldByName("Cours").SetAsFloat(cours);
        });
    }
    // An Ecri row already in the dossier before the stage runs, told apart by its Nature.
    void AjouteEcri(int code, const std::string& nature) {
        auto t = OuvreTableDossier("Ecri");
        InsereLigne(*t, [&] {
            t->FieldByName("Code").SetAsInteger(code);
            t->FieldByName("Nature").SetAsString(nature);
        });
    }

    // Dates as OLE day numbers, numbers in the C locale, so that expectations read plainly.
    static std::string Texte(TField& champ, SchemaFieldType type) {
        if (champ.IsNull()) return "";
        char buf[64];
        switch (type) {
        case SchemaFieldType::Date:
        case SchemaFieldType::DateTime:
            return std::to_string(static_cast<long long>(champ.AsDateTime()));
        case SchemaFieldType::Float:
            std::snprintf(buf, sizeof buf, "%.10g", champ.AsFloat());
            return buf;
        case SchemaFieldType::Integer:
        case SchemaFieldType::SmallInt:
        case SchemaFieldType::AutoInc:
            return std::to_string(champ.AsInteger());
        default:
            return champ.AsString();
        }
    }

    // Every row of a dossier table in primary-key order, fields as texts ("" for null).
    using Ligne = std::map<std::string, std::string>;
    std::vector<Ligne> Lignes(const std::string& table) {
        auto t = OuvreTableDossier(table);
        std::vector<Ligne> out;
        for (t->First(); !t->Eof(); t->Next()) {
            Ligne l;
            for (const auto& f : FindSchemaTable(table)->fields) {
                l[f.sName] = Texte(t->FieldByName(f.sName), f.type);
            }
            out.push_back(l);
        }
        return out;
    }
    // The Ecri rows by code.
    std::map<int, Ligne> Ecri() {
        std::map<int, Ligne> out;
        for (auto& l : Lignes("Ecri")) out[std::stoi(l["Code"])] = l;
        return out;
    }
    std::vector<std::string> Rapport() {
        ctx.fLog->Ferme();
        return LignesRapport(FLog);
    }

    // The dossier components the stage left open (none once it returned or failed).
    size_t ComposantsOuverts() {
        size_t n = 0;
        for (TFVDDataSet* d : FModule.dbCible.DataSets()) n += d->Active() ? 1 : 0;
        return n;
    }

    TfMigration ctx;
    ScriptedView view;

private:
    TdmBase FModule;
    ExportFixture FExport;
    std::string FDossier;
    std::string FLog;
};

}  // namespace fvd::test
