// Assembles a whole Money file: the header page (masked, with the salt and the password
// check bytes), the system pages 1..14 (catalogue definition on page 2, its rows on page 14,
// usage maps on page 6), the user tables written through MnyTableWriter, and finally the
// encipherment of pages 1..14 with the digest of the upper-cased password, as Money 2002 and
// later do (MD5 for the 2004 layout, SHA-1 for the 2008 layout).
#pragma once

#include "converter/mnygen/MnySchema.h"
#include "converter/mnygen/MnyTableWriter.h"

#include <memory>
#include <string>
#include <vector>

namespace fvd::mnygen {

struct MnyFileOptions {
    MnyLayout layout = MnyLayout::Money2004;
    std::string password;        // UTF-8, empty for none
    double creationDate = 38353.5;  // OLE date; its 8 bytes are the salt
};

class MnyFileWriter {
public:
    explicit MnyFileWriter(MnyFileOptions options);
    ~MnyFileWriter();

    // Opens a user table (its definition page is taken now); rows go through the writer.
    MnyTableWriter& AddTable(const std::string& name, const std::vector<MnyLayoutColumn>& columns);
    // Finishes every table, writes the catalogue and the header, enciphers; returns the file.
    Bytes Finish();
    const MnyWriteStats& stats() const { return FStats; }

private:
    void WriteCatalogue();
    void WriteHeaderAndEncipher();

    MnyFileOptions FOptions;
    MnyPageImage FImage;
    MnyWriteStats FStats;
    MnyLongValueWriter FLongValues;
    std::vector<std::string> FNames;
    std::vector<std::vector<MnyWriteColumn>> FColumns;
    std::vector<std::unique_ptr<MnyTableWriter>> FTables;
};

// The digest scheme's page-key material: the first 16 bytes of MD5 or SHA-1 of the
// upper-cased password as 40 bytes of UTF-16LE.
Bytes MnyPasswordDigest(const std::string& password, bool sha1);

}  // namespace fvd::mnygen
