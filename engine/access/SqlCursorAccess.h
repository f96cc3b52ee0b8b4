// The statements' tables as cursors on the shared table data (TFVDLocalCursor): rows walked
// in the cursor's order, field values converted by the cursor, and the cursor's row protocol
// (defaults, auto-increments, constraint and unique checks, batch updates). A row operation
// the cursor refuses raises an EFVDException with the cursor's message; each change reaches
// the file when it is posted, or at the end of its batch.
#pragma once

#include "engine/access/Cursor.h"
#include "engine/access/SqlTableAccess.h"

#include <memory>
#include <string>
#include <vector>

namespace fvd {

class TFVDSQLCursorTable : public TFVDSQLTable {
public:
    // Opens a cursor on the table ("Table not found, table name = %s" when missing).
    TFVDSQLCursorTable(TFVDDatabaseData& database, const std::string& tableName);
    ~TFVDSQLCursorTable() override;

    const std::string& TableName() const override { return FCursor.TableData().TableName(); }
    const std::vector<TFVDSQLFieldDef>& Fields() const override { return FFields; }
    void First() override;
    bool Next() override;
    void GetFieldValue(int field, TFVDVariant& value) const override;
    int64_t RecordCount() const override { return FCursor.TableData().RecordCount(); }
    int64_t Bookmark() const override;
    void GotoBookmark(int64_t bookmark) override;

    void Insert() override;
    void Edit() override;
    void SetFieldValue(int field, const TFVDVariant& value) override;
    void Post() override;
    void Cancel() override;
    void Delete() override;
    void BeginBatchUpdate() override { FCursor.BeginBatchUpdate(); }
    void EndBatchUpdate() override { FCursor.EndBatchUpdate(); }
    void CancelBatchUpdate() override { FCursor.CancelBatchUpdate(); }

    TFVDLocalCursor& Cursor() { return FCursor; }

private:
    enum Mode { Browse, Inserting, Editing };
    void Check(int result) const;

    mutable TFVDLocalCursor FCursor;
    std::vector<TFVDSQLFieldDef> FFields;
    std::vector<uint8_t> FRecord, FEdit, FPreEdit;
    bool FOnRecord = false;
    Mode FMode = Browse;
};

class TFVDSQLCursorDatabase : public TFVDSQLDatabase {
public:
    // memory: the database of tables named with MEMORY, when there is one.
    explicit TFVDSQLCursorDatabase(TFVDDatabaseData& database, TFVDDatabaseData* memory = nullptr)
        : FDatabase(database), FMemory(memory) {}

    std::unique_ptr<TFVDSQLTable> OpenTable(const std::string& name, bool inMemory) override;
    // Transactions belong to the database component; the table data has none of its own.
    void StartTransaction() override;
    void Commit() override;
    void Rollback() override;

private:
    TFVDDatabaseData& FDatabase;
    TFVDDatabaseData* FMemory;
};

}  // namespace fvd
