// What a migration run needs from whoever shows it: the Qt window, the command line or a test.
// The run calls these on its own thread, in order; a view never calls back into the run except
// by setting TfMigration::bAnnulation (from Pump, when the user confirmed "Annuler").
// A view that returns from AfficheErreurAppli expects the caller to throw AbandonSilencieux next.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace fvd {

// Answers of MsgConfirmation, the Windows button identifiers the callers test.
constexpr int idYes = 6;
constexpr int idNo = 7;

// One progress bar as the run sees it; a position beyond the maximum shows a full bar.
struct BarreProgression {
    int iPosition = 0;
    int iMaximum = 0;
};

// Text of an error or confirmation box: title = caption of the window that asks.
struct TexteDialogue {
    std::string sTitre;
    std::string sInstruction;
    std::string sContenu;
};

// One additional classification offered to the user (a row of CT with ctid > 0).
struct Classification {
    int hct = 0;
    std::string szFull;
    int ctid = 0;
};

class SourceRows;

// Thrown after AfficheErreurAppli: unwinds the run through its clean-up, shown by nobody.
// Deliberately outside the std::exception tree, so that no handler meant for failures
// (a "catch (const std::exception&)" that reports or carries on) can swallow it.
class AbandonSilencieux final {};

class VueMigration {
public:
    virtual ~VueMigration() = default;

    virtual void AfficheStatut(const std::string& text) = 0;                           // lTableEnCours
    virtual void AfficheBarres(const BarreProgression& pbTable, const BarreProgression& pbTotal) = 0;
    // The rows a stage's loop reads, for a view that shows where it stands ("41 116 / 77 257"):
    // given as the loop begins, nullptr when it ends (StepRowsShown), valid in between.
    virtual void StepRows(const SourceRows* rows) { (void)rows; }
    virtual void TraiteEvenements() = 0;                                // let the user press "Annuler"
    virtual void Pause(int milliseconds) = 0;               // a view may make this a no-op
    virtual void AfficheSablier(bool busy) = 0;                 // hourglass on/off
    virtual void ActiveAnnulation(bool enabled) = 0;            // "Annuler" off during export/template
    virtual int MsgConfirmation(const TexteDialogue& d) = 0;   // idYes or idNo
    virtual void MsgErreur(const TexteDialogue& d) = 0;
    // The application error report; the message is already formatted. After it the program
    // ends: the caller throws AbandonSilencieux.
    virtual void AfficheErreurAppli(const std::string& sSource, const std::string& sRoutine, int iCode,
                                    const std::string& sMessage) = 0;
    // Returns the index of the chosen classification in the list, or -1 for none.
    virtual int ChoisitClassification(const std::vector<Classification>& classifications) = 0;
};

}  // namespace fvd
