#include "app/TfMigrationWindow.h"

#include "app/AfficheErreurAppli.h"
#include "app/MessageBoxes.h"
#include "app/Pictures.h"
#include "app/TfChoixClassif.h"
#include "app/UserPrompts.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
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

void ShowBar(QProgressBar* bar, const ProgressBar& state) {
    const int maximum = std::max(state.iMaximum, 0);
    bar->setRange(0, maximum);
    // A position beyond the maximum shows a full bar.
    bar->setValue(std::clamp(state.iPosition, 0, maximum));
}
}  // namespace

TfMigrationWindow::TfMigrationWindow(QWidget* parent, Run run) : TfAncModale(parent), run(std::move(run)) {
    setWindowTitle(QString::fromUtf8(kCaptionMigration));
    // No border icons: the run ends the window, or "Annuler" does.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(587, 373);

    auto* header = new QWidget(this);
    header->setAutoFillBackground(true);
    QPalette palette = header->palette();
    palette.setColor(QPalette::Window, Qt::white);
    header->setPalette(palette);
    header->setFixedHeight(56);
    auto* title = new QLabel(QStringLiteral("Migration en cours, veuiller patienter..."), header);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    auto* logo = new QLabel(header);
    logo->setPixmap(ProductLogo(40));
    auto* headerLayout = new QHBoxLayout(header);
    headerLayout->addWidget(title, 1);
    headerLayout->addWidget(logo);

    auto* body = new QVBoxLayout;
    body->setContentsMargins(16, 10, 16, 10);
    for (const char* text : {"Le traitement de migration de vos données est en cours. Il peut nécessiter plusieurs "
                             "dizaines de minutes ",
                             "en fonction du volume de données à traiter. Veuillez patienter..."}) {
        auto* label = new QLabel(QString::fromUtf8(text), this);
        label->setWordWrap(true);
        body->addWidget(label);
    }
    body->addSpacing(10);

    lNomFicMNY = new QLabel(QStringLiteral("<Dossier à migrer>"), this);
    lNomFicFVD = new QLabel(QStringLiteral("<Nouveau dossier>"), this);
    for (QLabel* label : {lNomFicMNY, lNomFicFVD}) label->setTextFormat(Qt::PlainText);
    auto* files = new QGridLayout;
    files->addWidget(new QLabel(QStringLiteral("Fichier Microsoft Money 2005 à convertir :"), this), 0, 0);
    files->addWidget(lNomFicMNY, 0, 1);
    files->addWidget(new QLabel(QStringLiteral("Vers le dossier de comptes Fintrove:"), this), 1, 0);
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
    body->addWidget(new QLabel(QStringLiteral("Total effectué:"), this));
    body->addWidget(pbTotal);
    body->addStretch();

    bAnnuler = new QPushButton(QStringLiteral("Annuler"), this);
    bAnnuler->setObjectName(QStringLiteral("bAnnuler"));
    connect(bAnnuler, &QPushButton::clicked, this, &TfMigrationWindow::bAnnulerClick);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(bAnnuler);
    body->addLayout(buttons);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(header);
    layout->addLayout(body, 1);
}

TfMigrationWindow::~TfMigrationWindow() {
    while (iBusyDepth > 0) BusyCursor(false);
}

void TfMigrationWindow::AppliqueChoix(const WizardChoices& c) {
    ctx.sNomFicMNY = c.sNomFicMNY.toStdString();
    ctx.sNomFicFVD = c.sNomFicFVD.toStdString();
    ctx.sNomFicLog = c.sNomFicLog.toStdString();
    ctx.sMdpMoney = c.sMdpMoney.toStdString();
    ctx.sNom = c.sNom.toStdString();
    ctx.sPrenom = c.sPrenom.toStdString();
    ctx.bImportTitres = c.bImportTitres;
    ctx.bImportOperTitres = c.bImportOperTitres;
}

MigrationOutcome TfMigrationWindow::Resultat() const {
    MigrationOutcome outcome;
    outcome.bTrtOK = ctx.bTrtOK;
    outcome.bAnnulation = ctx.bAnnulation;
    outcome.iNbRejets = ctx.iNbRejets;
    outcome.iNbWarnings = ctx.iNbWarnings;
    outcome.bRapportEcrit = ctx.bDemarre;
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
    lNomFicMNY->setText(Q(ctx.sNomFicMNY));
    lNomFicFVD->setText(Q(ctx.sNomFicFVD));
    // The run starts once the window is on screen and its modal loop is running.
    QMetaObject::invokeMethod(this, &TfMigrationWindow::LanceMigration, Qt::QueuedConnection);
}

void TfMigrationWindow::LanceMigration() {
    bRunning = true;
    try {
        run(ctx, *this);
    } catch (const SilentAbort&) {
        // Already reported by the application error report.
    } catch (const std::exception& e) {
        // Anything else is shown; the window then stays until "Annuler".
        bRunning = false;
        while (iBusyDepth > 0) BusyCursor(false);
        bAnnuler->setEnabled(true);
        fvd::MsgErreur(this, windowTitle(), QString(), QString::fromUtf8(e.what()));
        return;
    }
    bRunning = false;
    while (iBusyDepth > 0) BusyCursor(false);
    done(QDialog::Accepted);
}

void TfMigrationWindow::bAnnulerClick() {
    if (!bAnnuler->isEnabled()) return;
    DemandeAnnulation(ctx, *this);
    // Once the run has ended on an error, the button only closes the window.
    if (!bRunning && bStarted) done(QDialog::Rejected);
}

void TfMigrationWindow::reject() { bAnnulerClick(); }

void TfMigrationWindow::closeEvent(QCloseEvent* event) {
    if (bRunning) {
        event->ignore();
        return;
    }
    TfAncModale::closeEvent(event);
}

void TfMigrationWindow::Status(const std::string& text) { lTableEnCours->setText(Q(text)); }

void TfMigrationWindow::Progress(const ProgressBar& table, const ProgressBar& total) {
    ShowBar(pbTable, table);
    ShowBar(pbTotal, total);
}

void TfMigrationWindow::Pump() { QCoreApplication::processEvents(); }

void TfMigrationWindow::Pause(int milliseconds) {
    if (milliseconds <= 0) {
        Pump();
        return;
    }
    // A real pause that keeps the window alive and "Annuler" pressable.
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

void TfMigrationWindow::BusyCursor(bool busy) {
    if (busy) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        ++iBusyDepth;
    } else if (iBusyDepth > 0) {
        QApplication::restoreOverrideCursor();
        --iBusyDepth;
    }
}

void TfMigrationWindow::EnableCancel(bool enabled) { bAnnuler->setEnabled(enabled); }

int TfMigrationWindow::MsgConfirmation(const DialogText& d) {
    return fvd::MsgConfirmation(this, Q(d.sTitre), Q(d.sInstruction), Q(d.sContenu));
}

void TfMigrationWindow::MsgErreur(const DialogText& d) {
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
