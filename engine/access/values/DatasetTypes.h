// Shapes shared by the dataset layer and the cursors under it: dataset states, the record
// buffer a dataset holds (one engine value per field, the record's bookmark and flag), and the
// field and index definitions a cursor reports. A new insert buffer has bookmark -1/-1 and the
// inserted flag.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/access/values/Variant.h"

namespace fvd {

enum class TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert, dsSetKey, dsCalcFields, dsFilter };

// Page number and item number of a stored record; -1/-1 for a record not stored yet.
struct DatasetBookmark {
    int32_t PageNo = -1;
    int16_t ItemNo = -1;
    bool operator==(const DatasetBookmark&) const = default;
};

enum DatasetBookmarkFlag : uint8_t { bfCurrent = 0, bfBOF = 1, bfEOF = 2, bfInserted = 3 };

struct DatasetRecord {
    std::vector<TFVDVariant> Values;  // one per visible field, in field order
    DatasetBookmark Bookmark;
    uint8_t BookmarkFlag = bfCurrent;
};

struct DatasetFieldDef {
    std::string Name;
    TFVDBaseFieldType DataType = bftUnknown;
    int32_t Size = 0;        // characters of a string field, 0 otherwise
    bool Required = false;
};

struct DatasetIndexDef {
    std::string Name;
    std::vector<std::string> Fields;  // columns in key order
    bool Primary = false;
    bool Unique = false;
};

enum class DatasetGetMode { Current, Next, Prior };
enum class DatasetGetResult { OK, BOF, EOF_, Error };
enum class DatasetKeySearch { Equal, Greater, GreaterEqual };

// FilterOptions of a dataset.
struct DatasetFilterOptions {
    bool CaseInsensitive = false;
    bool NoPartialCompare = false;
};

}  // namespace fvd
