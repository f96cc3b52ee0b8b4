// Tables in memory behind the statements' table-access interface, for the SQL tests: typed
// fields (values converted to the field's type, an empty string stored as null), a unique
// key, batches that a cancel rolls back, table lookup by name without regard to case, and
// hooks that make a post or a delete fail, to see a failing statement undone.
#pragma once

#include "engine/access/values/EngineError.h"
#include "engine/access/values/SQLParams.h"
#include "engine/access/sql/SqlProcessor.h"
#include "engine/access/sql/SqlTableAccess.h"
#include "engine/storage/base/FVDException.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace fvd::testing {

struct SqlTestTableData {
    std::string Name;
    std::vector<TFVDSQLFieldDef> Fields;
    int KeyField = -1;  // unique when >= 0
    std::map<int64_t, std::vector<TFVDVariant>> Rows;
    int64_t NextId = 1;
    std::function<void(const std::vector<TFVDVariant>&)> BeforePost;    // may throw
    std::function<void(const std::vector<TFVDVariant>&)> BeforeDelete;  // may throw
    int Batches = 0, CancelledBatches = 0;
};

class SqlTestTable : public TFVDSQLTable {
public:
    explicit SqlTestTable(std::shared_ptr<SqlTestTableData> data) : D(std::move(data)) {}

    const std::string& TableName() const override { return D->Name; }
    const std::vector<TFVDSQLFieldDef>& Fields() const override { return D->Fields; }
    void First() override { FCurrent = 0; }
    bool Next() override {
        auto it = D->Rows.upper_bound(FCurrent);
        if (it == D->Rows.end()) return false;
        FCurrent = it->first;
        return true;
    }
    void GetFieldValue(int field, TFVDVariant& value) const override {
        value = FMode != Browse ? FBuffer[size_t(field)] : D->Rows.at(FCurrent)[size_t(field)];
    }
    int64_t RecordCount() const override { return int64_t(D->Rows.size()); }
    int64_t Bookmark() const override { return FCurrent; }
    void GotoBookmark(int64_t bookmark) override {
        if (!D->Rows.count(bookmark)) throw EFVDException(NativeError{8708, ErrorKind::Internal, "Record not found"});
        FCurrent = bookmark;
    }
    void Insert() override {
        FMode = Inserting;
        FBuffer.clear();
        for (const auto& f : D->Fields) FBuffer.emplace_back(f.Type);
    }
    void Edit() override {
        FMode = Editing;
        FBuffer = D->Rows.at(FCurrent);
    }
    void SetFieldValue(int field, const TFVDVariant& value) override {
        TFVDVariant v = value;
        TFVDBaseFieldType type = D->Fields[size_t(field)].Type;
        if (v.IsNull() || (v.IsStringDataType() && v.AsAnsiString().empty())) v.SetNull(type);
        else v.Cast(type);
        FBuffer.at(size_t(field)) = v;
    }
    void Post() override {
        if (D->BeforePost) D->BeforePost(FBuffer);
        if (D->KeyField >= 0) {
            for (const auto& [id, row] : D->Rows) {
                if (FMode == Editing && id == FCurrent) continue;
                const TFVDVariant& a = row[size_t(D->KeyField)];
                const TFVDVariant& b = FBuffer[size_t(D->KeyField)];
                if (a.IsNull() == b.IsNull() && (a.IsNull() || a.Compare(b, false, false, false) == cmprEqual))
                    throw EFVDException(NativeError{9729, ErrorKind::KeyViolation, "Key violation. Table = %s"},
                                        D->Name);
            }
        }
        if (FMode == Inserting) FCurrent = D->NextId++;
        D->Rows[FCurrent] = FBuffer;
        FMode = Browse;
    }
    void Cancel() override { FMode = Browse; }
    void Delete() override {
        if (D->BeforeDelete) D->BeforeDelete(D->Rows.at(FCurrent));
        D->Rows.erase(FCurrent);
    }
    void BeginBatchUpdate() override {
        ++D->Batches;
        FSaved = D->Rows;
    }
    void EndBatchUpdate() override { FSaved.clear(); }
    void CancelBatchUpdate() override {
        ++D->CancelledBatches;
        D->Rows = FSaved;
    }

private:
    enum Mode { Browse, Inserting, Editing };
    std::shared_ptr<SqlTestTableData> D;
    int64_t FCurrent = 0;
    Mode FMode = Browse;
    std::vector<TFVDVariant> FBuffer;
    std::map<int64_t, std::vector<TFVDVariant>> FSaved;
};

