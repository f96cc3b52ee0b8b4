// A select whose rows go out as they are read: no result set is built, so printing a large
// table costs one pass over it and no copy of its rows. Only a select that would give the
// same rows in the same order from one pass qualifies: one source, no grouping or
// aggregate, no DISTINCT, ORDER BY, TOP or INTO. The source stays open until the select is
// freed; a failure while reading goes to whoever walks the result, rows before it given.
#include "engine/access/sql/SqlSelect.h"

#include "engine/access/sql/SqlExprFields.h"
#include "engine/storage/base/FVDException.h"

#include <algorithm>

namespace fvd {

class TFVDSQLSelect::StreamedRows : public TFVDSQLTable {
public:
    StreamedRows(TFVDSQLSelect& select, std::vector<OutputColumn> columns)
        : LSelect(select), FColumns(std::move(columns)), FName("TEMPORARY_TABLE_STREAM") {
        for (const OutputColumn& c : FColumns) FFields.push_back(c.Def);
    }

    const std::string& TableName() const override { return FName; }
    const std::vector<TFVDSQLFieldDef>& Fields() const override { return FFields; }
    void First() override {
        LSelect.FViews.front()->First();
        FRowNumber = 0;
        FOnRow = false;
    }
    bool Next() override {
        TFVDSQLTable& table = *LSelect.FViews.front();
        FOnRow = false;
        while (table.Next()) {
            if (!IsTrue(LSelect.FWhere.get())) continue;
            LSelect.FSource.SetRowNumber(++FRowNumber);
            FOnRow = true;
            return true;
        }
        return false;
    }
    void GetFieldValue(int field, TFVDVariant& value) const override {
        if (!FOnRow || field < 0 || field >= int(FColumns.size())) throw EFVDException(native::RecordRetrievalFailed);
        const OutputColumn& c = FColumns[size_t(field)];
        if (c.Expr) value = c.Expr->GetDataValue();
        else LSelect.FSource.GetFieldValue(c.SourceField, value);
    }
    int64_t RecordCount() const override { return -1; }  // not known before the last row
    int64_t Bookmark() const override { throw EFVDException(native::RecordRetrievalFailed); }
    void GotoBookmark(int64_t) override { throw EFVDException(native::RecordRetrievalFailed); }

    void Insert() override { ReadOnly(); }
    void Edit() override { ReadOnly(); }
    void SetFieldValue(int, const TFVDVariant&) override { ReadOnly(); }
    void Post() override { ReadOnly(); }
    void Cancel() override {}
    void Delete() override { ReadOnly(); }
    void BeginBatchUpdate() override {}
    void EndBatchUpdate() override {}
    void CancelBatchUpdate() override {}

private:
    [[noreturn]] static void ReadOnly() { throw EFVDException(native::CannotModifyReadOnly); }

    TFVDSQLSelect& LSelect;
    std::vector<OutputColumn> FColumns;
    std::vector<TFVDSQLFieldDef> FFields;
    std::string FName;
    int64_t FRowNumber = 0;
    bool FOnRow = false;
};

bool TFVDSQLSelect::CanStream(const std::vector<OutputColumn>& columns) const {
    if (FViews.size() != 1 || !FGroupBy.empty() || FHaving || FDistinct || !FOrderBy.empty() || FTopRowCount >= 0 ||
        FFirstRowNo >= 0 || HasInto())
        return false;
    return std::none_of(columns.begin(), columns.end(), [](const OutputColumn& c) { return c.Expr && c.Expr->IsAggregated(); });
}

void TFVDSQLSelect::Stream(std::vector<OutputColumn> columns) {
    FStreamed = std::make_unique<StreamedRows>(*this, std::move(columns));
    FStreamed->First();
}

TFVDSQLTable* TFVDSQLSelect::GetResultCursor() {
    if (FStreamed) return FStreamed.get();
    return FResult.get();
}

}  // namespace fvd
