/*
 * Counts the Money source rows kind by kind and sorts each one as carried into the dossier, left
 * out by a named rule, or unexplained when neither applies. Each helper reads a source table
 * through SourceQuery and the matching dossier table through OuvreTableDossier. It increments
 * iSource for every row and iRepris when the row's key is found in the dossier; otherwise it calls
 * Ecarte with a French rule, or leaves the row untouched as unexplained. Devises fills the
 * handle-to-code map that Taux reads, so it must run first. The kinds built here come before the
 * transaction kinds from ComptagesTransactions.
 */
#include "migration/controle/ComptagesLignes.h"

#include <cctype>
#include <cmath>
#include <map>
#include <set>
#include <tuple>

#include "data/SourceQuery.h"
#include "engine/access/components/Table.h"
#include "migration/controle/ComptagesTransactions.h"
#include "migration/etapes/DossierTransactions.h"
#include "migration/etapes/EcritureBancaire.h"
#include "migration/controle/EcrituresDossier.h"
#include "migration/controle/MouvementsMoney.h"
#include "migration/etapes/TableDossier.h"
#include "migration/etapes/TexteRogne.h"
#include "migration/contexte/TfMigration.h"

namespace fvd {

namespace {

// Shared by portfolios, securities and prices, so every row dropped by the securities option is
// counted under one rule text.
const char* const kRegleOptionTitres = "portefeuilles, titres et cours non importés (option)";

// Reads every row of a dossier table into a set of the named integer field; duplicate values
// collapse into one.
std::set<int32_t> CodesDossier(const char* table, const char* champ) {
    std::set<int32_t> codes;
    auto t = OuvreTableDossier(table);
    TField& f = t->FieldByName(champ);
    for (t->First(); !t->Eof(); t->Next()) codes.insert(f.AsInteger());
    return codes;
}

// Same as CodesDossier for a text field, passing each value through Rogne so it compares with the
// codes CodeDe builds the same way.
std::set<std::string> TextesDossier(const char* table, const char* champ) {
    std::set<std::string> textes;
    auto t = OuvreTableDossier(table);
    TField& f = t->FieldByName(champ);
    for (t->First(); !t->Eof(); t->Next()) textes.insert(Rogne(f.AsString()));
    return textes;
}

// A Money currency's dossier code: its ISO code, or its handle when that is blank.
std::string CodeDe(const std::string& szIsoCode, int32_t hcrnc) {
    // Example: an ISO code that Rogne leaves empty, on handle 7, gives the code "7".
    const std::string iso = Rogne(szIsoCode);
    return iso.empty() ? std::to_string(hcrnc) : iso;
}

using CleTaux = std::tuple<std::string, std::string, int64_t>;

// Only two classifications are compared: hct 0 against Rubrique codes, and ctx.hctClasse against
// Classe codes. A value of any other classification is left out, while a value of those two that
// the dossier lacks stays unexplained.
ComptageGenre Categories(const TfMigration& ctx, const SourceDatabase& src) {
    ComptageGenre g{"Catégories"};
    const auto rubriques = CodesDossier("Rubrique", "Code");
    const auto classes = CodesDossier("Classe", "Code");
    SourceQuery q(src, "select hcat, hct from CAT");
    for (q.Open(); !q.Eof(); q.Next()) {
        ++g.iSource;
        const int32_t hct = q.AsInteger("hct");
        const int32_t hcat = q.AsInteger("hcat");
        if (hct == 0 ? rubriques.count(hcat) : (hct == ctx.hctClasse && classes.count(hcat))) ++g.iRepris;
        else if (hct != 0 && hct != ctx.hctClasse) g.Ecarte("valeurs d'une classification complémentaire non retenue");
    }
    return g;
}

// The currencies an account, a transaction or an exchange rate uses (what the currency stage reads).
ComptageGenre Devises(const SourceDatabase& src, const MouvementsMoney& money, std::map<int32_t, std::string>& codes) {
    // A currency is matched by its code, not its handle; codes records every handle, carried or
    // not, because Taux needs them all. Unused currencies are left out, and a used one missing
    // from the dossier stays unexplained.
    ComptageGenre g{"Devises"};
    const auto devises = TextesDossier("Devise", "Code");
    std::set<int32_t> utilisees(money.devisesUtilisees.begin(), money.devisesUtilisees.end());
    for (const auto& [hacct, c] : money.comptes) utilisees.insert(c.hcrnc);
    // Both ends of every exchange rate count as use, even a rate that Taux later leaves out.
    SourceQuery qTaux(src, "select hcrncFrom, hcrncTo from CRNC_EXCHG");
    for (qTaux.Open(); !qTaux.Eof(); qTaux.Next()) {
        utilisees.insert(qTaux.AsInteger("hcrncFrom"));
        utilisees.insert(qTaux.AsInteger("hcrncTo"));
    }
    SourceQuery q(src, "select hcrnc, szIsoCode from CRNC");
    for (q.Open(); !q.Eof(); q.Next()) {
        ++g.iSource;
        const int32_t hcrnc = q.AsInteger("hcrnc");
        const std::string code = CodeDe(q.AsString("szIsoCode"), hcrnc);
        codes[hcrnc] = code;
        if (devises.count(code)) ++g.iRepris;
        else if (!utilisees.count(hcrnc)) g.Ecarte("devises qu'aucun compte, transaction ni taux n'utilise");
    }
    return g;
}

// Each rate is keyed by its two currency codes and its day, the floor of its date, to match the
// dossier's Devise1, Devise2 and Dtmaj. A handle with no entry in codes gives an empty code.
ComptageGenre Taux(const TfMigration& ctx, const SourceDatabase& src, const std::map<int32_t, std::string>& codes) {
    ComptageGenre g{"Taux de change"};
    std::set<CleTaux> dossier;
    {
        auto t = OuvreTableDossier("Changedv");
        TField& d1 = t->FieldByName("Devise1");
        TField& d2 = t->FieldByName("Devise2");
        TField& dt = t->FieldByName("Dtmaj");
        for (t->First(); !t->Eof(); t->Next())
            dossier.insert({Rogne(d1.AsString()), Rogne(d2.AsString()), int64_t(std::floor(dt.AsDateTime()))});
    }
    std::set<CleTaux> vus;
    // The sort order fixes which row of a direct and reverse pair claims the keys first.
    SourceQuery q(src, "select hcrncFrom, hcrncTo, rate, dt from CRNC_EXCHG order by hcrncFrom, hcrncTo, fHist");
    for (q.Open(); !q.Eof(); q.Next()) {
        ++g.iSource;
        const auto de = codes.find(q.AsInteger("hcrncFrom"));
        const auto vers = codes.find(q.AsInteger("hcrncTo"));
        const std::string a = de == codes.end() ? "" : de->second;
        const std::string b = vers == codes.end() ? "" : vers->second;
        // A rate with neither side in the dossier currency is left out; a rate from or to it is
        // kept, whichever way round.
        if (a != ctx.sDeviseDossier && b != ctx.sDeviseDossier) {
            g.Ecarte("taux entre deux devises autres que l'euro");
            continue;
        }
        const int64_t jour = int64_t(std::floor(DateOuAn2000(q.AsDateTime("dt"))));
        const CleTaux direct{a, b, jour};
        const CleTaux inverse{b, a, jour};
        // A row claims its own direction and, when its rate is nonzero, the reverse too; it is a
        // duplicate only when both were already seen. Example: EUR to USD at 1.2, then USD to EUR
        // on the same day: the second row finds both keys taken and is left out. Otherwise it is
        // carried when every direction it newly claimed is in the dossier.
        const bool bDirect = vus.insert(direct).second;
        const bool bInverse = q.AsFloat("rate") != 0 && vus.insert(inverse).second;
        if (!bDirect && !bInverse) g.Ecarte("taux déjà repris pour ces devises à la même date");
        else if ((!bDirect || dossier.count(direct)) && (!bInverse || dossier.count(inverse))) ++g.iRepris;
    }
    return g;
}

// With no rule to leave rows out, any row whose code the dossier lacks stays unexplained.
ComptageGenre ParCode(const char* genre, const SourceDatabase& src, const char* texte, const char* champ,
                      const std::set<int32_t>& dossier) {
    ComptageGenre g{genre};
    SourceQuery q(src, texte);
    for (q.Open(); !q.Eof(); q.Next()) {
        ++g.iSource;
        if (dossier.count(q.AsInteger(champ))) ++g.iRepris;
    }
    return g;
}

// Walks the accounts gathered in money rather than a source query. Type 5 goes to portfolios and
// is checked against dossier.portefeuilles. A missing portfolio is left out only when the
// securities option is off, and any other missing row stays unexplained. Accounts are pushed
// before portfolios.
void Comptes(const TfMigration& ctx, const MouvementsMoney& money, const EcrituresDossier& dossier,
             std::vector<ComptageGenre>& out) {
    ComptageGenre comptes{"Comptes"};
    ComptageGenre portefeuilles{"Portefeuilles"};
    for (const auto& [hacct, c] : money.comptes) {
        ComptageGenre& g = c.at == 5 ? portefeuilles : comptes;
        ++g.iSource;
        if (c.at == 5 ? dossier.portefeuilles.count(hacct) : dossier.comptes.count(hacct)) ++g.iRepris;
        else if (c.at == 5 && !ctx.bImportTitres) g.Ecarte(kRegleOptionTitres);
    }
    out.push_back(comptes);
    out.push_back(portefeuilles);
}

// A payee found in the dossier counts as carried even with a blank name. The unused rule and then
// the blank-name rule apply only to missing payees, and a used, named payee that is missing stays
// unexplained.
ComptageGenre Tiers(const SourceDatabase& src, const MouvementsMoney& money) {
    ComptageGenre g{"Tiers"};
    const auto tiers = CodesDossier("Tiers", "Code");
    const auto& utilises = money.tiersUtilises;
    SourceQuery q(src, "select hpay, szFull from PAY");
    for (q.Open(); !q.Eof(); q.Next()) {
        ++g.iSource;
        const int32_t hpay = q.AsInteger("hpay");
        if (tiers.count(hpay)) ++g.iRepris;
        else if (!utilises.count(hpay)) g.Ecarte("tiers qu'aucune transaction n'utilise");
        else if (Rogne(q.AsString("szFull")).empty()) g.Ecarte("tiers sans nom");
    }
    return g;
}

// The security Money uses for a portfolio's cash, whatever the case of its name.
bool EstEspeces(const std::string& szFull) {
    std::string nom = Rogne(szFull);
    // The cast to unsigned char keeps toupper defined for bytes above 127; only ASCII letters
    // change, so "*Cash*" matches.
    for (char& c : nom) c = char(std::toupper(static_cast<unsigned char>(c)));
    return nom == "*CASH*";
}

// With the securities option off, every security and price is left out by that option, even one
// present in the dossier, because that test comes first.
void TitresEtCours(const TfMigration& ctx, const SourceDatabase& src, std::vector<ComptageGenre>& out) {
    ComptageGenre titres{"Titres"};
    const auto codes = CodesDossier("Titre", "Code");
    SourceQuery q(src, "select hsec, szFull from SEC");
    for (q.Open(); !q.Eof(); q.Next()) {
        ++titres.iSource;
        if (!ctx.bImportTitres) titres.Ecarte(kRegleOptionTitres);
        else if (codes.count(q.AsInteger("hsec"))) ++titres.iRepris;
        else if (EstEspeces(q.AsString("szFull")))
            titres.Ecarte("titre « *CASH* » (les espèces du portefeuille)");
    }
    out.push_back(titres);

    ComptageGenre cours{"Cours"};
    std::set<std::pair<int32_t, int64_t>> dossier;   // security, second
    {
        auto t = OuvreTableDossier("Cours");
        TField& titre = t->FieldByName("Titre");
        TField& dt = t->FieldByName("Dtmaj");
        // Prices are keyed by security and by date in whole seconds, so small floating noise still
        // matches. Example: 38367.5 and 38367.4999999 both round to 3314952000.
        for (t->First(); !t->Eof(); t->Next()) dossier.insert({titre.AsInteger(), std::llround(dt.AsDateTime() * 86400)});
    }
    SourceQuery sp(src, "select hsec, dt, dPrice from SP");
    for (sp.Open(); !sp.Eof(); sp.Next()) {
        ++cours.iSource;
        if (!ctx.bImportTitres) cours.Ecarte(kRegleOptionTitres);
        else if (sp.IsNull("dPrice")) cours.Ecarte("cours sans valeur");
        else if (dossier.count({sp.AsInteger("hsec"), std::llround(sp.AsDateTime("dt") * 86400)})) ++cours.iRepris;
    }
    out.push_back(cours);
}

}  // namespace

// Order matters: Devises must fill codesDevises before Taux reads it, and the output keeps the
// order of the calls.
std::vector<ComptageGenre> ComptagesLignes(const TfMigration& ctx, const SourceDatabase& src,
                                           const MouvementsMoney& money, const EcrituresDossier& dossier) {
    std::vector<ComptageGenre> out;
    out.push_back(Categories(ctx, src));
    std::map<int32_t, std::string> codesDevises;
    out.push_back(Devises(src, money, codesDevises));
    out.push_back(Taux(ctx, src, codesDevises));
    out.push_back(ParCode("Banques", src, "select hfi from FI", "hfi", CodesDossier("Banque", "Code")));
    Comptes(ctx, money, dossier, out);
    out.push_back(Tiers(src, money));
    TitresEtCours(ctx, src, out);
    // The transaction kinds follow the others, moved rather than copied.
    for (auto& g : ComptagesTransactions(ctx, src, money, dossier)) out.push_back(std::move(g));
    return out;
}

}  // namespace fvd
