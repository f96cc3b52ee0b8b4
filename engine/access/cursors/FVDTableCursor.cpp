/*
 * Adapts a TFVDLocalCursor to the DatasetCursor hooks. Reads go through the scratch buffer
 * FNative, and ToRecord copies field values and the bookmark into the dataset's record. Writes go
 * the other way: FromRecord fills FInsert or FEdit. Edit must come before an update Post, because
 * it puts the cursor back on the buffer's bookmark and snapshots the stored record into FPreEdit;
 * Post hands that snapshot to the cursor and clears it on success. Refused rows come back as
 * result codes together with the cursor's last message, not as exceptions.
 */
#include "engine/access/cursors/FVDTableCursor.h"

#include "engine/access/values/SQLParams.h"

#include <mutex>

namespace fvd {

namespace {

// Any mode other than Next or Prior maps to a read of the current record.
TFVDGetRecordMode ToCursorMode(DatasetGetMode m) {
    switch (m) {
        case DatasetGetMode::Next: return grmNext;
        case DatasetGetMode::Prior: return grmPrior;
        default: return grmCurrent;
    }
}

// Nulls are settled before Compare is asked: two nulls count as equal, and a null against a value
// does not. FromRecord uses this to skip BLOBs unchanged since the edit began.
bool SameValue(const TFVDVariant& a, const TFVDVariant& b) {
    if (a.IsNull() || b.IsNull()) return a.IsNull() == b.IsNull();
    TFVDCompareResult c = a.Compare(b, false, false, false);
    return c == cmprEqual || c == cmprBothNull;
}

}  // namespace

FVDTableCursor::FVDTableCursor(std::unique_ptr<TFVDLocalCursor> cursor, bool readOnly)
    : FCursor(std::move(cursor)), FReadOnly(readOnly) {
    // The scratch buffer is sized once from the cursor's record layout. GetRecord and GotoRecord
    // reuse it for every read.
    FNative = FCursor->AllocateRecordBuffer();
}

FVDTableCursor::~FVDTableCursor() {
    // The table is closed here only while the cursor still holds it open.
    if (FCursor && FCursor->IsOpen()) FCursor->CloseTable();
}

std::vector<DatasetFieldDef> FVDTableCursor::FieldDefs() const {
    std::vector<DatasetFieldDef> out;
    const auto& constraints = FCursor->TableData().ConstraintDefs();
    for (const auto& f : FCursor->FieldDefs()) {
        DatasetFieldDef d;
        d.Name = f.Name;
        d.DataType = f.BaseFieldType;
        // Only string types report a size; every other type reports 0.
        d.Size = IsStringType(f.BaseFieldType) ? f.FieldSize : 0;
        // Auto-increment fields get their values at post time; only NOT NULL makes a field required.
        for (const auto& c : constraints)
            if (c.Type == ctNotNull && SameName(c.TargetName, f.Name) && !IsAutoIncType(f.AdvancedFieldType)) d.Required = true;
        out.push_back(d);
    }
    return out;
}

std::vector<DatasetIndexDef> FVDTableCursor::IndexDefs() const {
    std::vector<DatasetIndexDef> out;
    for (const auto& i : FCursor->TableData().IndexDefs()) {
        DatasetIndexDef d;
        d.Name = i.Name;
        d.Primary = i.Primary;
        d.Unique = i.Unique;
        // Index columns are reported by field name only, in key order. Neither direction nor case
        // sensitivity of a column is carried over.
        for (const auto& c : i.Columns) d.Fields.push_back(c.FieldName);
        out.push_back(d);
    }
    return out;
}

bool FVDTableCursor::SetIndexName(const std::string& indexName) {
    FCursor->SetIndexName(indexName);
    // The cursor's SetIndexName reports no failure, so success is read back. An empty name always
    // succeeds (storage order); otherwise IsIndexApplied tells whether the name matched an index.
    return indexName.empty() || FCursor->IsIndexApplied();
}

void FVDTableCursor::ToRecord(uint8_t* native, DatasetRecord& record) {
    int n = FCursor->FieldCount();
    // Resizing keeps exactly one value per cursor field, whatever the record held before.
    record.Values.resize(size_t(n));
    for (int i = 0; i < n; ++i) FCursor->GetFieldValue(native, i, record.Values[size_t(i)]);
    // The bookmark sits at BookmarkOffset in the native buffer: first the record identifier, then
    // at offset 6 the flag byte. ItemNo is narrowed to int16_t here, and GotoRecord widens it back
    // to uint16_t.
    TFVDPageItemID id = TFVDPageItemID::Load(native + FCursor->BookmarkOffset());
    record.Bookmark = {id.PageNo, int16_t(id.PageItemNo)};
    record.BookmarkFlag = native[FCursor->BookmarkOffset() + 6];
}

void FVDTableCursor::FromRecord(const DatasetRecord& record, uint8_t* native, const DatasetRecord* before) {
    const auto& defs = FCursor->FieldDefs();
    // The loop stops at the shorter of the field list and the record's values. Native fields
    // beyond the record's values keep what they held.
    for (size_t i = 0; i < defs.size() && i < record.Values.size(); ++i) {
        const TFVDVariant& v = record.Values[i];
        // BLOB values are handed over only when they changed, so an update does not write
        // the unchanged memos again.
        if (defs[i].IsBlob()) {
            if (before && i < before->Values.size() && SameValue(before->Values[i], v)) continue;
            // With no earlier image, a null BLOB is not written, so the native buffer keeps the
            // value it was initialised with.
            if (!before && v.IsNull()) continue;
        }
        FCursor->SetFieldValue(native, int(i), v);
    }
}

DatasetGetResult FVDTableCursor::GetRecord(DatasetGetMode mode, DatasetRecord& buffer) {
    // The cursor fills FNative and moves its position. Only grrOK copies into the dataset's
    // buffer, so BOF, EOF and errors leave that buffer untouched.
    switch (FCursor->GetRecordBuffer(FNative.data(), ToCursorMode(mode))) {
        case grrOK:
            ToRecord(FNative.data(), buffer);
            return DatasetGetResult::OK;
        case grrBOF: return DatasetGetResult::BOF;
        case grrEOF: return DatasetGetResult::EOF_;
        default: return DatasetGetResult::Error;
    }
}

// The record is read by its identifier and the cursor placed on it directly; a record that is
// gone, or that the view no longer shows, cannot be gone to.
bool FVDTableCursor::GotoRecord(const DatasetRecord& record) {
    // A negative page number names no stored record.
    if (record.Bookmark.PageNo < 0) return false;
    TFVDPageItemID id{record.Bookmark.PageNo, uint16_t(record.Bookmark.ItemNo)};
    {
        // The table lock is held only for the read itself. The visibility check and the
        // repositioning below run after it is released.
        std::lock_guard<std::recursive_mutex> lock(FCursor->TableData().Lock());
        if (!FCursor->TableData().ReadRecord(id, FNative.data())) return false;
    }
    // Visibility is checked only when the view is restricted. In an unrestricted view, any record
    // that can be read qualifies.
    if (FCursor->IsViewRestricted() && !FCursor->IsRecordVisible(FNative.data())) return false;
    // Both edge flags are false, so the cursor stands on the record. RestorePosition also forgets
    // the cached bitmap slot.
    FCursor->RestorePosition({id, false, false});
    return true;
}

void FVDTableCursor::InitRecord(DatasetRecord& buffer, bool forInsert) {
    // An insert gets its own buffer FInsert; any other init reuses the read scratch FNative.
    // Either one is reallocated fresh before the cursor fills in nulls and defaults.
    std::vector<uint8_t>& native = forInsert ? FInsert : FNative;
    native = FCursor->AllocateRecordBuffer();
    FCursor->InternalInitRecord(native.data(), forInsert);
    ToRecord(native.data(), buffer);
}

int FVDTableCursor::Edit(DatasetRecord& buffer) {
    // readOnly refuses the edit before the cursor is asked; the cursor's own refusal code from
    // InternalEdit is passed on as it is.
    if (FReadOnly) return crTemporaryUpdate;
    int code = FCursor->InternalEdit();
    if (code != crOK) return code;
    // The cursor moves to the record the buffer names. A record that is gone, or no longer
    // visible, reports crRecordDeleted.
    if (!GotoRecord(buffer)) return crRecordDeleted;
    FPreEdit = FCursor->AllocateRecordBuffer();
    // FPreEdit holds the stored image as read now, not the dataset's values. FEdit starts as its
    // copy, so fields that FromRecord skips (unchanged BLOBs) keep their stored contents in the
    // posted buffer.
    if (FCursor->GetRecordBuffer(FPreEdit.data(), grmCurrent) != grrOK) return crRecordDeleted;
    FEdit = FPreEdit;
    return crOK;
}

int FVDTableCursor::Post(DatasetRecord& buffer, bool insert, const DatasetRecord* preEdit, std::string& errorMessage) {
    std::vector<uint8_t>& native = insert ? FInsert : FEdit;
    // An insert posted without InitRecord, or an update posted without Edit, gets a freshly
    // allocated buffer here.
    if (native.empty()) native = FCursor->AllocateRecordBuffer();
    // Only an update compares BLOBs against preEdit. An insert passes null, so every non-null BLOB
    // is written.
    FromRecord(buffer, native.data(), insert ? nullptr : preEdit);
    int code = insert ? FCursor->InternalPost(native.data(), true)
                      : FCursor->InternalPost(native.data(), false, FPreEdit.empty() ? nullptr : FPreEdit.data());
    if (code != crOK) {
        // On failure the native buffer and FPreEdit are kept, and so are the values in the
        // dataset's buffer, so a later Post of the corrected row reuses them.
        errorMessage = FCursor->LastErrorMessage();
        return code;
    }
    // The stored values come back: auto-increment fields got theirs while posting, and the
    // record is found again by its key.
    const auto& defs = FCursor->FieldDefs();
    // BLOB values are not read back, so the dataset buffer keeps the BLOBs it already holds.
    for (size_t i = 0; i < defs.size() && i < buffer.Values.size(); ++i)
        if (!defs[i].IsBlob()) FCursor->GetFieldValue(native.data(), int(i), buffer.Values[i]);
    // The bookmark is taken from the native buffer after InternalPost. Unlike ToRecord, this step
    // leaves BookmarkFlag unchanged.
    TFVDPageItemID id = TFVDPageItemID::Load(native.data() + FCursor->BookmarkOffset());
    buffer.Bookmark = {id.PageNo, int16_t(id.PageItemNo)};
    // An empty buffer means no insert or edit is pending; a later Cancel then has nothing to hand
    // to the cursor.
    native.clear();
    if (!insert) FPreEdit.clear();
    return crOK;
}

void FVDTableCursor::Cancel(DatasetRecord&, bool insert) {
    std::vector<uint8_t>& native = insert ? FInsert : FEdit;
    // The cursor hears of the cancel only when a buffer is pending. Cancelling twice, or with
    // nothing begun, only clears.
    if (!native.empty()) FCursor->InternalCancel(native.data(), insert);
    native.clear();
    if (!insert) FPreEdit.clear();
}

int FVDTableCursor::Delete(const DatasetRecord& buffer, std::string& errorMessage) {
    if (FReadOnly) return crTemporaryDelete;
    // Delete reads the stored record itself rather than using the dataset's values. A record that
    // is gone or filtered out gives crRecordDeletedOnDelete.
    if (!GotoRecord(buffer)) return crRecordDeletedOnDelete;
    std::vector<uint8_t> stored = FCursor->AllocateRecordBuffer();
    if (FCursor->GetRecordBuffer(stored.data(), grmCurrent) != grrOK) return crRecordDeletedOnDelete;
    int code = FCursor->InternalDelete(stored.data());
    if (code != crOK) errorMessage = FCursor->LastErrorMessage();
    return code;
}

bool FVDTableCursor::FindKey(const std::vector<TFVDVariant>& key, int keyFieldCount, DatasetKeySearch how) {
    // A keyFieldCount of 0 means all key values, and a count above key.size() is clipped to it.
    // For example, with 3 values and a count of 2, the search uses the first two; with a count of
    // 0 it uses all three.
    std::vector<TFVDVariant> values(key.begin(), key.begin() + std::min<size_t>(key.size(), size_t(keyFieldCount ? keyFieldCount : int(key.size()))));
    switch (how) {
        case DatasetKeySearch::Equal: return FCursor->FindKey(values, scEqual);
        // Greater maps to an exclusive nearest search; every other non-Equal mode maps to an
        // inclusive one.
        case DatasetKeySearch::Greater: return FCursor->FindNearest(values, true);
        default: return FCursor->FindNearest(values, false);
    }
}

bool FVDTableCursor::Locate(const std::vector<std::string>& fieldNames, const std::vector<TFVDVariant>& values,
                            bool caseInsensitive, bool partialKey) {
    return FCursor->Locate(fieldNames, values, caseInsensitive, partialKey);
}

void FVDTableCursor::ActivateFilter(const std::string& text, bool caseInsensitive, bool partialCompare) {
    FCursor->ActivateFilters(text, caseInsensitive, partialCompare);
}

}  // namespace fvd
