// A statement's "field = integer" conditions as a range over the dossier table's index
// whose leading integer columns they fill: the statement then reads the rows under those
// keys instead of the whole table. Integers only: there the index and the statement agree
// on what is equal, so no row the condition accepts falls outside the range.
#include "engine/access/FVDQuerySqlTables.h"

#include "engine/access/TypeTable.h"
#include "engine/storage/FVDException.h"

#include <algorithm>

namespace fvd {

bool FVDQuerySqlTable::UseKeyRange(const std::vector<int>& fields, const std::vector<TFVDVariant>& values) {
    if (FOrder || FMode != Mode::Browse || FCursor->IsViewRestricted() || FCursor->IsIndexApplied()) return false;
    TFVDTableData& table = FCursor->TableData();
    std::string bestIndex;
    std::vector<TFVDVariant> bestKey;
    for (int32_t id = 0; id < int32_t(table.IndexDefs().size()); ++id) {
        std::vector<TFVDVariant> key;
        for (const TFVDKeyPart& part : table.Index(id).KeyRef().Parts) {
            auto at = std::find(fields.begin(), fields.end(), part.FieldNo);
            if (at == fields.end() || !IsIntegerType(TFVDBaseFieldType(part.DataType))) break;
            key.push_back(values[size_t(at - fields.begin())]);
        }
        if (key.size() > bestKey.size()) {
            bestIndex = table.IndexDefs()[size_t(id)].Name;
            bestKey = std::move(key);
        }
    }
    if (bestKey.empty()) return false;
    try {
        FCursor->SetIndexName(bestIndex);
        FCursor->ApplyRange(bestKey, false, bestKey, false);
    } catch (const EFVDException&) {
        // A value the field cannot hold: every row is read and the condition decides.
        FCursor->ResetRange();
        FCursor->SetIndexName("");
        return false;
    }
    return true;
}

}  // namespace fvd
