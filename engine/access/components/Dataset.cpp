/*
 * Implements the dataset state machine over a DatasetCursor. Open reasons form a set: the first
 * acquires the database through the bound session, and the last calls AfterLastOpenReason and
 * releases it. Open builds the cursor, binds one field per field def and reads the first record.
 * Navigation, editing and filters then move the cursor and copy records into FBuffer, while
 * FEof/FBof/FEmpty track the position. Edits go into FBuffer and reach storage only in Post;
 * Cancel restores the saved image.
 */
#include "engine/access/components/Dataset.h"

#include <mutex>

#include "engine/access/components/Database.h"
#include "engine/access/components/FieldNameList.h"
#include "engine/access/components/HeldOpenReason.h"
#include "engine/access/components/Session.h"
#include "engine/access/values/Cp1252.h"
#include "engine/access/values/DatabaseError.h"
#include "engine/access/values/EngineError.h"
#include "engine/access/values/SQLParams.h"
#include "engine/storage/base/FVDException.h"
#include "engine/storage/base/ScopedValue.h"

namespace fvd {

namespace {

bool IsEditing(TDataSetState s) { return s == TDataSetState::dsEdit || s == TDataSetState::dsInsert; }

}  // namespace

TFVDDataSet::TFVDDataSet(std::string name) : FName(std::move(name)) {}

// AfterLastOpenReason is not called here, since the derived part is already destroyed when this
// runs; errors while releasing are swallowed.
TFVDDataSet::~TFVDDataSet() {
    // Derived components close themselves; this only lets go of the database.
    FCursor.reset();
    if (!FOpenReasons.empty()) {
        FOpenReasons.clear();
        try {
            ReleaseDatabase();
        } catch (...) {
        }
    }
}

void TFVDDataSet::DatabaseError(const std::string& text) const { throw EDatabaseError(FName, text); }

void TFVDDataSet::CheckInactive() const {
    if (Active()) DatabaseError("Cannot perform this operation on an open dataset");
}

void TFVDDataSet::CheckActive() const {
    if (!Active()) DatabaseError("Cannot perform this operation on a closed dataset");
}

void TFVDDataSet::SetDatabaseName(const std::string& name) {
    CheckInactive();
    FDatabaseName = name;
}

void TFVDDataSet::SetSessionName(const std::string& name) {
    CheckInactive();
    FSessionName = name;
}

void TFVDDataSet::SetReadOnly(bool readOnly) {
    CheckInactive();
    FReadOnly = readOnly;
}

bool TFVDDataSet::InMemory() const { return SameName(FDatabaseName, "MEMORY"); }

TFVDSession& TFVDDataSet::BoundSession() const { return TFVDSession::Named(FSessionName); }

// Open reasons and the database ----------------------------------------------------------

void TFVDDataSet::SetOpenReason(TFVDOpenReason reason) {
    // The database is acquired before the reason is recorded, so if acquiring throws, the set
    // stays empty and nothing is held.
    if (FOpenReasons.empty()) AcquireDatabase();
    FOpenReasons.insert(reason);
}

void TFVDDataSet::ClearOpenReason(TFVDOpenReason reason) {
    // Removing an absent reason or one of several does nothing; with orOpenCursor and orPrepared
    // held, clearing orOpenCursor keeps the database.
    if (FOpenReasons.erase(reason) == 0 || !FOpenReasons.empty()) return;
    AfterLastOpenReason();
    ReleaseDatabase();
}

void TFVDDataSet::AcquireDatabase() {
    TFVDSession& session = BoundSession();
    // The session lock spans lookup, Open and AcquireBy; FDatabase is set only after all three
    // succeed.
    std::lock_guard<std::recursive_mutex> lock(TFVDSession::Lock());
    TFVDDatabase& db = session.OpenDatabaseFor(FDatabaseName);
    db.Open();
    db.AcquireBy(this);
    FDatabase = &db;
}

void TFVDDataSet::ReleaseDatabase() {
    if (!FDatabase) return;
    TFVDDatabase* db = FDatabase;
    // Cleared before ReleaseBy, so the dataset no longer points at the database even if ReleaseBy
    // throws.
    FDatabase = nullptr;
    db->ReleaseBy(this);
}

void TFVDDataSet::DatabaseClosing() {
    Close();
    // Close clears orOpenCursor itself; this drops any reasons left, such as orPrepared.
    if (!FOpenReasons.empty()) {
        FOpenReasons.clear();
        AfterLastOpenReason();
        ReleaseDatabase();
    }
}

// Open and close ---------------------------------------------------------------------------

void TFVDDataSet::Open() {
    if (Active()) return;
    if (FDatabaseName.empty()) DatabaseError("DatabaseName property is blank");
    // Opening is declared after reason, so on a throw its destructor runs first and the dataset is
    // closed before the reason is dropped.
    HeldOpenReason reason(*this, TFVDOpenReason::orOpenCursor);
    // A failed open leaves the dataset closed, without buffers or cursor, before the reason goes.
    struct Opening {
        TFVDDataSet& d;
        bool done = false;
        ~Opening() {
            if (done) return;
            d.FState = TDataSetState::dsInactive;
            try {
                d.ClearBuffers();
            } catch (...) {
            }
            d.FCursor.reset();
        }
    } opening{*this};
    FCursor = CreateCursor();
    if (!FCursor) throw EFVDException(native::TableHandleCreationFailed);
    FFieldDefs = FCursor->FieldDefs();
    // A read-only cursor forces FReadOnly, and Close does not reset it.
    if (FCursor->ReadOnly()) FReadOnly = true;
    BindFields();
    // The state must be dsBrowse before ReadFirst, whose CheckActive would otherwise refuse.
    FState = TDataSetState::dsBrowse;
    AfterCursorOpen();
    ApplyFilter();
    ReadFirst(false);
    opening.done = true;
    reason.Keep();
}

void TFVDDataSet::Close() {
    if (!Active()) return;
    // A pending edit or insert is discarded on Close, not posted.
    if (IsEditing(FState) && FCursor) FCursor->Cancel(FBuffer, FState == TDataSetState::dsInsert);
    BeforeCursorClose();
    FState = TDataSetState::dsInactive;
    ClearBuffers();
    FCursor.reset();
    // Last, so the database is released only after the cursor is gone.
    ClearOpenReason(TFVDOpenReason::orOpenCursor);
}

void TFVDDataSet::ClearBuffers() {
    FFields.Clear();
    FFieldDefs.clear();
    FBuffer = DatasetRecord();
    FPreEdit = DatasetRecord();
    FKeyBuffer = DatasetRecord();
    FEmptyRecord = DatasetRecord();
    FEmpty = FEof = FBof = true;
}

void TFVDDataSet::BindFields() {
    FFields.Clear();
    FEmptyRecord = DatasetRecord();
    // Field i, FFieldDefs[i] and slot i of every record buffer line up; each slot starts as a
    // typed value of that field.
    for (size_t i = 0; i < FFieldDefs.size(); ++i) {
        FFields.Add(std::make_unique<TField>(*this, int(i), FFieldDefs[i]));
        FEmptyRecord.Values.emplace_back(FFieldDefs[i].DataType);
    }
    FKeyBuffer = FEmptyRecord;
    FBuffer = FEmptyRecord;
}

TField& TFVDDataSet::FieldByName(const std::string& name) {
    if (TField* f = FFields.FindField(name)) return *f;
    throw EDatabaseError::Format(FName, "Field '%s' not found", name);
}

// Navigation -------------------------------------------------------------------------------

void TFVDDataSet::ReadFirst(bool fromEnd) {
    CheckActive();
    // After First, reading Next yields the first record; after Last, reading Prior yields the
    // last. With one record, ReadFirst(false) gives Bof true, Eof false.
    fromEnd ? FCursor->Last() : FCursor->First();
    DatasetRecord rec = FEmptyRecord;
    DatasetGetResult r = FCursor->GetRecord(fromEnd ? DatasetGetMode::Prior : DatasetGetMode::Next, rec);
    if (r == DatasetGetResult::OK) {
        FBuffer = std::move(rec);
        FEmpty = false;
        FBof = !fromEnd;
        FEof = fromEnd;
    } else {
        FBuffer = FEmptyRecord;
        FEmpty = FBof = FEof = true;
    }
}

// After a move that found nothing the cursor may stand before the first or after the last
// record; it is put back on the record the dataset shows, so that the next move starts there.
void TFVDDataSet::KeepCursorOnBuffer() {
    if (!FEmpty) FCursor->GotoRecord(FBuffer);
}

void TFVDDataSet::First() {
    CheckBrowseMode();
    ReadFirst(false);
}

void TFVDDataSet::Last() {
    CheckBrowseMode();
    ReadFirst(true);
}

void TFVDDataSet::Next() { Step(DatasetGetMode::Next); }

void TFVDDataSet::Prior() { Step(DatasetGetMode::Prior); }

// One record forward or back; running off the end sets Eof (or Bof) and leaves the
// current record where it was.
void TFVDDataSet::Step(DatasetGetMode mode) {
    CheckBrowseMode();
    // atEnd refers to FEof or FBof, so one path serves both directions.
    bool& atEnd = mode == DatasetGetMode::Next ? FEof : FBof;
    // An empty dataset, or one already at that end, does not touch the cursor.
    if (FEmpty || atEnd) {
        atEnd = true;
        return;
    }
    DatasetRecord rec = FEmptyRecord;
    DatasetGetResult r = FCursor->GetRecord(mode, rec);
    if (r == DatasetGetResult::OK) {
        FBuffer = std::move(rec);
        FBof = FEof = false;
    } else if (r == DatasetGetResult::Error) {
        throw EFVDException(native::CannotRetrieveRecord);
    } else {
        atEnd = true;
        KeepCursorOnBuffer();
    }
}

int64_t TFVDDataSet::RecordCount() {
    CheckActive();
    return FCursor->RecordCount();
}

void TFVDDataSet::ResyncFromCursor() {
    DatasetRecord rec = FEmptyRecord;
    if (FCursor->GetRecord(DatasetGetMode::Current, rec) != DatasetGetResult::OK)
        throw EFVDException(native::CannotRetrieveRecord);
    FBuffer = std::move(rec);
    FEmpty = FBof = FEof = false;
}

void TFVDDataSet::Refresh() {
    CheckBrowseMode();
    if (!FEmpty && FCursor->GotoRecord(FBuffer)) {
        DatasetRecord rec = FEmptyRecord;
        if (FCursor->GetRecord(DatasetGetMode::Current, rec) == DatasetGetResult::OK) {
            FBuffer = std::move(rec);
            FBof = FEof = false;
            return;
        }
    }
    ReadFirst(false);
}

// Field values -----------------------------------------------------------------------------

const TFVDVariant& TFVDDataSet::FieldValue(int fieldNo) const {
    // Set-key reads the key buffer and an empty browse reads typed empty values; every other
    // state, editing included, reads FBuffer.
    const DatasetRecord& rec = FState == TDataSetState::dsSetKey                 ? FKeyBuffer
                               : (FState == TDataSetState::dsBrowse && FEmpty) ? FEmptyRecord
                                                                                : FBuffer;
    return rec.Values.at(size_t(fieldNo));
}

void TFVDDataSet::SetFieldValue(int fieldNo, const TFVDVariant& value) {
    switch (FState) {
        case TDataSetState::dsEdit:
        case TDataSetState::dsInsert:
        case TDataSetState::dsCalcFields:
        case TDataSetState::dsFilter:
            // Values only enter the buffer; storage sees them at Post.
            FBuffer.Values.at(size_t(fieldNo)) = value;
            return;
        case TDataSetState::dsSetKey:
            if (!IsKeyField(fieldNo))
                throw EFVDException(native::FieldNotCurrentIndex, FFieldDefs.at(size_t(fieldNo)).Name);
            FKeyBuffer.Values.at(size_t(fieldNo)) = value;
            return;
        default:
            throw EFVDException(native::DatasetNotEditing);
    }
}

// Editing ----------------------------------------------------------------------------------

void TFVDDataSet::CheckBrowseMode() {
    CheckActive();
    // Leaving set-key only changes the state; the key buffer is left as it is.
    if (FState == TDataSetState::dsSetKey) FState = TDataSetState::dsBrowse;
    // A failing Post propagates and leaves the edit or insert state in place.
    if (IsEditing(FState)) Post();
}

void TFVDDataSet::Insert() {
    CheckBrowseMode();
    if (FReadOnly) DatabaseError("Cannot modify a read-only dataset");
    DatasetRecord rec = FEmptyRecord;
    // The cursor fills in defaults; a cleared bookmark and bfInserted mark a record not stored
    // yet.
    FCursor->InitRecord(rec, true);
    rec.Bookmark = DatasetBookmark{};
    rec.BookmarkFlag = bfInserted;
    // Kept so Cancel can show again what was current.
    FBeforeInsert = FBuffer;
    FHadRecordBeforeInsert = !FEmpty;
    FBuffer = std::move(rec);
    FState = TDataSetState::dsInsert;
}

void TFVDDataSet::Append() { Insert(); }

void TFVDDataSet::Edit() {
    CheckActive();
    if (IsEditing(FState)) return;
    // Editing an empty dataset starts an insert instead.
    if (FEmpty) {
        Insert();
        return;
    }
    if (FReadOnly) DatabaseError("Cannot modify a read-only dataset");
    FPreEdit = FBuffer;
    int code = FCursor->Edit(FBuffer);
    // When the cursor refuses, the image is dropped before raising, and the state stays browse.
    if (code != 0) FPreEdit = DatasetRecord();
    EFVDEngineError::ThrowIfFailed(code);
    FState = TDataSetState::dsEdit;
}

void TFVDDataSet::CheckRequiredFields() {
    for (int i = 0; i < FFields.Count(); ++i) {
        TField& f = FFields[i];
        // This error carries an empty component name, unlike DatabaseError.
        if (f.Required() && f.IsNull()) throw EDatabaseError::Format("", "Field '%s' must have a value", f.FieldName());
    }
}

void TFVDDataSet::Post() {
    CheckActive();
    if (FState == TDataSetState::dsSetKey) {
        FState = TDataSetState::dsBrowse;
        return;
    }
    if (!IsEditing(FState)) return;
    CheckRequiredFields();
    if (!FCursor) throw EFVDException(native::DatasetNotOpened);
    if (FReadOnly) throw EFVDException(native::DatasetReadOnlyMode_10032);
    bool insert = FState == TDataSetState::dsInsert;
    std::string message;
    // Edits pass the pre-edit image; inserts pass none.
    int code = FCursor->Post(FBuffer, insert, insert ? nullptr : &FPreEdit, message);
    EFVDEngineError::ThrowIfFailed(code, message);  // the entered values stay for a retry or Cancel
    FState = TDataSetState::dsBrowse;
    FPreEdit = DatasetRecord();
    FBeforeInsert = DatasetRecord();
    FEmpty = FBof = FEof = false;
    // Show the record as stored (defaults and counters filled in); a record the view no longer
    // shows stays displayed as posted.
    if (FCursor->GotoRecord(FBuffer)) {
        DatasetRecord rec = FEmptyRecord;
        if (FCursor->GetRecord(DatasetGetMode::Current, rec) == DatasetGetResult::OK) FBuffer = std::move(rec);
    }
}

void TFVDDataSet::Cancel() {
    CheckActive();
    if (FState == TDataSetState::dsSetKey) {
        FState = TDataSetState::dsBrowse;
        return;
    }
    if (!IsEditing(FState)) return;
    bool insert = FState == TDataSetState::dsInsert;
    // The cursor drops the edit before the buffer goes back to the saved image.
    FCursor->Cancel(FBuffer, insert);
    FState = TDataSetState::dsBrowse;
    if (insert) {
        // A cancelled insert on a dataset that had no record returns to the empty state.
        FBuffer = FHadRecordBeforeInsert ? FBeforeInsert : FEmptyRecord;
        FEmpty = !FHadRecordBeforeInsert;
    } else {
        FBuffer = FPreEdit;
    }
    FPreEdit = DatasetRecord();
    FBeforeInsert = DatasetRecord();
    // Re-reads the restored record, or the first one if it is gone.
    Refresh();
}

void TFVDDataSet::Delete() {
    CheckActive();
    // Deleting an unposted insert just cancels it.
    if (FState == TDataSetState::dsInsert) {
        Cancel();
        return;
    }
    CheckBrowseMode();
    if (FEmpty) DatabaseError("Cannot perform this operation on an empty dataset");
    if (FReadOnly) throw EFVDException(native::DatasetReadOnlyMode_10069);
    // The record shown next: the following one, else the preceding one.
    DatasetRecord neighbour = FEmptyRecord;
    // Each read moves the cursor, so it is put back on the current record before trying Prior and
    // before Delete.
    bool hasNeighbour = FCursor->GetRecord(DatasetGetMode::Next, neighbour) == DatasetGetResult::OK;
    FCursor->GotoRecord(FBuffer);
    if (!hasNeighbour) {
        hasNeighbour = FCursor->GetRecord(DatasetGetMode::Prior, neighbour) == DatasetGetResult::OK;
        FCursor->GotoRecord(FBuffer);
    }
    std::string message;
    int code = FCursor->Delete(FBuffer, message);
    EFVDEngineError::ThrowIfFailed(code, message);
    // The neighbour is re-read from the cursor; if none was found or it cannot be reached, the
    // dataset starts over at the first record.
    if (hasNeighbour && FCursor->GotoRecord(neighbour)) {
        FBuffer = std::move(neighbour);
        ResyncFromCursor();
    } else {
        ReadFirst(false);
    }
}

// Filters ----------------------------------------------------------------------------------

std::string TFVDDataSet::QuotedText(const std::string& value) {
    std::string out = "'";
    for (char c : value) {
        // Quotes are doubled: O'Brien gives 'O''Brien'.
        if (c == '\'') out += '\'';
        out += c;
    }
    return out + "'";
}

void TFVDDataSet::ApplyFilter() {
    // A filter of only whitespace counts as no filter.
    bool hasText = FFilter.find_first_not_of(" \t\r\n") != std::string::npos;
    // The cursor receives the text in CP-1252; partial matching is on unless NoPartialCompare is
    // set.
    if (FFiltered && hasText)
        FCursor->ActivateFilter(Cp1252::FromUtf8(FFilter), FFilterOptions.CaseInsensitive,
                                !FFilterOptions.NoPartialCompare);
    else
        FCursor->DeactivateFilter();
}

void TFVDDataSet::SetFilter(const std::string& text) {
    // The same text does nothing; on a closed or unfiltered dataset the text is only stored and
    // takes effect when Open runs ApplyFilter.
    if (text == FFilter) return;
    FFilter = text;
    if (Active() && FFiltered) {
        CheckBrowseMode();
        ApplyFilter();
        ReadFirst(false);
    }
}

void TFVDDataSet::SetFilterOptions(DatasetFilterOptions options) {
    FFilterOptions = options;
    if (Active() && FFiltered) {
        CheckBrowseMode();
        ApplyFilter();
        ReadFirst(false);
    }
}

void TFVDDataSet::SetFiltered(bool filtered) {
    // While closed, the flag is only stored for the next Open.
    if (!Active()) {
        FFiltered = filtered;
        return;
    }
    CheckBrowseMode();
    if (filtered == FFiltered) return;
    // ApplyFilter reads FFiltered, so the new value must be set before it runs.
    ScopedValue change(FFiltered, filtered);  // a filter that does not parse leaves the view as it was
    ApplyFilter();
    change.Keep();
    // Turning a filter on restarts at the first record, since the current one may be filtered out;
    // turning it off keeps the current record through Refresh.
    if (filtered)
        ReadFirst(false);
    else
        Refresh();
}

bool TFVDDataSet::Locate(const std::string& fieldNames, const std::vector<TFVDVariant>& values, bool caseInsensitive,
                         bool partialKey) {
    // The cursor is tested directly so a closed dataset raises the engine's own Locate error.
    if (!FCursor) throw EFVDException(native::LocateOnClosedDataset);
    CheckBrowseMode();
    std::vector<std::string> names = SplitFieldNames(fieldNames);
    // Each name is checked first, so an unknown field raises "not found" before any search.
    for (const auto& n : names) FieldByName(n);
    // A failed search leaves the buffer as it was; a found record is read from the cursor's
    // position.
    if (!FCursor->Locate(names, values, caseInsensitive, partialKey)) return false;
    ResyncFromCursor();
    return true;
}

}  // namespace fvd
