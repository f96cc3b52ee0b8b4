/*
 * Builds the text of the check's csv from a ResultatControle and writes it to disk. Contenu writes
 * a byte-order mark and then four sections, each with its own header row. Every field goes through
 * ChampCsv, and every line ends in CRLF. EcritCsvControle writes "<path>.part" first, then renames
 * it over path. If either step fails, it removes the temporary file before throwing.
 */
#include "migration/controle/CsvControle.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "engine/access/values/DateTimeValues.h"
#include "migration/controle/MontantControle.h"
#include "platform/Paths.h"

namespace fvd {

namespace {

std::string Ligne(const std::vector<std::string>& champs) {
    std::string l;
    for (size_t i = 0; i < champs.size(); ++i) {
        if (i) l += ';';
        l += ChampCsv(champs[i]);
    }
    return l + "\r\n";
}

// Lists the rules that set rows aside, as "rule : n" joined by " | " in vEcartes order; the result
// is empty when no rule applied.
std::string Regles(const ComptageGenre& g) {
    std::string s;
    for (const auto& [regle, n] : g.vEcartes) {
        if (!s.empty()) s += " | ";
        s += regle + " : " + std::to_string(n);
    }
    return s;
}

std::string Contenu(const ResultatControle& r) {
    // The UTF-8 byte-order mark, so that the accented headers are read right.
    std::string out = "\xEF\xBB\xBF";
    out += std::string(kEnTeteSoldes) + "\r\n";
    for (const LigneSolde& l : r.soldes) {
        out += Ligne({l.sCompte, l.sType, l.sDevise, MontantControle(l.iMoney), MontantControle(l.iDossier),
                      MontantControle(l.Ecart()), MontantControle(l.iExplique), l.sExplication});
    }
    // Each later section opens with an empty line, the leading "\r\n", before its header.
    out += "\r\nPortefeuille;Titre;Quantité Money;Quantité Fintrove;Écart;Écart expliqué;Explication\r\n";
    for (const LigneQuantite& q : r.quantites) {
        out += Ligne({q.sPortefeuille, q.sTitre, NombreControle(q.fMoney), NombreControle(q.fDossier),
                      NombreControle(q.Ecart()), NombreControle(q.fExplique), q.sExplication});
    }
    out += "\r\nGenre de lignes;Dans Money;Reprises;Rejetées;Écartées par une règle;Non expliquées;Règles;"
           "Ce qui est compté\r\n";
    for (const ComptageGenre& g : r.comptages) {
        out += Ligne({g.sGenre, std::to_string(g.iSource), std::to_string(g.iRepris), std::to_string(g.iRejete),
                      std::to_string(g.Ecartes()), std::to_string(g.NonExpliques()), Regles(g), g.CeQuiEstCompte()});
    }
    out += "\r\nDevise;Devise de conversion;Taux inventé;Date;À faire\r\n";
    for (const TauxInvente& t : r.tauxInventes) {
        out += Ligne({t.sDevise1, t.sDevise2, NombreControle(t.fCours), DateControle(t.dtJour),
                      "taux inventé par la migration, faute de taux dans Money : corrigez-le dans Fintrove"});
    }
    return out;
}

}  // namespace

std::string ChampCsv(const std::string& texte) {
    // Fields without ';', '"', CR or LF are written as they are; others are wrapped in quotes with
    // each inner quote doubled: a"b;c becomes "a""b;c".
    if (texte.find_first_of(";\"\r\n") == std::string::npos) return texte;
    std::string q = "\"";
    for (char c : texte) {
        if (c == '"') q += '"';
        q += c;
    }
    return q + "\"";
}

std::string DateControle(double oleDate) {
    // floor drops the time of day before the day number is converted.
    const CivilDate d = CivilFromDayNumber(DateTimeFromPlatform(std::floor(oleDate)).Date);
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%02d/%02d/%04d", d.day, d.month, d.year);
    return buffer;
}

std::string ContenuCsvControle(const ResultatControle& r) { return Contenu(r); }

void EcritCsvControle(const std::string& path, const std::string& contenu) {
    const std::string provisoire = path + ".part";
    {
        std::ofstream f(platform::PathFromUtf8(provisoire), std::ios::binary | std::ios::trunc);
        f << contenu;
        // The flush comes before the stream check, so a write error is caught here and not lost
        // when the stream closes.
        f.flush();
        if (!f) {
            std::error_code ignored;
            std::filesystem::remove(platform::PathFromUtf8(provisoire), ignored);
            throw std::runtime_error("Impossible d'écrire le fichier de contrôle " + path);
        }
    }
    std::error_code ec;
    // std::filesystem::rename replaces an existing regular file at path, so a previous check file
    // is overwritten in one step.
    std::filesystem::rename(platform::PathFromUtf8(provisoire), platform::PathFromUtf8(path), ec);
    if (ec) {
        // ec is reused only to keep remove from throwing; the error thrown is the rename's.
        std::filesystem::remove(platform::PathFromUtf8(provisoire), ec);
        throw std::runtime_error("Impossible d'écrire le fichier de contrôle " + path);
    }
}

}  // namespace fvd
