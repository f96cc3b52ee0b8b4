// The transaction part of a household's generation pass (see MnyHouseholdStream.h).
#include "converter/mnygen/MnyHouseholdStream.h"

namespace fvd::mnygen {

namespace {

// The same first day as in MnyHouseholdStream.cpp, so transaction and reference dates share one
// origin.
constexpr double kFirstDay = 34700.0;
// 16 × 365 days, the same years as the exchange rates.
constexpr double kSpanDays = 5840.0;
constexpr double kNoEnd = 109575.0;
constexpr int32_t kGrfttVoid = 0x100, kGrfttTransferLine = 0x2;
constexpr int32_t kFrqOnce = -1, kFrqMonthly = 3;
// Investment activities: those the migration carries over, and some it rejects (4, 5, 8).
constexpr int32_t kActs[] = {1, 1, 1, 2, 3, 6, 7, 12, 13, 4, 5, 8};

}  // namespace

// Ten fixed indexes into FAccounts. The securities, PEA cash, property, loan, debt and closed
// accounts are never drawn here.
const MnyHouseholdStream::Account& MnyHouseholdStream::EverydayAccount() {
    static const int kEveryday[] = {0, 1, 3, 4, 5, 6, 7, 8, 11, 2};
    return FAccounts[kEveryday[Pick(std::size(kEveryday))]];
}

// Draws status, void flag, payee and category in a fixed order. Zero or positive amounts take an
// income category. szId is 1000000 + htrn, so htrn 42 gives "1000042".
int32_t MnyHouseholdStream::Plain(const Account& a, double dt, int64_t amt, const std::string& memo) {
    int32_t htrn = FNextTrn++;
    auto& r = Row("TRN").Int("htrn", htrn).Int("hacct", a.hacct).Real("dt", dt).Int("cs", static_cast<int64_t>(Pick(3)))
                  .Int("amt", amt).Int("frq", kFrqOnce).Text("mMemo", memo).Int("grftt", Chance(2) ? kGrfttVoid : 0)
                  .Int("grftf", 0).Int("lHcrncUser", a.hcrnc).Int("amtUser", amt)
                  .Int("lHpay", static_cast<int64_t>(Pick(static_cast<size_t>(FPayees)) + 1));
    r.Int("hcat", amt >= 0 ? FIncomeCats[Pick(FIncomeCats.size())] : FExpenseCats[Pick(FExpenseCats.size())]);
    if (Chance(15)) r.Text("szId", std::to_string(1000000 + htrn));
    if (Chance(10)) r.Int("lHcls1", FProjects[Pick(FProjects.size())]);
    if (Chance(10)) r.Int("lHcls2", FPeople[Pick(FPeople.size())]);
    Emit("TRN");
    ++FTrnRows;
    return htrn;
}

void MnyHouseholdStream::Transfer(double dt, const Account& from, const Account& to, int64_t amt, int32_t inSplit,
                                  int32_t iSplit) {
    int32_t htrnFrom = FNextTrn++, htrnTo = FNextTrn++;
    // Integer arithmetic: 100000 in another currency becomes 130000.
    int64_t amtTo = from.hcrnc == to.hcrnc ? amt : amt * 13 / 10;  // another currency, another amount
    std::string memo = inSplit ? "Part virée sur " + std::to_string(to.hacct) : "Épargne mensuelle";
    Row("TRN").Int("htrn", htrnFrom).Int("hacct", from.hacct).Int("hacctLink", to.hacct).Real("dt", dt).Int("cs", 1)
        .Int("amt", -amt).Int("frq", kFrqOnce).Text("mMemo", memo).Int("grftt", kGrfttTransferLine).Int("grftf", 0)
        .Int("lHcrncUser", from.hcrnc).Int("amtUser", -amt).Int("lHpay", 0);
    Emit("TRN");
    // Only the sending side is recorded as a split line, right after its TRN row.
    if (inSplit) {
        Row("TRN_SPLIT").Int("htrn", htrnFrom).Int("htrnParent", inSplit).Int("iSplit", iSplit);
        Emit("TRN_SPLIT");
    }
    Row("TRN").Int("htrn", htrnTo).Int("hacct", to.hacct).Int("hacctLink", from.hacct).Real("dt", dt).Int("cs", 1)
        .Int("amt", amtTo).Int("frq", kFrqOnce).Text("mMemo", memo).Int("grftt", kGrfttTransferLine).Int("grftf", 0)
        .Int("lHcrncUser", to.hcrnc).Int("amtUser", amtTo).Int("lHpay", 0);
    Emit("TRN");
    Row("TRN_XFER").Int("htrnFrom", htrnFrom).Int("htrnLink", htrnTo);
    Emit("TRN_XFER");
    FTrnRows += 2;
}

// Always uses hacct 1. The parent's handle is taken before its lines, so the lines get higher
// handles. It has 2 to 4 lines, each between -10000 and -2009999, and the parent's amount is their
// sum.
void MnyHouseholdStream::Split(double dt) {
    const Account& a = FAccounts[0];
    int32_t parent = FNextTrn++;
    size_t lines = 2 + Pick(3);
    std::vector<int64_t> amounts;
    int64_t total = 0;
    for (size_t k = 0; k < lines; ++k) {
        amounts.push_back(-static_cast<int64_t>(10000 + Pick(2000000)));
        total += amounts.back();
    }
    Row("TRN").Int("htrn", parent).Int("hacct", a.hacct).Real("dt", dt).Int("cs", 0).Int("amt", total)
        .Int("frq", kFrqOnce).Text("mMemo", "Hypermarché — achats répartis").Int("grftt", 0).Int("grftf", 0)
        .Int("lHcrncUser", a.hcrnc).Int("amtUser", total).Int("lHpay", 1);
    Emit("TRN");
    ++FTrnRows;
    for (size_t k = 0; k < lines; ++k) {
        if (k == lines - 1 && Chance(30)) {  // a transfer line inside the split
            // The amount is negated here because Transfer negates it again, so the sending line
            // keeps the split line's negative amount.
            Transfer(dt, a, FAccounts[2], -amounts[k], parent, static_cast<int32_t>(k));
            continue;
        }
        int32_t line = Plain(a, dt, amounts[k], Memo());
        Row("TRN_SPLIT").Int("htrn", line).Int("htrnParent", parent).Int("iSplit", static_cast<int64_t>(k));
        Emit("TRN_SPLIT");
    }
}

// Works on FAccounts[9] (hacct 10), linked to hacct 11, the PEA cash account. Activity 1 fills
// three of the twelve slots, so it comes up a quarter of the time.
void MnyHouseholdStream::Investment(double dt) {
    const Account& pea = FAccounts[9];
    int32_t act = kActs[Pick(std::size(kActs))];
    int32_t hsec = static_cast<int32_t>(Pick(static_cast<size_t>(FSecurities)) + 1);
    double price = 20.0 + static_cast<double>(Pick(20000)) / 100.0;
    double qty = static_cast<double>(1 + Pick(50));
    // Truncates to cents, then scales by 100: price 25.5 with quantity 3 gives 7650, then 765000.
    // Activities 1, 7 and 12 are negative.
    int64_t amt = static_cast<int64_t>(price * qty * 100) * 100;
    if (act == 1 || act == 7 || act == 12) amt = -amt;
    int32_t htrn = FNextTrn++;
    Row("TRN").Int("htrn", htrn).Int("hacct", pea.hacct).Int("hacctLink", 11).Real("dt", dt).Int("cs", 0)
        .Int("hsec", hsec).Int("amt", amt).Int("frq", kFrqOnce).Text("mMemo", "Ordre de bourse n° " + std::to_string(htrn))
        .Int("grftt", 0).Int("grftf", 0).Int("act", act).Int("lHcrncUser", 1).Int("amtUser", amt).Int("lHpay", 0);
    Emit("TRN");
    // amtCmn is a multiple of 1000 below 100000.
    Row("TRN_INV").Int("htrn", htrn).Real("dPrice", price).Real("qty", qty).Int("amtCmn", static_cast<int64_t>(Pick(100)) * 1000);
    Emit("TRN_INV");
    ++FTrnRows;
}

// Needs FBills non-empty, which Transactions ensures before its loop. iinst is the count of
// earlier payments in the series.
void MnyHouseholdStream::BillPayment(double dt) {
    BillSeries& s = FBills[Pick(FBills.size())];
    int32_t htrn = FNextTrn++;
    Row("TRN").Int("htrn", htrn).Int("hacct", 1).Real("dt", dt).Int("cs", 2).Int("amt", s.amount).Int("hcat", s.hcat)
        .Int("frq", kFrqOnce).Text("mMemo", "Échéance payée").Int("grftt", 0).Int("grftf", 0).Int("lHcrncUser", 1)
        .Int("amtUser", s.amount).Int("hbillHead", s.head).Int("iinst", s.payments).Int("lHpay", s.hpay);
    Emit("TRN");
    ++FTrnRows;
    // After every sixth payment, a new BILL row takes the next bill handle. It is dated 30 days
    // on, and its next unpaid instalment is the new count.
    if (++s.payments % 6 == 0) {  // Money starts a new bill row for the series now and then
        Row("BILL").Int("hbill", FNextBill++).Int("st", 0).Int("frq", kFrqMonthly).Real("cFrqInst", 1.0).Real("dt", dt + 30)
            .Int("iinstNextUnpaid", s.payments).Real("dtMax", kNoEnd).Int("cInstMax", -1).Int("hbillHead", s.head)
            .Int("iinst", s.payments).Int("lHtrn", s.model);
        Emit("BILL");
    }
}

void MnyHouseholdStream::Transactions() {
    // The scheduled models of three bill series, and the first bill row of each.
    struct Model { const char* memo; int32_t hcat; int32_t hpay; int64_t amount; };
    // hcat 16 to 18 are the handles of "Loyer", "Électricité" and "Assurance habitation" (list
    // index + 1).
    const Model models[] = {{"Loyer", 16, 15, -8500000}, {"Électricité", 17, 2, -874000}, {"Assurance habitation", 18, 7, -390000}};
    // Each model takes one TRN handle and one bill handle. The first BILL row points back through
    // lHtrn, and model rows count toward the target.
    for (const auto& m : models) {
        int32_t model = FNextTrn++;
        int32_t head = FNextBill++;
        Row("TRN").Int("htrn", model).Int("hacct", 1).Real("dt", kFirstDay).Int("cs", 0).Int("amt", m.amount)
            .Int("hcat", m.hcat).Int("frq", kFrqMonthly).Real("cFrqInst", 1.0).Text("mMemo", m.memo).Int("grftt", 0)
            .Int("grftf", 0).Int("lHcrncUser", 1).Int("amtUser", m.amount).Int("hbillHead", head).Int("lHpay", m.hpay);
        Emit("TRN");
        ++FTrnRows;
        Row("BILL").Int("hbill", head).Int("st", 0).Int("frq", kFrqMonthly).Real("cFrqInst", 1.0).Real("dt", kFirstDay)
            .Int("iinstNextUnpaid", 0).Real("dtMax", kNoEnd).Int("cInstMax", -1).Int("hbillHead", head).Int("iinst", 0)
            .Int("lHtrn", model);
        Emit("BILL");
        FBills.push_back({head, model, m.hcat, m.hpay, m.amount});
    }

    size_t target = FOptions.transactions;
    // Runs until FTrnRows reaches the target. A transfer can overshoot by one and a split by
    // several. event counts loop turns, including skipped transfers.
    for (size_t event = 0; FTrnRows < target; ++event) {
        // The date follows progress, truncated to whole days: with a target of 1000 and 500 rows
        // written, it is kFirstDay + 2920.
        double dt = kFirstDay + static_cast<double>(static_cast<int64_t>(kSpanDays * FTrnRows / target));
        if (Chance(10)) dt += 0.25 * static_cast<double>(1 + Pick(3));  // a time of day
        // The bands are 58% plain, 10% split, 10% transfer, 8% investment, 9% bill payment and 5%
        // long note.
        size_t kind = Pick(100);
        if (kind < 58) {
            const Account& a = EverydayAccount();
            bool income = Chance(12);
            int64_t amt = income ? static_cast<int64_t>(5000000 + Pick(30000000)) : -static_cast<int64_t>(10000 + Pick(3000000));
            Plain(a, dt, amt, Memo());
        } else if (kind < 68) {
            Split(dt);
        } else if (kind < 78) {
            const Account& from = EverydayAccount();
            const Account& to = FAccounts[Pick(2) ? 2 : 5];
            // When both sides are the same account no row is written, and the loop simply draws
            // again.
            if (from.hacct != to.hacct) Transfer(dt, from, to, static_cast<int64_t>(100000 + Pick(5000000)), 0, 0);
        } else if (kind < 86) {
            Investment(dt);
        } else if (kind < 95) {
            BillPayment(dt);
        } else {
            // A long note: on one long-value row, or now and then chained over several pages.
            size_t chars = event % 40 == 0 ? 6000 + Pick(8000) : 100 + Pick(800);
            Plain(FAccounts[0], dt, -static_cast<int64_t>(10000 + Pick(900000)), LongMemo(chars));
        }
    }
}

}  // namespace fvd::mnygen
