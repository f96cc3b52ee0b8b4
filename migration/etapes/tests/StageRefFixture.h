// One reference stage run for tests: a small exported database built from SQL, a dossier copied
// from the template (build/bin/Fintrove9.fvm) and opened as "dbnCible" the way the data module
// opens it, a run context with its report, and reads of dossier rows and Param values.
#pragma once

#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "data/SourceDatabase.h"
#include "data/tests/ExportFixture.h"
#include "engine/access/components/Database.h"
#include "engine/access/components/Table.h"
#include "engine/access/values/DateTimeValues.h"
#include "engine/access/values/Variant.h"
#include "migration/contexte/RapportMigration.h"
#include "migration/contexte/TfMigration.h"
#include "migration/tests/ReportFile.h"
#include "migration/tests/ScriptedView.h"

namespace fvd::test {

inline double DateOle(int y, int m, int d) { return double(DayNumberFromCivil(y, m, d) - kDayNumberOf18991230); }

class StageRef {
public:
    explicit StageRef(const std::string& rows)
        : FExport(rows), FDossier(CheminTemporaire("dossier.fvd")), FLog(CheminTemporaire("dossier_log.txt")) {
        const std::string modele = std::string(FVD_BIN_DIR) + "/Fintrove9.fvm";
        if (!std::filesystem::exists(modele)) throw std::runtime_error("template missing (build fvd): " + modele);
        std::filesystem::copy_file(modele, FDossier, std::filesystem::copy_options::overwrite_existing);
        db.SetDatabaseName("dbnCible");
        db.HandleShared = true;
        db.MaxConnections = 10;
        db.SetDatabaseFileName(FDossier);
        db.Open();
        ctx.fLog = RapportMigration::Cree(FLog);
        ctx.adocSrce = SourceDatabase::Open(FExport.Path());
    }
    ~StageRef() {
        ctx.adocSrce.reset();
        ctx.fLog.reset();
        if (db.Connected()) db.Close();
        std::error_code ignored;
        std::filesystem::remove(FDossier, ignored);
        std::filesystem::remove(FLog, ignored);
    }

    SourceDatabase& Src() { return *ctx.adocSrce; }

    std::unique_ptr<TFVDTable> Table(const std::string& name) {
        auto t = std::make_unique<TFVDTable>("lecture" + name);
        t->SetDatabaseName("dbnCible");
        t->SetTableName(name);
        t->SetIndexName("idxPrimaryKey");
        t->Open();
        return t;
    }

    // Every row of a table in key order, each field as text ("" for null), by field name.
    std::vector<std::map<std::string, std::string>> Lignes(const std::string& table) {
        std::vector<std::map<std::string, std::string>> out;
        auto t = Table(table);
        for (t->First(); !t->Eof(); t->Next()) {
            std::map<std::string, std::string> row;
            for (const auto& def : t->FieldDefs()) {
                TField& f = t->FieldByName(def.Name);
                row[def.Name] = f.IsNull() ? std::string() : f.AsString();
            }
            out.push_back(row);
        }
        return out;
    }

    // Vn1 of a Param row; NaN when the row is absent.
    double Param(const std::string& code) {
        auto t = Table("Param");
        if (!t->FindKey({TFVDVariant::Ansi(code)})) return std::nan("");
        return t->FieldByName("Vn1").AsFloat();
    }

    // Every line is flushed as it is written, so the report reads back while it is open.
    std::vector<std::string> Rapport() { return LignesRapport(FLog); }

    TFVDDatabase db{"dbCible"};
    TfMigration ctx;
    ScriptedView view;

private:
    ExportFixture FExport;
    std::string FDossier;
    std::string FLog;
};

}  // namespace fvd::test
