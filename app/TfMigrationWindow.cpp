#include "app/TfMigrationWindow.h"

#include "app/AfficheErreurAppli.h"
#include "app/EtatFinal.h"
#include "app/MessageBoxes.h"
#include "app/ScreenPlacement.h"
#include "app/TypographieFrancaise.h"
#include "app/TfChoixClassif.h"
#include "app/UserPrompts.h"
#include "app/WizardPageParts.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFile>
#include <QStackedWidget>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace fvd {

namespace {
QString Q(const std::string& text) { return QString::fromStdString(text); }

void ShowBar(QProgressBar* bar, const BarreProgression& state) {
    const int maximum = std::max(state.iMaximum, 0);
    bar->setRange(0, maximum);
    // A position beyond the maximum shows a full bar.
    bar->setValue(std::clamp(state.iPosition, 0, maximum));
}

// A long path shortened in its middle with "…" to the label's width; the tooltip holds it all.
void MontreCheminCourt(QLabel* label, const QString& path) {
    const int width = std::max(label->contentsRect().width(), 40);
    label->setText(label->fontMetrics().elidedText(path, Qt::ElideMiddle, width));
    label->setToolTip(path);
}
}  // namespace

TfMigrationWindow::TfMigrationWindow(QWidget* parent, Run run) : TfAncModale(parent), run(std::move(run)) {
    setWindowTitle(QString::fromUtf8(kTitreMigration));
    // No border icons: the run ends the window, or "Annuler" does.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(587, 373);

    QWidget* header = HeaderBand(this, "Migration en cours, veuillez patienter…", "");
    lTitre = header->findChild<QLabel*>(QStringLiteral("lTitre"));

    auto* running = new QWidget(this);
    auto* body = new QVBoxLayout(running);
    body->setContentsMargins(16, 10, 16, 10);
    // One paragraph, so that a wider font wraps it as a whole.
    auto* intro = new QLabel(QStringLiteral("Le traitement de migration de vos données est en cours. Il peut nécessiter "
                                            "plusieurs dizaines de minutes en fonction du volume de données à traiter. "
                                            "Veuillez patienter…"),
                             running);
    intro->setWordWrap(true);
    body->addWidget(intro);
    body->addSpacing(10);

    lNomFicMNY = new QLabel(QStringLiteral("<Dossier à migrer>"), this);
    lNomFicFVD = new QLabel(QStringLiteral("<Nouveau dossier>"), this);
    for (QLabel* label : {lNomFicMNY, lNomFicFVD}) label->setTextFormat(Qt::PlainText);
    for (QLabel* label : {lNomFicMNY, lNomFicFVD}) label->setMinimumWidth(40);
    auto* files = new QGridLayout;
    files->addWidget(new QLabel(Fr("Fichier Microsoft Money 2005 à convertir :"), this), 0, 0);
    files->addWidget(lNomFicMNY, 0, 1);
    files->addWidget(new QLabel(Fr("Vers le dossier de comptes Fintrove :"), this), 1, 0);
    files->addWidget(lNomFicFVD, 1, 1);
    files->setColumnStretch(1, 1);
    body->addLayout(files);
    body->addSpacing(10);

    lTableEnCours = new QLabel(this);
    lTableEnCours->setObjectName(QStringLiteral("lTableEnCours"));
    lTableEnCours->setTextFormat(Qt::PlainText);
    pbTable = new QProgressBar(this);
    pbTable->setObjectName(QStringLiteral("pbTable"));
    pbTotal = new QProgressBar(this);
    pbTotal->setObjectName(QStringLiteral("pbTotal"));
    pbTotal->setRange(0, 24);
    pbTotal->setValue(0);
    pbTable->setValue(0);
    for (QProgressBar* bar : {pbTable, pbTotal}) bar->setTextVisible(false);
    body->addWidget(lTableEnCours);
    body->addWidget(pbTable);
    body->addSpacing(8);
    body->addWidget(new QLabel(Fr("Total effectué :"), this));
    body->addWidget(pbTotal);
    body->addStretch();

    bAnnuler = new QPushButton(QStringLiteral("Annuler"), this);
    bAnnuler->setObjectName(QStringLiteral("bAnnuler"));
    connect(bAnnuler, &QPushButton::clicked, this, &TfMigrationWindow::bAnnulerClick);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(bAnnuler);
    body->addLayout(buttons);

    fin = new EtatFinal(this);
    fin->setObjectName(QStringLiteral("fin"));
    connect(fin->bFermer, &QPushButton::clicked, this, [this] { done(QDialog::Accepted); });
    pages = new QStackedWidget(this);
    pages->addWidget(running);
    pages->addWidget(fin);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(header);
    layout->addWidget(pages, 1);
}

