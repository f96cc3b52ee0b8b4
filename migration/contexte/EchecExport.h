// Why the export of the Money file failed, as the run saw it: set by the export step where it
// reads the converter's outcome, read by the wizard to send the user back to the field to
// correct, and by the command line to name the cause. Each cause has its own French text.
#pragma once

namespace fvd {

enum class EchecExport {
    Aucun,                // the export did not fail (or did not run)
    FichierAbsent,        // the Money file is gone
    PasFichierMoney,      // not a Money file, or a damaged one
    MotDePasseIncorrect,  // the password does not open the file
    MotDePasseInutile,    // a password was typed for a file that has none
    Convertisseur,        // the converter did not start or ended early
    DisquePlein,          // the temporary folder's disk is full
    EcritureImpossible    // the temporary folder cannot be written (I/O error, read-only, refused)
};

// The converter's exit codes for each cause (0 is success, 1 an error of any other kind).
inline constexpr int kSortiePasFichierMoney = 3;
inline constexpr int kSortieMotDePasseIncorrect = 4;
inline constexpr int kSortieMotDePasseInutile = 5;
inline constexpr int kSortieFichierIllisible = 6;
inline constexpr int kSortieDisquePlein = 7;
inline constexpr int kSortieEcritureImpossible = 8;

// The cause an exit code of the converter tells; Convertisseur when it tells none.
EchecExport CauseDeSortie(int exitStatus);

// The short bold line and the longer text telling the cause; empty for Aucun.
struct TexteEchecExport {
    const char* szInstruction;
    const char* szContenu;
};
TexteEchecExport TexteEchec(EchecExport cause);

}  // namespace fvd
