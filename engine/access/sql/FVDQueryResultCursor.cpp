/*
 * Presents a statement's result as a read-only, two-way dataset cursor. The constructor copies
 * every row into FRows once. RebuildView then lists in FVisible the rows the filter passes.
 * Navigation moves FPos over FVisible, and bookmarks carry row indexes into FRows. Filters and
 * Locate evaluate expressions through the TFVDFieldSource side: they point FExamined at the row
 * under test, so that GetFieldValue reads that row.
 */
#include "engine/access/sql/FVDQueryResultCursor.h"

#include "engine/access/values/SQLParams.h"
#include "engine/storage/base/FVDException.h"

#include <algorithm>

namespace fvd {

// The rows are read once: query results of the dossier are small, and reading them whole
// lets the dataset move backwards and filter, which the statement's result cannot.
FVDQueryResultCursor::FVDQueryResultCursor(TFVDSQLTable& result) : FResult(result) {
    // Each row holds one value per result field, taken in field order.
    size_t n = FResult.Fields().size();
    FResult.First();
    while (FResult.Next()) {
        std::vector<TFVDVariant> row(n);
        for (size_t i = 0; i < n; ++i) FResult.GetFieldValue(int(i), row[i]);
        FRows.push_back(std::move(row));
    }
    // With no filter yet, every row is visible and the cursor starts before the first row.
    RebuildView();
}

std::vector<DatasetFieldDef> FVDQueryResultCursor::FieldDefs() const {
    std::vector<DatasetFieldDef> out;
    // Only string fields report a size; every other type reports 0.
    for (const auto& f : FResult.Fields()) out.push_back({f.Name, f.Type, IsStringType(f.Type) ? f.Size : 0, false});
    return out;
}

// Each row is tried in turn, and FVisible stays in ascending row order, which GotoRecord's binary
// search relies on. Any filter change resets the position to before the first row.
void FVDQueryResultCursor::RebuildView() {
    FVisible.clear();
    for (size_t i = 0; i < FRows.size(); ++i) {
        // The filter's field reads go to GetFieldValue, which reads through FExamined, so the row
        // under test must be set before GetResult.
        FExamined = &FRows[i];
        if (!FFilter || FFilter->GetResult()) FVisible.push_back(i);
    }
    FExamined = nullptr;
    FPos = -1;
}

DatasetGetResult FVDQueryResultCursor::GetRecord(DatasetGetMode mode, DatasetRecord& buffer) {
    long n = long(FVisible.size());
    if (mode == DatasetGetMode::Next) {
        // FPos runs from -1 (before the first row) to n (past the last). For example, with 3
        // visible rows and FPos 2, Next sets FPos to 3 and returns EOF_.
        if (FPos >= n - 1) {
            FPos = n;
            return DatasetGetResult::EOF_;
        }
        ++FPos;
    } else if (mode == DatasetGetMode::Prior) {
        // Prior from the first row, or from before it, parks at -1 and returns BOF.
        if (FPos <= 0) {
            FPos = -1;
            return DatasetGetResult::BOF;
        }
        --FPos;
    } else if (FPos < 0 || FPos >= n) {
        return DatasetGetResult::Error;
    }
    size_t row = FVisible[size_t(FPos)];
    buffer.Values = FRows[row];
    // The bookmark is the row's index in FRows, not its position among the visible rows, so it
    // stays valid when the filter changes.
    buffer.Bookmark = {int32_t(row), 0};
    buffer.BookmarkFlag = 0;
    return DatasetGetResult::OK;
}

bool FVDQueryResultCursor::GotoRecord(const DatasetRecord& record) {
    if (record.Bookmark.PageNo < 0) return false;
    // The visible rows are in ascending row order.
    auto at = std::lower_bound(FVisible.begin(), FVisible.end(), size_t(record.Bookmark.PageNo));
    // The row may exist but be filtered out; the cursor then stays where it was.
    if (at == FVisible.end() || *at != size_t(record.Bookmark.PageNo)) return false;
    FPos = long(at - FVisible.begin());
    return true;
}

// Each field gets a value of its type; the insert flag is ignored because the cursor never writes.
void FVDQueryResultCursor::InitRecord(DatasetRecord& buffer, bool) {
    buffer.Values.clear();
    for (const auto& f : FResult.Fields()) buffer.Values.emplace_back(f.Type);
}

bool FVDQueryResultCursor::Locate(const std::vector<std::string>& fieldNames, const std::vector<TFVDVariant>& values,
                                  bool caseInsensitive, bool partialKey) {
    // The expression is built for each call and reads the cursor's fields through this object.
    TFVDExpression e;
    e.ParseForLocate(this, fieldNames, values, caseInsensitive, partialKey);
    // The search always starts at the first visible row and stops at the first match, whatever the
    // current position.
    for (size_t i = 0; i < FVisible.size(); ++i) {
        FExamined = &FRows[FVisible[i]];
        if (e.GetResult()) {
            FPos = long(i);
            FExamined = nullptr;
            return true;
        }
    }
    FExamined = nullptr;
    return false;
}

void FVDQueryResultCursor::ActivateFilter(const std::string& text, bool caseInsensitive, bool partialCompare) {
    auto e = std::make_unique<TFVDExpression>();
    e->ParseForFilter(this, text, partialCompare, caseInsensitive);
    // The expression is parsed before it replaces the old one, so a failing parse keeps the
    // previous filter.
    FFilter = std::move(e);
    RebuildView();
}

void FVDQueryResultCursor::DeactivateFilter() {
    FFilter.reset();
    RebuildView();
}

// A statement's result generates no values.
int64_t FVDQueryResultCursor::LastAutoincValue(int fieldNo) {
    const auto& fields = FResult.Fields();
    // An out-of-range field number gives an empty field name in the error.
    std::string name = fieldNo >= 0 && size_t(fieldNo) < fields.size() ? fields[size_t(fieldNo)].Name : std::string();
    throw EFVDException(native::NoSequenceLastValue, name);
}

// The table name is ignored, since the result has one set of fields. A name that two fields carry
// is ambiguous, not the first match.
int FVDQueryResultCursor::FindField(const std::string&, const std::string& fieldName) const {
    const auto& fields = FResult.Fields();
    int found = kFieldNotFound;
    for (size_t i = 0; i < fields.size(); ++i)
        if (SameName(fields[i].Name, fieldName)) {
            if (found != kFieldNotFound) return kFieldAmbiguous;
            found = int(i);
        }
    return found;
}

TFVDBaseFieldType FVDQueryResultCursor::FieldType(int field) const { return FResult.Fields()[size_t(field)].Type; }

void FVDQueryResultCursor::GetFieldValue(int field, TFVDVariant& value) const {
    // Outside a filter or Locate scan, no row is examined, and each field reads as a value of its
    // type only.
    value = FExamined ? (*FExamined)[size_t(field)] : TFVDVariant(FieldType(field));
}

}  // namespace fvd
