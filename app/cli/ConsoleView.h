// The migration shown on a console, all of it on the error stream: one progress line redrawn on
// a terminal, plain lines elsewhere (one per step and at most one a second, for a log), none
// with --quiet; dialogs as text; questions answered by --yes or on the terminal; Ctrl+C turned
// into the "Annuler" question when the run pumps. No pauses.
#pragma once

#include <ostream>
#include <string>

#include "app/cli/CliOptions.h"
#include "migration/RunView.h"
#include "migration/TfMigration.h"

namespace fvd {

class ConsoleView : public RunView {
public:
    // interactive: questions may be asked on the terminal; progress: draw the progress line
    // (else plain lines, unless options.bQuiet).
    ConsoleView(TfMigration& ctx, const Mny2fvdOptions& options, std::ostream& err, bool interactive, bool progress);

    void Status(const std::string& text) override;
    void Progress(const ProgressBar& pbTable, const ProgressBar& pbTotal) override;
    void Pump() override;
    void Pause(int) override {}
    void BusyCursor(bool) override {}
    void EnableCancel(bool) override {}
    int MsgConfirmation(const DialogText& d) override;
    void MsgErreur(const DialogText& d) override;
    void AfficheErreurAppli(const std::string& sSource, const std::string& sRoutine, int iCode,
                            const std::string& sMessage) override;
    int ChoisitClassification(const std::vector<Classification>& classifications) override;

    void TermineLigne();   // ends the progress line before other output

private:
    void Redessine();
    void LigneSimple();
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
    ProgressBar FTotal;
};

// An error text without its technical lines (the engine's own text, in parentheses after the
// French cause), which --verbose shows; a text with no French cause is kept whole.
std::string SansDetailTechnique(const std::string& texte);

}  // namespace fvd
