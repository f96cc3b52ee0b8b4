/*
 * Holds the fixed list of generated tables, with each one's columns for the chosen layout.
 * Generation is handed to a fresh MnyHouseholdStream on each call, so repeated calls with the same
 * options replay the same rows.
 */
#include "converter/mnygen/MnyHousehold.h"

#include "converter/mnygen/MnyHouseholdStream.h"

#include <stdexcept>

namespace fvd::mnygen {

namespace {

// Catalogue order: the reference tables first, the transaction tables last.
const char* const kTables[] = {"DHD", "CRNC", "CRNC_EXCHG", "FI", "ACCT", "CT", "CAT", "PAY",
                               "SEC", "SP", "BILL", "TRN", "TRN_SPLIT", "TRN_XFER", "TRN_INV"};

}  // namespace

MnyHousehold::MnyHousehold(MnyHouseholdOptions options) : FOptions(options) {
    for (const char* name : kTables) {
        FNames.push_back(name);
        FColumns.push_back(MnyLayoutColumns(name, options.layout));
    }
}

// Linear search by name, called for every Row and Emit of the stream; an unknown name throws
// invalid_argument.
size_t MnyHousehold::tableIndex(const std::string& name) const {
    for (size_t i = 0; i < FNames.size(); ++i)
        if (FNames[i] == name) return i;
    throw std::invalid_argument("no generated table " + name);
}

// Each call builds its own stream and generator state from FOptions.
void MnyHousehold::Generate(const MnyEmit& emit) const {
    MnyHouseholdStream stream(*this, FOptions, emit);
    stream.Run();
}

}  // namespace fvd::mnygen
