// The Money side of the balance check, read once from the exported database: accounts, every
// transaction with the flags that decide whether Money counts it, and the transfer links.
// Money's balance of an account is its opening balance plus the amount of each transaction of
// the account, leaving out split lines (their parent carries the total), void transactions
// (grftt 0x100), bill templates (frq 0 or more), scheduled instances not entered yet
// (grftt 0x40000) and the rows of a split transaction without an account (a loan payment
// template: its lines and their transfer partners). Amounts are exact, in ten-thousandths.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace fvd {

class SourceDatabase;

struct CompteMoney {
    int32_t at = 0;            // 5: investment account (a portfolio in the dossier)
    std::string szFull;
    int64_t amtOpen = 0;
    int32_t hacctRel = 0;
    int32_t hcrnc = 0;
};

struct TrnMoney {
    int32_t hacct = 0;
    int32_t hacctLink = 0;
    int32_t hsec = 0;
    int64_t amt = 0;
    int32_t grftt = 0;
    int32_t frq = -1;
    bool bLigneVentil = false;   // a line of a split transaction
    // The split transaction without an account this row belongs to (as that transaction, one of
    // its lines, or the far side of one of its lines); 0 for a row of a posted transaction.
    int32_t hSansCompte = 0;
};

struct MouvementsMoney {
    static MouvementsMoney Lit(const SourceDatabase& src);

    // Whether Money counts the transaction in its account's balance.
    static bool CompteeParMoney(const TrnMoney& t);
    // Whether a row without an account, or belonging to a split transaction without one, is a
    // loan payment template (grftt 0x4000 on the row or on that transaction).
    bool EstModelePret(const TrnMoney& t) const;
    // The dossier code the run gives the movement of htrn: its own handle, or, for the cash side
    // of an investment transaction or the far side of a split transfer line, that row's handle.
    int32_t Cle(int32_t htrn) const;
    // The cash account the run books an investment transaction on (0 when it finds none).
    int32_t CompteTresorerie(const TrnMoney& t) const;
    bool EstOperationTitre(int32_t htrn) const;
    // The other side of the transfer htrn takes part in, or nullptr.
    const TrnMoney* Partenaire(int32_t htrn) const;

    std::map<int32_t, CompteMoney> comptes;
    std::unordered_map<int32_t, TrnMoney> trn;
    std::unordered_map<int32_t, int32_t> partenaire;   // the other side of a TRN_XFER row, both ways
    std::unordered_map<int32_t, int32_t> parentDeLigne;   // split line -> its parent transaction
    std::unordered_set<int32_t> tiersUtilises;                     // lHpay of every transaction
    std::unordered_set<int32_t> devisesUtilisees;                  // lHcrncUser of every transaction
};

}  // namespace fvd
