// A cursor (TFVDLocalCursor, the one kind of TFVDCursor) is one open view of one table: a
// position, an active index, an optional key range and filter, moving record by record in
// index order (or storage order without an index) over the shared table data. It reads and
// writes record buffers that its caller owns, searches keys, locates records and carries out
// the insert / edit / post / cancel / delete protocol, answering result codes (CursorTypes.h).
// Record buffer: the table's in-memory record, then a 6-byte bookmark (page, item) and a
// 1-byte bookmark flag (0 current, 1 before first, 2 after last, 3 inserted).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/access/cursors/CursorTypes.h"
#include "engine/access/cursors/RecordBitmap.h"
#include "engine/access/expressions/Expression.h"
#include "engine/access/values/FieldSource.h"
#include "engine/access/values/Variant.h"
#include "engine/storage/tables/DatabaseData.h"
#include "engine/storage/records/NavigationInfo.h"
#include "engine/storage/records/RecordLayout.h"

namespace fvd {

class TFVDLocalCursor : public TFVDFieldSource {
public:
    enum TFVDBookmarkFlag : uint8_t { bfCurrent = 0, bfBOF = 1, bfEOF = 2, bfInserted = 3 };

    // The cursor is closed until OpenTable; the database must outlive it.
    TFVDLocalCursor(TFVDDatabaseData& Database, const std::string& TableName);
    ~TFVDLocalCursor() override;
    TFVDLocalCursor(const TFVDLocalCursor&) = delete;
    TFVDLocalCursor& operator=(const TFVDLocalCursor&) = delete;

    // Opens on the shared table data ("Table not found, table name = %s", 10028), before
    // the first record, no index active.
    void OpenTable();
    void CloseTable();
    bool IsOpen() const { return FTable != nullptr; }
    TFVDTableData& TableData() const;
    const std::string& TableName() const { return FTableName; }

    // Layout of record and key buffers.
    const std::vector<TFVDFieldDef>& FieldDefs() const { return TableData().FieldDefs(); }
    int FieldCount() const { return int(TableData().FieldDefs().size()); }
    int32_t BookmarkOffset() const { return FBookmarkOffset; }
    int32_t RecordSize() const { return FBookmarkOffset + 7; }
    int32_t KeyBufferSize() const { return FBookmarkOffset + 6; }
    std::vector<uint8_t> AllocateRecordBuffer() const { return std::vector<uint8_t>(size_t(RecordSize()), 0); }

    // Active index: a name of the table's indexes (without regard to case); an empty or
    // unknown name leaves storage order (-1).
    void SetIndexName(const std::string& IndexName);
    const std::string& IndexName() const { return FIndexName; }
    int32_t IndexID() const { return FIndexID; }
    bool IsIndexApplied() const { return FIndexID >= 0; }

    // Indexes of the table (shared by every cursor on it).
    void AddIndex(const TFVDIndexDef& def);
    void DeleteIndex(const std::string& IndexName);
    bool IndexExists(const std::string& IndexName) const { return TableData().FindIndexID(IndexName) >= 0; }

    // Navigation.
    void InternalFirst();
    void InternalLast();
    TFVDGetRecordResult GetRecordBuffer(uint8_t* RecordBuffer, TFVDGetRecordMode Mode);
    const TFVDPageItemID& CurrentRecordID() const { return FCurrentRecordID; }
    bool IsBOF() const { return FFirstPosition; }
    bool IsEOF() const { return FLastPosition; }
    // Visible records (the set bits of the bitmap when the view is restricted).
    int64_t GetRecordCount();
    // 1-based position in the view; SetRecNo positions on the n-th visible record.
    int64_t GetRecNo();
    bool SetRecNo(int64_t RecNo);
    // A saved position, restored as it was (flags included).
    struct TFVDCursorPosition {
        TFVDPageItemID RecordID;
        bool FirstPosition = true;
        bool LastPosition = false;
    };
    TFVDCursorPosition SavePosition() const { return {FCurrentRecordID, FFirstPosition, FLastPosition}; }
    void RestorePosition(const TFVDCursorPosition& Position);
    // -1, 0, 1: order of two records in this cursor's order.
    int CompareRecordsOrder(const TFVDPageItemID& A, const TFVDPageItemID& B);

