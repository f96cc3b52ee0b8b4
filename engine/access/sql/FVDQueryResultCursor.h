// The rows of a statement's result seen as a dataset cursor: read-only, in the result's
// order, both ways, with filters and Locate through the expression evaluator. Bookmarks are
// row positions in the result.
#pragma once

#include "engine/access/cursors/DatasetCursor.h"
#include "engine/access/expressions/Expression.h"
#include "engine/access/values/FieldSource.h"
#include "engine/access/sql/SqlTableAccess.h"

#include <memory>
#include <vector>

namespace fvd {

class FVDQueryResultCursor : public DatasetCursor, public TFVDFieldSource {
public:
    // The result must outlive the cursor.
    explicit FVDQueryResultCursor(TFVDSQLTable& result);

    std::vector<DatasetFieldDef> FieldDefs() const override;
    std::vector<DatasetIndexDef> IndexDefs() const override { return {}; }
    bool ReadOnly() const override { return true; }
    bool SetIndexName(const std::string& indexName) override { return indexName.empty(); }

    void First() override { FPos = -1; }
    void Last() override { FPos = long(FVisible.size()); }
    DatasetGetResult GetRecord(DatasetGetMode mode, DatasetRecord& buffer) override;
    bool GotoRecord(const DatasetRecord& record) override;
    int64_t RecordCount() override { return int64_t(FVisible.size()); }

    void InitRecord(DatasetRecord& buffer, bool forInsert) override;
    int Edit(DatasetRecord&) override { return -9; }
    int Post(DatasetRecord&, bool, const DatasetRecord*, std::string&) override { return -9; }
    void Cancel(DatasetRecord&, bool) override {}
    int Delete(const DatasetRecord&, std::string&) override { return -10; }

    bool FindKey(const std::vector<TFVDVariant>&, int, DatasetKeySearch) override { return false; }
    bool Locate(const std::vector<std::string>& fieldNames, const std::vector<TFVDVariant>& values,
                bool caseInsensitive, bool partialKey) override;
    void ActivateFilter(const std::string& text, bool caseInsensitive, bool partialCompare) override;
    void DeactivateFilter() override;
    int64_t LastAutoincValue(int fieldNo) override;

    // TFVDFieldSource, on the row being examined.
    int FindField(const std::string& tableName, const std::string& fieldName) const override;
    TFVDBaseFieldType FieldType(int field) const override;
    void GetFieldValue(int field, TFVDVariant& value) const override;

private:
    void ReadRow(size_t row, std::vector<TFVDVariant>& values) const;
    void RebuildView();

    TFVDSQLTable& FResult;
    std::vector<std::vector<TFVDVariant>> FRows;  // every row of the result
    std::vector<size_t> FVisible;                 // rows the filter lets through
    std::unique_ptr<TFVDExpression> FFilter;
    const std::vector<TFVDVariant>* FExamined = nullptr;
    long FPos = -1;
};

}  // namespace fvd
