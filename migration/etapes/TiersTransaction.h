// Lookups the transaction stages make for each Money transaction: the payee name of a payee
// handle (as stored, empty when there is none) and the currency of a dossier account (empty
// when the account is not in the dossier or has none).
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

#include "data/SourceQuery.h"

namespace fvd {

class TFVDTable;

class TiersTransaction {
public:
    explicit TiersTransaction(const SourceDatabase& src);
    std::string Nom(int32_t hpay);

private:
    SourceQuery FqRechPay;
};

std::string DeviseDuCompte(TFVDTable& tCompte, int32_t hacct);

// DeviseDuCompte for a stage that writes no account: each account is looked up once.
class DevisesDesComptes {
public:
    const std::string& Devise(TFVDTable& tCompte, int32_t hacct);

private:
    std::unordered_map<int32_t, std::string> FDevises;
};

}  // namespace fvd