class SqlTestDatabase : public TFVDSQLDatabase {
public:
    // Fields as "Name:type" with the types of the dossier ("S3" text of 3, "I" integer,
    // "F" float, "D" date); a "!" after the type makes the field the unique key.
    SqlTestTableData& AddTable(const std::string& name, const std::vector<std::string>& fields) {
        auto data = std::make_shared<SqlTestTableData>();
        data->Name = name;
        for (const std::string& f : fields) {
            size_t colon = f.find(':');
            std::string type = f.substr(colon + 1);
            TFVDSQLFieldDef def;
            def.Name = f.substr(0, colon);
            if (!type.empty() && type.back() == '!') {
                data->KeyField = int(data->Fields.size());
                type.pop_back();
            }
            def.Type = type[0] == 'S' ? bftVarchar : type[0] == 'I' ? bftSignedInt32 : type[0] == 'F' ? bftDouble : bftDate;
            def.Size = type[0] == 'S' ? std::stoi(type.substr(1)) : 0;
            data->Fields.push_back(def);
        }
        FTables.push_back(data);
        return *data;
    }
    SqlTestTableData& Table(const std::string& name) {
        for (auto& t : FTables)
            if (SameName(t->Name, name)) return *t;
        throw EFVDException(native::TableNotFoundByName, name);
    }
    // Appends a row from texts in field order (nullptr: null).
    void AddRow(const std::string& table, const std::vector<const char*>& values) {
        SqlTestTable t(FindShared(table));
        t.Insert();
        for (size_t i = 0; i < values.size(); ++i)
            if (values[i]) t.SetFieldValue(int(i), TFVDVariant::Ansi(values[i]));
        t.Post();
    }
    // The rows of a table as texts ("" for null), in storage order.
    std::vector<std::vector<std::string>> Rows(const std::string& table) {
        std::vector<std::vector<std::string>> out;
        for (const auto& [id, row] : Table(table).Rows) {
            std::vector<std::string> texts;
            for (const TFVDVariant& v : row) texts.push_back(v.IsNull() ? "" : v.AsAnsiString());
            out.push_back(texts);
        }
        return out;
    }

    std::unique_ptr<TFVDSQLTable> OpenTable(const std::string& name, bool) override {
        return std::make_unique<SqlTestTable>(FindShared(name));
    }
    bool LockTable(TFVDSQLTable&, TFVDSQLLockType type) override {
        ++LockCalls;
        return !(RefuseRW && type == ltRW);
    }
    bool InTransaction() const override { return FInTransaction; }
    void StartTransaction() override { FInTransaction = true; }
    void Commit() override { FInTransaction = false; }
    void Rollback() override { FInTransaction = false; }

    bool RefuseRW = false;
    int LockCalls = 0;

private:
    std::shared_ptr<SqlTestTableData> FindShared(const std::string& name) {
        for (auto& t : FTables)
            if (SameName(t->Name, name)) return t;
        throw EFVDException(native::TableNotFoundByName, name);
    }
    std::vector<std::shared_ptr<SqlTestTableData>> FTables;
    bool FInTransaction = false;
};

// Prepares the text and opens it, answering what OpenQuery answers (a SELECT's result table).
inline TFVDSQLTable* RunStatement(TFVDSQLProcessor& sql, const std::string& text) {
    sql.PrepareStatement(text);
    return sql.OpenQuery();
}

// The error code of running the text (an engine error by its result code), 0 when it runs.
inline int StatementFails(TFVDSQLProcessor& sql, const std::string& text, std::string* message = nullptr) {
    try {
        RunStatement(sql, text);
    } catch (const EFVDException& e) {
        if (message) *message = e.Message();
        return e.NativeCode();
    } catch (const EFVDEngineError& e) {
        if (message) *message = e.what();
        return e.ErrorCode();
    }
    return 0;
}

// The rows of a statement's result as texts ("" for null), from its first row.
inline std::vector<std::vector<std::string>> ResultRows(TFVDSQLTable* result) {
    std::vector<std::vector<std::string>> out;
    if (!result) return out;
    result->First();
    while (result->Next()) {
        std::vector<std::string> texts;
        for (size_t i = 0; i < result->Fields().size(); ++i) {
            TFVDVariant v;
            result->GetFieldValue(int(i), v);
            texts.push_back(v.IsNull() ? "" : v.AsAnsiString());
        }
        out.push_back(texts);
    }
    return out;
}

inline std::vector<std::string> ResultNames(TFVDSQLTable* result) {
    std::vector<std::string> names;
    for (const auto& f : result->Fields()) names.push_back(f.Name);
    return names;
}

}  // namespace fvd::testing
