/*
 * Turns each reject or warning reason from the report into a cause with a grouping key, a
 * reader-facing label and advice. It does this by testing the known reason shapes in a fixed order
 * with small prefix and integer parsers. AjouteMotif counts reasons per cause key in first-seen
 * order. LignesGroupes renders each group as a count line followed by its advice line.
 */
#include "migration/contexte/CausesRejet.h"

#include <cstdio>
#include <string_view>

namespace fvd {

namespace {

// One row of the activity table: Money's activity code, the French name used in the label, and the
// advice shown for it.
struct Activite {
    int act;
    const char* szNom;
    const char* szConseil;
};

const char* const kConseilRevenu =
    "Saisissez-les dans Fintrove comme un revenu (crédit) sur le compte de trésorerie du portefeuille.";
const char* const kConseilParts =
    "Dans Fintrove, corrigez le nombre de parts du titre par une entrée ou une sortie de titres dans le portefeuille.";
const char* const kConseilOptions =
    "Fintrove ne gère pas les options : saisissez les titres obtenus à la levée comme un achat dans le portefeuille.";

// Money's investment activities that the dossier has no activity for. 15 is what Money writes
// when the user adjusts positions to match a statement (its memo says so in the samples).
const Activite kActivites[] = {
    {4, "intérêts", kConseilRevenu},
    {5, "remboursement de capital",
     "Saisissez le remboursement comme un crédit sur le compte de trésorerie et corrigez le prix de revient du titre "
     "dans Fintrove."},
    {15, "ajustement de positions", kConseilParts},
    {16, "vente à découvert",
     "Fintrove ne gère pas les ventes à découvert : saisissez le résultat de l'opération comme une vente."},
    {17, "rachat de vente à découvert",
     "Fintrove ne gère pas les ventes à découvert : saisissez le résultat de l'opération comme une vente."},
    {18, "options sur titres (attribution)", kConseilOptions},
    {19, "options sur titres (acquisition des droits)", kConseilOptions},
    {20, "options sur titres (levée)", kConseilOptions},
    {21, "options sur titres (expiration)", kConseilOptions},
};

// Linear search; any code not listed gives nullptr, which CauseDuMotif turns into the shared
// "activite-autre" group.
const Activite* TrouveActivite(int act) {
    for (const Activite& a : kActivites)
        if (a.act == act) return &a;
    return nullptr;
}

std::string Nombre(int n, const char* singulier, const char* pluriel) {
    // Plural only above 1, so 0 and 1 both take the singular. Nombre(1, "rejet", "rejets") gives
    // "1 rejet" and Nombre(3, ...) gives "3 rejets".
    return std::to_string(n) + " " + (n > 1 ? pluriel : singulier);
}

// Takes `prefix` off the front of s; false (s unchanged) when s does not start with it.
bool Ote(std::string_view& s, std::string_view prefix) {
    if (s.substr(0, prefix.size()) != prefix) return false;
    s.remove_prefix(prefix.size());
    return true;
}

// Takes an integer (a sign, at least one digit) off the front of s.
bool OteEntier(std::string_view& s) {
    // A leading minus is allowed but a digit must follow. "-" alone and "-x" fail and leave s
    // unchanged; "-12ab" leaves "ab".
    size_t n = !s.empty() && s[0] == '-' ? 1 : 0;
    const size_t debut = n;
    while (n < s.size() && s[n] >= '0' && s[n] <= '9') ++n;
    if (n == debut) return false;
    s.remove_prefix(n);
    return true;
}

// "<prefix><integer><suffix>" exactly.
bool EntierEntre(std::string_view s, std::string_view prefix, std::string_view suffix) {
    // An empty suffix means the integer must end the text exactly.
    return Ote(s, prefix) && OteEntier(s) && s == suffix;
}

}  // namespace

CauseRejet CauseDuMotif(const std::string& motif) {
    // One line per rejected row: plain comparisons, no regular expression.
    const std::string_view s(motif);
    // n is a copy, so a failed match leaves s untouched for the later tests. On success, n still
    // holds the code and its suffix, as in "15 non prise en charge par Fintrove". The code is the
    // text before the first blank.
    if (std::string_view n = s; Ote(n, "Activité ") && EntierEntre(n, "", " non prise en charge par Fintrove")) {
        const std::string code(n.substr(0, n.find(' ')));
        // The name alone says the cause; the code stays in the report's own lines. Activities
        // with no name of their own make one group.
        const Activite* a = TrouveActivite(std::stoi(code));
        if (!a)
            return {"activite-autre", "Opérations sur titres d'un type que Fintrove ne reprend pas",
                    "Saisissez ces opérations à la main dans le portefeuille Fintrove."};
        // The key carries the code, so each named activity forms its own group, such as
        // "activite15".
        return {"activite" + code,
                std::string("Opérations sur titres de type « ") + a->szNom + " », que Fintrove ne reprend pas",
                a->szConseil};
    }
    std::string_view d = s;
    // The `|| true` makes the transfer wording optional, and Ote leaves d unchanged when a prefix
    // fails. So both "Ecriture 42 en doublon" and "Ecriture virement au débit 42 en doublon"
    // match.
    if (Ote(d, "Ecriture ") && (Ote(d, "virement au débit ") || Ote(d, "virement au crédit ") || true) && OteEntier(d) &&
        Ote(d, " en doublon"))
        return {"doublon", "Opérations présentes deux fois dans Money : seule la première est reprise",
                "Vérifiez dans Fintrove que l'opération reprise est la bonne ; la seconde n'a pas été importée."};
    std::string_view c = s;
    // The size test guards the substr of the last seven bytes, which must be " forcé". The é takes
    // two bytes in UTF-8.
    if (Ote(c, "Code devise ") && OteEntier(c) && Ote(c, " non trouvé, ") && c.size() >= 7 &&
        c.substr(c.size() - 7) == " forcé")
        return {"devise", "Opérations dont la devise du compte est inconnue : montant repris en euros",
                "Contrôlez dans Fintrove la devise et le montant de ces opérations."};
    if (EntierEntre(s, "Compte portefeuille ", " non trouvé"))
        return {"portefeuille", "Opérations sur titres d'un portefeuille introuvable",
                "Créez le portefeuille dans Fintrove et saisissez-y ces opérations à la main."};
    if (EntierEntre(s, "Compte de trésorerie non associé au compte portefeuille ", ""))
        return {"tresorerie", "Opérations sur titres d'un portefeuille sans compte de trésorerie associé",
                "Dans Fintrove, associez un compte de trésorerie au portefeuille puis saisissez ces opérations."};
    // An unrecognised reason gets a key built from its full text, so only identical reasons share
    // a group, and its label is the reason itself.
    return {"autre:" + motif, motif, "Saisissez ces opérations à la main dans Fintrove."};
}

void AjouteMotif(std::vector<GroupeRejets>& groupes, const std::string& motif, bool isReject) {
    CauseRejet cause = CauseDuMotif(motif);
    auto it = groupes.begin();
    while (it != groupes.end() && it->cause.sCle != cause.sCle) ++it;
    if (it == groupes.end()) it = groupes.insert(groupes.end(), GroupeRejets{std::move(cause)});
    ++(isReject ? it->iNbRejets : it->iNbWarnings);
}

std::vector<std::string> LignesGroupes(const std::vector<GroupeRejets>& groupes) {
    std::vector<std::string> lignes;
    for (const GroupeRejets& g : groupes) {
        std::string compte;
        if (g.iNbRejets > 0) compte = Nombre(g.iNbRejets, "rejet", "rejets");
        // A group with only warnings gets no reject part and no leading comma. With 2 rejects and
        // 1 warning the line reads "2 rejets, 1 avertissement : <libellé>".
        if (g.iNbWarnings > 0)
            compte += (compte.empty() ? "" : ", ") + Nombre(g.iNbWarnings, "avertissement", "avertissements");
        lignes.push_back(compte + " : " + g.cause.sLibelle);
        lignes.push_back("   → " + g.cause.sConseil);
    }
    return lignes;
}

}  // namespace fvd
