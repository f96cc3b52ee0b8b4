// The migration shown on a console, all of it on the error stream: one progress line redrawn on
// a terminal, plain lines elsewhere (for a log: at most one a second, none before a step has
// something to say, and a stage's last line with its count), none with --quiet; a stage that
// reads rows shows "41 116 / 77 257 opérations" (rows done of rows to read); dialogs as text;
// questions answered by --yes or on the terminal; Ctrl+C turned into the "Annuler" question
// when the run pumps. No pauses.
#pragma once

#include <ostream>
#include <string>

#include "app/cli/CliOptions.h"
#include "migration/contexte/VueMigration.h"
#include "migration/contexte/TfMigration.h"

namespace fvd {

class ConsoleView : public VueMigration {
public:
    // interactive: questions may be asked on the terminal; progress: draw the progress line
    // (else plain lines, unless options.bQuiet).
    ConsoleView(TfMigration& ctx, const Mny2fvdOptions& options, std::ostream& err, bool interactive, bool progress);

    void AfficheStatut(const std::string& text) override;
    void AfficheBarres(const BarreProgression& pbTable, const BarreProgression& pbTotal) override;
    void StepRows(const SourceRows* rows) override;
    void TraiteEvenements() override;
    void Pause(int) override {}
    void AfficheSablier(bool) override {}
    void ActiveAnnulation(bool) override {}
    int MsgConfirmation(const TexteDialogue& d) override;
    void MsgErreur(const TexteDialogue& d) override;
    void AfficheErreurAppli(const std::string& sSource, const std::string& sRoutine, int iCode,
                            const std::string& sMessage) override;
    int ChoisitClassification(const std::vector<Classification>& classifications) override;

    void TermineLigne();   // ends the progress line before other output

private:
    void Redessine();
    void LigneSimple();
    void EcritLigne(const std::string& texte);
    std::string StatutAffiche(int64_t faites);   // the status with the rows done and their total
    std::string Question(const std::string& prompt);   // one answer line from the terminal

    TfMigration& FCtx;
    const Mny2fvdOptions& FOptions;
    std::ostream& FErr;
    bool FInteractive;
    bool FProgress;
    bool FLigneOuverte = false;
    std::string FStatut;
    std::string FEtapeEcrite;               // the step of the last plain line
    long long FSecondeEcrite = -1;          // and its second on the steady clock
    std::string FDerniereLigne;
    BarreProgression FTotal;
    const SourceRows* FLignes = nullptr;    // the rows of the stage's loop, while it runs
    int64_t FLignesTotal = -1;              // counted when first shown; -1 unknown
    bool FLignesStatut = false;             // a status of that stage came
    int64_t FLignesEcrites = -1;            // the count of its last plain line
};

// "41 116": thousands apart by a narrow no-break space, as French writes them.
std::string Milliers(int64_t n);

// An error text without its technical lines (the engine's own text, in parentheses after the
// French cause), which --verbose shows; a text with no French cause is kept whole.
std::string SansDetailTechnique(const std::string& texte);

}  // namespace fvd
