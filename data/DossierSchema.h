// The dossier tables as the migration sees them: every table of the template with its
// fields in order (type, size, required), its indexes and the Param rows it ships with.
// This is the one definition: the template writer and the tests both read it.
#pragma once

#include <string>
#include <vector>

namespace fvd {

enum class SchemaFieldType { Integer, SmallInt, Float, String, Memo, Date, DateTime, AutoInc };

struct SchemaField {
    std::string sName;
    SchemaFieldType type;
    int iSize = 0;          // characters, for String only
    bool bRequired = false;
};

struct SchemaIndex {
    std::string sName;
    std::vector<std::string> fields;
    bool bPrimary = false;
    bool bUnique = false;
    bool bCaseInsensitive = false;
    bool bDescending = false;
};

struct SchemaTable {
    std::string sName;
    std::vector<SchemaField> fields;
    std::vector<SchemaIndex> indexes;

    const SchemaField* FindField(const std::string& name) const;  // case-insensitive
    const SchemaIndex* FindIndex(const std::string& name) const;  // case-insensitive
};

struct SchemaParamRow {
    std::string sCode;
    std::string sType;
    std::string sLib;
    double fVn1;
};

// Every table of the template dossier, in a stable order.
const std::vector<SchemaTable>& DossierSchema();
const SchemaTable* FindSchemaTable(const std::string& name);  // case-insensitive

// The Param rows of the template, and the one currency it holds.
const std::vector<SchemaParamRow>& TemplateParamRows();
inline const char* TemplateCurrency() { return "EUR"; }

const char* SchemaFieldTypeName(SchemaFieldType t);

}  // namespace fvd
