#include "engine/access/values/SQLParams.h"

#include <cctype>

namespace fvd {

bool SameName(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    // Names are mostly written the same way: equal bytes skip the case folding (every field
    // lookup of every posted row comes here).
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i] && std::toupper((unsigned char)a[i]) != std::toupper((unsigned char)b[i])) return false;
    return true;
}

TFVDSQLParam& TFVDSQLParams::Add(const std::string& name, const TFVDVariant& value) {
    FItems.push_back({name, value});
    return FItems.back();
}

const TFVDSQLParam* TFVDSQLParams::GetParamByName(const std::string& name) const {
    for (const auto& p : FItems)
        if (SameName(p.Name, name)) return &p;
    return nullptr;
}

}  // namespace fvd
