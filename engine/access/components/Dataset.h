// The engine dataset under the table and query components: dataset states, the record buffer
// of the current record, field objects, navigation (First/Next/Prior/Last, Eof/Bof),
// Insert/Append/Edit/Post/Cancel/Delete with the required-field check, filters and Locate.
// Storage work is forwarded to a DatasetCursor; the database is held through its open reasons
// (acquired with the first, released with the last). A failed Post leaves the dataset in its
// edit or insert state with the entered values; a failed Open leaves it closed.
#pragma once

#include "engine/access/cursors/DatasetCursor.h"
#include "engine/access/values/DatasetTypes.h"
#include "engine/access/components/Field.h"

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace fvd {

class TFVDDatabase;
class TFVDSession;

// Why a dataset holds its database.
enum class TFVDOpenReason { orOpenCursor = 0, orPrepared = 1, orExecuting = 2, orEmptyTable = 3,
                            orFieldDefs = 4, orIndexDefs = 5, orProviderTransaction = 10 };

class TFVDDataSet {
public:
    explicit TFVDDataSet(std::string name = std::string());
    virtual ~TFVDDataSet();
    TFVDDataSet(const TFVDDataSet&) = delete;
    TFVDDataSet& operator=(const TFVDDataSet&) = delete;

    const std::string& Name() const { return FName; }
    static constexpr const char* CurrentVersion = "7.90 ";

    // Where the data lives. Changing them on an open dataset is refused.
    const std::string& DatabaseName() const { return FDatabaseName; }
    void SetDatabaseName(const std::string& name);
    const std::string& SessionName() const { return FSessionName; }
    void SetSessionName(const std::string& name);
    bool InMemory() const;  // DatabaseName is "MEMORY"
    TFVDDatabase* Database() const { return FDatabase; }

    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool readOnly);

    // Lifecycle.
    void Open();
    void Close();
    bool Active() const { return FState != TDataSetState::dsInactive; }
    void SetActive(bool active) { active ? Open() : Close(); }
    TDataSetState State() const { return FState; }

    // Navigation.
    void First();
    void Last();
    void Next();
    void Prior();
    bool Eof() const { return FEof; }
    bool Bof() const { return FBof; }
    bool IsEmpty() const { return FEmpty; }
    int64_t RecordCount();

    // Fields.
    TFields& Fields() { return FFields; }
    TField& FieldByName(const std::string& name);  // "Field '%s' not found"
    TField* FindField(const std::string& name) { return FFields.FindField(name); }
    const std::vector<DatasetFieldDef>& FieldDefs() const { return FFieldDefs; }

    // Editing.
    void Insert();
    void Append();
    void Edit();
    void Post();
    void Cancel();
    void Delete();
    // Posts pending edits of an edit or insert state.
    void CheckBrowseMode();

    // Filters. The text is UTF-8, like every text crossing the dataset boundary; a value
    // placed in it goes through QuotedText so that its quotes cannot end the literal.
    static std::string QuotedText(const std::string& value);
    const std::string& Filter() const { return FFilter; }
    void SetFilter(const std::string& text);
    bool Filtered() const { return FFiltered; }
    void SetFiltered(bool filtered);
    DatasetFilterOptions FilterOptions() const { return FFilterOptions; }
    void SetFilterOptions(DatasetFilterOptions options);

    // Finds the first record whose named fields (";"-separated) equal the values.
    bool Locate(const std::string& fieldNames, const std::vector<TFVDVariant>& values, bool caseInsensitive = false,
                bool partialKey = false);

    // Open reasons: the database is held from the first to the last.
    void SetOpenReason(TFVDOpenReason reason);
    void ClearOpenReason(TFVDOpenReason reason);
    bool HasOpenReason(TFVDOpenReason reason) const { return FOpenReasons.count(reason) != 0; }

    // Used by the field objects.
    const TFVDVariant& FieldValue(int fieldNo) const;
    void SetFieldValue(int fieldNo, const TFVDVariant& value);

    // Called by the database component when it closes under this dataset: closes it and
    // drops every open reason.
    virtual void DatabaseClosing();

protected:
    // The cursor the dataset opens on (table or query result); raises when none can be made.
    virtual std::unique_ptr<DatasetCursor> CreateCursor() = 0;
    // After the cursor is open and the fields are bound (index selection of a table).
    virtual void AfterCursorOpen() {}
    virtual void BeforeCursorClose() {}
    // After the last open reason went (a query frees its statement here).
    virtual void AfterLastOpenReason() {}
    // In the set-key state only the fields of the current index may be assigned.
    virtual bool IsKeyField(int /*fieldNo*/) const { return true; }
public:
    virtual bool IsQuery() const { return false; }
protected:

    DatasetCursor* Cursor() const { return FCursor.get(); }
    // Raises a component-level error with this dataset's name.
    [[noreturn]] void DatabaseError(const std::string& text) const;
    void CheckInactive() const;  // "Cannot perform this operation on an open dataset"
    void CheckActive() const;    // "Cannot perform this operation on a closed dataset"
    // Reads the cursor's current record into the buffer (after a key search or index switch).
    void ResyncFromCursor();
    // Field values of the key being set in the set-key state.
    DatasetRecord& KeyBuffer() { return FKeyBuffer; }
    void SetState(TDataSetState state) { FState = state; }
    // The data under the dataset cannot be changed (a query's result, a read-only file).
    void MarkReadOnly() { FReadOnly = true; }
    // Re-reads the current record, or the first one when the dataset shows none.
    void Refresh();
    TFVDSession& BoundSession() const;

private:
    void Step(DatasetGetMode mode);  // Next and Prior
    void AcquireDatabase();
    void ReleaseDatabase();
    void BindFields();
    void ReadFirst(bool fromEnd);
    void KeepCursorOnBuffer();
    void CheckRequiredFields();
    void ApplyFilter();
    void ClearBuffers();

    std::string FName;
    std::string FDatabaseName;
    std::string FSessionName;
    TFVDDatabase* FDatabase = nullptr;
    bool FReadOnly = false;
    std::set<TFVDOpenReason> FOpenReasons;

    std::unique_ptr<DatasetCursor> FCursor;
    std::vector<DatasetFieldDef> FFieldDefs;
    TFields FFields;
    TDataSetState FState = TDataSetState::dsInactive;
    DatasetRecord FBuffer;        // the current record (or the record being edited or inserted)
    DatasetRecord FPreEdit;       // its image before Edit
    DatasetRecord FKeyBuffer;
    DatasetRecord FEmptyRecord;   // what fields read on an empty dataset
    DatasetRecord FBeforeInsert;  // the record shown when Insert began
    bool FHadRecordBeforeInsert = false;
    bool FEof = true;
    bool FBof = true;
    bool FEmpty = true;

    std::string FFilter;
    bool FFiltered = false;
    DatasetFilterOptions FFilterOptions;
};

}  // namespace fvd
