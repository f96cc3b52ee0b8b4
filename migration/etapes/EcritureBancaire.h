// One Money transaction as an Ecri row: the values the stages work out (amount, currency,
// rate, state, payee, payment kind) and the writer that stores them. The account amount stays
// exact (ten-thousandths); Mt is its absolute value, Mtdvd the amount times the rate rounded to
// five decimals, both signed by the direction the caller gives.
#pragma once

#include <cstdint>
#include <string>

namespace fvd {

class TFVDTable;

struct EcritureBancaire {
    int32_t iCode = 0;                 // the Money handle; also Nr
    int32_t iCpte = 0;
    int32_t iJour = 0;                 // Dt and Dtdeb (OLE day number)
    bool bModele = false;              // Genre "P" (model of a bill) instead of "O"
    char cType = 'N';                  // "N" ordinary, "V" side of a transfer
    bool bAnnulee = false;             // void: Etat "A", no Dtpoint
    bool bRapprochee = false;          // Dtpoint = Dt unless void
    std::string sDevise;
    bool bDebit = false;               // Sens "D"
    int64_t iMtDixMillieme = 0;        // Mt = |amount|
    double fMtdvd = 0.0;               // signed, already rounded
    std::string sTiers;                // the payee name as stored
    int32_t iCodeTiers = 0;            // written only when sTiers is not the empty text
    std::string sNature;               // the memo, before trimming
    std::string sSzId;                 // the Money szId: payment kind and cheque number
    int32_t iNrventil = 0;
    int32_t iVentil = 0;
};

// Numchq and Paimnt from a Money szId: both empty for 0 or 1 character; a first character "0"
// makes the rest a cheque number with Paimnt "Chèque"; otherwise the rest is the payment kind.
struct Paiement {
    std::string sNumchq;
    std::string sPaimnt;
};
Paiement PaiementDepuisSzId(const std::string& szId);

// Money flags and cleared state read the same way by every stage.
inline constexpr int32_t kGrfttAnnulee = 0x100;     // void transaction
inline constexpr int32_t kGrfttIgnoree = 0x40000;   // not carried over
inline constexpr int32_t kGrfttVirement = 0x2;      // transfer line of a split
inline constexpr int32_t kGrfttModelePret = 0x4000; // template of a loan payment, never posted
inline bool EstRapprochee(int32_t cs) { return cs >= 2; }

// Inserts and posts the row; the row stays current in tEcri. A failure cancels the insert.
void EcritEcri(TFVDTable& tEcri, const EcritureBancaire& e);

}  // namespace fvd
