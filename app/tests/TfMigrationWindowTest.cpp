// The migration window driving scripted runs: start once shown, status and bars, "Annuler",
// the application error report, other exceptions, the classification choice; and one real
// run that fails early on a missing Money file.
#include "app/TfMigrationWindow.h"

#include "app/EtatFinal.h"
#include "app/MainForm.h"
#include "app/SelectableText.h"
#include "app/TfChoixClassif.h"
#include "app/TfErrExec.h"
#include "app/tests/TestApp.h"
#include "data/TdmBase.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace fvd {
namespace {

using test::ScriptedPrompts;

// Runs the window modally, pressing "Fermer" once the closing state shows; a guard closes
// it should a script forget to end.
int ExecWithGuard(TfMigrationWindow& window) {
    // The click is queued with a zero-delay timer, so "Fermer" is pressed from the event loop once
    // the handlers of FinAffichee have run, not during the signal's emission.
    QObject::connect(&window, &TfMigrationWindow::FinAffichee, &window,
                     [&] { QTimer::singleShot(0, window.fin->bFermer, &QPushButton::click); });
    // Single-shot guard: after 10 s, done(-1) makes exec() return -1, which matches neither
    // Accepted nor Rejected, so a script that never ends fails the test's exec expectation instead
    // of hanging.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &window, [&] { window.done(-1); });
    guard.start(10000);
    return window.exec();
}

// Choices puts all three paths under dir, and gives the password leading and trailing spaces so a
// test can check that it reaches the context untrimmed.
ChoixAssistant Choices(const QString& dir) {
    ChoixAssistant c;
    c.sNomFicMNY = dir + QStringLiteral("/Budget.mny");
    c.sNomFicFVD = dir + QStringLiteral("/Budget.fvd");
    c.sNomFicLog = dir + QStringLiteral("/Budget_log.txt");
    c.sMdpMoney = QStringLiteral(" secret ");
    c.sNom = QStringLiteral("Dupont");
    c.bImportTitres = false;
    c.bImportOperTitres = false;
    return c;
}

// The run callback asserts against the live window while the window's own loop runs; its results
// are read back afterwards through Resultat.
TEST(TfMigrationWindowTest, RunStartsOnceShownShowsProgressAndEndsTheWindow) {
    test::EnsureApp();
    ScriptedPrompts prompts;
    bool visibleAtStart = false;
    std::string devise;
    TfMigration* seen = nullptr;
    TfMigrationWindow* self = nullptr;
    // self is assigned only after construction, and the callback reads it, so the callback must
    // not run before the window is shown; visibleAtStart checks exactly that.
    TfMigrationWindow window(nullptr, [&](TfMigration& ctx, VueMigration& view) {
        seen = &ctx;
        visibleAtStart = self->isVisible();
        devise = ctx.sDeviseDossier;
        view.ActiveAnnulation(false);
        EXPECT_FALSE(self->bAnnuler->isEnabled());
        view.ActiveAnnulation(true);
        view.AfficheStatut("Récupération des comptes...");
        // The first pair shows as value 3 of maximum 15 on pbTable; the second asks for 30 of 24,
        // and pbTotal is expected to read 24, a full bar.
        view.AfficheBarres({3, 15}, {30, 24});
        view.TraiteEvenements();
        EXPECT_EQ(self->lTableEnCours->text(), QStringLiteral("Récupération des comptes..."));
        EXPECT_EQ(self->pbTable->value(), 3);
        EXPECT_EQ(self->pbTable->maximum(), 15);
        EXPECT_EQ(self->pbTotal->value(), 24) << "beyond the maximum: a full bar";
        test::SaveScreenshot(self, QStringLiteral("migration-en-cours"));
        view.AfficheSablier(true);  // left on: the window restores it
        // These values are the ones Resultat is expected to report after exec.
        ctx.iNbRejets = 2;
        ctx.iNbWarnings = 1;
        ctx.bTrtOK = true;
    });
    self = &window;
    const QString dir = QStringLiteral("/d");
    window.AppliqueChoix(Choices(dir));
    // Both values are set before showing; Resultat later reports bAnnulation false and 2 rejects,
    // so the shown window clears the flag and the run's values win.
    window.Contexte().bAnnulation = true;  // cleared when shown
    window.Contexte().iNbRejets = 9;

    EXPECT_EQ(window.windowTitle(), QStringLiteral("Migration en cours"));
    EXPECT_EQ(window.size(), QSize(587, 373));
    EXPECT_EQ(ExecWithGuard(window), int(QDialog::Accepted));
    ASSERT_EQ(seen, &window.Contexte());
    EXPECT_TRUE(visibleAtStart) << "the run starts from the window's own loop";
    // Choices never sets a currency, so "EUR" is the context's own folder currency.
    EXPECT_EQ(devise, "EUR");
    EXPECT_EQ(window.lNomFicMNY->toolTip(), dir + QStringLiteral("/Budget.mny"));
    EXPECT_EQ(window.lNomFicFVD->toolTip(), dir + QStringLiteral("/Budget.fvd"));
    EXPECT_EQ(window.Contexte().sMdpMoney, " secret ") << "the password is passed as typed";
    EXPECT_FALSE(window.Contexte().bImportTitres);
    // The hourglass left on by the run at AfficheSablier(true) must be gone once exec returns.
    EXPECT_FALSE(QApplication::overrideCursor());
    const ResultatMigration outcome = window.Resultat();
    EXPECT_TRUE(outcome.bTrtOK);
    EXPECT_FALSE(outcome.bAnnulation);
    EXPECT_EQ(outcome.iNbRejets, 2);
    EXPECT_EQ(outcome.iNbWarnings, 1);
}

// Each answer is one click on "Annuler"; the cancelled flag follows the last answer, e.g. {Yes,
// No} leaves the run going and all 10 rows done, {No, Yes} cancels with 0 rows.
TEST(TfMigrationWindowTest, AnnulerAsksAndTheLastAnswerCounts) {
    test::EnsureApp();
    struct Case {
        std::deque<int> answers;  // one click per answer, during the run
        bool cancelled;
    };
    const Case cases[] = {{{kIdYes}, true}, {{kIdNo}, false}, {{kIdYes, kIdNo}, false}, {{kIdNo, kIdYes}, true}};
    for (const Case& c : cases) {
        ScriptedPrompts prompts;
        prompts.answers = c.answers;
        int rowsDone = 0;
        TfMigrationWindow* self = nullptr;
        TfMigrationWindow window(nullptr, [&](TfMigration& ctx, VueMigration& view) {
            // Clicks happen while the run pauses; the flag is read only after all of them.
            for (size_t i = 0; i < c.answers.size(); ++i) {
                // Each click is queued, and Pause(20) runs the event loop so the click fires and
                // the scripted answer is consumed before the next one.
                QTimer::singleShot(0, self->bAnnuler, &QPushButton::click);
                view.Pause(20);
            }
            // Ten steps of work that stop as soon as bAnnulation is set; a cancelled run therefore
            // ends with rowsDone at 0.
            for (; rowsDone < 10 && !ctx.bAnnulation; ++rowsDone) view.TraiteEvenements();
            ctx.bTrtOK = !ctx.bAnnulation;
        });
        self = &window;
        EXPECT_EQ(ExecWithGuard(window), int(QDialog::Accepted));
        // One confirmation per click; only the first one's texts are checked.
        ASSERT_EQ(prompts.messages.size(), c.answers.size());
        EXPECT_EQ(prompts.messages[0].title, QStringLiteral("Migration en cours"));
        EXPECT_EQ(prompts.messages[0].instruction, QStringLiteral("Confirmez-vous l'annulation du traitement\u00A0?"));
        EXPECT_EQ(prompts.messages[0].content,
                  QStringLiteral("Si vous annulez le traitement, votre nouveau dossier ne sera pas créé."));
        EXPECT_EQ(window.Resultat().bAnnulation, c.cancelled);
        EXPECT_EQ(rowsDone, c.cancelled ? 0 : 10);
    }
}

TEST(TfMigrationWindowTest, ApplicationErrorReportClosesTheMainFormAndTheWindow) {
    test::EnsureApp();
    ScriptedPrompts prompts;
    // A plain widget stands in as main form so the test can see it hidden; it is unregistered at
    // the end so later tests do not meet it.
    QWidget mainForm;
    mainForm.show();
    SetMainForm(&mainForm);
    QString report;
    prompts.KeepErrorReport(report);
    bool reachedAfterAbort = false;
    QTemporaryDir dir;
    TfMigrationWindow window(nullptr, [&](TfMigration& ctx, VueMigration& view) {
        ctx.bDemarre = true;   // past the start checks: the report is this run's
        // An empty log file is created so the report named in the error report exists to be
        // opened.
        QFile written(QString::fromStdString(ctx.sNomFicLog));
        EXPECT_TRUE(written.open(QIODevice::WriteOnly));
        written.close();
        // The "%s %d" in the message makes a format-string use visible: the report line must keep
        // them as given.
        view.AfficheErreurAppli("Migr", "ImporteACCT", 50, "Erreur handle devise 3 non trouvé pour le compte '100 %s %d'");
        // AbandonSilencieux leaves the run at once; reachedAfterAbort stays false to prove the
        // next line never runs.
        throw AbandonSilencieux();
        reachedAfterAbort = true;
    });
    window.AppliqueChoix(Choices(dir.path()));
    // Rejected rather than Accepted: no closing state is shown, so the guard's click on "Fermer"
    // never happens.
    EXPECT_EQ(ExecWithGuard(window), int(QDialog::Rejected)) << "no closing state: the program ends";
    EXPECT_EQ(prompts.opened, QStringList{dir.path() + QStringLiteral("/Budget_log.txt")}) << "the report is opened";
    EXPECT_FALSE(reachedAfterAbort);
    const QStringList lines = report.split(u'\n');
    // The report is split into 10 lines: index 2 holds module/method/line, index 5 the message.
    ASSERT_EQ(lines.size(), 10);
    EXPECT_EQ(lines[2], QStringLiteral("Migr/ImporteACCT/50"));
    EXPECT_EQ(lines[5], QStringLiteral("Erreur handle devise 3 non trouvé pour le compte '100 %s %d'"))
        << "the message is shown as given, never used as a format";
    EXPECT_FALSE(mainForm.isVisible());
    EXPECT_FALSE(window.Resultat().bTrtOK);
    SetMainForm(nullptr);
}

TEST(TfMigrationWindowTest, OtherExceptionIsShownThenTheClosingStateTellsTheFailure) {
    test::EnsureApp();
    ScriptedPrompts prompts;
    QTemporaryDir dir;
    // A destination with known bytes; the inner scope closes the file before the window runs so it
    // can be read back unchanged.
    const QString existant = dir.path() + QStringLiteral("/Budget.fvd");
    {
        QFile dossier(existant);
        ASSERT_TRUE(dossier.open(QIODevice::WriteOnly));
        dossier.write("ancien dossier");
    }
    TfMigrationWindow window(nullptr, [&](TfMigration& ctx, VueMigration& view) {
        ctx.bDemarre = true;
        view.ActiveAnnulation(false);
        // The exception's text becomes the content of the single error message.
        throw std::runtime_error("Table Devise introuvable - Native error: 10110");
    });
    window.AppliqueChoix(Choices(dir.path()));
    EXPECT_EQ(ExecWithGuard(window), int(QDialog::Accepted));
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0].kind, MessageKind::Error);
    EXPECT_EQ(prompts.messages[0].content, QStringLiteral("Table Devise introuvable - Native error: 10110"));
    EXPECT_FALSE(window.Resultat().bTrtOK);
    // The closing state tells the failure in the window title.
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Migration interrompue"));
    QFile dossier(existant);
    ASSERT_TRUE(dossier.open(QIODevice::ReadOnly));
    EXPECT_EQ(dossier.readAll(), QByteArray("ancien dossier")) << "the window never touches the destination";
    // A failed run leaves no dossier to open, so its button is disabled.
    EXPECT_FALSE(window.fin->bOuvrirDossier->isEnabled());
}

