// A statement's materialised result: named, typed columns and rows of engine values, built
// once by the statement and then only read (edits and deletions are refused). Rows compare
// field by field, case-sensitive, with two nulls equal and a null lower than any value, the
// order grouping, duplicate removal and unions rely on.
#pragma once

#include "engine/access/sql/SqlTableAccess.h"

#include <string>
#include <vector>

namespace fvd {

using TFVDSQLRow = std::vector<TFVDVariant>;

// <0, 0, >0 over the given columns (all when empty); descending columns reverse their order.
int CompareSQLRows(const TFVDSQLRow& a, const TFVDSQLRow& b, const std::vector<int>& columns = {},
                   const std::vector<bool>& descending = {});

class TFVDSQLRowSet : public TFVDSQLTable {
public:
    TFVDSQLRowSet(std::string name, std::vector<TFVDSQLFieldDef> fields);

    const std::string& TableName() const override { return FName; }
    const std::vector<TFVDSQLFieldDef>& Fields() const override { return FFields; }
    void First() override { FCurrent = -1; }
    bool Next() override;
    void GetFieldValue(int field, TFVDVariant& value) const override;
    int64_t RecordCount() const override { return int64_t(FRows.size()); }
    int64_t Bookmark() const override { return FCurrent; }
    void GotoBookmark(int64_t bookmark) override;

    // A result is read-only.
    void Insert() override;
    void Edit() override;
    void SetFieldValue(int field, const TFVDVariant& value) override;
    void Post() override;
    void Cancel() override {}
    void Delete() override;
    void BeginBatchUpdate() override {}
    void EndBatchUpdate() override {}
    void CancelBatchUpdate() override {}

    // Building the result.
    void AddRow(TFVDSQLRow row) { FRows.push_back(std::move(row)); }
    std::vector<TFVDSQLRow>& Rows() { return FRows; }
    const TFVDSQLRow& Row(size_t i) const { return FRows[i]; }
    // Stable sort on the given columns (all when empty).
    void Sort(const std::vector<int>& columns = {}, const std::vector<bool>& descending = {});
    // Keeps the first of each run of equal rows; sort first to remove every duplicate.
    void RemoveAdjacentDuplicates();
    void RenameField(int field, const std::string& name) { FFields[size_t(field)].Name = name; }

private:
    [[noreturn]] void ReadOnly() const;

    std::string FName;
    std::vector<TFVDSQLFieldDef> FFields;
    std::vector<TFVDSQLRow> FRows;
    int64_t FCurrent = -1;
};

}  // namespace fvd
