/*
 * A dataset over one named table, with an optional active index. The index is chosen either by
 * name or by a list of field names. It is resolved against the cursor's index definitions when the
 * cursor opens and whenever the choice changes. ApplyIndex then maps the index's columns to field
 * objects, and GotoKey uses that map to type the key values before searching through the cursor.
 * EmptyTable and Exists work on a closed table by holding the database open for the duration of
 * the call.
 */
#include "engine/access/components/Table.h"

#include "engine/access/components/Database.h"
#include "engine/access/components/FieldNameList.h"
#include "engine/access/components/HeldOpenReason.h"
#include "engine/access/values/DatabaseError.h"
#include "engine/access/values/SQLParams.h"
#include "engine/storage/base/FVDException.h"

namespace fvd {

namespace {

std::string Trimmed(const std::string& s) {
    // Characters with codes 0 to 32 count as blanks at either end.
    size_t b = 0, e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= 32) ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= 32) --e;
    return s.substr(b, e - b);
}

}  // namespace

TFVDTable::TFVDTable(std::string name) : TFVDDataSet(std::move(name)) {}

TFVDTable::~TFVDTable() {
    try {
        Close();
    } catch (...) {
    }
}

void TFVDTable::SetTableName(const std::string& name) {
    CheckInactive();
    FTableName = name;
}

void TFVDTable::SetExclusive(bool exclusive) {
    CheckInactive();
    FExclusive = exclusive;
}

std::unique_ptr<DatasetCursor> TFVDTable::CreateCursor() {
    if (Trimmed(FTableName).empty()) DatabaseError("Missing TableName property");
    DatasetDatabaseHandle* handle = Database() ? Database()->Handle() : nullptr;
    if (!handle) throw EFVDException(native::TableHandleCreationFailed);
    // The cursor is read-only when either the component or its database is read-only.
    return handle->OpenTable(FTableName, FExclusive, ReadOnly() || Database()->ReadOnly);
}

// The name of the index the component asks for: its name, or the index whose columns are the
// given fields, in order.
std::string TFVDTable::ResolveIndexName() const {
    if (!FIndexByFields) return FIndexName;
    std::vector<std::string> fields = SplitFieldNames(FIndexName);
    if (fields.empty()) return std::string();
    for (const auto& def : FIndexDefs) {
        // Requires the same column count: for "Name;City", an index on Name, City matches, but one
        // on Name, City, Zip does not.
        if (def.Fields.size() < fields.size()) continue;
        bool same = true;
        for (size_t i = 0; i < fields.size() && same; ++i) same = SameName(def.Fields[i], fields[i]);
        if (same && def.Fields.size() == fields.size()) return def.Name;
    }
    // When no index matches, the field list itself is passed on as an index name.
    return FIndexName;
}

void TFVDTable::AfterCursorOpen() {
    FIndexDefs = Cursor()->IndexDefs();
    FResolvedIndexName = ResolveIndexName();
    // An unknown index on open is an error; later changes only clear it.
    if (!FResolvedIndexName.empty() && !Cursor()->SetIndexName(FResolvedIndexName))
        throw EFVDException(native::CannotFindIndex, FResolvedIndexName);
    ApplyIndex();
}

void TFVDTable::BeforeCursorClose() {
    // These point at field objects and index definitions of the closing cursor, so they are
    // dropped here.
    FIndexFields.clear();
    FIndexDefs.clear();
}

// Rebuilds the index field map from the active index's columns.
void TFVDTable::ApplyIndex() {
    FIndexFields.clear();
    if (FResolvedIndexName.empty()) return;
    for (const auto& def : FIndexDefs) {
        if (!SameName(def.Name, FResolvedIndexName)) continue;
        for (const auto& name : def.Fields) {
            TField* f = FindField(name);
            // Every column of the active index must be a field of the dataset.
            if (!f) throw EDatabaseError::Format(Name(), "Cannot access index field '%s'", name);
            FIndexFields.push_back(f);
        }
        return;
    }
}

