/*
 * Shares held per (portfolio, security) are totalled from both sides into one map keyed by handle
 * pair. Money's investment rows, filtered through the MouvementsMoney maps, go into the first
 * total; the dossier's Titrehist rows go into the second. Each pair is then named from the
 * dossier's Portef and Titre tables, with Money's account name or the bare number as fallbacks.
 * The money argument must come from the same source database so its handles match the query's.
 */
#include "migration/QuantitesTitres.h"

#include <cmath>
#include <map>

#include "data/SourceQuery.h"
#include "engine/access/components/Table.h"
#include "migration/DossierTransactions.h"
#include "migration/EcrituresDossier.h"
#include "migration/MouvementsMoney.h"

namespace fvd {

namespace {

int SigneMoney(int32_t act) {
    if (act == 1 || act == 12) return 1;
    // Any other activity gives 0: its quantity adds nothing, yet the pair still gets a line.
    if (act == 2 || act == 13) return -1;
    return 0;
}

int SigneDossier(const std::string& activ) {
    if (activ == "A" || activ == "+") return 1;
    if (activ == "V" || activ == "-") return -1;
    return 0;
}

std::map<int32_t, std::string> Libelles(const char* table) {
    // A code read twice keeps the last label.
    std::map<int32_t, std::string> out;
    auto t = OuvreTableDossier(table);
    TField& code = t->FieldByName("Code");
    TField& lib = t->FieldByName("Lib");
    for (t->First(); !t->Eof(); t->Next()) out[code.AsInteger()] = lib.AsString();
    return out;
}

}  // namespace

// The comparison is absolute, so 10.0000005 against 10 is no gap.
bool LigneQuantite::Ecart() const { return std::fabs(fMoney - fDossier) > 1e-6; }

std::vector<LigneQuantite> QuantitesTitres(const SourceDatabase& src, const MouvementsMoney& money) {
    using Paire = std::pair<int32_t, int32_t>;   // portfolio, security
    std::map<Paire, std::pair<double, double>> quantites;
    SourceQuery q(src, "select i.htrn, i.qty, t.act from TRN_INV as i, TRN as t where t.htrn = i.htrn");
    for (q.Open(); !q.Eof(); q.Next()) {
        const auto t = money.trn.find(q.AsInteger("htrn"));
        // Rows whose transaction is unknown, has no security or is left out of Money's counts are
        // skipped.
        if (t == money.trn.end() || t->second.hsec <= 0 || !MouvementsMoney::CompteeParMoney(t->second)) continue;
        // The portfolio key is the Money account handle, so a pair found on one side only keeps 0
        // on the other.
        quantites[{t->second.hacct, t->second.hsec}].first += SigneMoney(q.AsInteger("act")) * q.AsFloat("qty");
    }
    {
        auto h = OuvreTableDossier("Titrehist");
        TField& portef = h->FieldByName("Portef");
        TField& titre = h->FieldByName("Titre");
        TField& activ = h->FieldByName("Activ");
        TField& genre = h->FieldByName("Genre");
        TField& etat = h->FieldByName("Etat");
        TField& nbpart = h->FieldByName("Nbpart");
        for (h->First(); !h->Eof(); h->Next()) {
            if (!CompteeParDossier(genre.AsString(), etat.AsString())) continue;
            quantites[{portef.AsInteger(), titre.AsInteger()}].second += SigneDossier(activ.AsString()) * nbpart.AsFloat();
        }
    }
    const auto portefeuilles = Libelles("Portef");
    const auto titres = Libelles("Titre");
    std::vector<LigneQuantite> lignes;
    // std::map iterates in ascending (portfolio, security) order, which sets the order of the
    // lines.
    for (const auto& [paire, q2] : quantites) {
        LigneQuantite l;
        const auto p = portefeuilles.find(paire.first);
        const auto c = money.comptes.find(paire.first);
        // A Money account's full name is used only when the dossier has no label for that code.
        l.sPortefeuille = p != portefeuilles.end() ? p->second : c != money.comptes.end() ? c->second.szFull
                                                                                          : std::to_string(paire.first);
        const auto t = titres.find(paire.second);
        l.sTitre = t != titres.end() ? t->second : std::to_string(paire.second);
        l.fMoney = q2.first;
        l.fDossier = q2.second;
        lignes.push_back(l);
    }
    return lignes;
}

}  // namespace fvd