TfMigrationWindow::~TfMigrationWindow() {
    while (iBusyDepth > 0) AfficheSablier(false);
}

void TfMigrationWindow::AppliqueChoix(const ChoixAssistant& c) {
    ctx.sNomFicMNY = c.sNomFicMNY.toStdString();
    ctx.sNomFicFVD = c.sNomFicFVD.toStdString();
    ctx.sNomFicLog = c.sNomFicLog.toStdString();
    ctx.sMdpMoney = c.sMdpMoney.toStdString();
    ctx.sNom = c.sNom.toStdString();
    ctx.sPrenom = c.sPrenom.toStdString();
    ctx.bImportTitres = c.bImportTitres;
    ctx.bImportOperTitres = c.bImportOperTitres;
}

ResultatMigration TfMigrationWindow::Resultat() const {
    ResultatMigration outcome;
    outcome.bTrtOK = ctx.bTrtOK;
    outcome.bAnnulation = ctx.bAnnulation;
    outcome.iNbRejets = ctx.iNbRejets;
    outcome.iNbWarnings = ctx.iNbWarnings;
    outcome.eEchecExport = ctx.eEchecExport;
    outcome.bRapportEcrit = ctx.bDemarre;
    outcome.bRefusAuDepart = bRefus;
    outcome.sRefusInstruction = Q(refus.sInstruction);
    outcome.sRefusContenu = Q(refus.sContenu);
    return outcome;
}

void TfMigrationWindow::showEvent(QShowEvent* event) {
    TfAncModale::showEvent(event);
    if (!bStarted) {
        bStarted = true;
        FormShow();
    }
}

void TfMigrationWindow::FormShow() {
    ctx.sDeviseDossier = "EUR";
    ctx.bAnnulation = false;
    ctx.iNbRejets = 0;
    ctx.iNbWarnings = 0;
    layout()->activate();
    MontreCheminCourt(lNomFicMNY, Q(ctx.sNomFicMNY));
    MontreCheminCourt(lNomFicFVD, Q(ctx.sNomFicFVD));
    // The run starts once the window is on screen and its modal loop is running.
    QMetaObject::invokeMethod(this, &TfMigrationWindow::LanceMigration, Qt::QueuedConnection);
}

void TfMigrationWindow::LanceMigration() {
    bRunning = true;
    bool bAbandon = false;
    try {
        run(ctx, *this);
    } catch (const AbandonSilencieux&) {
        // Already reported by the application error report, which closed the main form.
        bAbandon = true;
    } catch (const std::exception& e) {
        while (iBusyDepth > 0) AfficheSablier(false);
        fvd::MsgErreur(this, windowTitle(), QString(), QString::fromUtf8(e.what()));
    }
    bRunning = false;
    while (iBusyDepth > 0) AfficheSablier(false);
    bAnnuler->setEnabled(true);
    // A failed export, or a destination refused before the run started, goes back to the
    // wizard, which tells the cause on the page that can set it right; no file was written.
    if (ctx.eEchecExport != EchecExport::Aucun || (bRefus && !ctx.bDemarre && !bAbandon)) {
        done(QDialog::Rejected);
        return;
    }
    // A failed or cancelled run has left the destination as it was (the run builds the
    // dossier aside and removes it itself): nothing to delete here.
    if (bAbandon) {
        // The program ends: the report is all the user will have, when the run wrote one.
        if (!ctx.bAnnulation && ctx.bDemarre && QFile::exists(Q(ctx.sNomFicLog))) OuvreDocument(this, Q(ctx.sNomFicLog));
        done(QDialog::Rejected);
        return;
    }
    AfficheFin();
}

