// The table component: one dossier table opened through a cursor, with an active index chosen
// by name (IndexName) or by its fields (IndexFieldNames), key searches on that index
// (FindKey, FindNearest) and EmptyTable on a closed table. Opening with an index the stored
// table lacks fails with code 10325 and leaves the table closed.
#pragma once

#include <string>
#include <vector>

#include "engine/access/components/Dataset.h"

namespace fvd {

class TFVDTable : public TFVDDataSet {
public:
    explicit TFVDTable(std::string name = std::string());
    ~TFVDTable() override;

    const std::string& TableName() const { return FTableName; }
    void SetTableName(const std::string& name);  // refused on an open table
    bool Exclusive() const { return FExclusive; }
    void SetExclusive(bool exclusive);

    // Active index by name or by ";"-separated field names. On an open table pending edits
    // are posted first and the current record stays current.
    const std::string& IndexName() const;
    void SetIndexName(const std::string& name);
    std::string IndexFieldNames() const;
    void SetIndexFieldNames(const std::string& names);
    int IndexFieldCount() const { return int(FIndexFields.size()); }
    TField& IndexFields(int i) const;

    // Values matched, in order, to the leading columns of the active index. Found: the record
    // is current and true is returned; not found: the dataset stays where it was.
    bool FindKey(const std::vector<TFVDVariant>& values);
    // First record at or after the key (after it when KeyExclusive); the last record when none.
    void FindNearest(const std::vector<TFVDVariant>& values);
    bool KeyExclusive() const { return FKeyExclusive; }
    void SetKeyExclusive(bool v) { FKeyExclusive = v; }

    // The last value the table gave to an auto-increment field (the table must be open).
    int64_t LastAutoincValue(const std::string& fieldName);

    // The table must be closed; code 20133 when it does not exist.
    void EmptyTable();
    bool Exists();

protected:
    std::unique_ptr<DatasetCursor> CreateCursor() override;
    void AfterCursorOpen() override;
    void BeforeCursorClose() override;

private:
    bool GotoKey(const std::vector<TFVDVariant>& values, DatasetKeySearch how);
    void ApplyIndex();
    std::string ResolveIndexName() const;

    std::string FTableName;
    bool FExclusive = false;
    std::string FIndexName;
    bool FIndexByFields = false;  // FIndexName holds field names
    std::string FResolvedIndexName;
    std::vector<DatasetIndexDef> FIndexDefs;
    std::vector<TField*> FIndexFields;
    bool FKeyExclusive = false;
};

}  // namespace fvd
