// Parameters of a statement or filter: named engine values, found by name without regard
// to case. Positional parameters ("?") are named "Param1", "Param2"...
#pragma once

#include <string>
#include <vector>

#include "engine/access/values/Variant.h"

namespace fvd {

struct TFVDSQLParam {
    std::string Name;
    TFVDVariant Value;
};

class TFVDSQLParams {
public:
    TFVDSQLParam& Add(const std::string& name, const TFVDVariant& value);
    // nullptr when absent.
    const TFVDSQLParam* GetParamByName(const std::string& name) const;
    size_t Count() const { return FItems.size(); }
    const TFVDSQLParam& operator[](size_t i) const { return FItems[i]; }

private:
    std::vector<TFVDSQLParam> FItems;
};

// Engine names (fields, tables, parameters) compare without regard to case.
bool SameName(const std::string& a, const std::string& b);

}  // namespace fvd