void TfMigrationWindow::AfficheFin() {
    bFin = true;
    if (ctx.bTrtOK) Prompts().Play(ctx.iNbRejets > 0 || ctx.iNbWarnings > 0 ? Sound::Exclamation : Sound::Default);
    const QString result = ctx.bTrtOK ? QStringLiteral("Migration terminée")
                           : ctx.bAnnulation ? QStringLiteral("Migration annulée")
                                             : QStringLiteral("Migration interrompue");
    setWindowTitle(result);
    lTitre->setText(result);
    fin->Affiche(ctx, BilanDuRun(ctx), ctx.bTrtOK && QFile::exists(Q(ctx.sNomFicFVD)));
    pages->setCurrentWidget(fin);
    bAnnuler->hide();
    // The summary may need more room than the running state: the window grows, within the screen.
    setMinimumSize(587, 373);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    RedimensionneAuCentre(this, sizeHint().expandedTo(QSize(640, 373)));
    // The window manager may tell a taller frame once the new size is on screen.
    for (int ms : {50, 300}) QTimer::singleShot(ms, this, [this] { TientDansEcran(this); });
    emit FinAffichee();
}

void TfMigrationWindow::bAnnulerClick() {
    if (!bAnnuler->isEnabled() || bFin) return;
    DemandeAnnulation(ctx, *this);
}

void TfMigrationWindow::reject() {
    // Escape: "Annuler" during the run, "Fermer" on the closing state.
    if (bFin) done(QDialog::Accepted);
    else bAnnulerClick();
}

void TfMigrationWindow::closeEvent(QCloseEvent* event) {
    if (bRunning) {
        event->ignore();
        return;
    }
    TfAncModale::closeEvent(event);
}

void TfMigrationWindow::AfficheStatut(const std::string& text) { lTableEnCours->setText(TypographieFrancaise(Q(text))); }

void TfMigrationWindow::AfficheBarres(const BarreProgression& table, const BarreProgression& total) {
    ShowBar(pbTable, table);
    ShowBar(pbTotal, total);
}

void TfMigrationWindow::TraiteEvenements() { QCoreApplication::processEvents(); }

void TfMigrationWindow::Pause(int milliseconds) {
    if (milliseconds <= 0) {
        TraiteEvenements();
        return;
    }
    // A real pause that keeps the window alive and "Annuler" pressable.
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

void TfMigrationWindow::AfficheSablier(bool busy) {
    if (busy) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        ++iBusyDepth;
    } else if (iBusyDepth > 0) {
        QApplication::restoreOverrideCursor();
        --iBusyDepth;
    }
}

void TfMigrationWindow::ActiveAnnulation(bool enabled) { bAnnuler->setEnabled(enabled); }

int TfMigrationWindow::MsgConfirmation(const TexteDialogue& d) {
    return fvd::MsgConfirmation(this, Q(d.sTitre), Q(d.sInstruction), Q(d.sContenu));
}

void TfMigrationWindow::MsgErreur(const TexteDialogue& d) {
    // After a failed export the wizard tells the cause once, back on its first page.
    if (ctx.eEchecExport != EchecExport::Aucun) return;
    // A refusal before the run started: the wizard tells it, back on the dossier's page.
    if (bRunning && !ctx.bDemarre) {
        bRefus = true;
        refus = d;
        return;
    }
    fvd::MsgErreur(this, Q(d.sTitre), Q(d.sInstruction), Q(d.sContenu));
}

void TfMigrationWindow::AfficheErreurAppli(const std::string& sSource, const std::string& sRoutine, int iCode,
                                           const std::string& sMessage) {
    // The message is already formatted: it is an argument, never a format.
    fvd::AfficheErreurAppli(Q(sSource), Q(sRoutine), iCode, "%s", sMessage);
}

int TfMigrationWindow::ChoisitClassification(const std::vector<Classification>& classifications) {
    if (classifications.empty()) return -1;
    QStringList names;
    for (const Classification& c : classifications) names << Q(c.szFull);
    TfChoixClassif dialog(names, this);
    Prompts().Play(Sound::Question);
    Prompts().ExecDialog(dialog);
    return dialog.Choix();
}

}  // namespace fvd
