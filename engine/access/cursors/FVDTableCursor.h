// The engine's cursor (TFVDLocalCursor) behind a dataset: converts between the cursor's
// native record buffers and the dataset's record of engine values, keeps the images an edit
// needs (the stored record before the edit, with its BLOB references), and puts the cursor
// back on a record the dataset names by its bookmark. Memo and BLOB values travel whole.
#pragma once

#include <memory>
#include <vector>

#include "engine/access/cursors/DatasetCursor.h"
#include "engine/access/cursors/LocalCursor.h"

namespace fvd {

class FVDTableCursor : public DatasetCursor {
public:
    // The cursor is open; readOnly refuses edits whatever the cursor allows.
    FVDTableCursor(std::unique_ptr<TFVDLocalCursor> cursor, bool readOnly);
    ~FVDTableCursor() override;

    std::vector<DatasetFieldDef> FieldDefs() const override;
    std::vector<DatasetIndexDef> IndexDefs() const override;
    bool ReadOnly() const override { return FReadOnly; }
    bool SetIndexName(const std::string& indexName) override;

    void First() override { FCursor->InternalFirst(); }
    void Last() override { FCursor->InternalLast(); }
    DatasetGetResult GetRecord(DatasetGetMode mode, DatasetRecord& buffer) override;
    bool GotoRecord(const DatasetRecord& record) override;
    int64_t RecordCount() override { return FCursor->GetRecordCount(); }

    void InitRecord(DatasetRecord& buffer, bool forInsert) override;
    int Edit(DatasetRecord& buffer) override;
    int Post(DatasetRecord& buffer, bool insert, const DatasetRecord* preEdit, std::string& errorMessage) override;
    void Cancel(DatasetRecord& buffer, bool insert) override;
    int Delete(const DatasetRecord& buffer, std::string& errorMessage) override;

    bool FindKey(const std::vector<TFVDVariant>& key, int keyFieldCount, DatasetKeySearch how) override;
    bool Locate(const std::vector<std::string>& fieldNames, const std::vector<TFVDVariant>& values,
                bool caseInsensitive, bool partialKey) override;
    void ActivateFilter(const std::string& text, bool caseInsensitive, bool partialCompare) override;
    void DeactivateFilter() override { FCursor->DeactivateFilters(); }
    int64_t LastAutoincValue(int fieldNo) override { return FCursor->LastAutoincValue(fieldNo); }

    TFVDLocalCursor& Cursor() { return *FCursor; }

private:
    void ToRecord(uint8_t* native, DatasetRecord& record);
    // Writes the record's values into a native buffer; BLOB values only where they differ
    // from `before` (all non-null ones when there is none).
    void FromRecord(const DatasetRecord& record, uint8_t* native, const DatasetRecord* before);

    std::unique_ptr<TFVDLocalCursor> FCursor;
    bool FReadOnly;
    std::vector<uint8_t> FNative;     // scratch for reads
    std::vector<uint8_t> FInsert;     // the buffer of a pending insert
    std::vector<uint8_t> FEdit;       // the buffer of a pending edit
    std::vector<uint8_t> FPreEdit;    // the stored record when the edit began
};

}  // namespace fvd