TEST(TfMigrationWindowTest, ARefusalBeforeTheStartClosesAtOnceForTheWizardToTell) {
    test::EnsureApp();
    ScriptedPrompts prompts;
    // bDemarre stays false here, so the error counts as a refusal before the start rather than as
    // a failure of the run.
    TfMigrationWindow window(nullptr, [&](TfMigration&, VueMigration& view) {
        // As the run refuses a destination held elsewhere: before anything is written.
        view.MsgErreur({"Migration en cours", "La migration ne peut pas commencer.", "Le dossier /d/Budget.fvd est utilisé"});
    });
    window.AppliqueChoix(Choices(QStringLiteral("/d")));
    // Rejected with no closing state, and the refusal's text is kept in Resultat for the wizard to
    // show.
    EXPECT_EQ(ExecWithGuard(window), int(QDialog::Rejected)) << "no closing state";
    EXPECT_TRUE(prompts.messages.empty()) << "the wizard tells it, on the dossier's page";
    const ResultatMigration outcome = window.Resultat();
    EXPECT_TRUE(outcome.bRefusAuDepart);
    EXPECT_FALSE(outcome.bRapportEcrit);
    EXPECT_EQ(outcome.sRefusContenu, QStringLiteral("Le dossier /d/Budget.fvd est utilisé"));
}

