// What a dataset needs from the cursor under it: the hooks it forwards its storage work to.
// The cursor keeps the position; the dataset keeps the record buffer it shows. Post, Edit
// and Delete answer result codes (0 = done; see EngineError.h), never throw for a refused
// row; a failed post leaves the buffer with the entered values.
#pragma once

#include "engine/access/values/DatasetTypes.h"

#include <string>
#include <vector>

namespace fvd {

class DatasetCursor {
public:
    virtual ~DatasetCursor() = default;

    virtual std::vector<DatasetFieldDef> FieldDefs() const = 0;
    virtual std::vector<DatasetIndexDef> IndexDefs() const = 0;
    virtual bool ReadOnly() const = 0;

    // Makes the named index the active one ("" = storage order); false, and no active index,
    // when the table has none of that name (compared without regard to case).
    virtual bool SetIndexName(const std::string& indexName) = 0;

    // Before the first / after the last record of the view.
    virtual void First() = 0;
    virtual void Last() = 0;
    // Reads the current, next or prior visible record into buffer and makes it current.
    virtual DatasetGetResult GetRecord(DatasetGetMode mode, DatasetRecord& buffer) = 0;
    // Makes the record named by the buffer's bookmark current (false when it is gone or out
    // of the view); the buffer's values help find it in the active index.
    virtual bool GotoRecord(const DatasetRecord& record) = 0;
    virtual int64_t RecordCount() = 0;

    // A fresh buffer: every field null, then the stored defaults for an insert.
    virtual void InitRecord(DatasetRecord& buffer, bool forInsert) = 0;
    virtual int Edit(DatasetRecord& buffer) = 0;
    // Stores the buffer as a new record (insert) or as the update of the record named by its
    // bookmark, given the image before the edit; on success the bookmark names the record.
    // errorMessage receives the constraint message of a -8.
    virtual int Post(DatasetRecord& buffer, bool insert, const DatasetRecord* preEdit, std::string& errorMessage) = 0;
    virtual void Cancel(DatasetRecord& buffer, bool insert) = 0;
    virtual int Delete(const DatasetRecord& buffer, std::string& errorMessage) = 0;

    // Searches the active index with the leading keyFieldCount columns (0 = all); on success
    // the found record is current, otherwise the position is unchanged.
    virtual bool FindKey(const std::vector<TFVDVariant>& key, int keyFieldCount, DatasetKeySearch how) = 0;
    virtual bool Locate(const std::vector<std::string>& fieldNames, const std::vector<TFVDVariant>& values,
                        bool caseInsensitive, bool partialKey) = 0;

    // Raises on a filter text that does not parse or names an unknown field.
    virtual void ActivateFilter(const std::string& text, bool caseInsensitive, bool partialCompare) = 0;
    virtual void DeactivateFilter() = 0;

    // The last value given to an auto-increment field (code 30012 when none was given yet).
    virtual int64_t LastAutoincValue(int fieldNo) = 0;
};

}  // namespace fvd
