// A field object of a dataset: reads the value of its field in the buffer of the dataset's
// state and writes it there through the dataset (which refuses writes outside the edit,
// insert and set-key states). Texts cross this boundary as UTF-8 and are stored in the
// dossier's Windows-1252; dates cross it as platform date-time numbers (days since
// 1899-12-30). An empty text stored in a string field is null.
#pragma once

#include "engine/access/values/DatasetTypes.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace fvd {

class TFVDDataSet;

// An engine text value from UTF-8, for key searches and Locate (FindKey({TextValue(code)})).
TFVDVariant TextValue(const std::string& utf8);

class TField {
public:
    TField(TFVDDataSet& dataSet, int fieldNo, DatasetFieldDef def);

    const std::string& FieldName() const { return FDef.Name; }
    TFVDBaseFieldType DataType() const { return FDef.DataType; }
    int32_t Size() const { return FDef.Size; }
    int FieldNo() const { return FFieldNo; }  // from 0, in the dataset's field order
    bool Required() const { return FRequired; }
    void SetRequired(bool required) { FRequired = required; }
    bool IsBlob() const { return IsBlobType(FDef.DataType); }

    bool IsNull() const;
    // Getters of a null value answer 0, "", 0.0, false (as the platform's field objects do).
    int32_t AsInteger() const;
    int64_t AsLargeInt() const;
    double AsFloat() const;
    std::string AsString() const;   // UTF-8
    double AsDateTime() const;      // platform date-time number
    bool AsBoolean() const;
    TFVDVariant Value() const;      // the stored value (null when the field is null)

    // Setters convert to the field's type; a text longer than a string field is cut to its size.
    void SetAsInteger(int32_t v);
    void SetAsLargeInt(int64_t v);
    void SetAsFloat(double v);
    void SetAsString(const std::string& utf8);
    void SetAsDateTime(double v);
    void SetAsBoolean(bool v);
    void SetValue(const TFVDVariant& v);  // a null value clears the field
    void Clear();

private:
    void Store(TFVDVariant v);

    TFVDDataSet& FDataSet;
    int FFieldNo;
    DatasetFieldDef FDef;
    bool FRequired;
};

// The field objects of an open dataset, in field order.
class TFields {
public:
    void Clear() { FItems.clear(); }
    void Add(std::unique_ptr<TField> field) { FItems.push_back(std::move(field)); }
    int Count() const { return int(FItems.size()); }
    TField& operator[](int i) const { return *FItems[size_t(i)]; }
    // nullptr when absent; names compare without regard to case.
    TField* FindField(const std::string& name) const;

private:
    std::vector<std::unique_ptr<TField>> FItems;
};

}  // namespace fvd
