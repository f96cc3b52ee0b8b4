/*
 * Formats query results as JSON lines, CSV, TSV or a boxed table and writes them through FBuffer
 * to FOut. Begin, Row and End take CellText values, which CellOf makes from a TFVDVariant; a
 * result must follow that order, because Row's JSON keys come from Begin and a table is drawn only
 * in End. Result reads a TFVDSQLTable itself and appends each value's stored form straight into
 * the line through AppendCell. Table mode keeps every cell's text, end offset, display width and
 * alignment until End draws the box, while the other modes write rows as they come. Each write to
 * the stream is checked, and a failed stream raises OutputError.
 */
#include "tools/ResultPrinter.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cerrno>

#include "engine/access/sql/SqlTableAccess.h"
#include "engine/access/values/Cp1252.h"
#include "engine/access/values/DateTimeValues.h"
#include "engine/access/values/Variant.h"
#include "platform/EnvError.h"
#include "tools/RecordValues.h"

namespace fvd {

namespace {

std::string TsvField(const CellText& cell) {
    // A text "\N" is escaped to "\\N" below, so it stays distinct from null.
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
size_t DisplayWidth(std::string_view utf8) {
    // "é" in UTF-8 is two bytes but counts as one column. Every code point counts as one column,
    // whatever its width on screen.
    return size_t(std::count_if(utf8.begin(), utf8.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

std::string TableText(const CellText& cell) {
    if (cell.kind == CellText::Null) return "NULL";
    std::string out;
    // Tabs and line breaks become spaces so that each cell stays on one line of the box.
    for (char c : cell.utf8) out += c == '\n' || c == '\r' || c == '\t' ? ' ' : c;
    return out;
}

// The streaming modes write each value straight into the row's line: no text per cell.
void AppendDigits(std::string& line, int value, int width) {
    char buf[12];
    auto end = std::to_chars(buf, buf + sizeof buf, value).ptr;
    // AppendDigits(line, 7, 2) writes "07"; values already as wide as `width` get no padding.
    for (int pad = width - int(end - buf); pad > 0; --pad) line += '0';
    line.append(buf, end);
}

// A date (and its time) as "YYYY-MM-DD[THH:MM:SS[.mmm]]"; false when out of range (null).
bool AppendDate(std::string& line, const TFVDDateTime& value, bool withTime) {
    // Computed once, on the first call.
    static const int32_t last = DayNumberFromCivil(9999, 12, 31);
    if (value.Date <= 0 || value.Date > last) return false;
    // The time is checked only for date-times; a plain date ignores it.
    if (withTime && (value.Time < 0 || value.Time >= kMsPerDay)) return false;
    const CivilDate d = CivilFromDayNumber(value.Date);
    AppendDigits(line, d.year, 4);
    line += '-';
    AppendDigits(line, d.month, 2);
    line += '-';
    AppendDigits(line, d.day, 2);
    if (!withTime) return true;
    const ClockTime t = ClockFromMs(value.Time);
    line += 'T';
    AppendDigits(line, t.hour, 2);
    line += ':';
    AppendDigits(line, t.minute, 2);
    line += ':';
    AppendDigits(line, t.second, 2);
    if (t.msec) {
        line += '.';
        AppendDigits(line, t.msec, 3);
    }
    return true;
}

// One Windows-1252 byte as UTF-8.
void AppendUtf8(std::string& line, unsigned char c) {
    if (c < 0x80) {
        line += char(c);
        return;
    }
    // A code point below 0x800 takes two bytes and any other takes three; char16_t never needs
    // four. U+00E9 gives C3 A9.
    const char16_t u = Cp1252::ToUnicode(c);
    if (u < 0x800) {
        line += char(0xC0 | (u >> 6));
    } else {
        line += char(0xE0 | (u >> 12));
        line += char(0x80 | ((u >> 6) & 0x3F));
    }
    line += char(0x80 | (u & 0x3F));
}

// A text escaped for the mode; its bytes are Windows-1252, or UTF-8 when `utf8` is set.
void AppendText(std::string& line, std::string_view cp1252, OutputMode mode, bool utf8 = false) {
    // With `utf8` set, the bytes are copied as they are; otherwise each byte is converted from
    // Windows-1252.
    auto put = [&](unsigned char c) {
        if (utf8) line += char(c);
        else AppendUtf8(line, c);
    };
    switch (mode) {
    case OutputMode::Json:
        line += '"';
        for (unsigned char c : cp1252) {
            switch (c) {
            case '"': line += "\\\""; break;
            case '\\': line += "\\\\"; break;
            case '\n': line += "\\n"; break;
            case '\r': line += "\\r"; break;
            case '\t': line += "\\t"; break;
            default:
                if (c < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", c);
                    line += buf;
                } else {
                    put(c);
                }
            }
        }
        line += '"';
        return;
    case OutputMode::Csv: {
        // A text is quoted when it is empty, starts or ends with a space, or holds a comma, a
        // quote, CR or LF. An empty text thus prints as "" while null prints nothing. Inner quotes
        // are doubled, so a"b is written as "a""b".
        bool quote = cp1252.empty() || cp1252.front() == ' ' || cp1252.back() == ' ';
        for (char c : cp1252) quote = quote || c == ',' || c == '"' || c == '\r' || c == '\n';
        if (quote) line += '"';
        for (unsigned char c : cp1252) {
            if (c == '"') line += '"';
            put(c);
        }
        if (quote) line += '"';
        return;
    }
    case OutputMode::Table:
        for (unsigned char c : cp1252) put(c == '\n' || c == '\r' || c == '\t' ? ' ' : c);
        return;
    case OutputMode::Tsv:
        for (unsigned char c : cp1252) {
            switch (c) {
            case '\t': line += "\\t"; break;
            case '\n': line += "\\n"; break;
            case '\r': line += "\\r"; break;
            case '\\': line += "\\\\"; break;
            default: put(c);
            }
        }
        return;
    }
}

// Null in each mode: nothing in CSV.
bool AppendNull(std::string& line, OutputMode mode) {
    // Always returns false, so a null cell aligns left in the table.
    if (mode == OutputMode::Json) line += "null";
    else if (mode == OutputMode::Tsv) line += "\\N";
    else if (mode == OutputMode::Table) line += "NULL";
    return false;
}

// A value as CellOf would give it, escaped for the mode, read from the value's stored form
// (no copy, no conversion); true when it is a number (the table aligns those right).
bool AppendCell(std::string& line, const TFVDVariant& v, bool computed, OutputMode mode) {
    if (v.IsNull()) return AppendNull(line, mode);
    switch (v.DataType()) {
    case bftChar: case bftVarchar: case bftClob: AppendText(line, v.RawBytes(), mode); return false;
    case bftSignedInt8: case bftSignedInt16: case bftSignedInt32: case bftSignedInt64:
    case bftUnsignedInt8: case bftUnsignedInt16: case bftUnsignedInt32: {
        char buf[24];
        // Integers are written from their raw value. Types not listed here, such as logical or
        // wide text, take the CellOf path at the default case.
        line.append(buf, std::to_chars(buf, buf + sizeof buf, v.RawInt()).ptr);
        return true;
    }
    case bftSingle: case bftDouble: case bftExtended: case bftCurrency: {
        const std::string text = NumberText(double(v.RawFloat()), computed);
        // NaN and infinities print as null in every mode.
        if (text.empty()) return AppendNull(line, mode);
        line += text;
        return true;
    }
    case bftDate: case bftDateTime: {
        // On an out-of-range date, resizing back to `at` removes the opening quote already written
        // before null is appended.
        const size_t at = line.size();
        if (mode == OutputMode::Json) line += '"';
        if (!AppendDate(line, v.RawDateTime(), v.DataType() == bftDateTime)) {
            line.resize(at);
            return AppendNull(line, mode);
        }
        if (mode == OutputMode::Json) line += '"';
        // Dates are text, so the table aligns them left.
        return false;
    }
    default: {
        // CellOf already gives UTF-8, so its text is appended with utf8 set to avoid a second
        // conversion.
        const CellText cell = CellOf(v, computed);
        if (cell.kind == CellText::Null) return AppendNull(line, mode);
        if (cell.kind == CellText::Number) {
            line += cell.utf8;
            return true;
        }
        AppendText(line, cell.utf8, mode, true);
        return false;
    }
    }
}

// Output goes to the stream in blocks of about this size, and at the end of each result.
constexpr size_t kBlock = size_t(1) << 16;

}  // namespace

CellText CellOf(const TFVDVariant& v, bool computed) {
    // An empty CellText is a null cell, which the printers test through CellText::Null.
    if (v.IsNull()) return {};
    switch (v.DataType()) {
    case bftChar: case bftVarchar: case bftClob: return {CellText::Text, Cp1252::ToUtf8(v.RawBytes())};
    case bftWideChar: case bftWideVarchar: case bftWideClob:
        return {CellText::Text, Cp1252::ToUtf8(Cp1252::FromUtf16(v.RawWide()))};
    case bftSignedInt8: case bftSignedInt16: case bftSignedInt32: case bftSignedInt64:
    case bftUnsignedInt8: case bftUnsignedInt16: case bftUnsignedInt32:
        return {CellText::Number, std::to_string(v.AsInt64())};
    // Logical values are Number cells, so JSON writes a bare true or false and CSV never quotes
    // them.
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
        // Drops the quotes DateJson and DateTimeJson put around the text.
        return {CellText::Text, json.substr(1, json.size() - 2)};
    }
    default: return {CellText::Text, Cp1252::ToUtf8(v.AsAnsiString())};
    }
}

std::string CsvField(const CellText& cell) {
    if (cell.kind == CellText::Null) return {};
    const std::string& t = cell.utf8;
    // Only Text cells are ever quoted: Number cells are written as they are, and null is empty.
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

// The French message tells a full disk apart from any other failure, and FSystemError keeps the
// error code.
OutputError::OutputError(int systemError)
    : Error(ErrorKind::Io, std::string("sortie impossible à écrire : ") +
                               (platform::CauseOfErrno(systemError) == platform::SystemCause::DiskFull
                                    ? "disque plein"
                                    : "erreur d'entrée-sortie")),
      FSystemError(systemError) {}

void CheckWritten(std::ostream& out) {
    // When the stream failed with errno at 0, EIO is reported.
    if (!out) throw OutputError(errno ? errno : EIO);
}

void ResultPrinter::Write(const std::string& text) {
    FBuffer += text;
    // Write sends everything buffered at once, including bytes Result left in FBuffer.
    Flush();
}

void ResultPrinter::Flush() {
    if (FBuffer.empty()) return;
    FOut->write(FBuffer.data(), std::streamsize(FBuffer.size()));
    // The buffer is cleared before the check, so a thrown OutputError leaves no text behind to be
    // written again.
    FBuffer.clear();
    CheckWritten(*FOut);
}

void ResultPrinter::Begin(const std::vector<std::string>& names) {
    FNames = names;
    FCells.clear();
    FCellEnds.clear();
    FCellWidths.clear();
    FCellRight.clear();
    // Consecutive tables are separated by a blank line; FResults counts the results begun.
    if (FMode == OutputMode::Table && FResults > 0) Write("\n");
    ++FResults;
    // Header lines are written here only for CSV and TSV. The table draws its header in End, and
    // JSON repeats the names as keys in every row.
    if (!FHeaders || FMode == OutputMode::Json || FMode == OutputMode::Table) return;
    std::string line;
    for (size_t k = 0; k < names.size(); ++k) {
        if (k) line += FMode == OutputMode::Csv ? "," : "\t";
        line += FMode == OutputMode::Csv ? CsvField({CellText::Text, names[k]}) : TsvField({CellText::Text, names[k]});
    }
    // CSV lines end in CRLF and TSV lines in LF.
    Write(line + (FMode == OutputMode::Csv ? "\r\n" : "\n"));
}

void ResultPrinter::Row(const std::vector<CellText>& cells) {
    std::string line;
    switch (FMode) {
    case OutputMode::Json:
        line = "{";
        for (size_t k = 0; k < cells.size(); ++k) {
            if (k) line += ',';
            // FNames is indexed by cell position, so a row must not hold more cells than the names
            // given to Begin.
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
    case OutputMode::Table:
        for (const CellText& c : cells) {
            // All cells share one string, and each is marked only by its end offset and stored
            // width.
            const size_t start = FCells.size();
            FCells += TableText(c);
            FCellEnds.push_back(uint32_t(FCells.size()));
            FCellWidths.push_back(uint32_t(DisplayWidth(std::string_view(FCells).substr(start))));
            FCellRight.push_back(c.kind == CellText::Number);
        }
        return;
    }
    Write(line);
}

void ResultPrinter::End() {
    const size_t columns = FNames.size();
    // Nothing is drawn for the other modes or for a result with no columns.
    if (FMode != OutputMode::Table || columns == 0) return;
    std::vector<size_t> width(columns, 0);
    if (FHeaders)
        for (size_t k = 0; k < columns; ++k) width[k] = DisplayWidth(FNames[k]);
    // Cells are stored row after row, so cell i belongs to column i % columns: with 3 columns,
    // cell 7 is in column 1.
    for (size_t i = 0; i < FCellWidths.size(); ++i) width[i % columns] = std::max(width[i % columns], size_t(FCellWidths[i]));
    std::string rule = "+";
    // Each column adds two spaces of margin: widths 3 and 5 give "+-----+-------+".
    for (size_t w : width) rule.append(w + 2, '-').append("+");
    rule += '\n';
    std::string text = rule;
    // Numbers get their padding on the left, so they align right; other cells are padded on the
    // right.
    auto cell = [&](size_t k, std::string_view t, size_t shown, bool right) {
        text += k ? " " : "| ";
        if (right) text.append(width[k] - shown, ' ');
        text += t;
        if (!right) text.append(width[k] - shown, ' ');
        text += " |";
        if (k + 1 == columns) text += '\n';
    };
    if (FHeaders) {
        for (size_t k = 0; k < columns; ++k) cell(k, FNames[k], DisplayWidth(FNames[k]), false);
        text += rule;
    }
    // `start` takes the previous cell's end offset, so each cell's text is the span between two
    // offsets.
    for (size_t i = 0, start = 0; i < FCellEnds.size(); start = FCellEnds[i++]) {
        cell(i % columns, std::string_view(FCells).substr(start, FCellEnds[i] - start), FCellWidths[i], FCellRight[i]);
        // Long tables go out in blocks of about kBlock bytes instead of being built whole.
        if (text.size() >= kBlock) {
            Write(text);
            text.clear();
        }
    }
    text += rule;
    Write(text);
    // Cleared so that the next result starts with no cells.
    FCells.clear();
    FCellEnds.clear();
    FCellWidths.clear();
    FCellRight.clear();
}

void ResultPrinter::Result(TFVDSQLTable& result) {
    const auto& fields = result.Fields();
    std::vector<std::string> names;
    // Field names are stored as Windows-1252 and printed as UTF-8.
    for (const auto& f : fields) names.push_back(Cp1252::ToUtf8(f.Name));
    Begin(names);
    TFVDVariant value;
    if (FMode == OutputMode::Table) {
        // The table needs every width before its first line: its cells are kept, as text.
        while (result.Next()) {
            for (size_t k = 0; k < fields.size(); ++k) {
                result.GetFieldValue(int(k), value);
                const size_t start = FCells.size();
                // AppendCell's result chooses right alignment for numbers.
                FCellRight.push_back(AppendCell(FCells, value, fields[k].Computed, FMode));
                FCellEnds.push_back(uint32_t(FCells.size()));
                FCellWidths.push_back(uint32_t(DisplayWidth(std::string_view(FCells).substr(start))));
            }
        }
        End();
        return;
    }
    // The other modes stream: each row is written into the output block as it is read.
    std::vector<std::string> keys;  // JSON: "name":
    // Each key is built once per result, not once per row.
    for (const auto& n : names) keys.push_back(JsonString(n) + ":");
    const char separator = FMode == OutputMode::Tsv ? '\t' : ',';
    // A JSON row is one object per line, closed by "}\n".
    const char* end = FMode == OutputMode::Csv ? "\r\n" : FMode == OutputMode::Json ? "}\n" : "\n";
    while (result.Next()) {
        if (FMode == OutputMode::Json) FBuffer += '{';
        for (size_t k = 0; k < fields.size(); ++k) {
            if (k) FBuffer += separator;
            if (FMode == OutputMode::Json) FBuffer += keys[k];
            result.GetFieldValue(int(k), value);
            AppendCell(FBuffer, value, fields[k].Computed, FMode);
        }
        FBuffer += end;
        // A full block goes out as soon as it is reached, and the last partial block is flushed
        // after the loop.
        if (FBuffer.size() >= kBlock) Flush();
    }
    Flush();
}

void ResultPrinter::RowsChanged(int64_t count) {
    // JSON lines keep the form scripts already read; the table is for people.
    if (FMode == OutputMode::Json) Write(std::to_string(count) + " row(s) affected\n");
    // French uses the singular for 0 and 1, hence count > 1 for the plural.
    if (FMode == OutputMode::Table) Write(std::to_string(count) + (count > 1 ? " lignes modifiées\n" : " ligne modifiée\n"));
}

}  // namespace fvd
