#include "tools/FvdCommands.h"

#include <cctype>
#include <exception>

#include "engine/access/components/QuerySqlTables.h"
#include "engine/access/sql/SqlProcessor.h"
#include "engine/access/values/CollatingKeyComparer.h"
#include "engine/access/values/Cp1252.h"
#include "engine/access/values/Variant.h"
#include "engine/storage/DatabaseChecker.h"
#include "engine/storage/DiskDatabaseData.h"
#include "engine/storage/FVDException.h"
#include "tools/RecordValues.h"
#include "tools/TableRecords.h"
#include "tools/TemplateWriter.h"

namespace fvd {

namespace {

constexpr int kOk = 0, kProblems = 1, kFailed = 2;

const char* kUsage =
    "usage: fvd tables FILE\n"
    "       fvd dump FILE TABLE\n"
    "       fvd check FILE\n"
    "       fvd create-template FILE\n"
    "       fvd sql FILE \"STATEMENT\"\n"
    "       fvd repair FILE\n";

// A dossier whose last write did not complete: reading it warns, changing it is refused.
std::string FlaggedText(const std::string& path) {
    return "le dossier « " + path + " » n'a pas été fermé correctement et doit être réparé (fvd repair " + path + ")";
}

bool IsFlagged(TFVDDiskDatabaseData& database) { return database.PageManager().RepairNeeded(); }

void WarnIfFlagged(TFVDDiskDatabaseData& database, const std::string& path, std::ostream& err) {
    if (IsFlagged(database)) err << "Attention : " << FlaggedText(path) << " ; son contenu peut être incomplet.\n";
}

// Whether a statement only reads: SELECT (or a parenthesised union of them).
bool IsReadOnlyStatement(const std::string& statement) {
    size_t i = statement.find_first_not_of(" \t\r\n(");
    if (i == std::string::npos) return true;
    std::string word;
    for (; i < statement.size() && std::isalpha(static_cast<unsigned char>(statement[i])); ++i)
        word += char(std::toupper(static_cast<unsigned char>(statement[i])));
    return word == "SELECT";
}

std::string TypeText(const TFVDFieldDef& f) {
    switch (f.AdvancedFieldType) {
    case aftInteger: return "Integer";
    case aftSmallint: return "SmallInt";
    case aftDouble: return "Float";
    case aftString: return "String(" + std::to_string(f.FieldSize) + ")";
    case aftMemo: return "Memo";
    case aftDate: return "Date";
    case aftDateTime: return "DateTime";
    case aftAutoInc: return "AutoInc";
    default: return "type " + std::to_string(int(f.AdvancedFieldType)) + "/" + std::to_string(int(f.BaseFieldType)) +
                    "(" + std::to_string(f.FieldSize) + ")";
    }
}

bool IsRequired(const TFVDTableData& t, const std::string& field) {
    for (const auto& c : t.ConstraintDefs())
        if (c.Type == ctNotNull && Cp1252UpperName(c.TargetName) == Cp1252UpperName(field)) return true;
    return false;
}

std::string IndexText(const TFVDIndexDef& i) {
    std::string s = "  index " + i.Name + " (";
    bool descending = false, caseInsensitive = false;
    for (size_t k = 0; k < i.Columns.size(); ++k) {
        s += (k ? ", " : "") + i.Columns[k].FieldName;
        descending |= i.Columns[k].Descending;
        caseInsensitive |= i.Columns[k].CaseInsensitive;
    }
    s += ")";
    if (i.Primary) s += " primary";
    if (i.Unique) s += " unique";
    if (caseInsensitive) s += " case-insensitive";
    if (descending) s += " descending";
    return s;
}

int Tables(const std::string& path, std::ostream& out, std::ostream& err) {
    TFVDDiskDatabaseData database(TFVDCollatingKeyComparer::Instance());
    database.OpenDatabase(path);
    WarnIfFlagged(database, path, err);
    for (const auto& name : database.TableNames()) {
        TableHandle table(database, name);
        out << Cp1252::ToUtf8(table->TableName()) << " (" << table->RecordCount() << " rows)\n";
        for (const auto& f : table->FieldDefs())
            out << "  " << Cp1252::ToUtf8(f.Name) << " " << TypeText(f) << (IsRequired(*table, f.Name) ? " required" : "")
                << "\n";
        for (const auto& i : table->IndexDefs()) out << Cp1252::ToUtf8(IndexText(i)) << "\n";
    }
    return kOk;
}

std::string BlobJson(TFVDTableData& table, std::vector<uint8_t>& rec, int32_t fieldNo) {
    if ((rec[size_t(fieldNo / 8)] >> (fieldNo % 8)) & 1) return "null";
    const std::vector<uint8_t> value = table.ReadBlob(rec.data(), fieldNo);
    const std::string bytes(value.begin(), value.end());
    const auto& f = table.FieldDefs()[size_t(fieldNo)];
    if (f.BaseFieldType == bftClob) return JsonString(Cp1252::ToUtf8(bytes));
    if (f.BaseFieldType == bftWideClob) {
        std::string utf8 = Cp1252::ToUtf8(Cp1252::FromUtf16(
            std::u16string(reinterpret_cast<const char16_t*>(bytes.data()), bytes.size() / 2)));
        return JsonString(utf8);
    }
    static const char* hex = "0123456789abcdef";
    std::string h;
    for (unsigned char c : bytes) h += {hex[c >> 4], hex[c & 15]};
    return JsonString(h);
}

int Dump(const std::string& path, const std::string& tableName, std::ostream& out, std::ostream& err) {
    TFVDDiskDatabaseData database(TFVDCollatingKeyComparer::Instance());
    database.OpenDatabase(path);
    WarnIfFlagged(database, path, err);
    TableHandle table(database, Cp1252::FromUtf8(tableName));
    const auto& fields = table->FieldDefs();
    ForEachRecord(*table, [&](std::vector<uint8_t>& rec) {
        std::string line = "{";
        for (size_t k = 0; k < fields.size(); ++k) {
            const int32_t no = int32_t(k);
            if (k) line += ',';
            line += JsonString(Cp1252::ToUtf8(fields[k].Name));
            line += ':';
            line += fields[k].IsBlob() ? BlobJson(*table, rec, no) : FieldValueJson(fields, rec.data(), no);
        }
        out << line << "}\n";
    });
    return kOk;
}

std::string VariantJson(const TFVDVariant& v) {
    if (v.IsNull()) return "null";
    switch (v.DataType()) {
    case bftChar: case bftVarchar: case bftClob: return JsonString(Cp1252::ToUtf8(v.RawBytes()));
    case bftWideChar: case bftWideVarchar: case bftWideClob:
        return JsonString(Cp1252::ToUtf8(Cp1252::FromUtf16(v.RawWide())));
    case bftSignedInt8: case bftSignedInt16: case bftSignedInt32: case bftSignedInt64:
    case bftUnsignedInt8: case bftUnsignedInt16: case bftUnsignedInt32:
        return std::to_string(v.AsInt64());
    case bftLogical: return v.AsBoolean() ? "true" : "false";
    case bftSingle: case bftDouble: case bftExtended: case bftCurrency: return NumberJson(v.AsDouble());
    case bftDate: return DateJson(v.RawDateTime().Date);
    case bftDateTime: return DateTimeJson(v.RawDateTime().Date, v.RawDateTime().Time);
    default: return JsonString(Cp1252::ToUtf8(v.AsAnsiString()));
    }
}

// Runs the statement text; a result is printed as JSON lines, other statements as a count.
int Sql(const std::string& path, const std::string& statement, std::ostream& out, std::ostream& err) {
    TFVDDiskDatabaseData database(TFVDCollatingKeyComparer::Instance());
    database.OpenDatabase(path);
    if (IsFlagged(database) && !IsReadOnlyStatement(statement)) {
        err << "fvd sql: " << path << ": modification refusée : " << FlaggedText(path) << ".\n";
        return kFailed;
    }
    WarnIfFlagged(database, path, err);
    FVDQuerySqlDatabase tables(database);
    TFVDSQLProcessor processor(tables);
    processor.PrepareStatement(Cp1252::FromUtf8(statement));
    TFVDSQLTable* result = processor.OpenQuery();
    if (!result) {
        out << processor.RowsAffected() << " row(s) affected\n";
        return kOk;
    }
    const auto& fields = result->Fields();
    result->First();
    TFVDVariant value;
    while (result->Next()) {
        std::string line = "{";
        for (size_t k = 0; k < fields.size(); ++k) {
            result->GetFieldValue(int(k), value);
            if (k) line += ',';
            line += JsonString(Cp1252::ToUtf8(fields[k].Name));
            line += ':';
            line += VariantJson(value);
        }
        out << line << "}\n";
    }
    return kOk;
}

int Repair(const std::string& path, std::ostream& out) {
    TFVDDatabaseChecker checker(TFVDCollatingKeyComparer::Instance());
    TFVDCheckResult r = checker.Repair(path);
    for (const auto& done : r.Repairs) out << Cp1252::ToUtf8(done) << "\n";
    for (const auto& p : r.Problems) out << Cp1252::ToUtf8(p) << "\n";
    if (!r.Problems.empty()) {
        out << "réparation incomplète : " << r.Problems.size() << " problème(s) restent\n";
        return kProblems;
    }
    out << "réparé : " << r.TableCount << " tables, " << r.RecordCount << " lignes, " << r.PageCount << " pages\n";
    return kOk;
}

int Check(const std::string& path, std::ostream& out) {
    TFVDDatabaseChecker checker(TFVDCollatingKeyComparer::Instance());
    TFVDCheckResult r = checker.Check(path);
    for (const auto& p : r.Problems) out << Cp1252::ToUtf8(p) << "\n";
    if (!r.Problems.empty()) {
        out << r.Problems.size() << " problem(s) found\n";
        return kProblems;
    }
    out << "ok: " << r.TableCount << " tables, " << r.RecordCount << " rows, " << r.PageCount << " pages\n";
    return kOk;
}

}  // namespace

int RunFvd(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    const std::string command = args.empty() ? "" : args[0];
    const size_t operands = args.empty() ? 0 : args.size() - 1;
    try {
        if (command == "tables" && operands == 1) return Tables(args[1], out, err);
        if (command == "dump" && operands == 2) return Dump(args[1], args[2], out, err);
        if (command == "check" && operands == 1) return Check(args[1], out);
        if (command == "create-template" && operands == 1) {
            CreateTemplateDossier(args[1]);
            return kOk;
        }
        if (command == "sql" && operands == 2) return Sql(args[1], args[2], out, err);
        if (command == "repair" && operands == 1) return Repair(args[1], out);
    } catch (const std::exception& e) {
        // Engine texts are Windows-1252 (table names, bytes quoted from a foreign file).
        err << "fvd " << command << ": " << args[1] << ": " << Cp1252::ToUtf8(e.what()) << "\n";
        return kFailed;
    }
    err << kUsage;
    return kFailed;
}

}  // namespace fvd
