/*
 * Turns a stored table definition into statement text. SchemaStatements builds one CREATE TABLE
 * from the field definitions, with a size for string and bytes types, a DEFAULT literal and NOT
 * NULL taken from the table's constraints, and folds a unique primary index into it as PRIMARY
 * KEY. Every other non-temporary index becomes its own CREATE [UNIQUE] INDEX, listed after it.
 * Stored names are Windows-1252, so they are converted to UTF-8 before SqlName quotes them.
 */
#include "tools/SchemaText.h"

#include <cctype>

#include "engine/access/expressions/Lexer.h"
#include "engine/access/expressions/ReservedWords.h"
#include "engine/access/values/Cp1252.h"
#include "engine/access/values/TypeTable.h"
#include "engine/access/values/Variant.h"
#include "engine/storage/catalogue/TableListFile.h"

namespace fvd {

namespace {

// A field is required only when a NOT NULL constraint targets it; names are compared upper-cased,
// so "code" matches a constraint on "CODE".
bool IsRequired(const TFVDTableData& t, const std::string& field) {
    for (const auto& c : t.ConstraintDefs())
        if (c.Type == ctNotNull && Cp1252UpperName(c.TargetName) == Cp1252UpperName(field)) return true;
    return false;
}

// Example: columns Code and Date (descending) give "(Code, Date DESC)"; NOCASE follows DESC when
// both apply.
std::string Columns(const TFVDIndexDef& index) {
    std::string s = "(";
    for (size_t k = 0; k < index.Columns.size(); ++k) {
        const auto& c = index.Columns[k];
        s += (k ? ", " : "") + SqlName(Cp1252::ToUtf8(c.FieldName));
        if (c.Descending) s += " DESC";
        if (c.CaseInsensitive) s += " NOCASE";
    }
    return s + ")";
}

// " DEFAULT value" as the column definition takes it, or nothing for a field without one.
std::string DefaultClause(const TFVDFieldDef& f) {
    const TFVDStoredValue& d = f.DefaultValue;
    // No clause for a null default, a default stored under another type than the field's base
    // type, or a blob field.
    if (d.IsNull || d.DataType != uint8_t(f.BaseFieldType) || f.IsBlob()) return {};
    TFVDVariant value;
    value.SetData(d.Data.data(), d.Data.size(), f.BaseFieldType);
    const CellText cell = CellOf(value, false);
    if (cell.kind == CellText::Null) return {};
    return " DEFAULT " + SqlLiteral(cell);
}

}  // namespace

std::string SqlName(const std::string& utf8) {
    // Bare only when non-empty, not starting with a digit, made of letters, digits and "_" only,
    // and not a reserved word: "Code" stays bare, while "2nd" and "My Field" become "[2nd]" and
    // "[My Field]".
    bool plain = !utf8.empty() && !std::isdigit(static_cast<unsigned char>(utf8[0]));
    for (char c : utf8) plain = plain && (std::isalnum(static_cast<unsigned char>(c)) || c == '_');
    if (plain && ReservedWordOf(utf8) == rwNone) return utf8;
    return "[" + utf8 + "]";
}

std::string SqlLiteral(const CellText& cell) {
    switch (cell.kind) {
    case CellText::Null: return "NULL";
    // Booleans come from CellOf as numbers spelled "true" or "false" and are written as the
    // keywords TRUE and FALSE.
    case CellText::Number: return cell.utf8 == "true" ? "TRUE" : cell.utf8 == "false" ? "FALSE" : cell.utf8;
    case CellText::Text: return QuotedLiteral(cell.utf8);
    }
    // Reached only for a kind outside the three cases.
    return "NULL";
}

std::vector<std::string> SchemaStatements(const TFVDTableData& table) {
    const std::string name = SqlName(Cp1252::ToUtf8(table.TableName()));
    std::string create = "CREATE TABLE " + name + " (";
    const auto& fields = table.FieldDefs();
    for (size_t k = 0; k < fields.size(); ++k) {
        const TFVDFieldDef& f = fields[k];
        create += k ? ",\n  " : "\n  ";
        create += SqlName(Cp1252::ToUtf8(f.Name));
        create += ' ';
        create += AdvancedTypeName(f.AdvancedFieldType);
        if (IsStringType(f.BaseFieldType) || IsBytesType(f.BaseFieldType)) create.append("(").append(std::to_string(f.FieldSize)).append(")");
        create += DefaultClause(f);
        if (IsRequired(table, f.Name)) create += " NOT NULL";
    }
    std::vector<std::string> others;
    for (const TFVDIndexDef& index : table.IndexDefs()) {
        if (index.Temporary) continue;
        // A primary key is unique; a primary index that is not stays an ordinary index, so
        // that the rows it holds load back.
        if (index.Primary && index.Unique) {
            create += ",\n  PRIMARY KEY " + Columns(index);
            continue;
        }
        others.push_back(std::string("CREATE ") + (index.Unique ? "UNIQUE " : "") + "INDEX " +
                         SqlName(Cp1252::ToUtf8(index.Name)) + " ON " + name + " " + Columns(index) + ";");
    }
    // CREATE TABLE comes first so that the CREATE INDEX statements after it name a table that
    // exists.
    std::vector<std::string> statements{create + "\n);"};
    statements.insert(statements.end(), others.begin(), others.end());
    return statements;
}

}  // namespace fvd
