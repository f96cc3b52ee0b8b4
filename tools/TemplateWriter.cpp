/*
 * Creates new dossiers. TableDefinitionsOf turns a schema table into field, index and NOT NULL
 * definitions. CreateTable gives them object identifiers and creates the table. WriteTemplateRows
 * fills the Param and Devise tables of the template, so every table must exist before it runs.
 * PublishNewDossier builds the dossier under a temporary name beside the target and renames it
 * over the target only after closing it, deleting the temporary file on any failure.
 */
#include "tools/TemplateWriter.h"

#include <filesystem>
#include <functional>

#include "engine/access/sql/SqlStoredDefinitions.h"
#include "engine/access/values/CollatingKeyComparer.h"
#include "engine/access/values/Cp1252.h"
#include "engine/storage/blobs/Compression.h"
#include "engine/storage/tables/DiskDatabaseData.h"
#include "engine/storage/base/FVDException.h"
#include "platform/Env.h"
#include "platform/Paths.h"
#include "tools/RecordValues.h"
#include "tools/TableRecords.h"

namespace fvd {

namespace {

// Memos are texts: zlib at a middle level keeps them small at little cost.
constexpr uint8_t kMemoCompressionLevel = 6;

void SetTypes(TFVDFieldDef& f, const SchemaField& s) {
    switch (s.type) {
    case SchemaFieldType::Integer: f.AdvancedFieldType = aftInteger; f.BaseFieldType = bftSignedInt32; break;
    case SchemaFieldType::SmallInt: f.AdvancedFieldType = aftSmallint; f.BaseFieldType = bftSignedInt16; break;
    case SchemaFieldType::Float: f.AdvancedFieldType = aftDouble; f.BaseFieldType = bftDouble; break;
    case SchemaFieldType::String:
        f.AdvancedFieldType = aftString;
        f.BaseFieldType = bftVarchar;
        // Only string fields take the schema's size; the other types keep the field definition's
        // own.
        f.FieldSize = s.iSize;
        break;
    case SchemaFieldType::Memo: f.AdvancedFieldType = aftMemo; f.BaseFieldType = bftClob; break;
    case SchemaFieldType::Date: f.AdvancedFieldType = aftDate; f.BaseFieldType = bftDate; break;
    case SchemaFieldType::DateTime: f.AdvancedFieldType = aftDateTime; f.BaseFieldType = bftDateTime; break;
    case SchemaFieldType::AutoInc: f.AdvancedFieldType = aftAutoInc; f.BaseFieldType = bftSignedInt32; break;
    }
    // Every memo field is stored compressed with zlib at kMemoCompressionLevel.
    if (f.IsBlob()) {
        f.BLOBCompressionAlgorithm = acaZLIB;
        f.BLOBCompressionMode = kMemoCompressionLevel;
    }
}

void InsertOrFail(TFVDTableData& t, std::vector<uint8_t>& rec) {
    TFVDPageItemID id;
    // A failed insert raises with the table's name instead of returning.
    if (!t.InsertRecord(rec.data(), id)) throw EFVDException(native::CannotAddRecordTable, t.TableName());
}

void WriteTemplateRows(TFVDDatabaseData& database) {
    {
        // Param is opened in its own scope, so it is closed before Devise is opened.
        TableHandle param(database, "Param");
        const auto& f = param->FieldDefs();
        for (const auto& row : TemplateParamRows()) {
            auto rec = NewRecord(*param);
            // Field numbers are looked up by name for each row; a name the table lacks raises
            // 20010.
            SetTextValue(f, rec.data(), FieldNumber(*param, "Code"), Cp1252::FromUtf8(row.sCode));
            SetTextValue(f, rec.data(), FieldNumber(*param, "Type"), Cp1252::FromUtf8(row.sType));
            SetTextValue(f, rec.data(), FieldNumber(*param, "Lib"), Cp1252::FromUtf8(row.sLib));
            SetFloatValue(f, rec.data(), FieldNumber(*param, "Vn1"), row.fVn1);
            InsertOrFail(*param, rec);
        }
    }
    TableHandle devise(database, "Devise");
    const auto& f = devise->FieldDefs();
    auto rec = NewRecord(*devise);
    SetTextValue(f, rec.data(), FieldNumber(*devise, "Code"), TemplateCurrency());
    SetTextValue(f, rec.data(), FieldNumber(*devise, "Lib"), "Euro");
    SetTextValue(f, rec.data(), FieldNumber(*devise, "Abrev"), TemplateCurrency());
    // The euro sign is converted from UTF-8 to Windows-1252 before it is stored.
    SetTextValue(f, rec.data(), FieldNumber(*devise, "Symb"), Cp1252::FromUtf8("€"));
    SetTextValue(f, rec.data(), FieldNumber(*devise, "Zoneuro"), "O");
    SetIntegerValue(f, rec.data(), FieldNumber(*devise, "Nbdec"), 2);
    SetTextValue(f, rec.data(), FieldNumber(*devise, "CodeISO"), TemplateCurrency());
    InsertOrFail(*devise, rec);
}

}  // namespace

TFVDTableMetadata TableDefinitionsOf(const SchemaTable& table) {
    TFVDTableMetadata m;
    for (const auto& s : table.fields) {
        TFVDFieldDef f;
        f.Name = s.sName;
        SetTypes(f, s);
        m.Fields.push_back(f);
        // Each required field gets a NOT NULL constraint, created alongside its field.
        if (s.bRequired) m.Constraints.push_back(NotNullConstraint(table.sName, s.sName));
    }
    for (const auto& s : table.indexes) {
        TFVDIndexDef i;
        i.Name = s.sName;
        i.Primary = s.bPrimary;
        i.Unique = s.bUnique;
        for (const auto& name : s.fields) {
            TFVDIndexColumn c;
            c.FieldName = name;
            // The index's descending and case-insensitive settings are applied to every one of its
            // columns.
            c.Descending = s.bDescending;
            c.CaseInsensitive = s.bCaseInsensitive;
            i.Columns.push_back(c);
        }
        m.Indexes.push_back(i);
    }
    return m;
}

void CreateTable(TFVDDiskDatabaseData& database, const SchemaTable& table) {
    TFVDTableMetadata m = TableDefinitionsOf(table);
    // Fields get their identifiers first so that the NOT NULL constraints can name them.
    for (auto& f : m.Fields) f.ObjectID = database.PageManager().GetNextObjectID();
    for (auto& c : m.Constraints) {
        c.ObjectID = database.PageManager().GetNextObjectID();
        // Each constraint takes the identifier of the field it names, found by name among the
        // fields just numbered.
        c.TargetObjectID = m.Fields[size_t(FindFieldDef(m.Fields, c.TargetName))].ObjectID;
    }
    database.CreateTable(table.sName, m.Fields, m.Indexes, m.Constraints);
}

namespace {

// Writes a new dossier under a temporary name beside the target, then renames it over the
// target: the final name only ever holds a complete, synced dossier.
void PublishNewDossier(const std::string& path, const std::function<void(TFVDDiskDatabaseData&)>& fill) {
    namespace fs = std::filesystem;
    platform::Env& env = platform::Env::Default();
    fs::path target = platform::PathFromUtf8(path);
    // A bare file name gets "./", so that the temporary file and the directory sync have a parent
    // folder: "x.fvd" becomes "./x.fvd".
    if (!target.has_parent_path()) target = fs::path(".") / target;
    // The process id in the name keeps two processes publishing the same target from sharing a
    // temporary file.
    const std::string name = ".~" + platform::Utf8FromPath(target.filename()) + "." + std::to_string(env.ProcessId());
    const std::string temp = platform::Utf8FromPath(target.parent_path() / platform::PathFromUtf8(name));
    // A failed cleanup is ignored, so it cannot hide the error that caused it.
    auto removeTemp = [&] {
        try {
            if (env.FileExists(temp)) env.DeleteFile(temp);
        } catch (const platform::EnvError&) {
        }
    };
    // Any leftover file under the same temporary name is removed before the new dossier is
    // created.
    removeTemp();
    try {
        {
            // The database object is destroyed before the rename, so nothing still holds the
            // temporary file open.
            TFVDDiskDatabaseData database(TFVDCollatingKeyComparer::Instance());
            database.CreateDatabase(temp);
            fill(database);
            database.CloseDatabase();
        }
        // Published whole: the final name only ever holds a complete, synced dossier.
        env.RenameFile(temp, platform::Utf8FromPath(target));
        // Syncing the folder makes the rename itself durable.
        env.SyncDir(platform::Utf8FromPath(target.parent_path()));
    } catch (...) {
        // On any failure the temporary file is deleted and the error goes on unchanged.
        removeTemp();
        throw;
    }
}

}  // namespace

void CreateTemplateDossier(const std::string& path) {
    // All tables are created first, then the template rows are written into Param and Devise.
    PublishNewDossier(path, [](TFVDDiskDatabaseData& database) {
        for (const auto& table : DossierSchema()) CreateTable(database, table);
        WriteTemplateRows(database);
    });
}

void CreateEmptyDossier(const std::string& path) {
    // The fill does nothing: the dossier holds only what CreateDatabase writes.
    PublishNewDossier(path, [](TFVDDiskDatabaseData&) {});
}

}  // namespace fvd
