/*
 * Each getter reads the dataset's current value of field FFieldNo and maps null to a zero value.
 * Each setter builds a variant of the field's declared type and hands it to the dataset through
 * Store. Text passes through Windows-1252 in both directions. When TextChangeWatch is active,
 * SetAsString reports any text that did not survive storing unchanged.
 */
#include "engine/access/components/Field.h"
#include "engine/access/components/Table.h"
#include "engine/access/components/TextChangeWatch.h"

#include "engine/access/values/Cp1252.h"
#include "engine/access/components/Dataset.h"
#include "engine/access/values/SQLParams.h"

namespace fvd {

TFVDVariant TextValue(const std::string& utf8) { return TFVDVariant::Ansi(Cp1252::FromUtf8(utf8)); }

TField::TField(TFVDDataSet& dataSet, int fieldNo, DatasetFieldDef def)
    : FDataSet(dataSet), FFieldNo(fieldNo), FDef(std::move(def)), FRequired(FDef.Required) {}

bool TField::IsNull() const { return FDataSet.FieldValue(FFieldNo).IsNull(); }

int32_t TField::AsInteger() const {
    const TFVDVariant& v = FDataSet.FieldValue(FFieldNo);
    return v.IsNull() ? 0 : v.AsInteger();
}

int64_t TField::AsLargeInt() const {
    const TFVDVariant& v = FDataSet.FieldValue(FFieldNo);
    return v.IsNull() ? 0 : v.AsInt64();
}

double TField::AsFloat() const {
    const TFVDVariant& v = FDataSet.FieldValue(FFieldNo);
    return v.IsNull() ? 0.0 : v.AsDouble();
}

std::string TField::AsString() const {
    const TFVDVariant& v = FDataSet.FieldValue(FFieldNo);
    if (v.IsNull()) return std::string();
    // Wide and wide-CLOB values are read as UTF-16 and passed through Windows-1252 like narrow
    // ones, so both kinds come back in the same form.
    if (v.IsWideStringDataType() || v.DataType() == bftWideClob) return Cp1252::ToUtf8(Cp1252::FromUtf16(v.AsWideString()));
    return Cp1252::ToUtf8(v.AsAnsiString());
}

double TField::AsDateTime() const {
    const TFVDVariant& v = FDataSet.FieldValue(FFieldNo);
    return v.IsNull() ? 0.0 : v.AsTDateTime();
}

bool TField::AsBoolean() const {
    const TFVDVariant& v = FDataSet.FieldValue(FFieldNo);
    return v.IsNull() ? false : v.AsBoolean();
}

TFVDVariant TField::Value() const { return FDataSet.FieldValue(FFieldNo); }

void TField::Store(TFVDVariant v) { FDataSet.SetFieldValue(FFieldNo, v); }

void TField::SetAsInteger(int32_t x) {
    TFVDVariant v(FDef.DataType);
    v.SetAsInteger(x);
    Store(std::move(v));
}

void TField::SetAsLargeInt(int64_t x) {
    TFVDVariant v(FDef.DataType);
    v.SetAsInt64(x);
    Store(std::move(v));
}

void TField::SetAsFloat(double x) {
    TFVDVariant v(FDef.DataType);
    v.SetAsDouble(x);
    Store(std::move(v));
}

void TField::SetAsString(const std::string& utf8) {
    TFVDVariant v(FDef.DataType);
    std::string text = Cp1252::FromUtf8(utf8);
    // This is the length after conversion and before any cut. It is compared below to tell a cut
    // text from one only altered by conversion.
    const size_t converted = text.size();
    if (IsWideStringType(FDef.DataType) || FDef.DataType == bftWideClob) {
        v.SetAsWideString(Cp1252::ToUtf16(text));
    } else {
        // A string field holds at most its size; the rest of a longer text is dropped.
        if (IsStringType(FDef.DataType) && FDef.Size > 0 && text.size() > size_t(FDef.Size)) text.resize(size_t(FDef.Size));
        v.SetAsAnsiString(text);
    }
    Store(std::move(v));
    // Example: a 5-character field given "Bonjour" stores "Bonjo", and the notice has bCut true
    // and bReplaced false because the text itself converts unchanged. The table name is empty when
    // the dataset is not a TFVDTable.
    if (TextChangeWatch::Active()) {
        std::string stored = Cp1252::ToUtf8(text);
        if (stored != utf8) {
            const auto* table = dynamic_cast<const TFVDTable*>(&FDataSet);
            TextChange change{table ? table->TableName() : std::string(), FDef.Name, utf8, std::move(stored)};
            change.bCut = text.size() < converted;
            change.bReplaced = !change.bCut || Cp1252::ToUtf8(Cp1252::FromUtf8(utf8)) != utf8;
            change.iSize = FDef.Size;
            TextChangeWatch::Notify(change);
        }
    }
}

void TField::SetAsDateTime(double x) {
    TFVDVariant v(FDef.DataType);
    v.SetAsTDateTime(x);
    Store(std::move(v));
}

void TField::SetAsBoolean(bool x) {
    TFVDVariant v(FDef.DataType);
    v.SetAsBoolean(x);
    Store(std::move(v));
}

void TField::SetValue(const TFVDVariant& x) {
    if (x.IsNull()) {
        Clear();
        return;
    }
    TFVDVariant v = x;
    // The value is converted to the field's type first. A narrow string still longer than the
    // field is then cut to Size bytes, so "ABCDE" in a 3-byte field becomes "ABC".
    v.Cast(FDef.DataType);
    if (IsNarrowStringType(FDef.DataType) && FDef.Size > 0 && v.RawBytes().size() > size_t(FDef.Size)) {
        std::string text = v.RawBytes().substr(0, size_t(FDef.Size));
        v = TFVDVariant(FDef.DataType);
        v.SetAsAnsiString(text);
    }
    Store(std::move(v));
}

// Stores a new value of the field's type; SetValue uses this for a null input too.
void TField::Clear() { Store(TFVDVariant(FDef.DataType)); }

// Linear search; the first field whose name matches wins.
TField* TFields::FindField(const std::string& name) const {
    for (const auto& f : FItems)
        if (SameName(f->FieldName(), name)) return f.get();
    return nullptr;
}

}  // namespace fvd
