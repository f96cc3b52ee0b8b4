/*
 * Builds the run's closing summary by reading its report back. Each known count line sets the
 * count of its kind, and each reject or warning line is tallied and grouped by its cause through
 * AjouteMotif. BilanDuRun keeps what the report gives, but when the run's control kept counts it
 * replaces the report's count lines with those counts.
 */
#include "migration/BilanMigration.h"
#include "platform/Paths.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <fstream>
#include <regex>
#include <sstream>

#include "migration/TfMigration.h"

namespace fvd {

namespace {

// The count lines of the stages, by the kind the summary names.
struct LigneCompte {
    const char* szLibelle;
    const char* szSuite;  // the line after "%d "
};
// This order sets the order of vComptes, and a count line counts only when its text after the
// number equals szSuite exactly.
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
    // The report is Windows-1252; decoding it to UTF-8 lets its accented text match the UTF-8
    // literals here.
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
    // With no counts kept by the control, the report's count lines stand.
    if (ctx.controle.vComptages.empty()) return bilan;
    bilan.vComptes.clear();
    for (const ComptageGenre& g : ctx.controle.vComptages)
        bilan.vComptes.push_back({Minuscules(g.sGenre), g.iRepris, g.CeQuiEstCompte() + ", reprises de Money"});
    return bilan;
}

BilanMigration LitBilan(const std::string& sNomFicLog) {
    BilanMigration bilan;
    // Each kind starts at -1, so a kind whose line never appears stays -1.
    for (const LigneCompte& l : kLignes) bilan.vComptes.push_back({l.szLibelle, -1, std::string("ligne « ") + l.szSuite + " » du compte rendu"});
    std::ifstream in(platform::PathFromUtf8(sNomFicLog), std::ios::binary);
    // A missing or unreadable report leaves every count at -1 and no groups.
    if (!in) return bilan;
    std::stringstream raw;
    raw << in.rdbuf();
    std::istringstream text(Utf8DeWindows1252(raw.str()));

    static const std::regex compte(R"(^(\d+) (.+)$)");
    // "<kind> (<htrn>) pour <reason> : Transaction ..." ("Rejet" also for a warning whose
    // transaction is gone; its kind is then unknown and counted as a reject).
    static const std::regex rejet(R"(^(Rejet|Avertissement) transaction \(-?\d+\) pour (.*?) : Transaction .*$)");
    std::string line;
    std::smatch m;
    while (std::getline(text, line)) {
        // Lines end in CRLF; without dropping the CR, regex_match on the whole line would fail
        // against the patterns.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (std::regex_match(line, m, rejet)) {
            const bool isReject = m[1].str() == "Rejet";
            ++(isReject ? bilan.iLignesRejet : bilan.iLignesAvertissement);
            AjouteMotif(bilan.vGroupes, m[2].str(), isReject);
        } else if (std::regex_match(line, m, compte)) {
            for (size_t i = 0; i < std::size(kLignes); ++i)
                if (m[2].str() == kLignes[i].szSuite) bilan.vComptes[i].iNombre = std::stoi(m[1].str());
        }
    }
    return bilan;
}

}  // namespace fvd
