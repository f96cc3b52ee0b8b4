// Index and constraint definitions as the table metadata stores them. Index list: the
// count of non-temporary indexes, then each: name, object identifier, index type, unique,
// primary, column count, B-tree root page, and per column its field name, descending,
// case-insensitive and maximum indexed size. Constraints: a type byte, then a layout that
// depends on the type (NOT NULL and CHECK name their column, PRIMARY KEY and UNIQUE their
// index and columns); a foreign-key or unknown type raises "Unknown Constraint Type: '%d'".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/storage/catalogue/FieldDef.h"

namespace fvd {

struct TFVDIndexColumn {
    std::string FieldName;
    bool Descending = false;
    bool CaseInsensitive = false;
    int32_t MaxIndexedSize = 20;
};

struct TFVDIndexDef {
    std::string Name;
    int32_t ObjectID = 0;
    uint8_t IndexType = 0;  // itBTree
    bool Unique = false;
    bool Primary = false;
    int32_t RootPageNo = -1;
    std::vector<TFVDIndexColumn> Columns;
    bool Temporary = false;  // built for a query, never stored

    void Write(TableMetaWriter& w) const;
    static TFVDIndexDef Read(TableMetaReader& r);
};

enum TFVDConstraintType : uint8_t { ctPK = 0, ctFK = 1, ctUnique = 2, ctNotNull = 3, ctCheck = 4 };

struct TFVDConstraintColumn {
    int32_t ColumnObjectID = 0;
    std::string ColumnName;
};

struct TFVDConstraintDef {
    TFVDConstraintType Type = ctNotNull;
    std::string Name;
    int32_t ObjectID = 0;
    int32_t SchemaObjectID = 0;
    int32_t TableObjectID = 0;
    int32_t TargetObjectID = 0;  // the column (NOT NULL, CHECK) or the index (PK, UNIQUE)
    std::string SchemaName;
    std::string TableName;
    std::string TargetName;
    TFVDStoredValue MinValue;  // CHECK only
    TFVDStoredValue MaxValue;
    std::vector<TFVDConstraintColumn> Columns;  // PK and UNIQUE only

    void Write(TableMetaWriter& w) const;
    static TFVDConstraintDef Read(TableMetaReader& r);
};

}  // namespace fvd
