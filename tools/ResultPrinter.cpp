#include "tools/ResultPrinter.h"

#include <algorithm>
#include <cerrno>

#include "engine/access/sql/SqlTableAccess.h"
#include "engine/access/values/Cp1252.h"
#include "engine/access/values/Variant.h"
#include "platform/EnvError.h"
#include "tools/RecordValues.h"

namespace fvd {

namespace {

std::string TsvField(const CellText& cell) {
    if (cell.kind == CellText::Null) return "\\N";
    std::string out;
    for (char c : cell.utf8) {
        switch (c) {
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\\': out += "\\\\"; break;
        default: out += c;
        }
    }
    return out;
}

// Characters on screen: UTF-8 continuation bytes take no room.
size_t DisplayWidth(const std::string& utf8) {
    return size_t(std::count_if(utf8.begin(), utf8.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

std::string TableText(const CellText& cell) {
    if (cell.kind == CellText::Null) return "NULL";
    std::string out;
    for (char c : cell.utf8) out += c == '\n' || c == '\r' || c == '\t' ? ' ' : c;
    return out;
}

}  // namespace

CellText CellOf(const TFVDVariant& v, bool computed) {
    if (v.IsNull()) return {};
    switch (v.DataType()) {
    case bftChar: case bftVarchar: case bftClob: return {CellText::Text, Cp1252::ToUtf8(v.RawBytes())};
    case bftWideChar: case bftWideVarchar: case bftWideClob:
        return {CellText::Text, Cp1252::ToUtf8(Cp1252::FromUtf16(v.RawWide()))};
    case bftSignedInt8: case bftSignedInt16: case bftSignedInt32: case bftSignedInt64:
    case bftUnsignedInt8: case bftUnsignedInt16: case bftUnsignedInt32:
        return {CellText::Number, std::to_string(v.AsInt64())};
    case bftLogical: return {CellText::Number, v.AsBoolean() ? "true" : "false"};
    case bftSingle: case bftDouble: case bftExtended: case bftCurrency: {
        std::string text = NumberText(v.AsDouble(), computed);
        if (text.empty()) return {};
        return {CellText::Number, text};
    }
    case bftDate: case bftDateTime: {
        const std::string json = v.DataType() == bftDate ? DateJson(v.RawDateTime().Date)
                                                        : DateTimeJson(v.RawDateTime().Date, v.RawDateTime().Time);
        if (json == "null") return {};
        return {CellText::Text, json.substr(1, json.size() - 2)};
    }
    default: return {CellText::Text, Cp1252::ToUtf8(v.AsAnsiString())};
    }
}

std::string CsvField(const CellText& cell) {
    if (cell.kind == CellText::Null) return {};
    const std::string& t = cell.utf8;
    const bool quote = cell.kind == CellText::Text &&
                       (t.empty() || t.find_first_of(",\"\r\n") != std::string::npos || t.front() == ' ' || t.back() == ' ');
    if (!quote) return t;
    std::string out = "\"";
    for (char c : t) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

OutputError::OutputError(int systemError)
    : Error(ErrorKind::Io, std::string("sortie impossible à écrire : ") +
                               (platform::CauseOfErrno(systemError) == platform::SystemCause::DiskFull
                                    ? "disque plein"
                                    : "erreur d'entrée-sortie")),
      FSystemError(systemError) {}

void CheckWritten(std::ostream& out) {
    if (!out) throw OutputError(errno ? errno : EIO);
}

void ResultPrinter::Write(const std::string& text) {
    FOut->write(text.data(), std::streamsize(text.size()));
    CheckWritten(*FOut);
}

void ResultPrinter::Begin(const std::vector<std::string>& names) {
    FNames = names;
    FTableRows.clear();
    if (FMode == OutputMode::Table && FResults > 0) Write("\n");
    ++FResults;
    if (!FHeaders || FMode == OutputMode::Json || FMode == OutputMode::Table) return;
    std::string line;
    for (size_t k = 0; k < names.size(); ++k) {
        if (k) line += FMode == OutputMode::Csv ? "," : "\t";
        line += FMode == OutputMode::Csv ? CsvField({CellText::Text, names[k]}) : TsvField({CellText::Text, names[k]});
    }
    Write(line + (FMode == OutputMode::Csv ? "\r\n" : "\n"));
}

void ResultPrinter::Row(const std::vector<CellText>& cells) {
    std::string line;
    switch (FMode) {
    case OutputMode::Json:
        line = "{";
        for (size_t k = 0; k < cells.size(); ++k) {
            if (k) line += ',';
            line += JsonString(FNames[k]);
            line += ':';
            line += cells[k].kind == CellText::Null ? "null" : cells[k].kind == CellText::Number ? cells[k].utf8
                                                                                                 : JsonString(cells[k].utf8);
        }
        line += "}\n";
        break;
    case OutputMode::Csv:
        for (size_t k = 0; k < cells.size(); ++k) {
            if (k) line += ',';
            line += CsvField(cells[k]);
        }
        line += "\r\n";
        break;
    case OutputMode::Tsv:
        for (size_t k = 0; k < cells.size(); ++k) {
            if (k) line += '\t';
            line += TsvField(cells[k]);
        }
        line += '\n';
        break;
    case OutputMode::Table: FTableRows.push_back(cells); return;
    }
    Write(line);
}

void ResultPrinter::End() {
    if (FMode != OutputMode::Table) return;
    std::vector<size_t> width(FNames.size(), 0);
    if (FHeaders)
        for (size_t k = 0; k < FNames.size(); ++k) width[k] = DisplayWidth(FNames[k]);
    for (const auto& row : FTableRows)
        for (size_t k = 0; k < row.size(); ++k) width[k] = std::max(width[k], DisplayWidth(TableText(row[k])));
    std::string rule = "+";
    for (size_t w : width) rule += std::string(w + 2, '-') + "+";
    rule += '\n';
    auto line = [&](const std::vector<std::string>& texts, const std::vector<bool>& right) {
        std::string s = "|";
        for (size_t k = 0; k < texts.size(); ++k) {
            const std::string pad(width[k] - DisplayWidth(texts[k]), ' ');
            s += ' ' + (right[k] ? pad + texts[k] : texts[k] + pad) + " |";
        }
        return s + '\n';
    };
    std::string text = rule;
    if (FHeaders) text += line(FNames, std::vector<bool>(FNames.size(), false)) + rule;
    Write(text);
    for (const auto& row : FTableRows) {
        std::vector<std::string> texts;
        std::vector<bool> right;
        for (const CellText& c : row) {
            texts.push_back(TableText(c));
            right.push_back(c.kind == CellText::Number);
        }
        Write(line(texts, right));
    }
    Write(rule);
    FTableRows.clear();
}

void ResultPrinter::Result(TFVDSQLTable& result) {
    const auto& fields = result.Fields();
    std::vector<std::string> names;
    for (const auto& f : fields) names.push_back(Cp1252::ToUtf8(f.Name));
    Begin(names);
    TFVDVariant value;
    std::vector<CellText> cells(fields.size());
    while (result.Next()) {
        for (size_t k = 0; k < fields.size(); ++k) {
            result.GetFieldValue(int(k), value);
            cells[k] = CellOf(value, fields[k].Computed);
        }
        Row(cells);
    }
    End();
}

void ResultPrinter::RowsChanged(int64_t count) {
    if (FMode == OutputMode::Json || FMode == OutputMode::Table) Write(std::to_string(count) + " row(s) affected\n");
}

}  // namespace fvd