// Run twice, once with no report file and once with one; the closing state must name the report
// only in the second.
TEST(TfMigrationWindowTest, TheClosingStateNamesOnlyAReportThatExists) {
    test::EnsureApp();
    ScriptedPrompts prompts;
    QTemporaryDir dir;
    for (bool written : {false, true}) {
        TfMigrationWindow window(nullptr, [&](TfMigration& ctx, VueMigration& view) {
            ctx.bDemarre = true;
            if (written) {
                QFile report(QString::fromStdString(ctx.sNomFicLog));
                // Opening for writing creates the empty file, which is closed when the scope ends.
                ASSERT_TRUE(report.open(QIODevice::WriteOnly));
            }
            view.ActiveAnnulation(false);
            throw std::runtime_error("Le disque est plein");
        });
        window.AppliqueChoix(Choices(dir.path()));
        // This handler is connected before ExecWithGuard's own, so it runs first; the "Fermer"
        // click is queued anyway, so the closing state is still in place when read.
        bool named = false, message = false;
        QObject::connect(&window, &TfMigrationWindow::FinAffichee, &window, [&] {
            named = window.fin->lNomFicLog->isVisibleTo(&window) && window.fin->bOuvrirCompteRendu->isVisibleTo(&window);
            message = window.fin->lMessage->text().contains(QStringLiteral("compte rendu"));
            EXPECT_EQ(window.fin->bOuvrirCompteRendu->isDefault(), written);
        });
        ExecWithGuard(window);
        EXPECT_EQ(named, written);
        EXPECT_EQ(message, written);
    }
}

