/*
 * Serialises index and constraint definitions to and from the table metadata stream, field by
 * field, in a fixed order that Read must mirror exactly. Index reads pass one error code to the
 * reader and constraint reads pass another. Constraints choose a layout from their type byte. NOT
 * NULL and CHECK write three byte-length names and, for CHECK, the minimum and maximum stored
 * values. PRIMARY KEY and UNIQUE write three int32-length names and a column list, where each
 * column is an object identifier and a name.
 */
#include "engine/storage/catalogue/IndexDef.h"

#include <algorithm>

#include "engine/storage/base/FVDException.h"

namespace fvd {

namespace {

// Error code handed to every reader call while an index definition is read.
constexpr int kIndexReadCode = 10219;
// The same for constraint definitions, including the names and stored values read inside them.
constexpr int kConstraintReadCode = 10343;

// NOT NULL and CHECK names: a byte holding length + 1, then the short string.
void PutByteLengthName(TableMetaWriter& w, const std::string& s) {
    // The length byte is capped at 255 (254 characters + 1); a 3-character name gives 4.
    w.Put<uint8_t>(uint8_t(std::min<size_t>(s.size(), 254) + 1));
    w.PutShortString(s.substr(0, 254));
}
std::string GetByteLengthName(TableMetaReader& r) {
    // The length prefix is read only to step past it; the short string that follows carries the
    // name.
    r.Get<uint8_t>(kConstraintReadCode);
    return r.GetShortString(kConstraintReadCode);
}
// PRIMARY KEY and UNIQUE names: an int32 holding length + 1, then the short string.
void PutIntLengthName(TableMetaWriter& w, const std::string& s) {
    // An int32 prefix with the same length + 1 rule, here capped at 256.
    w.Put<int32_t>(int32_t(std::min<size_t>(s.size(), 255) + 1));
    w.PutShortString(s);
}
std::string GetIntLengthName(TableMetaReader& r) {
    r.Get<int32_t>(kConstraintReadCode);
    return r.GetShortString(kConstraintReadCode);
}

}  // namespace

// The column count is written before RootPageNo and the columns after it, and Read follows this
// same order; Temporary is never written.
void TFVDIndexDef::Write(TableMetaWriter& w) const {
    w.PutShortString(Name);
    w.Put<int32_t>(ObjectID);
    w.Put<uint8_t>(IndexType);
    w.PutBool(Unique);
    w.PutBool(Primary);
    w.Put<int32_t>(int32_t(Columns.size()));
    w.Put<int32_t>(RootPageNo);
    for (const auto& c : Columns) {
        w.PutShortString(c.FieldName);
        w.PutBool(c.Descending);
        w.PutBool(c.CaseInsensitive);
        w.Put<int32_t>(c.MaxIndexedSize);
    }
}

TFVDIndexDef TFVDIndexDef::Read(TableMetaReader& r) {
    TFVDIndexDef d;
    d.Name = r.GetShortString(kIndexReadCode);
    d.ObjectID = r.Get<int32_t>(kIndexReadCode);
    d.IndexType = r.Get<uint8_t>(kIndexReadCode);
    d.Unique = r.GetBool(kIndexReadCode);
    d.Primary = r.GetBool(kIndexReadCode);
    int32_t count = r.Get<int32_t>(kIndexReadCode);
    d.RootPageNo = r.Get<int32_t>(kIndexReadCode);
    for (int32_t i = 0; i < count; ++i) {  // a count larger than the bytes fails on a short read
        TFVDIndexColumn c;
        c.FieldName = r.GetShortString(kIndexReadCode);
        c.Descending = r.GetBool(kIndexReadCode);
        c.CaseInsensitive = r.GetBool(kIndexReadCode);
        c.MaxIndexedSize = r.Get<int32_t>(kIndexReadCode);
        d.Columns.push_back(std::move(c));
    }
    return d;
}

void TFVDConstraintDef::Write(TableMetaWriter& w) const {
    // Foreign keys (ctFK) and any other type are refused before a byte is written, so no partial
    // constraint reaches the stream.
    if (Type != ctPK && Type != ctUnique && Type != ctNotNull && Type != ctCheck)
        throw EFVDException(native::NotImplementedYet_30040);
    w.Put<uint8_t>(Type);
    w.PutShortString(Name);
    w.Put<int32_t>(ObjectID);
    w.Put<int32_t>(SchemaObjectID);
    w.Put<int32_t>(TableObjectID);
    w.Put<int32_t>(TargetObjectID);
    // NOT NULL and CHECK end here; only CHECK appends the two stored values, minimum first.
    if (Type == ctNotNull || Type == ctCheck) {
        PutByteLengthName(w, SchemaName);
        PutByteLengthName(w, TableName);
        PutByteLengthName(w, TargetName);
        if (Type == ctCheck) {
            MinValue.Write(w);
            MaxValue.Write(w);
        }
        return;
    }
    PutIntLengthName(w, SchemaName);
    PutIntLengthName(w, TableName);
    PutIntLengthName(w, TargetName);
    w.Put<int32_t>(int32_t(Columns.size()));
    for (const auto& c : Columns) {
        w.Put<int32_t>(c.ColumnObjectID);
        PutIntLengthName(w, c.ColumnName);
    }
}

TFVDConstraintDef TFVDConstraintDef::Read(TableMetaReader& r) {
    TFVDConstraintDef d;
    // The type byte is checked before anything else is read, so an unknown or foreign-key type
    // stops the read at once.
    uint8_t type = r.Get<uint8_t>(kConstraintReadCode);
    if (type != ctPK && type != ctUnique && type != ctNotNull && type != ctCheck)
        throw EFVDException(native::UnknownConstraintType, type);
    d.Type = TFVDConstraintType(type);
    d.Name = r.GetShortString(kConstraintReadCode);
    d.ObjectID = r.Get<int32_t>(kConstraintReadCode);
    d.SchemaObjectID = r.Get<int32_t>(kConstraintReadCode);
    d.TableObjectID = r.Get<int32_t>(kConstraintReadCode);
    d.TargetObjectID = r.Get<int32_t>(kConstraintReadCode);
    if (d.Type == ctNotNull || d.Type == ctCheck) {
        d.SchemaName = GetByteLengthName(r);
        d.TableName = GetByteLengthName(r);
        d.TargetName = GetByteLengthName(r);
        if (d.Type == ctCheck) {
            d.MinValue = TFVDStoredValue::Read(r);
            d.MaxValue = TFVDStoredValue::Read(r);
        }
        return d;
    }
    d.SchemaName = GetIntLengthName(r);
    d.TableName = GetIntLengthName(r);
    d.TargetName = GetIntLengthName(r);
    // A count of zero leaves Columns empty.
    int32_t count = r.Get<int32_t>(kConstraintReadCode);
    for (int32_t i = 0; i < count; ++i) {
        TFVDConstraintColumn c;
        c.ColumnObjectID = r.Get<int32_t>(kConstraintReadCode);
        c.ColumnName = GetIntLengthName(r);
        d.Columns.push_back(std::move(c));
    }
    return d;
}

}  // namespace fvd
