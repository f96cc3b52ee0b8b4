#include "tools/TemplateWriter.h"

#include <filesystem>
#include <unistd.h>

#include "engine/access/Cp1252.h"
#include "engine/storage/Compression.h"
#include "engine/storage/FVDException.h"
#include "tools/DossierFile.h"
#include "tools/DossierTable.h"
#include "tools/RecordValues.h"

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
        f.FieldSize = s.iSize;
        break;
    case SchemaFieldType::Memo: f.AdvancedFieldType = aftMemo; f.BaseFieldType = bftClob; break;
    case SchemaFieldType::Date: f.AdvancedFieldType = aftDate; f.BaseFieldType = bftDate; break;
    case SchemaFieldType::DateTime: f.AdvancedFieldType = aftDateTime; f.BaseFieldType = bftDateTime; break;
    case SchemaFieldType::AutoInc: f.AdvancedFieldType = aftAutoInc; f.BaseFieldType = bftSignedInt32; break;
    }
    if (f.IsBlob()) {
        f.BLOBCompressionAlgorithm = acaZLIB;
        f.BLOBCompressionMode = kMemoCompressionLevel;
    }
}

int32_t FieldNo(const DossierTable& t, const char* name) {
    int no = FindFieldDef(t.Metadata().Fields, name);
    if (no < 0) throw EFVDException(20010, "Field '%s' not found in table '%s'", std::string(name), t.Name());
    return no;
}

void InsertOrFail(DossierTable& t, std::vector<uint8_t>& rec) {
    if (!t.Insert(rec)) throw EFVDException(20036, "Key violation in table '%s'", t.Name());
}

void WriteTemplateRows(DossierFile& file) {
    {
        DossierTable param(file, "Param");
        for (const auto& row : TemplateParamRows()) {
            auto rec = param.NewRecord();
            SetTextValue(param.Layout(), rec.data(), FieldNo(param, "Code"), Cp1252::FromUtf8(row.sCode));
            SetTextValue(param.Layout(), rec.data(), FieldNo(param, "Type"), Cp1252::FromUtf8(row.sType));
            SetTextValue(param.Layout(), rec.data(), FieldNo(param, "Lib"), Cp1252::FromUtf8(row.sLib));
            SetFloatValue(param.Layout(), rec.data(), FieldNo(param, "Vn1"), row.fVn1);
            InsertOrFail(param, rec);
        }
    }
    DossierTable devise(file, "Devise");
    auto rec = devise.NewRecord();
    const auto& l = devise.Layout();
    SetTextValue(l, rec.data(), FieldNo(devise, "Code"), TemplateCurrency());
    SetTextValue(l, rec.data(), FieldNo(devise, "Lib"), "Euro");
    SetTextValue(l, rec.data(), FieldNo(devise, "Abrev"), TemplateCurrency());
    SetTextValue(l, rec.data(), FieldNo(devise, "Symb"), Cp1252::FromUtf8("€"));
    SetTextValue(l, rec.data(), FieldNo(devise, "Zoneuro"), "O");
    SetIntegerValue(l, rec.data(), FieldNo(devise, "Nbdec"), 2);
    SetTextValue(l, rec.data(), FieldNo(devise, "CodeISO"), TemplateCurrency());
    InsertOrFail(devise, rec);
}

}  // namespace

TFVDTableMetadata TableDefinitionsOf(const SchemaTable& table) {
    TFVDTableMetadata m;
    for (const auto& s : table.fields) {
        TFVDFieldDef f;
        f.Name = s.sName;
        SetTypes(f, s);
        m.Fields.push_back(f);
        if (s.bRequired) {
            TFVDConstraintDef c;
            c.Type = ctNotNull;
            c.Name = "NN_" + table.sName + "_" + s.sName;
            c.TableName = table.sName;
            c.TargetName = s.sName;
            m.Constraints.push_back(c);
        }
    }
    for (const auto& s : table.indexes) {
        TFVDIndexDef i;
        i.Name = s.sName;
        i.Primary = s.bPrimary;
        i.Unique = s.bUnique;
        for (const auto& name : s.fields) {
            TFVDIndexColumn c;
            c.FieldName = name;
            c.Descending = s.bDescending;
            c.CaseInsensitive = s.bCaseInsensitive;
            i.Columns.push_back(c);
        }
        m.Indexes.push_back(i);
    }
    return m;
}

void CreateTemplateDossier(const std::string& path) {
    namespace fs = std::filesystem;
    const fs::path target(path);
    const fs::path temp = target.parent_path() / (".~" + target.filename().string() + "." + std::to_string(::getpid()));
    std::error_code ec;
    fs::remove(temp, ec);
    try {
        {
            auto file = DossierFile::Create(temp.string());
            for (const auto& table : DossierSchema()) DossierTable::Create(*file, table.sName, TableDefinitionsOf(table));
            WriteTemplateRows(*file);
        }
        fs::rename(temp, target);
    } catch (...) {
        fs::remove(temp, ec);
        throw;
    }
}

}  // namespace fvd
