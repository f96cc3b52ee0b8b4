// What the SQL statements need from the tables they read and change: an open view of one
// table that walks its rows, reads and writes fields, inserts, edits, deletes and groups its
// changes in a batch that reaches the file at once or not at all; and the database that
// opens such views by name (without regard to case), takes table locks and transactions.
// The cursor layer implements both; the statements know nothing else of storage.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/access/values/Variant.h"
#include "engine/storage/records/AdvancedFieldTypes.h"

namespace fvd {

struct TFVDSQLFieldDef {
    std::string Name;        // as the table defines it
    TFVDBaseFieldType Type = bftUnknown;
    int32_t Size = 0;
    std::string TableName;   // the table or alias the field comes from; may be empty
    bool Computed = false;   // a result column holding an expression's value, not a stored field
};

class TFVDSQLTable {
public:
    virtual ~TFVDSQLTable() = default;

    virtual const std::string& TableName() const = 0;
    virtual const std::vector<TFVDSQLFieldDef>& Fields() const = 0;

    // Navigation: First sets the view before its first row; Next moves to the following row
    // and answers false past the last one.
    virtual void First() = 0;
    virtual bool Next() = 0;
    virtual void GetFieldValue(int field, TFVDVariant& value) const = 0;
    virtual int64_t RecordCount() const = 0;
    // The current row's identity, valid while the row exists.
    virtual int64_t Bookmark() const = 0;
    virtual void GotoBookmark(int64_t bookmark) = 0;
    // Asks First and Next to walk the rows in ascending order of orderFields (nulls first),
    // with only readFields read meanwhile; false leaves the usual order. A table answers
    // yes when it can do so cheaply (from an index's entries alone).
    virtual bool UseOrder(const std::vector<int>& /*orderFields*/, const std::vector<int>& /*readFields*/) {
        return false;
    }
    // Asks First and Next to walk at least the rows whose fields hold these integer values
    // (one per field), and as few others as an index allows; false leaves every row. The
    // caller still tests each row.
    virtual bool UseKeyRange(const std::vector<int>& /*fields*/, const std::vector<TFVDVariant>& /*values*/) {
        return false;
    }

    // The insert and update protocol: Insert or Edit, SetFieldValue..., then Post or Cancel.
    // A null value clears the field. Delete removes the current row.
    virtual void Insert() = 0;
    virtual void Edit() = 0;
    virtual void SetFieldValue(int field, const TFVDVariant& value) = 0;
    virtual void Post() = 0;
    virtual void Cancel() = 0;
    virtual void Delete() = 0;

    // Changes between Begin and End reach the file together; Cancel undoes all of them.
    virtual void BeginBatchUpdate() = 0;
    virtual void EndBatchUpdate() = 0;
    virtual void CancelBatchUpdate() = 0;

    // -1 when the table has no field of that name.
    int FindField(const std::string& name) const;
};

enum TFVDSQLLockType { ltRW, ltXIRW };

// Definitions that table and index statements hand to the database.
struct TFVDSQLColumnDef {
    std::string Name;
    TFVDAdvancedFieldType Type = aftUnknown;
    int32_t Size = 0;       // text and byte fields
    bool Required = false;  // NOT NULL
    TFVDVariant Default;    // DEFAULT; null for none
};

// What ALTER TABLE changes: fields added, replaced (by name) and dropped.
struct TFVDSQLTableChange {
    std::vector<TFVDSQLColumnDef> Add, Modify;
    std::vector<std::string> Drop;
};

struct TFVDSQLIndexColumn {
    std::string FieldName;
    bool Descending = false;
    bool CaseInsensitive = false;
};

struct TFVDSQLIndexDef {
    std::string Name;
    bool Primary = false;
    bool Unique = false;
    std::vector<TFVDSQLIndexColumn> Columns;
};

class TFVDSQLDatabase {
public:
    virtual ~TFVDSQLDatabase() = default;

    // Raises the cursor layer's error when the table does not exist. inMemory asks for the
    // table of that name in the in-memory database.
    virtual std::unique_ptr<TFVDSQLTable> OpenTable(const std::string& name, bool inMemory) = 0;

    // Table locks of a statement; false when the lock is held elsewhere. Single-user
    // databases grant every lock at once.
    virtual bool LockTable(TFVDSQLTable& /*table*/, TFVDSQLLockType /*type*/) { return true; }
    virtual void UnlockTable(TFVDSQLTable& /*table*/, TFVDSQLLockType /*type*/) {}

    virtual bool InTransaction() const { return false; }
    // A statement outside a transaction is undone as a whole when it fails, where the
    // database can (TFVDDatabaseData::UndoStatement).
    virtual void BeginStatement() {}
    virtual void UndoStatement(bool /*whole*/) {}
    virtual void StartTransaction() = 0;
    virtual void Commit() = 0;
    virtual void Rollback() = 0;

    // Table and index definitions; a database that does not keep them refuses with 30040.
    virtual bool TableExists(const std::string& name);
    virtual void CreateTable(const std::string& name, const std::vector<TFVDSQLColumnDef>& columns,
                             const std::vector<TFVDSQLIndexDef>& indexes);
    virtual void DropTable(const std::string& name);
    virtual void EmptyTable(const std::string& name);
    virtual void RenameTable(const std::string& name, const std::string& newName);
    virtual void AlterTable(const std::string& name, const TFVDSQLTableChange& change);
    virtual void CreateIndex(const std::string& table, const TFVDSQLIndexDef& index);
    virtual void DropIndex(const std::string& table, const std::string& index);
};

}  // namespace fvd
