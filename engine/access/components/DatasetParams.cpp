/*
 * Holds query parameters as engine variants. Each TParam keeps its value and a bound flag; its
 * getters turn null into 0, "" or 0.0, and its setters replace the value with one typed for that
 * setter. TParams keeps the list in marker order: ParseSQL rebuilds it from the names MarkerNames
 * scans out of the text, and FindParam and ParamByName look names up with SameName.
 */
#include "engine/access/components/DatasetParams.h"

#include <cctype>

#include "engine/access/values/Cp1252.h"
#include "engine/access/values/DatabaseError.h"
#include "engine/access/values/SQLParams.h"

namespace fvd {

int32_t TParam::AsInteger() const { return FValue.IsNull() ? 0 : FValue.AsInteger(); }
double TParam::AsFloat() const { return FValue.IsNull() ? 0.0 : FValue.AsDouble(); }
// Stored text is Windows-1252, so it is converted back to UTF-8 on the way out.
std::string TParam::AsString() const { return FValue.IsNull() ? std::string() : Cp1252::ToUtf8(FValue.AsAnsiString()); }
double TParam::AsDateTime() const { return FValue.IsNull() ? 0.0 : FValue.AsTDateTime(); }

// Each setter gives the parameter the type of its value, as the platform's parameters do.
void TParam::SetAsInteger(int32_t v) { FValue = TFVDVariant::Int32(v); FBound = true; }
void TParam::SetAsLargeInt(int64_t v) { FValue = TFVDVariant::Int64(v); FBound = true; }
void TParam::SetAsFloat(double v) { FValue = TFVDVariant::Double(v); FBound = true; }
void TParam::SetAsBoolean(bool v) { FValue = TFVDVariant::Logical(v); FBound = true; }

void TParam::SetAsString(const std::string& utf8) {
    FValue = TFVDVariant(bftVarchar);
    FValue.SetAsAnsiString(Cp1252::FromUtf8(utf8));
    FBound = true;
}

void TParam::SetAsDateTime(double v) {
    FValue = TFVDVariant(bftDateTime);
    FValue.SetAsTDateTime(v);
    FBound = true;
}

void TParam::SetAsDate(double v) {
    FValue = TFVDVariant(bftDate);
    FValue.SetAsTDate(v);
    FBound = true;
}

void TParam::SetValue(const TFVDVariant& v) { FValue = v; FBound = true; }
// FBound is left as it was, so a cleared parameter still counts as bound.
void TParam::Clear() { FValue.SetNull(); }

TParam* TParams::FindParam(const std::string& name) {
    for (auto& p : FItems)
        if (SameName(p.Name(), name)) return &p;
    return nullptr;
}

TParam& TParams::ParamByName(const std::string& name) {
    if (TParam* p = FindParam(name)) return *p;
    throw EDatabaseError::Format("", "Parameter '%s' not found", name);
}

std::vector<std::string> TParams::MarkerNames(const std::string& text) {
    std::vector<std::string> names;
    char quote = 0;
    // Scans once, tracking the open quote character; inside quotes everything up to the matching
    // quote is skipped. For example, "x = :Id or y = ':z' or w = :Id" gives just Id: ':z' is
    // quoted, and the second :Id is already listed.
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (quote) {
            if (c == quote) quote = 0;
            continue;
        }
        if (c == '\'' || c == '"') {
            quote = c;
            continue;
        }
        if (c != ':') continue;
        if (i + 1 < text.size() && text[i + 1] == ':') {  // "::" is a literal colon
            ++i;
            continue;
        }
        size_t j = i + 1;
        while (j < text.size() && (std::isalnum(static_cast<unsigned char>(text[j])) || text[j] == '_')) ++j;
        // A colon not followed by a letter, digit or underscore is no marker.
        if (j == i + 1) continue;
        std::string name = text.substr(i + 1, j - i - 1);
        bool seen = false;
        for (const auto& n : names) seen = seen || SameName(n, name);
        if (!seen) names.push_back(name);
        // Resumes at the last name character; the loop's increment then moves past it.
        i = j - 1;
    }
    return names;
}

void TParams::ParseSQL(const std::string& sqlText) {
    std::vector<TParam> items;
    for (const auto& name : MarkerNames(sqlText)) {
        TParam* old = FindParam(name);
        // A surviving parameter is copied with its value and bound flag, a new name starts
        // unbound, and names gone from the text are dropped.
        items.push_back(old ? *old : TParam(name));
    }
    FItems = std::move(items);
}

}  // namespace fvd
