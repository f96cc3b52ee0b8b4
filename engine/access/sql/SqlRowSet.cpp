/*
 * Implements the in-memory result table and its row ordering. Rows live in FRows, and FCurrent
 * indexes the current row: -1 before the first, the row count after the last. Every edit method
 * throws through ReadOnly. CompareSQLRows drives Sort and RemoveAdjacentDuplicates.
 */
#include "engine/access/sql/SqlRowSet.h"

#include "engine/storage/base/FVDException.h"

#include <algorithm>

namespace fvd {

namespace {

int CompareValues(const TFVDVariant& a, const TFVDVariant& b) {
    // Nulls are settled before Compare: two nulls give 0, and a null sorts first, so (null, 5)
    // gives -1.
    if (a.IsNull() || b.IsNull()) return a.IsNull() == b.IsNull() ? 0 : (a.IsNull() ? -1 : 1);
    // Any Compare outcome other than lower or greater counts as equal.
    switch (a.Compare(b, false, false, false)) {
    case cmprLower: return -1;
    case cmprGreater: return 1;
    default: return 0;
    }
}

}  // namespace

int CompareSQLRows(const TFVDSQLRow& a, const TFVDSQLRow& b, const std::vector<int>& columns,
                   const std::vector<bool>& descending) {
    // With no columns given, values are compared position by position up to the shorter row, so
    // rows that agree on that common prefix compare 0 whatever their lengths.
    size_t n = columns.empty() ? std::min(a.size(), b.size()) : columns.size();
    for (size_t i = 0; i < n; ++i) {
        size_t c = columns.empty() ? i : size_t(columns[i]);
        int r = CompareValues(a[c], b[c]);
        // descending is indexed by position in the columns list, not by column number, and missing
        // entries sort ascending; with columns {2,0} and descending {true}, column 2 is reversed
        // and column 0 is ascending.
        if (r != 0) return i < descending.size() && descending[i] ? -r : r;
    }
    return 0;
}

TFVDSQLRowSet::TFVDSQLRowSet(std::string name, std::vector<TFVDSQLFieldDef> fields)
    : FName(std::move(name)), FFields(std::move(fields)) {}

bool TFVDSQLRowSet::Next() {
    // Stepping past the end parks FCurrent at the row count, so GetFieldValue throws until First
    // is called.
    if (FCurrent + 1 >= int64_t(FRows.size())) {
        FCurrent = int64_t(FRows.size());
        return false;
    }
    ++FCurrent;
    return true;
}

void TFVDSQLRowSet::GetFieldValue(int field, TFVDVariant& value) const {
    if (FCurrent < 0 || FCurrent >= int64_t(FRows.size())) throw EFVDException(native::RecordRetrievalFailed);
    value = FRows[size_t(FCurrent)].at(size_t(field));
}

void TFVDSQLRowSet::GotoBookmark(int64_t bookmark) {
    if (bookmark < 0 || bookmark >= int64_t(FRows.size())) throw EFVDException(native::RecordRetrievalFailed);
    FCurrent = bookmark;
}

void TFVDSQLRowSet::ReadOnly() const { throw EFVDException(native::CannotModifyReadOnly); }
void TFVDSQLRowSet::Insert() { ReadOnly(); }
void TFVDSQLRowSet::Edit() { ReadOnly(); }
void TFVDSQLRowSet::SetFieldValue(int, const TFVDVariant&) { ReadOnly(); }
void TFVDSQLRowSet::Post() { ReadOnly(); }
void TFVDSQLRowSet::Delete() { ReadOnly(); }

void TFVDSQLRowSet::Sort(const std::vector<int>& columns, const std::vector<bool>& descending) {
    std::stable_sort(FRows.begin(), FRows.end(), [&](const TFVDSQLRow& a, const TFVDSQLRow& b) {
        return CompareSQLRows(a, b, columns, descending) < 0;
    });
}

void TFVDSQLRowSet::RemoveAdjacentDuplicates() {
    // std::unique keeps the first of each run of equal rows, and erase drops the tail it leaves.
    auto end = std::unique(FRows.begin(), FRows.end(),
                           [](const TFVDSQLRow& a, const TFVDSQLRow& b) { return CompareSQLRows(a, b) == 0; });
    FRows.erase(end, FRows.end());
}

}  // namespace fvd
