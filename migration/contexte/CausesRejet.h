// Reject and warning reasons of the report, grouped by cause for a household reader: each
// cause gets a plain-French name (for an unsupported investment activity, the name of the
// Money activity, never its code) and what to do about it in Fintrove. One table for every front end; the
// report lines themselves keep their own wording.
#pragma once

#include <string>
#include <vector>

namespace fvd {

struct CauseRejet {
    std::string sCle;      // groups the reasons of one cause
    std::string sLibelle;  // "Opérations sur titres de type « intérêts », que Fintrove ne reprend pas"
    std::string sConseil;  // what to do in Fintrove
};

// The cause of one reason text as the stages write it.
CauseRejet CauseDuMotif(const std::string& motif);

struct GroupeRejets {
    CauseRejet cause;
    int iNbRejets = 0;
    int iNbWarnings = 0;
};

// Adds one reason to its group, in order of first appearance.
void AjouteMotif(std::vector<GroupeRejets>& groupes, const std::string& motif, bool isReject);

// The groups as lines of text: "12 rejets, 1 avertissement : <libellé>" then "   → <conseil>".
std::vector<std::string> LignesGroupes(const std::vector<GroupeRejets>& groupes);

}  // namespace fvd
