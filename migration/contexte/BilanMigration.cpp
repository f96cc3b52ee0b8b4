#include "migration/contexte/BilanMigration.h"
#include "platform/Paths.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <fstream>
#include <sstream>
#include <string_view>

#include "migration/contexte/TfMigration.h"

namespace fvd {

namespace {

// The count lines of the stages, by the kind the summary names.
struct LigneCompte {
    const char* szLibelle;
    const char* szSuite;  // the line after "%d "
};
const LigneCompte kLignes[] = {
    {"catégories", "catégories importées"},
    {"devises", "devises importées"},
    {"comptes", "comptes/portefeuilles importés"},
    {"tiers", "tiers importés"},
    {"titres", "titres importés"},
    {"cours", "cours de titre importés"},
    {"transactions", "transactions importées"},
    {"virements", "transactions virements importées"},
    {"opérations sur titres", "transactions titres importées"},
};

std::string Utf8DeWindows1252(const std::string& bytes) {
    std::string out;
    icu::UnicodeString(bytes.data(), static_cast<int32_t>(bytes.size()), "windows-1252").toUTF8String(out);
    return out;
}

// "Opérations sur titres" -> "opérations sur titres".
std::string Minuscules(const std::string& texte) {
    std::string out;
    icu::UnicodeString::fromUTF8(texte).toLower(icu::Locale::getFrench()).toUTF8String(out);
    return out;
}

}  // namespace

BilanMigration BilanDuRun(const TfMigration& ctx) {
    BilanMigration bilan = LitBilan(ctx.sNomFicLog);
    if (ctx.controle.vComptages.empty()) return bilan;
    bilan.vComptes.clear();
    for (const ComptageGenre& g : ctx.controle.vComptages)
        bilan.vComptes.push_back({Minuscules(g.sGenre), g.iRepris, g.CeQuiEstCompte() + ", reprises de Money"});
    return bilan;
}

namespace {

// "<kind> transaction (<htrn>) pour <reason> : Transaction ...": the kind ("Rejet" or
// "Avertissement") and the reason up to the first " : Transaction ". One such line per
// rejected row, so no regular expression.
bool LigneRejet(std::string_view s, std::string_view& kind, std::string_view& reason) {
    for (std::string_view k : {std::string_view("Rejet"), std::string_view("Avertissement")}) {
        if (s.substr(0, k.size() + 14) != std::string(k) + " transaction (") continue;
        kind = k;
        s.remove_prefix(k.size() + 14);
        size_t n = !s.empty() && s[0] == '-' ? 1 : 0;
        const size_t digits = n;
        while (n < s.size() && s[n] >= '0' && s[n] <= '9') ++n;
        if (n == digits || s.substr(n, 7) != ") pour ") return false;
        s.remove_prefix(n + 7);
        const size_t end = s.find(" : Transaction ");
        if (end == std::string_view::npos) return false;
        reason = s.substr(0, end);
        return true;
    }
    return false;
}

// "<count> <text>": the count's digits and the text (not empty).
bool LigneCompteLue(std::string_view s, std::string_view& count, std::string_view& text) {
    size_t n = 0;
    while (n < s.size() && s[n] >= '0' && s[n] <= '9') ++n;
    if (n == 0 || n + 1 >= s.size() || s[n] != ' ') return false;
    count = s.substr(0, n);
    text = s.substr(n + 1);
    return true;
}

}  // namespace

BilanMigration LitBilan(const std::string& sNomFicLog) {
    BilanMigration bilan;
    for (const LigneCompte& l : kLignes) bilan.vComptes.push_back({l.szLibelle, -1, std::string("ligne « ") + l.szSuite + " » du compte rendu"});
    std::ifstream in(platform::PathFromUtf8(sNomFicLog), std::ios::binary);
    if (!in) return bilan;
    std::stringstream raw;
    raw << in.rdbuf();
    std::istringstream text(Utf8DeWindows1252(raw.str()));

    // "Rejet" is also written for a warning whose transaction is gone; its kind is then
    // unknown and counted as a reject.
    std::string line;
    std::string_view kind, reason, count, rest;
    while (std::getline(text, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (LigneRejet(line, kind, reason)) {
            const bool isReject = kind == "Rejet";
            ++(isReject ? bilan.iLignesRejet : bilan.iLignesAvertissement);
            AjouteMotif(bilan.vGroupes, std::string(reason), isReject);
        } else if (LigneCompteLue(line, count, rest)) {
            for (size_t i = 0; i < std::size(kLignes); ++i)
                if (rest == kLignes[i].szSuite) bilan.vComptes[i].iNombre = std::stoi(std::string(count));
        }
    }
    return bilan;
}

}  // namespace fvd