const std::string& TFVDTable::IndexName() const {
    static const std::string empty;
    // When the index was chosen by fields, there is no index name to report.
    return FIndexByFields ? empty : FIndexName;
}

std::string TFVDTable::IndexFieldNames() const { return FIndexByFields ? FIndexName : std::string(); }

void TFVDTable::SetIndexName(const std::string& name) {
    // On an open table, pending edits are posted before the index changes.
    if (Active()) CheckBrowseMode();
    if (name == FIndexName && !FIndexByFields) return;
    FIndexName = name;
    FIndexByFields = false;
    if (!Active()) return;
    FResolvedIndexName = ResolveIndexName();
    // An unknown name leaves the table without an active index; key searches then refuse.
    if (!Cursor()->SetIndexName(FResolvedIndexName)) FResolvedIndexName.clear();
    ApplyIndex();
    // Refresh rereads the rows in the new index's order.
    Refresh();
}

void TFVDTable::SetIndexFieldNames(const std::string& names) {
    if (Active()) CheckBrowseMode();
    if (names == FIndexName && FIndexByFields) return;
    FIndexName = names;
    // An empty field list means no index chosen by fields.
    FIndexByFields = !names.empty();
    if (!Active()) return;
    FResolvedIndexName = ResolveIndexName();
    if (!Cursor()->SetIndexName(FResolvedIndexName)) FResolvedIndexName.clear();
    ApplyIndex();
    Refresh();
}

TField& TFVDTable::IndexFields(int i) const {
    if (i < 0 || i >= int(FIndexFields.size())) throw EDatabaseError(Name(), "Field index out of range");
    return *FIndexFields[size_t(i)];
}

bool TFVDTable::GotoKey(const std::vector<TFVDVariant>& values, DatasetKeySearch how) {
    CheckBrowseMode();
    if (FIndexFields.empty()) DatabaseError("No index currently active");
    // Fewer values than index fields is allowed; only the leading columns are searched, and the
    // count is passed on to the cursor.
    if (values.size() > FIndexFields.size()) DatabaseError("Field index out of range");
    std::vector<TFVDVariant> key;
    for (size_t i = 0; i < values.size(); ++i) {
        TFVDVariant v = values[i];
        if (v.IsNull())
            v.SetNull(FIndexFields[i]->DataType());
        else
            v.Cast(FIndexFields[i]->DataType());
        key.push_back(std::move(v));
    }
    if (!Cursor()->FindKey(key, int(key.size()), how)) return false;
    // Only a found record moves the dataset; otherwise it stays where it was.
    ResyncFromCursor();
    return true;
}

bool TFVDTable::FindKey(const std::vector<TFVDVariant>& values) { return GotoKey(values, DatasetKeySearch::Equal); }

void TFVDTable::FindNearest(const std::vector<TFVDVariant>& values) {
    // KeyExclusive makes the search strictly greater than the key.
    if (!GotoKey(values, FKeyExclusive ? DatasetKeySearch::Greater : DatasetKeySearch::GreaterEqual)) Last();
}

int64_t TFVDTable::LastAutoincValue(const std::string& fieldName) {
    CheckActive();
    return Cursor()->LastAutoincValue(FieldByName(fieldName).FieldNo());
}

void TFVDTable::EmptyTable() {
    CheckInactive();
    if (DatabaseName().empty()) DatabaseError("DatabaseName property is blank");
    // Holds the database open for the call; Clear releases it only on success.
    HeldOpenReason reason(*this, TFVDOpenReason::orEmptyTable);
    Database()->Handle()->EmptyTable(FTableName);
    reason.Clear();
}

bool TFVDTable::Exists() {
    // An open table is taken to exist without asking the database.
    if (Active()) return true;
    if (DatabaseName().empty() || Trimmed(FTableName).empty()) return false;
    HeldOpenReason reason(*this, TFVDOpenReason::orFieldDefs);
    const bool exists = Database()->Handle()->TableExists(FTableName);
    reason.Clear();
    return exists;
}

}  // namespace fvd
