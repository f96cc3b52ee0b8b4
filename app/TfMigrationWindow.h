// The window that shows one migration run: it owns the run context, starts the run once it
// is on screen, shows the status line and the two bars, and offers "Annuler" (a confirmed
// cancellation sets the context's flag, which the run reads between stages and rows). When
// the run ends it shows its closing state until "Fermer"; a failed export, or a destination
// refused before the run started, closes it at once for the wizard to offer a second chance
// on the page that can set it right. The wizard then reads the outcome back.
#pragma once

#include "app/TfAncModale.h"
#include "app/TfMain.h"
#include "migration/contexte/VueMigration.h"
#include "migration/contexte/TfMigration.h"

#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;

namespace fvd {

class EtatFinal;

class TfMigrationWindow : public TfAncModale, public VueMigration {
    Q_OBJECT
public:
    using Run = std::function<void(TfMigration&, VueMigration&)>;

    // run: the migration itself; a test gives a scripted one.
    explicit TfMigrationWindow(QWidget* parent = nullptr, Run run = &fvd::LanceMigration);
    ~TfMigrationWindow() override;

    void AppliqueChoix(const ChoixAssistant& choices);
    ResultatMigration Resultat() const;
    TfMigration& Contexte() { return ctx; }

    void bAnnulerClick();

    QLabel* lNomFicMNY = nullptr;
    QLabel* lNomFicFVD = nullptr;
    QLabel* lTableEnCours = nullptr;
    QProgressBar* pbTable = nullptr;
    QProgressBar* pbTotal = nullptr;
    QPushButton* bAnnuler = nullptr;
    QLabel* lTitre = nullptr;
    EtatFinal* fin = nullptr;  // the state the window ends in

    // VueMigration
    void AfficheStatut(const std::string& text) override;
    void AfficheBarres(const BarreProgression& table, const BarreProgression& total) override;
    void TraiteEvenements() override;
    void Pause(int milliseconds) override;
    void AfficheSablier(bool busy) override;
    void ActiveAnnulation(bool enabled) override;
    int MsgConfirmation(const TexteDialogue& d) override;
    void MsgErreur(const TexteDialogue& d) override;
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
    TexteDialogue refus;
};

}  // namespace fvd
