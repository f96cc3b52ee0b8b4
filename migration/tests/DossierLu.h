// A closed dossier read back through the engine, on a database component of its own (so it
// never meets the data module's): tables, one column in key order, row counts, Param rows.
#pragma once

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/access/components/Database.h"
#include "engine/access/components/Table.h"

namespace fvd::test {

class DossierLu {
public:
    explicit DossierLu(const std::string& path) {
        db.SetDatabaseName("dbnLu");
        db.SetDatabaseFileName(path);
        db.Open();
    }
    ~DossierLu() { db.Close(); }

    // The table open on its primary key, or in stored order with index "" (Dossier has no key).
    std::unique_ptr<TFVDTable> Table(const std::string& name, const char* index = "idxPrimaryKey") {
        auto t = std::make_unique<TFVDTable>("lu" + name);
        t->SetDatabaseName("dbnLu");
        t->SetTableName(name);
        t->SetIndexName(index);
        t->Open();
        return t;
    }
    int64_t NbLignes(const std::string& table) { return Table(table, "")->RecordCount(); }
    // One field of every row in key order, each followed by ';'.
    std::string Colonne(const std::string& table, const std::string& field) {
        std::string out;
        auto t = Table(table);
        for (t->First(); !t->Eof(); t->Next()) out += t->FieldByName(field).AsString() + ";";
        return out;
    }
    std::vector<std::string> Codes(const std::string& table) {
        std::vector<std::string> out;
        auto t = Table(table);
        for (t->First(); !t->Eof(); t->Next()) out.push_back(t->FieldByName("Code").AsString());
        return out;
    }
    // Vn1 and Lib of each Param row.
    std::map<std::string, std::pair<double, std::string>> Param() {
        std::map<std::string, std::pair<double, std::string>> out;
        auto t = Table("Param");
        for (t->First(); !t->Eof(); t->Next()) {
            out[t->FieldByName("Code").AsString()] = {t->FieldByName("Vn1").AsFloat(), t->FieldByName("Lib").AsString()};
        }
        return out;
    }
    // Vn1 of one Param row, NaN when the row is missing.
    double Param(const std::string& code) {
        auto t = Table("Param");
        return t->FindKey({TFVDVariant::Ansi(code)}) ? t->FieldByName("Vn1").AsFloat() : std::nan("");
    }

    TFVDDatabase db{"dbLu"};
};

}  // namespace fvd::test
