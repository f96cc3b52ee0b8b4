// The parameters of a query: named values filled from the colon-prefixed markers of its text,
// found by name without regard to case. An unknown name in ParamByName raises the dataset
// layer's "Parameter '%s' not found". Texts are UTF-8 and dates platform numbers, as for fields.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/access/values/Variant.h"

namespace fvd {

class TParam {
public:
    explicit TParam(std::string name) : FName(std::move(name)) {}

    const std::string& Name() const { return FName; }
    bool IsNull() const { return FValue.IsNull(); }
    bool Bound() const { return FBound; }
    const TFVDVariant& Value() const { return FValue; }

    int32_t AsInteger() const;
    double AsFloat() const;
    std::string AsString() const;
    double AsDateTime() const;

    void SetAsInteger(int32_t v);
    void SetAsLargeInt(int64_t v);
    void SetAsFloat(double v);
    void SetAsString(const std::string& utf8);
    void SetAsDateTime(double v);
    void SetAsDate(double v);
    void SetAsBoolean(bool v);
    void SetValue(const TFVDVariant& v);
    void Clear();  // null, keeping the type

private:
    std::string FName;
    TFVDVariant FValue;
    bool FBound = false;
};

class TParams {
public:
    void Clear() { FItems.clear(); }
    int Count() const { return int(FItems.size()); }
    TParam& operator[](int i) { return FItems[size_t(i)]; }
    const TParam& operator[](int i) const { return FItems[size_t(i)]; }
    TParam* FindParam(const std::string& name);
    TParam& ParamByName(const std::string& name);
    // Rebuilds the list from the markers of an SQL text (":name"; a colon inside quotes or
    // doubled "::" is no marker), keeping the values of parameters whose names remain.
    void ParseSQL(const std::string& sqlText);
    // Names of the markers in text order, each once.
    static std::vector<std::string> MarkerNames(const std::string& sqlText);

private:
    std::vector<TParam> FItems;
};

}  // namespace fvd