TEST(TfMigrationWindowTest, ClassificationChoiceAndRealPauses) {
    test::EnsureApp();
    ScriptedPrompts prompts;
    // Any modal dialog goes through onDialog; only TfChoixClassif is answered, by picking the
    // second of its two entries, and every other dialog is rejected.
    prompts.onDialog = [&](QDialog& dialog) {
        auto* choice = qobject_cast<TfChoixClassif*>(&dialog);
        if (!choice) return int(QDialog::Rejected);
        EXPECT_EQ(choice->cxlcbClass->count(), 2);
        choice->cxlcbClass->setCurrentIndex(1);
        return int(QDialog::Accepted);
    };
    TfMigrationWindow window;
    // An empty list returns -1 without opening the dialog, which the empty sounds list confirms.
    EXPECT_EQ(window.ChoisitClassification({}), -1);
    EXPECT_TRUE(prompts.sounds.empty()) << "no classification: no dialog";
    // Two entries reach the dialog, and picking its second row gives 1.
    EXPECT_EQ(window.ChoisitClassification({{5, "Projets", 1}, {6, "Véhicules", 2}}), 1);

    bool timerFired = false;
    // A zero-delay timer can fire only if Pause runs the event loop.
    QTimer::singleShot(0, [&] { timerFired = true; });
    QElapsedTimer clock;
    clock.start();
    window.Pause(120);
    // 100 rather than 120 leaves room for timer granularity.
    EXPECT_GE(clock.elapsed(), 100);
    EXPECT_TRUE(timerFired) << "events are processed while pausing";
}

// No run callback: the window runs the real migration, on a Money path that does not exist.
TEST(TfMigrationWindowTest, RealRunOnAMissingMoneyFileClosesAtOnceWithItsCause) {
    test::EnsureApp();
    ScriptedPrompts prompts;
    QTemporaryDir dir;
    const QString earlier = dir.path() + QStringLiteral("/Budget.fvd");
    // An earlier destination file that the failed export must leave in place.
    QFile file(earlier);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    TdmBase dm;
    TfMigrationWindow window;
    window.AppliqueChoix(Choices(dir.path()));
    // The data module is set after AppliqueChoix and before exec, while the run has not started
    // yet.
    window.Contexte().dmBase = &dm;
    EXPECT_EQ(ExecWithGuard(window), int(QDialog::Rejected));
    EXPECT_FALSE(window.Resultat().bTrtOK);
    EXPECT_EQ(window.Resultat().eEchecExport, EchecExport::FichierAbsent);
    EXPECT_TRUE(prompts.messages.empty()) << "the wizard tells the cause, once";
    // The log file is created even though the export fails, before any dossier is written.
    EXPECT_TRUE(QFile::exists(dir.path() + QStringLiteral("/Budget_log.txt")));
    EXPECT_TRUE(QFile::exists(earlier)) << "the export failed before the dossier: an earlier file stays";
}

}  // namespace
}  // namespace fvd
