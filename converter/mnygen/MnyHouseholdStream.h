// One generation pass of a household: the reference rows, then the transactions, each row
// handed to the emitter as soon as it is made, so even a very large household never sits in
// memory. Everything random comes from one seeded generator, so a pass is reproducible.
#pragma once

#include "converter/mnygen/MnyHousehold.h"
#include "converter/mnygen/MnyRowBuilder.h"

#include <memory>
#include <string>
#include <vector>

namespace fvd::mnygen {

class MnyHouseholdStream {
public:
    MnyHouseholdStream(const MnyHousehold& household, const MnyHouseholdOptions& options, const MnyEmit& emit);
    void Run();

private:
    struct Account {
        int32_t hacct;
        int32_t at;
        int32_t hcrnc;
    };
    struct BillSeries {
        int32_t head;
        int32_t model;
        int32_t hcat;
        int32_t hpay;
        int64_t amount;
        int32_t payments = 0;
    };

    uint64_t Next();
    size_t Pick(size_t n) { return static_cast<size_t>(Next() % n); }
    bool Chance(int percent) { return Pick(100) < static_cast<size_t>(percent); }
    MnyRowBuilder& Row(const char* table);
    void Emit(const char* table);
    std::string Memo();
    std::string LongMemo(size_t chars);
    std::string Guid();

    void Reference();
    void Categories();
    void Securities();
    void Transactions();
    int32_t Plain(const Account& a, double dt, int64_t amt, const std::string& memo);
    void Split(double dt);
    void Transfer(double dt, const Account& from, const Account& to, int64_t amt, int32_t inSplit, int32_t iSplit);
    void Investment(double dt);
    void BillPayment(double dt);
    const Account& EverydayAccount();

    const MnyHousehold& FHousehold;
    MnyHouseholdOptions FOptions;
    const MnyEmit& FEmit;
    uint64_t FState;
    std::vector<std::unique_ptr<MnyRowBuilder>> FBuilders;
    std::vector<Account> FAccounts;
    std::vector<int32_t> FExpenseCats, FIncomeCats, FProjects, FPeople;
    std::vector<BillSeries> FBills;
    int32_t FNextTrn = 1, FNextBill = 1, FPayees = 0, FSecurities = 0;
    size_t FTrnRows = 0;
};

}  // namespace fvd::mnygen
