// The window that shows one migration run: it owns the run context, starts the run once it
// is on screen, shows the status line and the two bars, and offers "Annuler" (a confirmed
// cancellation sets the context's flag, which the run reads between stages and rows). When
// the run ends it shows its closing state until "Fermer"; a failed export, or a destination
// refused before the run started, closes it at once for the wizard to offer a second chance
// on the page that can set it right. The wizard then reads the outcome back.
#pragma once

#include "app/TfAncModale.h"
#include "app/TfMain.h"
#include "migration/RunView.h"
#include "migration/TfMigration.h"

#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;

namespace fvd {

class ClosingState;

class TfMigrationWindow : public TfAncModale, public RunView {
    Q_OBJECT
public:
    using Run = std::function<void(TfMigration&, RunView&)>;

    // run: the migration itself; a test gives a scripted one.
    explicit TfMigrationWindow(QWidget* parent = nullptr, Run run = &fvd::LanceMigration);
    ~TfMigrationWindow() override;

    void AppliqueChoix(const WizardChoices& choices);
    MigrationOutcome Resultat() const;
    TfMigration& Contexte() { return ctx; }

    void bAnnulerClick();

    QLabel* lNomFicMNY = nullptr;
    QLabel* lNomFicFVD = nullptr;
    QLabel* lTableEnCours = nullptr;
    QProgressBar* pbTable = nullptr;
    QProgressBar* pbTotal = nullptr;
    QPushButton* bAnnuler = nullptr;
    QLabel* lTitre = nullptr;
    ClosingState* fin = nullptr;  // the state the window ends in

    // RunView
    void Status(const std::string& text) override;
    void Progress(const ProgressBar& table, const ProgressBar& total) override;
    void Pump() override;
    void Pause(int milliseconds) override;
    void BusyCursor(bool busy) override;
    void EnableCancel(bool enabled) override;
    int MsgConfirmation(const DialogText& d) override;
    void MsgErreur(const DialogText& d) override;
    void AfficheErreurAppli(const std::string& sSource, const std::string& sRoutine, int iCode,
                            const std::string& sMessage) override;
    int ChoisitClassification(const std::vector<Classification>& classifications) override;

signals:
    // The run is over and the closing state is shown; the window waits for "Fermer".
    void FinAffichee();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;  // Escape is "Annuler"

private:
    void FormShow();
    void LanceMigration();
    void AfficheFin();

    TfMigration ctx;
    Run run;
    bool bStarted = false;
    bool bRunning = false;
    bool bFin = false;
    QStackedWidget* pages = nullptr;
    int iBusyDepth = 0;
    bool bRefus = false;  // the run refused its destination before starting
    DialogText refus;
};

}  // namespace fvd
