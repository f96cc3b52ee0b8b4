// The cursor's row protocol: init, post, cancel, delete, batch updates and constraint checks.
#include <algorithm>
#include <cstring>

#include "engine/access/cursors/LocalCursor.h"
#include "engine/storage/base/FVDException.h"
#include "engine/storage/catalogue/TableListFile.h"

namespace fvd {

namespace {

// A stored minimum or maximum of a CHECK constraint as an engine value.
TFVDVariant ValueOf(const TFVDStoredValue& stored) {
    // The variant is typed from the stored data type; the bytes are copied in only when the bound
    // is not null.
    TFVDVariant v(TFVDBaseFieldType(stored.DataType));
    if (!stored.IsNull) v.SetData(stored.Data.data(), stored.Data.size(), TFVDBaseFieldType(stored.DataType));
    return v;
}

}  // namespace

// Stores the code and message as the cursor's last error and returns the code, so callers can end
// with `return Fail(...)`.
int TFVDLocalCursor::Fail(int Code, const std::string& Message) {
    FLastErrorCode = Code;
    FLastErrorMessage = Message;
    return Code;
}

// Must be called from inside a catch handler. A key violation becomes crConstraintViolated with
// the exception's text; any other kind rethrows the exception being handled, so it reaches the
// caller of the post.
int TFVDLocalCursor::RefusedRow(const EFVDException& e) {
    if (e.Kind() != ErrorKind::KeyViolation) throw;
    return Fail(crConstraintViolated, e.what());
}

// The buffer is zeroed and every field marked null before defaults are applied, so defaults
// overwrite the nulls only for fields that have one. Temporary tables get no defaults. The
// bookmark is empty and flagged inserted or current.
void TFVDLocalCursor::InternalInitRecord(uint8_t* RecordBuffer, bool Insert) {
    TableData();
    std::memset(RecordBuffer, 0, size_t(RecordSize()));
    for (int i = 0; i < FieldCount(); ++i) RecordLayout::SetNull(RecordBuffer, i, true);
    if (Insert && !FTable->IsTemporary()) FTable->ApplyDefaultValues(RecordBuffer);
    SetBookmark(RecordBuffer, {}, Insert ? bfInserted : bfCurrent);
}

// Editing only refuses temporary tables; the row itself is checked and written at post time.
int TFVDLocalCursor::InternalEdit() {
    TableData();
    FLastErrorCode = crOK;
    if (FTable->IsTemporary()) return Fail(crTemporaryUpdate, "Cannot update record in temporary mode");
    return crOK;
}

// Runs under the table lock: autoincs for inserts, constraint checks for non-temporary tables,
// then insert or update. preEdit is the row as read before editing; when given, an update is
// refused if the stored row no longer matches it.
int TFVDLocalCursor::InternalPost(uint8_t* RecordBuffer, bool Insert, const uint8_t* preEdit) {
    TableData();
    std::lock_guard lock(FTable->Lock());
    FLastErrorCode = crOK;
    FLastErrorMessage.clear();
    if (!Insert && FTable->IsTemporary()) return Fail(crTemporaryUpdate, "Cannot update record in temporary mode");
    if (Insert) {
        // Counters are refreshed before ApplyAutoincs, so autoinc fields are filled from the
        // refreshed counters.
        FTable->RefreshCounters();
        try {
            FTable->ApplyAutoincs(RecordBuffer);
        } catch (const EFVDException& e) {
            return RefusedRow(e);
        }
    }
    if (!FTable->IsTemporary()) {
        try {
            CheckConstraints(RecordBuffer, Insert, preEdit);
        } catch (const EFVDException& e) {
            return RefusedRow(e);
        }
    }
    if (Insert) {
        // Currency is taken before the insert, because the insert advances the table state and
        // would make the bitmap look outdated afterwards.
        const bool bitmapWasCurrent = FBitmap.IsCurrent(FTable->TableState(), FIndexID);
        TFVDPageItemID id;
        bool stored = false;
        try {
            stored = FTable->InsertRecord(RecordBuffer, id);
        } catch (const EFVDException& e) {
            // A refused insert inside a batch update cancels the whole batch, which also rolls
            // back the batch's earlier rows.
            if (FTable->InBatchUpdate()) CancelBatchUpdate();
            return RefusedRow(e);
        }
        if (!stored) return Fail(crInsertFailed, "Cannot insert record");
        SetBookmark(RecordBuffer, id, bfInserted);
        // An own insert keeps a storage-order bitmap current; an index-ordered one is rebuilt.
        if (bitmapWasCurrent && FIndexID < 0 && !FRange) {
            std::vector<TFVDPageItemID> ids;
            for (int64_t i = 0; i < FBitmap.Count(); ++i) ids.push_back(FBitmap.At(i));
            if (IsRecordVisible(RecordBuffer)) ids.push_back(id);
            FBitmap.Fill(std::move(ids), FTable->TableState(), FIndexID);
        } else {
            FBitmap.Clear();
        }
        SetPosition(id);
        FBitmapPos = -1;
        return crOK;
    }
    // For an update, the row is read again by its bookmark. A missing row gives crRecordDeleted. A
    // row that differs from preEdit gives crRecordChanged. Without preEdit, the change check is
    // skipped.
    const TFVDPageItemID id = BookmarkOf(RecordBuffer);
    std::vector<uint8_t> stored(size_t(RecordSize()), 0);
    if (!ReadByID(id, stored.data())) return Fail(crRecordDeleted, "Record was deleted by another user");
    if (preEdit && !FTable->SameRecord(stored.data(), preEdit))
        return Fail(crRecordChanged, "Record was changed by another user");
    bool updated = false;
    try {
        updated = FTable->UpdateRecord(RecordBuffer, id);
    } catch (const EFVDException& e) {
        if (FTable->InBatchUpdate()) CancelBatchUpdate();
        return RefusedRow(e);
    }
    if (!updated) return Fail(crUpdateFailed, "Cannot update record");
    // Every successful update clears the bitmap, because the changed row may enter or leave the
    // view or move in index order.
    FBitmap.Clear();
    return crOK;
}

// Pending BLOB values of the buffer are always dropped. For an insert, the BLOB fields are also
// zeroed and set null, so the buffer keeps no id of a BLOB that was never stored.
void TFVDLocalCursor::InternalCancel(uint8_t* RecordBuffer, bool Insert) {
    TableData();
    std::lock_guard lock(FTable->Lock());
    FTable->DiscardBlobs(RecordBuffer);
    if (!Insert) return;
    for (int i = 0; i < FieldCount(); ++i) {
        const TFVDFieldDef& f = FieldDefs()[size_t(i)];
        if (!f.IsBlob()) continue;
        std::memset(RecordBuffer + f.MemoryOffset, 0, size_t(f.MemoryDataSize));
        RecordLayout::SetNull(RecordBuffer, i, true);
    }
}

// The stored row is compared with the buffer itself rather than a pre-edit copy. Unlike post, any
// exception from DeleteRecord becomes crDeleteFailed with its message instead of being rethrown.
int TFVDLocalCursor::InternalDelete(const uint8_t* RecordBuffer) {
    TableData();
    std::lock_guard lock(FTable->Lock());
    FLastErrorCode = crOK;
    if (FTable->IsTemporary()) return Fail(crTemporaryDelete, "Cannot delete record in temporary mode");
    const TFVDPageItemID id = BookmarkOf(RecordBuffer);
    std::vector<uint8_t> stored(size_t(RecordSize()), 0);
    if (!ReadByID(id, stored.data())) return Fail(crRecordDeletedOnDelete, "Record was deleted by another user");
    if (!FTable->SameRecord(stored.data(), RecordBuffer))
        return Fail(crRecordChangedOnDelete, "Record was changed by another user");
    bool deleted = false;
    try {
        deleted = FTable->DeleteRecord(id);
    } catch (const EFVDException& e) {
        if (FTable->InBatchUpdate()) CancelBatchUpdate();
        return Fail(crDeleteFailed, e.Message());
    }
    if (!deleted) return Fail(crDeleteFailed, "Cannot delete record");
    FBitmap.Clear();
    return crOK;
}

int64_t TFVDLocalCursor::LastAutoincValue(int FieldNo) const { return TableData().LastAutoincValue(FieldNo); }

void TFVDLocalCursor::BeginBatchUpdate() { TableData().BeginBatchUpdate(); }

// The bitmap is cleared because rows changed during the batch may no longer match it.
void TFVDLocalCursor::EndBatchUpdate() {
    FBitmap.Clear();
    TableData().EndBatchUpdate();
}

// The bitmap is cleared before the table restores its records, because the restore changes rows
// the bitmap may list.
void TFVDLocalCursor::CancelBatchUpdate() {
    FBitmap.Clear();
    TableData().CancelBatchUpdate();
}

// Throws for the first failing constraint, in ConstraintDefs order, and then for an unnamed
// refusing index. The post turns key violations into crConstraintViolated.
void TFVDLocalCursor::CheckConstraints(const uint8_t* RecordBuffer, bool Insert, const uint8_t* preEdit) {
    TableData();
    // Unique checks apply to inserts and to updates outside batch updates; an empty table
    // has nothing to conflict with.
    const bool uniqueChecks = (Insert || !FTable->InBatchUpdate()) && FTable->RecordCount() > 0;
    std::vector<uint8_t> stored;
    const uint8_t* old = nullptr;
    // For an update, the old row is the stored one. If that can no longer be read, preEdit stands
    // in, and old stays null when preEdit is null too.
    if (!Insert) {
        stored.assign(size_t(RecordSize()), 0);
        if (ReadByID(BookmarkOf(RecordBuffer), stored.data()))
            old = stored.data();
        else
            old = preEdit;
    }
    std::string refusing;
    bool refusingKnown = false;
    // The refusing index is computed at most once, and only when a primary-key, unique or final
    // check needs it. An empty name means no index refuses the row.
    auto indexRefusing = [&]() -> const std::string& {
        if (!refusingKnown) {
            refusing = FTable->IndexRefusing(RecordBuffer, old);
            refusingKnown = true;
        }
        return refusing;
    };
    // An unknown column name throws with the code the constraint type passes: 30329 for primary
    // keys, 30024 for NOT NULL, 30028 for CHECK.
    auto fieldNo = [&](const std::string& name, int code) {
        const int no = FieldNoOf(name);
        if (no < 0) throw EFVDException(code, native::FieldNumberNotFound, -1);
        return no;
    };
    std::vector<std::string> coveredIndexes;
    for (const TFVDConstraintDef& c : FTable->ConstraintDefs()) {
        switch (c.Type) {
            case ctPK: {
                // Names are upper-cased so index matching ignores case. The collected names let
                // the final check skip indexes a constraint already reported.
                coveredIndexes.push_back(Cp1252UpperName(c.TargetName));
                bool allNull = true;
                std::string names;
                for (const auto& col : c.Columns) {
                    if (!IsFieldNull(RecordBuffer, fieldNo(col.ColumnName, 30329))) allNull = false;
                    names += (names.empty() ? "" : ",") + col.ColumnName;
                }
                // A primary key fails here only when all its columns are null. For example, a key
                // on (A,B) with A null and B = 5 passes. A key with no columns never fails this
                // check.
                if (allNull && !c.Columns.empty())
                    throw EFVDException(native::ConstraintValueNull_30330, c.Name, names);
                if (uniqueChecks && Cp1252UpperName(indexRefusing()) == Cp1252UpperName(c.TargetName))
                    throw EFVDException(native::PrimaryKeyViolated, c.Name);
                break;
            }
            case ctUnique:
                coveredIndexes.push_back(Cp1252UpperName(c.TargetName));
                if (uniqueChecks && Cp1252UpperName(indexRefusing()) == Cp1252UpperName(c.TargetName))
                    throw EFVDException(native::UniqueConstraintViolated, c.Name);
                break;
            case ctNotNull:
                if (IsFieldNull(RecordBuffer, fieldNo(c.TargetName, 30024)))
                    throw EFVDException(native::ConstraintValueNull_30026, c.Name, c.TargetName);
                break;
            case ctCheck: {
                const int no = fieldNo(c.TargetName, 30028);
                // A null value passes a CHECK, and each bound is tested only when it is not null.
                if (IsFieldNull(RecordBuffer, no)) break;
                TFVDVariant value;
                GetFieldValue(RecordBuffer, no, value);
                if (!c.MinValue.IsNull) {
                    TFVDVariant min = ValueOf(c.MinValue);
                    // min greater than value means value is below the minimum. For example, min 10
                    // and value 7 throws; a value equal to a bound passes.
                    if (min.Compare(value, false, false, false) == cmprGreater)
                        throw EFVDException(native::ConstraintValueTooLow, c.Name, c.TargetName, min.AsAnsiString());
                }
                if (!c.MaxValue.IsNull) {
                    TFVDVariant max = ValueOf(c.MaxValue);
                    if (max.Compare(value, false, false, false) == cmprLower)
                        throw EFVDException(native::ConstraintValueTooHigh, c.Name, c.TargetName, max.AsAnsiString());
                }
                break;
            }
            default:
                // Any other constraint type is refused as not implemented.
                throw EFVDException(native::NotImplementedYet_30036);
        }
    }
    // Primary and unique indexes refuse duplicates even without a constraint naming them, so a
    // duplicate code is a constraint failure of the post, never a half-written row.
    if (uniqueChecks && !indexRefusing().empty()) {
        const std::string& name = indexRefusing();
        if (std::find(coveredIndexes.begin(), coveredIndexes.end(), Cp1252UpperName(name)) == coveredIndexes.end()) {
            // An index no constraint named is reported under its own name, as a primary-key
            // violation if its definition is primary and otherwise as a unique violation.
            const int id = FTable->FindIndexID(name);
            if (id >= 0 && FTable->IndexDefs()[size_t(id)].Primary)
                throw EFVDException(native::PrimaryKeyViolated, name);
            throw EFVDException(native::UniqueConstraintViolated, name);
        }
    }
}

}  // namespace fvd
