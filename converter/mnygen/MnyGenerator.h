// mnygen's library: a whole Money file from a seed and a size, in the 2004 (Money 2004/2005)
// or 2008 layout, enciphered for a password (empty for none). The rows it meant to write are
// those of MnyHousehold with the same options, so tests can compare an export row by row.
#pragma once

#include "converter/mnygen/MnyBytes.h"
#include "converter/mnygen/MnyHousehold.h"
#include "converter/mnygen/MnyWriteStats.h"

#include <string>

namespace fvd::mnygen {

struct MnyGenOptions {
    MnyHouseholdOptions household;
    std::string password;  // UTF-8
};

struct MnyGenResult {
    Bytes file;
    MnyWriteStats stats;
};

MnyGenResult GenerateMnyFile(const MnyGenOptions& options);

// A Money file holding the rows of `source`, in `layout`, enciphered for `password`;
// `creationDate` (an OLE date) also gives the salt.
MnyGenResult WriteMnyRows(const MnyRowSource& source, MnyLayout layout, const std::string& password,
                          double creationDate);

// Writes `bytes` to `path` under a temporary name, then renames it. Throws on failure.
void SaveMnyFile(const std::string& path, const Bytes& bytes);

}  // namespace fvd::mnygen