    // Field values of a record buffer. Memo and BLOB fields come whole as text bytes.
    bool IsFieldNull(const uint8_t* RecordBuffer, int FieldNo) const;
    void GetFieldValue(const uint8_t* RecordBuffer, int FieldNo, TFVDVariant& Value) const;
    // Converted to the field's type; a null or empty text stores null.
    void SetFieldValue(uint8_t* RecordBuffer, int FieldNo, const TFVDVariant& Value);
    std::vector<uint8_t> GetBlobValue(uint8_t* RecordBuffer, int FieldNo);
    void SetBlobValue(uint8_t* RecordBuffer, int FieldNo, const std::vector<uint8_t>& Value);
    int FieldNoOf(const std::string& FieldName) const;  // -1 when none

    // Key search over the active index: one value per index column given (fewer values
    // search on the first columns). Without an index: 20258. On success the cursor is on the
    // first matching record in index order; otherwise its position is unchanged.
    bool FindKey(const std::vector<TFVDVariant>& Values, int Condition = scEqual);
    // The first record at or after (or strictly after) the key.
    bool FindNearest(const std::vector<TFVDVariant>& Values, bool Exclusive = false);
    // Locate: one equality per field, ANDed; positions on the first match in cursor order.
    bool Locate(const std::vector<std::string>& fieldNames, const std::vector<TFVDVariant>& Values,
                bool CaseInsensitive = false, bool partialKey = false);

    // Is any visible record's field in that relation to the value? The position is unchanged.
    bool IsAnyRecordMatchCondition(const std::string& FieldName, TFVDDataOperator Operator, const TFVDVariant& Value);

    // Range over the active index, bounds on its first columns (an empty bound is open).
    void ApplyRange(const std::vector<TFVDVariant>& Start, bool startExclusive, const std::vector<TFVDVariant>& End,
                    bool endExclusive);
    void ResetRange();
    bool IsRangeApplied() const { return FRange != nullptr; }

    // Filters: a filter text parsed now (an unknown field fails here, not while reading),
    // a statement's condition (owned by the caller), and a per-record callback.
    void ActivateFilters(const std::string& filterText, bool CaseInsensitive = false, bool partialCompare = false);
    void DeactivateFilters();
    void SetSQLFilter(TFVDExpression* Condition);
    using FilterRecordCallback = std::function<bool(TFVDLocalCursor& Cursor, const uint8_t* RecordBuffer)>;
    void SetFilterRecordCallback(FilterRecordCallback callback);
    bool IsFilterApplied() const { return FFilter || FSQLFilter || FFilterCallback; }
    // Distinct: one record per group of records equal on the first FieldCount columns of the
    // active index (the first of each group in index order); 0 turns it off.
    void ApplyDistinct(int FieldCount);
    bool IsDistinctApplied() const { return FDistinctFieldCount > 0; }
    bool IsViewRestricted() const { return IsFilterApplied() || IsRangeApplied() || IsDistinctApplied(); }
    // Does the record in the buffer belong to this view?
    bool IsRecordVisible(const uint8_t* RecordBuffer);

    // Row protocol. The result is a TFVDCursorResult; LastErrorMessage tells why.
    void InternalInitRecord(uint8_t* RecordBuffer, bool Insert);
    int InternalInsert() { return crOK; }
    int InternalEdit();
    // Insert: autoincs, constraints, store; the new bookmark goes into the buffer.
    // Update: preEdit is the image read before editing; a change by another cursor meanwhile
    // gives crRecordChanged. A failed post leaves the buffer with the edited values.
    int InternalPost(uint8_t* RecordBuffer, bool Insert, const uint8_t* preEdit = nullptr);
    void InternalCancel(uint8_t* RecordBuffer, bool Insert);
    int InternalDelete(const uint8_t* RecordBuffer);
    int LastErrorCode() const { return FLastErrorCode; }
    const std::string& LastErrorMessage() const { return FLastErrorMessage; }
    int64_t LastAutoincValue(int FieldNo) const;

    // Row operations between Begin and End are written as one; Cancel (or a failed End)
    // undoes them all. Unique checks are skipped for updates inside a batch.
    void BeginBatchUpdate();
    void EndBatchUpdate();
    void CancelBatchUpdate();

