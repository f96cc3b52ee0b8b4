/*
 * Builds the run summary as one JSON object by plain string concatenation, with no JSON library.
 * ChaineJson quotes every text value, and Nombre and DateIso format the exchange rates and their
 * dates. Counts and reject causes come from BilanDuRun, and only when the run started and its
 * report file exists. The reject and warning totals, text changes and balance check figures are
 * read straight from the context.
 */
#include "app/cli/ResumeJson.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "migration/contexte/BilanMigration.h"

namespace fvd {

namespace {

// An OLE date (days since 30/12/1899) as "2005-03-31".
std::string DateIso(double dtJour) {
    using namespace std::chrono;
    // Floor drops the time of day, then the days are added to 30/12/1899: 38442.75 gives 38442
    // days, which is 2005-03-31.
    const year_month_day ymd{sys_days{1899y / 12 / 30} + days{static_cast<int>(std::floor(dtJour))}};
    char texte[16];
    std::snprintf(texte, sizeof texte, "%04d-%02u-%02u", static_cast<int>(ymd.year()),
                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()));
    return texte;
}

std::string Nombre(double v) {
    char texte[32];
    // Fifteen significant digits with no trailing zeros, so 1.25 prints as "1.25".
    std::snprintf(texte, sizeof texte, "%.15g", v);
    return texte;
}

// Same codes as the exit status; any other value, 2 included, reads "echec".
const char* Etat(int statut) {
    switch (statut) {
        case 0: return "termine";
        case 1: return "termine_avec_reserves";
        case 3: return "annule";
        default: return "echec";
    }
}

}  // namespace

std::string ChaineJson(const std::string& text) {
    std::string s = "\"";
    // Unsigned, so UTF-8 bytes of 0x80 and up are not below 0x20 and are copied unchanged.
    for (const unsigned char c : text) {
        switch (c) {
            case '"': s += "\\\""; break;
            case '\\': s += "\\\\"; break;
            case '\n': s += "\\n"; break;
            case '\r': s += "\\r"; break;
            case '\t': s += "\\t"; break;
            default:
                if (c < 0x20) {
                    char esc[8];
                    std::snprintf(esc, sizeof esc, "\\u%04x", c);
                    s += esc;
                } else {
                    s += static_cast<char>(c);
                }
        }
    }
    return s + "\"";
}

std::string ResumeJson(const TfMigration& ctx, int statut) {
    // With no report, the bilan stays empty, so "nombres" and "causes" come out as {} and [].
    const bool rapport = ctx.bDemarre && std::filesystem::exists(ctx.sNomFicLog);
    // The same counts as the closing state of the wizard: the balance check's, else the report's.
    const BilanMigration bilan = rapport ? BilanDuRun(ctx) : BilanMigration{};
    std::string j = "{\"statut\":" + std::to_string(statut) + ",\"etat\":\"" + Etat(statut) + "\"";
    j += ",\"dossier\":" + (ctx.bTrtOK ? ChaineJson(ctx.sNomFicFVD) : "null");
    j += ",\"compte_rendu\":" + (rapport ? ChaineJson(ctx.sNomFicLog) : "null");
    j += ",\"fichier_controle\":" + (ctx.bTrtOK && !ctx.sNomFicControle.empty() ? ChaineJson(ctx.sNomFicControle) : "null");
    j += ",\"nombres\":{";
    bool premier = true;
    for (const CompteBilan& c : bilan.vComptes) {
        // Entries with a negative count are left out of "nombres".
        if (c.iNombre < 0) continue;
        if (!premier) j += ',';
        j += ChaineJson(c.sLibelle);
        j += ':';
        j += std::to_string(c.iNombre);
        premier = false;
    }
    // These totals come from the context, so they are written even when there is no report.
    j += "},\"rejets\":" + std::to_string(ctx.iNbRejets) + ",\"avertissements\":" + std::to_string(ctx.iNbWarnings);
    j += ",\"causes\":[";
    premier = true;
    for (const GroupeRejets& g : bilan.vGroupes) {
        if (!premier) j += ',';
        j += "{\"cause\":" + ChaineJson(g.cause.sLibelle) +
             ",\"rejets\":" + std::to_string(g.iNbRejets) + ",\"avertissements\":" + std::to_string(g.iNbWarnings) +
             ",\"conseil\":" + ChaineJson(g.cause.sConseil) + "}";
        premier = false;
    }
    j += "],\"textes_modifies\":[";
    premier = true;
    for (const TextChange& t : ctx.vTextesModifies) {
        if (!premier) j += ',';
        // The field is named "Table.Field", or just "Field" when the table is empty.
        j += "{\"champ\":" +
             ChaineJson((t.sTable.empty() ? "" : t.sTable + ".") + t.sField) + ",\"donne\":" + ChaineJson(t.sGiven) +
             ",\"enregistre\":" + ChaineJson(t.sStored) + "}";
        premier = false;
    }
    const SuiviControle& c = ctx.controle;
    j += "],\"controle_soldes\":{\"comptes_identiques\":" + std::to_string(c.iNbComptesIdentiques) +
         ",\"ecarts_expliques\":" + std::to_string(c.iNbEcartsExpliques) +
         ",\"ecarts_inexpliques\":" + std::to_string(c.iNbEcartsInexpliques) +
         ",\"comptes_modifies_par_option\":" + std::to_string(c.iNbComptesModifiesParOption) + "}";
    j += ",\"taux_inventes\":[";
    premier = true;
    for (const TauxInvente& t : c.vTauxInventes) {
        if (!premier) j += ',';
        j += "{\"devise\":" + ChaineJson(t.sDevise1) +
             ",\"contre\":" + ChaineJson(t.sDevise2) + ",\"cours\":" + Nombre(t.fCours) +
             ",\"date\":" + ChaineJson(DateIso(t.dtJour)) + "}";
        premier = false;
    }
    return j + "]}";
}

}  // namespace fvd
