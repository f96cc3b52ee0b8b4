// A statement's "field = integer" conditions handed to the dossier table's cursor as a filter
// of its own: the cursor reads only the records that an index leading with those fields names
// under those values, and the statement still tests each row. Integers only: there the index
// and the statement agree on what is equal, so no row the condition accepts is left out.
#include <algorithm>

#include "engine/access/components/QuerySqlTables.h"
#include "engine/access/values/TypeTable.h"

namespace fvd {

bool FVDQuerySqlTable::UseKeyRange(const std::vector<int>& fields, const std::vector<TFVDVariant>& values) {
    if (FOrder || FMode != Mode::Browse || FCursor->IsViewRestricted()) return false;
    std::vector<int> keyFields;
    std::vector<std::string> names;
    std::vector<TFVDVariant> keys;
    for (size_t i = 0; i < fields.size(); ++i) {
        const TFVDFieldDef& f = FCursor->FieldDefs()[size_t(fields[i])];
        if (!IsIntegerType(f.BaseFieldType)) continue;
        keyFields.push_back(fields[i]);
        names.push_back(f.Name);
        keys.push_back(values[i]);
    }
    // Worth a filter only when an index leads with one of them.
    const auto& indexes = FCursor->TableData().IndexDefs();
    const bool served = std::any_of(indexes.begin(), indexes.end(), [&](const TFVDIndexDef& d) {
        return !d.Columns.empty() &&
               std::count(keyFields.begin(), keyFields.end(), FCursor->FieldNoOf(d.Columns.front().FieldName)) > 0;
    });
    if (!served) return false;
    FKeyFilter = std::make_unique<TFVDExpression>();
    FKeyFilter->ParseForLocate(FCursor.get(), names, keys, false, false);
    FCursor->SetSQLFilter(FKeyFilter.get());
    return true;
}

}  // namespace fvd
