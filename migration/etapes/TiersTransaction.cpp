/*
 * Answers two lookups: a payee name through one reusable parameterised source query, and an
 * account currency read from the dossier's Compte table, optionally kept per account handle.
 */
#include "migration/etapes/TiersTransaction.h"

#include "data/JetQueryTexts.h"
#include "engine/access/components/Table.h"
#include "migration/etapes/DossierTransactions.h"

namespace fvd {

TiersTransaction::TiersTransaction(const SourceDatabase& src) : FqRechPay(src, kQRechPay) {}

std::string TiersTransaction::Nom(int32_t hpay) {
    FqRechPay.Close();
    FqRechPay.SetParam("hpay", hpay);
    FqRechPay.Open();
    // An unknown handle leaves the query at Eof and gives an empty name.
    std::string nom = FqRechPay.Eof() ? std::string() : FqRechPay.AsString("szFull");
    FqRechPay.Close();
    return nom;
}

std::string DeviseDuCompte(TFVDTable& tCompte, int32_t hacct) {
    if (!CodeExiste(tCompte, hacct)) return {};
    return tCompte.FieldByName("Devise").AsString();
}

const std::string& DevisesDesComptes::Devise(TFVDTable& tCompte, int32_t hacct) {
    const auto it = FDevises.find(hacct);
    if (it != FDevises.end()) return it->second;
    // Empty answers are kept too, so a missing account is looked up only once.
    return FDevises.emplace(hacct, DeviseDuCompte(tCompte, hacct)).first->second;
}

}  // namespace fvd
