// The dossier's tables as the SQL statements see them: each statement table is an engine
// cursor on the shared table data; a bookmark is the record's identifier, and going to it
// reads the stored record without moving the cursor, which is all that the statements'
// collect-then-change passes need. Row failures raise (EFVDEngineError with the cursor's code).
#pragma once

#include <memory>
#include <vector>

#include "engine/access/cursors/IndexOrderReader.h"
#include "engine/access/cursors/LocalCursor.h"
#include "engine/access/expressions/Expression.h"
#include "engine/access/sql/SqlTableAccess.h"

namespace fvd {

class FVDQuerySqlTable : public TFVDSQLTable {
public:
    explicit FVDQuerySqlTable(std::unique_ptr<TFVDLocalCursor> cursor);
    ~FVDQuerySqlTable() override;

    const std::string& TableName() const override { return FCursor->TableName(); }
    const std::vector<TFVDSQLFieldDef>& Fields() const override { return FFields; }
    void First() override;
    bool Next() override;
    void GetFieldValue(int field, TFVDVariant& value) const override;
    int64_t RecordCount() const override { return FCursor->GetRecordCount(); }
    int64_t Bookmark() const override;
    void GotoBookmark(int64_t bookmark) override;
    // Served by an index that holds the fields whole, on a view without filter or range.
    bool UseOrder(const std::vector<int>& orderFields, const std::vector<int>& readFields) override;
    // The integer equalities as the cursor's own filter, when an index leads with one of them.
    bool UseKeyRange(const std::vector<int>& fields, const std::vector<TFVDVariant>& values) override;

    void Insert() override;
    void Edit() override;
    void SetFieldValue(int field, const TFVDVariant& value) override;
    void Post() override;
    void Cancel() override;
    void Delete() override;

    void BeginBatchUpdate() override { FCursor->BeginBatchUpdate(); }
    void EndBatchUpdate() override { FCursor->EndBatchUpdate(); }
    void CancelBatchUpdate() override { FCursor->CancelBatchUpdate(); }

private:
    void ReadWholeRowIfPartial();

    enum class Mode { Browse, Inserting, Editing };
    std::unique_ptr<TFVDLocalCursor> FCursor;
    std::unique_ptr<TFVDIndexOrderReader> FOrder;  // set by UseOrder
    std::unique_ptr<TFVDExpression> FKeyFilter;    // set by UseKeyRange
    std::vector<TFVDSQLFieldDef> FFields;
    std::vector<uint8_t> FCurrent;  // the current record, with its bookmark
    std::vector<uint8_t> FBuffer;   // the record being inserted or edited
    std::vector<uint8_t> FPreEdit;
    Mode FMode = Mode::Browse;
};

// The statements' database on an open dossier (or any database data).
class FVDQuerySqlDatabase : public TFVDSQLDatabase {
public:
    explicit FVDQuerySqlDatabase(TFVDDatabaseData& data) : FData(data) {}

    // In-memory tables are not part of a dossier: "Table not found" for them.
    std::unique_ptr<TFVDSQLTable> OpenTable(const std::string& name, bool inMemory) override;
    // The migration runs no explicit transactions; statements that ask for one are refused.
    void StartTransaction() override;
    void Commit() override;
    void Rollback() override;
    void BeginStatement() override { FData.BeginStatement(); }
    void UndoStatement(bool whole) override { FData.UndoStatement(whole); }

    bool TableExists(const std::string& name) override;
    void CreateTable(const std::string& name, const std::vector<TFVDSQLColumnDef>& columns,
                     const std::vector<TFVDSQLIndexDef>& indexes) override;
    void DropTable(const std::string& name) override;
    void EmptyTable(const std::string& name) override;
    void RenameTable(const std::string& name, const std::string& newName) override;
    void AlterTable(const std::string& name, const TFVDSQLTableChange& change) override;
    void CreateIndex(const std::string& table, const TFVDSQLIndexDef& index) override;
    void DropIndex(const std::string& table, const std::string& index) override;

private:
    TFVDDatabaseData& FData;
};

}  // namespace fvd
