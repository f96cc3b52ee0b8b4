/*
 * Generates a household's rows in one pass. Run calls Reference, Categories, Securities and
 * Transactions in that order, because later steps read FAccounts, FPayees, the category lists and
 * FSecurities filled by earlier ones. Each row is filled through its table's MnyRowBuilder,
 * reached by Row, and sent by Emit, which passes the builder's taken row to the emitter. Every
 * random choice comes from Next, so the order of draws fixes the output: adding or moving one Pick
 * or Chance call changes every later row.
 */
#include "converter/mnygen/MnyHouseholdStream.h"

#include <cmath>
#include <cstdio>

namespace fvd::mnygen {

namespace {

constexpr double kFirstDay = 34700.0;   // 1 January 1995

const char* const kMemos[] = {
    "Courses de la semaine", "Facture d'électricité", "Remboursement 45 € à Élodie",
    "Cadeau d'anniversaire pour Zoé", "Café et croissants", "Péage autoroute A1 — 12,40 €",
    "Pièce détachée vélo", "Cotisation annuelle", "Pharmacie de la Gare", "Dîner au restaurant",
    "Loyer du garage", "Abonnement théâtre", "Réparation chaudière : 180 €", "Étrennes",
    "Frais de scolarité", "Livres pour la rentrée", "Coiffeur", "Billets de train Paris–Lyon",
};
const char* const kPayees[] = {
    "Carrefour", "Électricité de France", "Boulangerie Dupré", "Pharmacie de la Gare", "SNCF",
    "Crédit Agricole", "Mutuelle Générale", "Orange", "La Poste", "Fnac", "Décathlon", "Total Accès",
    "Café de l'Opéra", "Garage Renault", "Trésor public", "École Sainte-Thérèse", "Leclerc",
    "Monoprix", "Cinéma Gaumont", "Librairie Mollat", "Free", "Ikea", "Darty", "Picard Surgelés",
};
struct Cat {
    const char* name;
    int parent;  // index in this list, -1 for a root
};
// A parent always comes before its children, which Categories needs to compute levels in one pass.
// Indexes 0 and 1 are the two roots.
const Cat kCats[] = {
    {"REVENUS", -1}, {"DÉPENSES", -1},
    {"Salaire", 0}, {"Intérêts", 0}, {"Dividendes", 0}, {"Primes", 0},
    {"Alimentation", 1}, {"Logement", 1}, {"Transports", 1}, {"Loisirs", 1}, {"Santé", 1}, {"Impôts", 1},
    {"Supermarché", 6}, {"Marché", 6}, {"Restaurant", 6},
    {"Loyer", 7}, {"Électricité", 7}, {"Assurance habitation", 7},
    {"Carburant", 8}, {"Péages", 8}, {"Train", 8},
    {"Cinéma", 9}, {"Vacances", 9}, {"Livres", 9},
    {"Médecin", 10}, {"Pharmacie", 10},
    {"Impôt sur le revenu", 11}, {"Taxe foncière", 11},
    {"Salaire net", 2}, {"Treizième mois", 2},
};
struct Sec {
    const char* name;
    const char* symbol;
    int32_t hcrnc;
    double price;
};
// hcrnc refers to the currency handles 1 to 4 written in Reference.
const Sec kSecs[] = {
    {"TotalEnergies SE", "TTE", 1, 38.0}, {"L'Oréal", "OR", 1, 61.0}, {"Société Générale", "GLE", 1, 52.0},
    {"Air Liquide", "AI", 1, 88.0},       {"Microsoft Corp", "MSFT", 2, 24.0}, {"Unilever", "ULVR", 3, 11.0},
    {"Danone", "BN", 1, 45.0},            {"SICAV Trésor Plus", "SICAVTP", 1, 150.0},
};

}  // namespace

// Adding 1 after the multiply means seed 0 still starts from a nonzero state. There is one builder
// per table, in table order.
MnyHouseholdStream::MnyHouseholdStream(const MnyHousehold& household, const MnyHouseholdOptions& options,
                                       const MnyEmit& emit)
    : FHousehold(household), FOptions(options), FEmit(emit), FState(options.seed * 0x9E3779B97F4A7C15ull + 1) {
    for (size_t t = 0; t < household.tableNames().size(); ++t)
        FBuilders.push_back(std::make_unique<MnyRowBuilder>(household.columns(t)));
}

uint64_t MnyHouseholdStream::Next() {  // splitmix64: the same sequence on every platform
    uint64_t z = (FState += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// Returns the table's builder; setters chain on it until Emit sends the row.
MnyRowBuilder& MnyHouseholdStream::Row(const char* table) { return *FBuilders[FHousehold.tableIndex(table)]; }

void MnyHouseholdStream::Emit(const char* table) {
    size_t t = FHousehold.tableIndex(table);
    FEmit(t, FBuilders[t]->Take());
}

std::string MnyHouseholdStream::Memo() { return kMemos[Pick(std::size(kMemos))]; }

// The loop compares std::string size, which counts UTF-8 bytes rather than characters. The result
// can overshoot by one memo plus ". ".
std::string MnyHouseholdStream::LongMemo(size_t chars) {
    std::string s = "Note détaillée (montants en €) : ";
    while (s.size() < chars) s += Memo() + ". ";
    return s;
}

// Uses two draws: the first fills the first three groups, and the second fills the fourth group
// (its top 16 bits) and the last group (its low 48 bits).
std::string MnyHouseholdStream::Guid() {
    uint64_t a = Next(), b = Next();
    char buf[40];
    std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%04X-%012llX}", static_cast<unsigned>(a >> 32),
                  static_cast<unsigned>((a >> 16) & 0xFFFF), static_cast<unsigned>(a & 0xFFFF),
                  static_cast<unsigned>(b >> 48), static_cast<unsigned long long>(b & 0xFFFFFFFFFFFFull));
    return buf;
}

void MnyHouseholdStream::Run() {
    Reference();
    Categories();
    Securities();
    Transactions();
}

void MnyHouseholdStream::Reference() {
    Row("DHD").Int("hdhd", 1).Int("wMagic", MnyLayoutMagic(FOptions.layout)).Int("lcid", 1036).Int("hcrncDef", 1);
    Emit("DHD");

    struct Crnc { const char* name; int lcid; const char* iso; const char* symbol; bool hidden; };
    const Crnc crncs[] = {{"Euro", 1036, "EUR", "€", false}, {"Dollar US", 1033, "USD", "$", false},
                          {"Livre sterling", 2057, "GBP", "£", false}, {"Franc suisse", 4108, "CHF", "CHF", true}};
    // Currency handles 1 to 4 follow array order; the last rgbFormat byte is the currency's index.
    for (int i = 0; i < 4; ++i) {
        Row("CRNC").Int("hcrnc", i + 1).Text("szName", crncs[i].name).Int("lcid", crncs[i].lcid)
            .Text("szIsoCode", crncs[i].iso).Text("szSymbol", crncs[i].symbol).Bool("fHidden", crncs[i].hidden)
            .Blob("rgbFormat", {0x02, 0x2C, 0x20, static_cast<uint8_t>(i)});
        Emit("CRNC");
    }
    // Sixteen yearly rates from handles 2 and 3 to handle 1; year 3 gives 0.73 and 1.415. Only
    // year 15's rows have fHist false.
    for (int year = 0; year < 16; ++year) {
        bool last = year == 15;
        Row("CRNC_EXCHG").Int("hcrncFrom", 2).Int("hcrncTo", 1).Real("rate", 0.70 + 0.01 * year)
            .Real("dt", kFirstDay + 365.0 * year).Bool("fHist", !last);
        Emit("CRNC_EXCHG");
        Row("CRNC_EXCHG").Int("hcrncFrom", 3).Int("hcrncTo", 1).Real("rate", 1.40 + 0.005 * year)
            .Real("dt", kFirstDay + 365.0 * year).Bool("fHist", !last);
        Emit("CRNC_EXCHG");
    }

    const char* banks[] = {"Banque Populaire du Nord", "Crédit Agricole Île-de-France", "Bank of Boston", "Barclays"};
    for (int i = 0; i < 4; ++i) {
        Row("FI").Int("hfi", i + 1).Text("szFull", banks[i]);
        // Only the first bank gets a comment and a URL.
        if (i == 0) Row("FI").Text("mComment", "Agence de Lille centre").Text("mActiveStmtURL", "https://www.example.fr/relevés");
        Emit("FI");
    }

    struct Acct { const char* name; int32_t at; int32_t hcrnc; int32_t hfi; int32_t rel; bool closed; };
    // hacct is the array index + 1. rel names another account's hacct, so "Carte Visa Premier"
    // (rel 1) links to "Compte joint"; 0 means no link.
    const Acct accts[] = {
        {"Compte joint", 0, 1, 1, 0, false},        {"Carte Visa Premier", 1, 1, 1, 1, false},
        {"Livret A", 0, 1, 1, 0, false},            {"Compte courant Crédit Agricole", 0, 1, 2, 0, false},
        {"Carte Mastercard", 1, 1, 2, 4, false},    {"Checking Boston", 0, 2, 3, 0, false},
        {"Visa Boston", 1, 2, 3, 6, false},         {"Current account", 0, 3, 4, 0, false},
        {"Barclaycard", 1, 3, 4, 8, false},         {"Portefeuille PEA", 5, 1, 1, 11, false},
        {"Compte espèces PEA", 0, 1, 1, 0, false},  {"Porte-monnaie", 2, 1, 0, 0, false},
        {"Maison de Lille", 3, 1, 0, 0, false},     {"Prêt immobilier", 6, 1, 2, 0, false},
        {"Dette envers Paul", 4, 1, 0, 0, false},   {"Ancien compte", 0, 1, 1, 0, true},
    };
    for (int i = 0; i < static_cast<int>(std::size(accts)); ++i) {
        const Acct& a = accts[i];
        // amtOpen is a multiple of 100 below 50,000,000. Each account costs one Pick and two Next
        // draws for its GUID.
        auto& r = Row("ACCT").Int("hacct", i + 1).Int("ast", 0).Int("at", a.at).Text("szFull", a.name)
                      .Int("amtOpen", static_cast<int64_t>(Pick(500000)) * 100).Real("dtOpen", kFirstDay)
                      .Int("hcrnc", a.hcrnc).Bool("fFavorite", i % 3 == 0).Bool("fClosed", a.closed)
                      .Text("sguid", Guid()).Bool("fRetirement", a.at == 5);
        if (a.hfi) r.Int("hfi", a.hfi);
        if (a.rel) r.Int("hacctRel", a.rel);
        if (a.at == 1) r.Int("amtLimit", -30000000);
        // Nine thousand bytes of text, enough to need a multi-page long value.
        if (i == 0) r.Text("mComment", LongMemo(9000));  // chained over several pages
        if (i == 15) r.Text("mComment", "Clôturé en 2004");
        Emit("ACCT");
        // FAccounts[i] has hacct i + 1, and the transaction code relies on this.
        FAccounts.push_back({i + 1, a.at, a.hcrnc});
    }

    Row("CT").Int("hct", 1).Text("szFull", "Projets").Int("fldTrn", 0).Int("ctid", 1);
    Emit("CT");
    Row("CT").Int("hct", 2).Text("szFull", "Personnes").Int("fldTrn", 0).Int("ctid", 2);
    Emit("CT");

    // Three rounds of 24 payees give 72 rows. i = 30 gives "Mutuelle Générale (2)". Every seventh
    // payee gets a memo blob of 200 + 37·i bytes, so i = 7 gets 459 bytes of value 7.
    for (size_t i = 0; i < std::size(kPayees) * 3; ++i) {
        std::string name = kPayees[i % std::size(kPayees)];
        if (i >= std::size(kPayees)) name += " (" + std::to_string(i / std::size(kPayees) + 1) + ")";
        auto& r = Row("PAY").Int("hpay", static_cast<int64_t>(i + 1)).Text("szFull", name);
        if (i % 5 == 0) r.Text("mComment", "Fournisseur habituel — payé par prélèvement");
        if (i % 7 == 0) r.Blob("rgbMemos", std::vector<uint8_t>(200 + 37 * i, static_cast<uint8_t>(i)));
        Emit("PAY");
    }
    // The payee count bounds the lHpay draws in Plain.
    FPayees = static_cast<int32_t>(std::size(kPayees) * 3);
}

void MnyHouseholdStream::Categories() {
    std::vector<int32_t> handle(std::size(kCats));
    std::vector<int> level(std::size(kCats));
    int32_t hcat = 1;
    for (size_t i = 0; i < std::size(kCats); ++i) {
        handle[i] = hcat++;
        // A child's level is its parent's plus one, so "Salaire net" (under "Salaire", level 1)
        // gets level 2.
        level[i] = kCats[i].parent < 0 ? 0 : level[kCats[i].parent] + 1;
        auto& r = Row("CAT").Int("hcat", handle[i]).Int("hct", 0).Int("nLevel", level[i])
                      .Text("szFull", kCats[i].name).Int("lConcept", 0);
        if (kCats[i].parent >= 0) r.Int("hcatParent", handle[kCats[i].parent]);
        if (i == 26) r.Text("mComment", "Prélevé à la source depuis 2019 — ancien régime");
        Emit("CAT");
        // A leaf is an entry that no other entry names as its parent. Leaves under root 0 are
        // income, all others expense, and Plain draws only from these two lists.
        bool leaf = true;
        for (const auto& c : kCats) leaf &= c.parent != static_cast<int>(i);
        int root = static_cast<int>(i);
        while (kCats[root].parent >= 0) root = kCats[root].parent;
        if (leaf) (root == 0 ? FIncomeCats : FExpenseCats).push_back(handle[i]);
    }
    // The values of the extra classifications live in CAT under their own hct.
    const char* projects[] = {"Vacances en Bretagne", "Travaux cuisine", "Mariage de Léa"};
    const char* people[] = {"Julie", "Thomas", "Zoé"};
    // Handles continue after the 30 categories, alternating project and person: 31, 32, 33 and so
    // on.
    for (int k = 0; k < 3; ++k) {
        Row("CAT").Int("hcat", hcat).Int("hct", 1).Int("nLevel", 0).Text("szFull", projects[k]).Int("lConcept", 0);
        Emit("CAT");
        FProjects.push_back(hcat++);
        Row("CAT").Int("hcat", hcat).Int("hct", 2).Int("nLevel", 0).Text("szFull", people[k]).Int("lConcept", 0);
        Emit("CAT");
        FPeople.push_back(hcat++);
    }
}

void MnyHouseholdStream::Securities() {
    int32_t hsp = 1;
    for (size_t i = 0; i < std::size(kSecs); ++i) {
        auto& r = Row("SEC").Int("hsec", static_cast<int64_t>(i + 1)).Text("szFull", kSecs[i].name)
                      .Text("szSymbol", kSecs[i].symbol).Int("sct", 1).Int("hcrnc", kSecs[i].hcrnc);
        if (i == 1) r.Text("mComment", "Action française — dividende majoré");
        Emit("SEC");
    }
    FSecurities = static_cast<int32_t>(std::size(kSecs));
    // 192 months × 8 securities give 1536 SP rows. Each price grows 0.4% a month, times a random
    // factor between 0.9 and 1.1, rounded to cents. The draw happens even for months 49, 99 and
    // 149, which write no dPrice.
    for (int month = 0; month < 192; ++month) {
        for (size_t i = 0; i < std::size(kSecs); ++i) {
            double price = std::round(kSecs[i].price * (1.0 + 0.004 * month) * (0.9 + 0.2 * (Pick(1000) / 1000.0)) * 100) / 100;
            auto& r = Row("SP").Int("hsp", hsp++).Real("dt", kFirstDay + 30.4 * month).Int("hsec", static_cast<int64_t>(i + 1));
            if (month % 50 != 49) r.Real("dPrice", price);  // now and then a quote without a price
            Emit("SP");
        }
    }
}

}  // namespace fvd::mnygen
