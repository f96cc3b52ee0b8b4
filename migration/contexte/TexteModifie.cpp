/*
 * Turns a TextChange into a report line naming the field, both texts and why they differ.
 * NoteTexteModifie counts it as a warning and keeps it. When the report is open, it writes the
 * line with characters Windows-1252 lacks spelled as code points.
 */
#include "migration/contexte/TexteModifie.h"

#include <cstdio>

#include "engine/access/values/Cp1252.h"
#include "migration/contexte/RapportMigration.h"
#include "migration/contexte/TfMigration.h"

namespace fvd {

namespace {

// The given text for the Windows-1252 report: each character the code page lacks written as
// "U+0141", so the report still tells what was given.
std::string PourRapport(const std::string& utf8) {
    std::string out;
    for (size_t i = 0; i < utf8.size();) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        // The lead byte gives the sequence length. Stray continuation bytes, invalid leads and a
        // sequence cut short by the end of the text are copied byte by byte.
        const size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
        if (n == 1 || i + n > utf8.size()) {
            out += utf8[i++];
            continue;
        }
        // Keeps the lead byte's payload bits: the mask is 0x1F for n = 2 and 0x0F for n = 3.
        char32_t cp = c & (0xFF >> (n + 1));
        for (size_t k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        if (Cp1252::FromUnicode(cp) != 0) {
            out.append(utf8, i, n);
        } else {
            char code[16];
            std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(cp));
            out += code;
        }
        i += n;
    }
    return out;
}

// When both flags are set, the two reasons are joined with ", ".
std::string Ligne(const TextChange& c, const std::string& donne) {
    std::string s = (c.sTable.empty() ? "" : c.sTable + ".") + c.sField + " : « " + donne + " » enregistré « " +
                    c.sStored + " » (";
    if (c.bReplaced) s += "caractère absent du jeu Windows-1252 du dossier";
    if (c.bReplaced && c.bCut) s += ", ";
    if (c.bCut) s += "texte coupé à " + std::to_string(c.iSize) + " caractères";
    return s + ")";
}

}  // namespace

std::string TexteModifie(const TextChange& change) { return Ligne(change, change.sGiven); }

void NoteTexteModifie(TfMigration& ctx, const TextChange& change) {
    ++ctx.iNbWarnings;
    ctx.vTextesModifies.push_back(change);
    // Without an open report, the count and the note are still recorded.
    if (ctx.fLog) EcritLog(ctx, "Avertissement texte modifié : " + Ligne(change, PourRapport(change.sGiven)));
}

}  // namespace fvd
