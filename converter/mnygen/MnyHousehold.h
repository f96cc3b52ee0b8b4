// A plausible French household that kept its accounts in Money for years, made from a seed:
// currencies and rates, banks, accounts of every kind, categories on three levels with both
// roots, an extra classification, payees, securities and their prices, and a stream of
// transactions (plain, split with transfer lines inside, transfers, bill payments,
// investment activities including some the migration rejects). Generation is a pure
// function of (seed, transactions, layout): rows come back in the order they are written,
// values in column-number order, Booleans as 0/1, as the exported database holds them.
#pragma once

#include "converter/mnygen/MnyRowSource.h"

#include <cstdint>
#include <string>
#include <vector>

namespace fvd::mnygen {

struct MnyHouseholdOptions {
    uint64_t seed = 1;
    size_t transactions = 1000;  // rows of TRN, at least
    MnyLayout layout = MnyLayout::Money2004;
};

class MnyHousehold : public MnyRowSource {
public:
    explicit MnyHousehold(MnyHouseholdOptions options);

    // The tables written, in catalogue order.
    const std::vector<std::string>& tableNames() const override { return FNames; }
    const std::vector<MnyLayoutColumn>& columns(size_t table) const override { return FColumns[table]; }
    size_t tableIndex(const std::string& name) const;

    // Emits every row of every table, in one pass, in the order they are written.
    void Generate(const MnyEmit& emit) const override;

private:
    MnyHouseholdOptions FOptions;
    std::vector<std::string> FNames;
    std::vector<std::vector<MnyLayoutColumn>> FColumns;
};

}  // namespace fvd::mnygen
