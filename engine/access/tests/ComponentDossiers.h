// The two dossiers the component cases run on: the in-memory fake (which also records what the
// components hand it) and a file built through the engine. Both hold Compte and Changedv with the
// same fields and indexes, so a case written against ComponentsFixture runs unchanged on either.
#pragma once

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <string>

#include "engine/access/components/Database.h"
#include "engine/access/components/Table.h"
#include "engine/access/tests/DatasetTestBackend.h"
#include "engine/storage/tables/DiskDatabaseData.h"
#include "engine/storage/tests/StorageTestFiles.h"
#include "engine/storage/tests/TableDataTestTable.h"

namespace fvd::test {

inline TFVDVariant Int(int v) { return TFVDVariant::Int32(v); }
inline TFVDVariant Text(const char* s) { return TFVDVariant::Ansi(s); }
inline double PlatformDate(int y, int m, int d) { return double(DayNumberFromCivil(y, m, d) - kDayNumberOf18991230); }

// Compte(Code, Lib NOT NULL, Devise, Solde) and Changedv in memory; Compte.Devise defaults to
// EUR, and any SELECT answers the rows of the table RESULT.
class FakeDossier {
public:
    FakeDossier() {
        memdb::MemTable& compte = mem.Create("Compte");
        compte.fields = {{"Code", bftSignedInt32, 0, true}, {"Lib", bftVarchar, 40, true}, {"Devise", bftChar, 3, false},
                         {"Solde", bftDouble, 0, false}};
        compte.indexes = {{"idxPrimaryKey", {"Code"}, true, true}, {"I_Lib", {"Lib"}, false, false}};
        TFVDVariant eur(bftChar);
        eur.SetAsAnsiString("EUR");
        compte.defaults["Devise"] = eur;

        memdb::MemTable& changedv = mem.Create("Changedv");
        changedv.fields = {{"Devise1", bftChar, 3, true}, {"Devise2", bftChar, 3, true}, {"Dtmaj", bftDate, 0, true},
                           {"Cours", bftDouble, 0, false}};
        changedv.indexes = {{"idxPrimaryKey", {"Devise1", "Devise2", "Dtmaj"}, true, true}};

        // The database component checks that its file exists before asking the opener.
        fileName = (std::filesystem::temp_directory_path() / ("components_" + std::to_string(::getpid()) + ".fvd")).string();
        std::ofstream(fileName) << "x";
        TFVDDatabase::SetOpener([this](const DatasetOpenParams& p) {
            lastParams = p;
            return std::make_unique<memdb::MemHandle>(mem);
        });
    }
    ~FakeDossier() {
        TFVDDatabase::ResetOpener();
        std::remove(fileName.c_str());
    }
    const std::string& FileName() const { return fileName; }
    size_t StoredRows(const char* table) { return mem.Find(table)->rows.size(); }

    memdb::MemDatabase mem;
    DatasetOpenParams lastParams;

private:
    std::string fileName;
};

// The same tables in a dossier file; the label index compares without regard to case, and Compte
// also holds a memo and a date.
class EngineDossier {
public:
    EngineDossier() : fileName(dir.File("Dossier.fvd")) {
        TFVDDiskDatabaseData db;
        db.CreateDatabase(fileName);
        TFVDConstraintDef libRequired;
        libRequired.Type = ctNotNull;
        libRequired.Name = "NN_Lib";
        libRequired.TargetName = "Lib";
        db.CreateTable("Compte",
                       {TestFieldDef("Code", aftInteger, bftSignedInt32), TestFieldDef("Lib", aftString, bftVarchar, 40),
                        TestFieldDef("Devise", aftString, bftVarchar, 3), TestFieldDef("Solde", aftDouble, bftDouble),
                        TestFieldDef("Rmq", aftMemo, bftClob), TestFieldDef("Dtouv", aftDate, bftDate)},
                       {TestIndex("idxPrimaryKey", {"Code"}, true), TestIndex("I_Lib", {"Lib"}, false, true)},
                       {libRequired});
        db.CreateTable("Changedv",
                       {TestFieldDef("Devise1", aftString, bftVarchar, 3), TestFieldDef("Devise2", aftString, bftVarchar, 3),
                        TestFieldDef("Dtmaj", aftDate, bftDate), TestFieldDef("Cours", aftDouble, bftDouble)},
                       {TestIndex("idxPrimaryKey", {"Devise1", "Devise2", "Dtmaj"}, true)});
        db.CloseDatabase();
    }
    const std::string& FileName() const { return fileName; }
    // Counted through a component of its own, as another reader of the dossier would.
    size_t StoredRows(const char* table) {
        TFVDTable reader("tLecture");
        reader.SetDatabaseName("dbnCible");
        reader.SetTableName(table);
        reader.Open();
        return size_t(reader.RecordCount());
    }

    ScratchDir dir;

private:
    std::string fileName;
};

// dbCible as the data module sets it up, on either dossier, and the tables the cases use.
template <typename Dossier>
class ComponentsFixture : public ::testing::Test {
protected:
    ComponentsFixture() : db(std::make_unique<TFVDDatabase>("dbCible")) {
        db->SetDatabaseName("dbnCible");
        db->HandleShared = true;
        db->Exclusive = false;
        db->MultiUser = false;
        db->MaxConnections = 10;
        db->SetSessionName("Default");
        db->SetDatabaseFileName(dossier.FileName());
    }

    std::unique_ptr<TFVDTable> Table(const char* component, const char* table) {
        auto t = std::make_unique<TFVDTable>(component);
        t->SetDatabaseName("dbnCible");
        t->SetTableName(table);
        t->SetIndexName("idxPrimaryKey");
        return t;
    }
    static void AddCompte(TFVDTable& t, int code, const char* lib) {
        t.Insert();
        t.FieldByName("Code").SetAsInteger(code);
        t.FieldByName("Lib").SetAsString(lib);
        t.Post();
    }
    static void AddRate(TFVDTable& t, const char* d1, const char* d2, int year, double cours) {
        t.Insert();
        t.FieldByName("Devise1").SetAsString(d1);
        t.FieldByName("Devise2").SetAsString(d2);
        t.FieldByName("Dtmaj").SetAsDateTime(PlatformDate(year, 6, 1));
        t.FieldByName("Cours").SetAsFloat(cours);
        t.Post();
    }

    Dossier dossier;  // outlives the database component
    std::unique_ptr<TFVDDatabase> db;
};

}  // namespace fvd::test
