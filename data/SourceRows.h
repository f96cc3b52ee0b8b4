// Rows read from the exported Money database, one at a time, with field reads by name.
// Guarantees: rows keep their order across First(); a null reads as 0, 0.0, false or "";
// exact amounts come back as integer ten-thousandths, never through binary floating point.
// Expects: Open before reading; field names are compared without regard to case, as Jet does.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct sqlite3_stmt;

namespace fvd {

class SourceDatabase;

class SourceRows {
public:
    virtual ~SourceRows();
    SourceRows(const SourceRows&) = delete;
    SourceRows& operator=(const SourceRows&) = delete;

    void Open();                 // runs the statement, stands on the first row
    void First();
    void Next();
    bool Eof() const { return FEof; }
    bool Active() const { return FOpen; }
    void Close();

    bool IsNull(const std::string& field) const;
    int32_t AsInteger(const std::string& field) const;
    std::string AsString(const std::string& field) const;   // UTF-8
    std::string AsMemo(const std::string& field) const { return AsString(field); }
    int64_t AsAmount(const std::string& field) const;       // ten-thousandths: -45.50 is -455000
    double AsFloat(const std::string& field) const;
    double AsDateTime(const std::string& field) const;      // OLE date: days since 1899-12-30
    bool AsBoolean(const std::string& field) const;
    int FieldCount() const { return static_cast<int>(FNames.size()); }
    // Rows stepped onto since Open or First: the current row's number, from 1.
    int64_t RowsRead() const { return FRowsRead; }
    // How many rows the statement gives with the parameters it has now, counted by a second
    // statement; this one stays where it stands.
    int64_t CountRows() const;

    // The same reads by column number, for loops over many rows: look the number up once the
    // rows are open, and read only while a row is current.
    int IndexOf(const std::string& field) const;   // throws SourceError for an unknown field
    bool IsNull(int column) const;
    int32_t AsInteger(int column) const;
    int64_t AsAmount(int column) const;

protected:
    SourceRows(const SourceDatabase& db, std::string sqliteText);
    virtual void BindParameters(sqlite3_stmt* stmt) const;

private:
    int Column(const std::string& field) const;   // throws SourceError for an unknown field
    void Step();

    const SourceDatabase& FDb;
    std::string FText;
    sqlite3_stmt* FStmt = nullptr;  // prepared on the first Open, kept until destruction
    bool FOpen = false;
    std::vector<std::string> FNames;
    bool FEof = true;
    int64_t FRowsRead = 0;
};

}  // namespace fvd