    // Raises the first violated constraint of the record (codes 30330, 30319, 30320, 30026,
    // 30029, 30030, 30036).
    void CheckConstraints(const uint8_t* RecordBuffer, bool Insert, const uint8_t* preEdit);

    // TFVDFieldSource: the record being examined (the current one or a candidate).
    int FindField(const std::string& TableName, const std::string& FieldName) const override;
    TFVDBaseFieldType FieldType(int Field) const override;
    void GetFieldValue(int Field, TFVDVariant& Value) const override;
    int64_t RowNumber() const override { return 0; }

private:
    struct Range;
    bool ReadByID(const TFVDPageItemID& RecordID, uint8_t* RecordBuffer);
    void SetBookmark(uint8_t* RecordBuffer, const TFVDPageItemID& RecordID, uint8_t flag) const;
    TFVDPageItemID BookmarkOf(const uint8_t* RecordBuffer) const;
    // One step in the cursor's order from the current position (or the edges); false at the end.
    bool Step(bool forward, TFVDPageItemID& RecordID, uint8_t* RecordBuffer);
    bool StepFrom(bool forward, bool fromEdge, const TFVDPageItemID& From, TFVDPageItemID& RecordID,
                  uint8_t* RecordBuffer);
    // The first visible record, in the cursor's order, for which the condition holds.
    bool FirstMatch(TFVDExpression& condition, TFVDPageItemID& recordId);
    // Next visible record in the direction of travel (bitmap when filled).
    bool NextVisible(bool forward, TFVDPageItemID& RecordID, uint8_t* RecordBuffer);
    void FillBitmap();
    void EnsureBitmap();
    int64_t BitmapPositionOfCurrent();
    // Order of two records in the active index (their keys, then their identifiers).
    int CompareKeysOfRecords(const uint8_t* A, const TFVDPageItemID& idA, const uint8_t* B, const TFVDPageItemID& idB);
    // A key buffer holding the values in the first columns of the index (the active one by default).
    std::vector<uint8_t> KeyRecordFromValues(const std::vector<TFVDVariant>& Values, int32_t IndexID = -1);
    // The records an index can name for the filters' equalities, in the cursor's order;
    // false when no index serves them.
    bool CandidatesFromIndex(std::vector<TFVDPageItemID>& candidates);
    // Keeps the first record of each group of equal distinct columns (records in index order).
    void ReduceToDistinct(std::vector<TFVDPageItemID>& Records);
    TFVDIndexKey KeyOf(const uint8_t* RecordBuffer) const;
    void SetPosition(const TFVDPageItemID& RecordID);
    int Fail(int Code, const std::string& Message);
    // Inside a handler only: a refused row is the result crConstraintViolated, with the
    // constraint's own text (its native-error suffix kept); any other failure goes on as itself,
    // with its kind and cause (disk full, locked, damaged).
    int RefusedRow(const EFVDException& e);

    TFVDDatabaseData& LDatabase;
    std::string FTableName;
    TFVDTableData* FTable = nullptr;
    int32_t FBookmarkOffset = 0;

    std::string FIndexName;
    int32_t FIndexID = -1;

    TFVDPageItemID FCurrentRecordID;
    // The key of the record last reached in index order, to go on from its place when it is
    // deleted through another cursor.
    TFVDIndexKey FLastKey;
    TFVDPageItemID FLastKeyRecordID;
    int32_t FLastKeyIndexID = -1;
    bool FFirstPosition = true;
    bool FLastPosition = false;

    std::unique_ptr<Range> FRange;
    std::unique_ptr<TFVDExpression> FFilter;
    TFVDExpression* FSQLFilter = nullptr;
    FilterRecordCallback FFilterCallback;
    TFVDRecordBitmap FBitmap;
    int64_t FBitmapPos = -1;
    int FDistinctFieldCount = 0;         // position of the current record in the bitmap, when known
    const uint8_t* FExamined = nullptr;  // the record expressions read
    std::vector<uint8_t> FScratch;

    int FLastErrorCode = 0;
    std::string FLastErrorMessage;
};

using TFVDCursor = TFVDLocalCursor;

}  // namespace fvd
