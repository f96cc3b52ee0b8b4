// Prints what statements answer in one of the output modes: JSON lines (one object a row),
// CSV (RFC 4180, a header line, UTF-8), TSV (tab-separated, "\N" for NULL, \t \n \\ escaped)
// or an aligned table for people (NULL written NULL). Numbers follow NumberText: a computed
// column is rounded to 15 significant digits. A statement without a result prints its count
// of changed rows in the JSON ("3 row(s) affected") and table ("3 lignes modifiées") modes
// only, so CSV and TSV stay plain data. A result is read once, row by row, and written in
// blocks as it goes (the table mode keeps its cells' text until it knows every width). A
// failed write to the stream raises fvd::Error (Io) at once.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "platform/Error.h"
#include "tools/FvdOptions.h"

namespace fvd {

class TFVDSQLTable;
class TFVDVariant;

// Output that could not be written (a full disk, a closed pipe): Io, with the system's error
// number seen when it failed.
class OutputError : public Error {
public:
    explicit OutputError(int systemError);
    int SystemError() const { return FSystemError; }

private:
    int FSystemError;
};
// Raises OutputError when the stream has failed.
void CheckWritten(std::ostream& out);

// One value as text: null, a number (printed bare in JSON) or a text in UTF-8.
struct CellText {
    enum Kind { Null, Number, Text } kind = Null;
    std::string utf8;
};
CellText CellOf(const TFVDVariant& value, bool computed);

class ResultPrinter {
public:
    ResultPrinter(std::ostream& out, OutputMode mode, bool headers) : FOut(&out), FMode(mode), FHeaders(headers) {}

    void SetOutput(std::ostream& out) { FOut = &out; }
    void SetMode(OutputMode mode) { FMode = mode; }
    void SetHeaders(bool headers) { FHeaders = headers; }
    OutputMode Mode() const { return FMode; }
    bool Headers() const { return FHeaders; }

    // Every row of a result set placed before its first row.
    void Result(TFVDSQLTable& result);
    void RowsChanged(int64_t count);
    // Rows given as cells (the dump): names, then rows.
    void Begin(const std::vector<std::string>& names);
    void Row(const std::vector<CellText>& cells);
    void End();

private:
    void Write(const std::string& text);  // appends and writes out
    void Flush();

    std::string FBuffer;  // output not yet written: part of a result, never more than one block

    std::ostream* FOut;
    OutputMode FMode;
    bool FHeaders;
    std::vector<std::string> FNames;
    // The table mode measures before it prints: every cell's text, one after the other.
    std::string FCells;
    std::vector<uint32_t> FCellEnds, FCellWidths;
    std::vector<bool> FCellRight;
    int FResults = 0;
};

// An RFC 4180 field: quoted when it holds a comma, a quote, a line end or leading/trailing
// space; an empty text is "" so that it differs from NULL (nothing).
std::string CsvField(const CellText& cell);

}  // namespace fvd
