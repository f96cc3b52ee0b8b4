// Every page and dialog of the wizard as a user meets it: texts that fit their labels, French
// buttons, the captions, the bold instruction, "*" for the password, Enter on the first page,
// windows kept on the screen; a picture of each under the build folder. The same test runs
// under several languages, screens and scales (see gui.cmake).
#include "app/EtatFinal.h"
#include "app/ScreenPlacement.h"
#include "app/SelectableText.h"
#include "app/TfChoixClassif.h"
#include "app/TfErrExec.h"
#include "app/TfMain.h"
#include "app/TfMigrationWindow.h"
#include "app/UserPrompts.h"
#include "app/tests/LookChecks.h"
#include "app/tests/TestApp.h"
#include "data/TdmBase.h"
#include "migration/contexte/RapportMigration.h"
#include "migration/contexte/TfMigration.h"

#include <QApplication>
#include <QCoreApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

namespace fvd {
namespace {

using test::ScriptedPrompts;

// Title expected on every page of the wizard.
const QString kCaption = QStringLiteral("Assistant de récupération de données Microsoft Money 2005 dans Fintrove 9.6");

// Look waits until the window is shown, then reports each cut label, each overflow without a
// scroll bar and each non-French button as a separate failure that carries the window's name, so
// one run lists every fault instead of stopping at the first.
void Look(QWidget* window, const QString& name, const QString& caption) {
    test::WaitShown(window);
    EXPECT_EQ(window->windowTitle(), caption) << name.toStdString();
    for (const QString& c : test::ClippedLabels(window)) ADD_FAILURE() << name.toStdString() << ": cut " << c.toStdString();
    for (const QString& h : test::HiddenOverflow(window))
        ADD_FAILURE() << name.toStdString() << ": no scroll bar for " << h.toStdString();
    for (const QString& b : test::ButtonsNotFrench(window))
        ADD_FAILURE() << name.toStdString() << ": button not French: " << b.toStdString();
    // The wait gives the window manager time to place the window; the assertion below then gives
    // the frame and the available area so a failure can be read without a picture.
    test::WaitUntil([&] { return test::OnScreen(window); });
    // CadreFenetre includes the title bar, as the check on the wizard's frame height below shows.
    const QRect frame = CadreFenetre(window), area = window->screen()->availableGeometry();
    EXPECT_TRUE(test::OnScreen(window)) << name.toStdString() << " leaves the screen: frame " << frame.x() << ","
                                        << frame.y() << " " << frame.width() << "x" << frame.height() << " in "
                                        << area.width() << "x" << area.height();
    test::SaveLook(window, name);
}

// The wizard whose Money check cannot tell (the file here is no Money file): the pages
// go on as before any check.
class WizardSansConvertisseur : public TfMain {
public:
    using TfMain::TfMain;

protected:
    // Always Convertisseur: the scratch file holds only "x", so any real check would fail, and the
    // pages go on as if unchecked.
    EchecExport VerifieMoney(const QString&, const QString&) override { return EchecExport::Convertisseur; }
};

// Return goes to the focused widget, or to the window if nothing has focus; sendEvent delivers it
// at once, so the test can check its effect on the next line.
void PressEnter(QWidget* window) {
    QWidget* target = window->focusWidget() ? window->focusWidget() : window;
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
}

// The balance table of the closing state: a heading and a row per balance, each column's
// cells one above the other, the amounts right-aligned on their heading's right edge.
void ExpectBalanceColumnsLineUp(EtatFinal* fin) {
    // An ASSERT here returns only from this helper; the calling test goes on.
    ASSERT_TRUE(fin->wSoldes->isVisibleTo(fin));
    // Cells are found by object name "solde row,column", with row 0 holding the headings.
    const auto cell = [&](int row, int column) {
        return fin->findChild<QLabel*>(QStringLiteral("solde %1,%2").arg(row).arg(column));
    };
    int rows = 0;
    while (cell(rows + 1, 0)) ++rows;
    EXPECT_GE(rows, 2);
    for (int column = 0; column < 5; ++column) {
        QLabel* heading = cell(0, column);
        ASSERT_TRUE(heading) << column;
        EXPECT_TRUE(heading->font().bold());
        // Columns 2 and 3 hold amounts: right-aligned and ending on their heading's right edge;
        // the others start on their heading's left edge.
        const bool amount = column == 2 || column == 3;
        for (int row = 1; row <= rows; ++row) {
            QLabel* c = cell(row, column);
            ASSERT_TRUE(c) << row << "," << column;
            EXPECT_EQ(c->font().family(), fin->lMessage->font().family()) << "no monospace";
            EXPECT_EQ(c->y(), cell(row, 0)->y()) << "one row: " << row;
            // Empty cells have nothing to line up and are skipped.
            if (c->text().isEmpty()) continue;
            if (amount) {
                EXPECT_EQ(c->geometry().right(), heading->geometry().right()) << c->text().toStdString();
                EXPECT_TRUE(c->alignment() & Qt::AlignRight) << c->text().toStdString();
                // The text's drawn width must fit the cell, so the widest amount is never cut.
                const int drawn = c->fontMetrics().horizontalAdvance(c->text());
                EXPECT_LE(drawn, c->contentsRect().width()) << c->text().toStdString();
            } else {
                EXPECT_EQ(c->x(), heading->x()) << c->text().toStdString();
            }
        }
    }
}

// The file is closed when QFile goes out of scope, so the bytes are on disk when the helper
// returns.
void WriteFile(const QString& path, const QByteArray& bytes = "x") {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

TEST(WizardLookTest, EveryPageAndDialogFitsReadsFrenchAndStaysOnScreen) {
    // EnsureApp returns the test home folder; the file dialogs are expected to open in its
    // Documents folder.
    const QString home = test::EnsureApp();
    QTemporaryDir scratch;
    const QString mny = scratch.path() + QStringLiteral("/Budget.mny");
    WriteFile(mny);
    const QString documents = home + QStringLiteral("/Documents");
    ScriptedPrompts prompts;
    int boxes = 0;
    // Each message request is turned into the real message box, shown and checked; the pictures
    // are numbered message-1, message-2 and so on, in order of appearance.
    prompts.onMessage = [&](const MessageRequest& request) {
        const std::unique_ptr<QMessageBox> box = CreeMessageBox(request);
        box->show();
        auto* instruction = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        ASSERT_TRUE(instruction);
        EXPECT_TRUE(instruction->font().bold()) << "the instruction line is bold";
        EXPECT_EQ(instruction->text(), request.instruction);
        Look(box.get(), QStringLiteral("message-%1").arg(++boxes), request.title);
    };
    QStringList fileDialogs;
    // Each file dialog is recorded by object name, so the order of the open and save dialogs can
    // be checked later.
    prompts.onFileDialog = [&](QFileDialog& dialog) {
        dialog.show();
        fileDialogs << dialog.objectName();
        Look(&dialog, dialog.objectName(), dialog.windowTitle());
        QStringList labels;
        for (QLabel* label : dialog.findChildren<QLabel*>())
            if (label->isVisibleTo(&dialog)) labels << label->text();
        for (const char* text : {"Regarder dans\u00A0:", "Nom du fichier\u00A0:", "Type de fichier\u00A0:"})
            EXPECT_TRUE(labels.contains(QString::fromUtf8(text))) << text;
        if (auto* view = dialog.findChild<QTreeView*>()) {
            EXPECT_EQ(view->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Nom"));
        }
        // Both fields are empty when browsed here: the dialogs start in the documents folder.
        EXPECT_EQ(QDir(dialog.directory()).canonicalPath(), QDir(documents).canonicalPath()) << "starts in Documents";
        // Only the non-native dialog has Qt widgets whose labels and tree view can be inspected.
        EXPECT_TRUE(dialog.testOption(QFileDialog::DontUseNativeDialog));
        dialog.close();
    };
    QStringList dialogs;
    // Only the first dialog, the about box, is pictured and checked; later ones are only recorded
    // and rejected.
    prompts.onDialog = [&](QDialog& dialog) {
        dialogs << dialog.windowTitle();
        if (dialogs.size() > 1) return int(QDialog::Rejected);  // looked at once
        dialog.show();
        Look(&dialog, QStringLiteral("a-propos"), QStringLiteral("À propos de"));
        const QRect area = dialog.screen()->availableGeometry();
        // Within the title bar's height: a window manager may frame it after it was placed.
        const auto offCentre = [&] { return (CadreFenetre(&dialog).center() - area.center()).manhattanLength(); };
        // 24 px of Manhattan distance allows for the frame that a window manager may add after
        // placement.
        test::WaitUntil([&] { return offCentre() <= 24; });
        EXPECT_LE(offCentre(), 24) << "the about box is centred on the screen";
        dialog.close();
        return int(QDialog::Rejected);
    };

    TdmBase dm;
    WizardSansConvertisseur wizard(dm);
    wizard.show();
    wizard.activateWindow();
    Look(&wizard, QStringLiteral("wizard-0-introduction"), kCaption);
    EXPECT_GT(CadreFenetre(&wizard).height(), wizard.height()) << "the title bar counts in the on-screen check";
    // Focus must start on "Suivant" so that Enter moves the wizard on.
    EXPECT_EQ(wizard.focusWidget(), wizard.bSuiv) << "not on À propos…";
    wizard.bApropos->click();
    EXPECT_EQ(dialogs, QStringList{QStringLiteral("À propos de")});
    wizard.bApropos->setFocus();
    // Enter on the focused "À propos…" opens the about box a second time and leaves the wizard on
    // page 0.
    PressEnter(&wizard);
    EXPECT_EQ(dialogs.size(), 2) << "Enter presses the focused button";
    EXPECT_EQ(wizard.nbMain->currentIndex(), 0);
    wizard.bSuiv->setFocus();
    PressEnter(&wizard);
    EXPECT_EQ(wizard.nbMain->currentIndex(), 1);

    // The file returned by the next file dialog.
    prompts.files = {mny};
    wizard.bParcourirMNY->click();
    EXPECT_EQ(wizard.eNomFicMNY->text(), mny);
    wizard.eMdpMoney->setText(QStringLiteral("ab"));
    // Two typed characters show as "**".
    EXPECT_EQ(wizard.eMdpMoney->displayText(), QStringLiteral("**"));
    wizard.eMdpMoney->clear();
    Look(&wizard, QStringLiteral("wizard-1-fichier-money"), kCaption);
    // Yes answers the empty-password question, so Enter moves to page 2.
    prompts.answers = {kIdYes};
    wizard.eMdpMoney->setFocus();
    PressEnter(&wizard);  // the no-password question, then page 2
    ASSERT_EQ(wizard.nbMain->currentIndex(), 2);

    Look(&wizard, QStringLiteral("wizard-2-fichier-fintrove"), kCaption);
    wizard.eNomFicFVD->clear();
    wizard.bParcourir->click();
    // The browse opens the save dialog after the earlier open dialog: two names, in that order.
    EXPECT_EQ(fileDialogs, (QStringList{QStringLiteral("odNomFicMNY"), QStringLiteral("sdNomFicFVD")}));
    const QString existing = scratch.path() + QStringLiteral("/Existant.fvd");
    WriteFile(existing);
    wizard.eNomFicFVD->setText(existing);
    // Cleared so the count below holds only the confirmation for the existing dossier.
    prompts.messages.clear();
    prompts.answers = {kIdYes};
    wizard.bSuiv->click();
    ASSERT_EQ(prompts.messages.size(), 1u) << "an existing dossier is confirmed once, by the wizard";
    ASSERT_EQ(wizard.nbMain->currentIndex(), 3);

    wizard.eNom->setText(QStringLiteral("Dupont"));
    Look(&wizard, QStringLiteral("wizard-3-options"), kCaption);
    wizard.bSuiv->click();
    Look(&wizard, QStringLiteral("wizard-4-resume"), kCaption);

    // The long second name tests that the dialog's labels fit.
    TfChoixClassif choice({QStringLiteral("Projets"), QStringLiteral("Véhicules et déplacements")});
    choice.show();
    Look(&choice, QStringLiteral("choix-classification"), QStringLiteral("Choix de la classification complémentaire"));
    choice.close();

    TfErrAppli report;
    report.show();
    // A fixed width, so that the text fitting is tested against it.
    EXPECT_EQ(report.width(), 478);
    Look(&report, QStringLiteral("erreur-application"), QStringLiteral("Erreur de l'application"));
    report.close();
}

TEST(WizardLookTest, MigrationWindowWhileRunningAndInItsClosingState) {
    test::EnsureApp();
    ScriptedPrompts prompts;
    QTemporaryDir scratch;
    // A deep path with long folder names, to force the elided label while running and a wrapped
    // path in the closing state.
    const QString deep = scratch.path() + QStringLiteral("/Mes documents personnels/Comptes de la famille/Archives "
                                                          "anciennes/Microsoft Money/Sauvegardes");
    ASSERT_TRUE(QDir().mkpath(deep));
    ChoixAssistant choices;
    choices.sNomFicMNY = deep + QStringLiteral("/Budget familial de la maison.mny");
    choices.sNomFicFVD = deep + QStringLiteral("/Budget familial de la maison.fvd");
    choices.sNomFicLog = NomFicLog(choices.sNomFicFVD);
    TfMigrationWindow* self = nullptr;
    std::string resume;
    TfMigrationWindow window(nullptr, [&](TfMigration& ctx, VueMigration& view) {
        view.AfficheStatut("Récupération des opérations: 1234 opérations");
        view.AfficheBarres({3, 15}, {10, 24});
        // Look is called from inside the run, so the picture shows the window mid-run.
        Look(self, QStringLiteral("migration-en-cours"), QStringLiteral("Migration en cours"));
        // The cancel question is pictured once and answered No so the run goes on; onMessage is
        // reset right after the click.
        prompts.onMessage = [&](const MessageRequest& request) {
            const std::unique_ptr<QMessageBox> box = CreeMessageBox(request);
            box->show();
            Look(box.get(), QStringLiteral("question-annulation"), QStringLiteral("Migration en cours"));
        };
        prompts.answers = {kIdNo};
        self->bAnnuler->click();
        prompts.onMessage = nullptr;
        EXPECT_TRUE(self->lNomFicMNY->text().contains(QStringLiteral("…"))) << self->lNomFicMNY->text().toStdString();
        EXPECT_EQ(self->lNomFicMNY->toolTip(), choices.sNomFicMNY);
        // Nine count lines, then one reject line per cause; htrn++ numbers them 7 to 14.
        ctx.fLog = RapportMigration::Cree(ctx.sNomFicLog);
        for (const char* line : {"12 catégories importées", "2 devises importées", "3 comptes/portefeuilles importés",
                                 "7 tiers importés", "4 titres importés", "60 cours de titre importés",
                                 "100 transactions importées", "5 transactions virements importées",
                                 "55 transactions titres importées"})
            ctx.fLog->EcritLigne(line);
        // Every cause the report can give, so the closing state is as long as a real one gets.
        int htrn = 7;
        for (const char* motif : {"Activité 4 non prise en charge par Fintrove", "Activité 5 non prise en charge par Fintrove",
                                  "Activité 15 non prise en charge par Fintrove", "Activité 16 non prise en charge par Fintrove",
                                  "Activité 18 non prise en charge par Fintrove", "Activité 8 non prise en charge par Fintrove",
                                  "Compte portefeuille 8 non trouvé",
                                  "Compte de trésorerie non associé au compte portefeuille 8"})
            ctx.fLog->EcritLigne("Rejet transaction (" + std::to_string(htrn++) + ") pour " + motif +
                                 " : Transaction du 01/02/2004 sur le compte (2) Titres pour un montant de 12,00 , mémo = ");
        ctx.fLog->Ferme();
        ctx.fLog.reset();
        // Eight, matching the eight reject lines written above.
        ctx.iNbRejets = 8;
        // A balance check with every kind of line, the widest amounts and the longest remark.
        struct Solde {
            const char* compte;
            int64_t ecart, explique;
            bool option;
        };
        // Each account shows iMoney 100000 and iDossier 100000 plus the gap: for Courant, 100000 -
        // 4550500 = -4450500; the gap on the securities account gives the widest amount.
        const Solde soldes[] = {{"Courant", -4550500, 0, false},
                                {"Livret A", 12000, 12000, false},
                                {"Livret de développement durable", 1234567800, 1234000000, false},
                                {"Plan d'épargne en actions", 0, 0, true},
                                {"Compte titres", -98765432100, -98765432100, true},
                                {"Carte de crédit", 500, 0, false},
                                {"Épargne logement", 7, 7, false},
                                {"Prêt immobilier", -250000000, 0, false}};
        ctx.sResumeControle = "Contrôle des soldes : 4 comptes identiques, 5 écarts expliqués, 3 écarts inexpliqués\n";
        for (const Solde& s : soldes) {
            LigneSolde l;
            l.sCompte = s.compte;
            l.sDevise = "EUR";
            l.iMoney = 100000;
            l.iDossier = 100000 + s.ecart;
            l.iExplique = s.explique;
            l.bModifieParOption = s.option;
            ctx.controle.vSoldesResume.push_back(l);
            ctx.sResumeControle += "  " + l.sCompte + " (EUR) : écart …\n";
        }
        ctx.sResumeControle += "Quantités de titres : 2 lignes diffèrent de Money, 1 sans explication\n"
                               "Lignes non expliquées : opérations 3\n"
                               "Taux de change inventés faute de taux dans Money : 4 ; 2 pour des devises utilisées, "
                               "à corriger dans Fintrove : GBP USD\n";
        resume = ctx.sResumeControle;
        // Path of the control file, in the same folder as the dossier.
        ctx.sNomFicControle = deep.toStdString() + "/Budget familial de la maison_controle.csv";
        ctx.bTrtOK = true;
        // The dossier is written so it exists on disk when the closing state shows.
        WriteFile(choices.sNomFicFVD);
    });
    self = &window;
    window.AppliqueChoix(choices);
    bool shown = false;
    // Every check of the closing state runs here, while it is shown; the last step queues
    // "Fermer".
    QObject::connect(&window, &TfMigrationWindow::FinAffichee, &window, [&] {
        shown = true;
        Look(&window, QStringLiteral("migration-fin"), QStringLiteral("Migration terminée"));
        // 55 comes from the "55 transactions titres importées" line of the report.
        EXPECT_EQ(window.fin->Nombre(QStringLiteral("opérations sur titres")), QStringLiteral("55"));
        EXPECT_TRUE(window.fin->lRejets->text().contains(QStringLiteral("intérêts")));
        EXPECT_TRUE(window.fin->lControle->isVisibleTo(&window));
        // With rejects, the report button is the default.
        EXPECT_TRUE(window.fin->bOuvrirCompteRendu->isDefault()) << "rejects: the report comes first";
        EXPECT_EQ(window.fin->lControle->font(), window.fin->lMessage->font()) << "the window's own font";
        ExpectBalanceColumnsLineUp(window.fin);
        // A second picture with the balance table in view, for the look of its columns.
        window.fin->saContenu->ensureWidgetVisible(window.fin->wSoldes);
        // Lets the scroll take effect before the second picture is saved.
        QCoreApplication::processEvents();
        test::SaveLook(&window, QStringLiteral("migration-fin-soldes"));
        window.fin->saContenu->ensureWidgetVisible(window.fin->lMessage);
        EXPECT_TRUE(window.fin->lNomFicFVD->textInteractionFlags() & Qt::TextSelectableByMouse);
        // Selected whole and copied, a path wrapped over lines is the path itself.
        window.fin->lNomFicFVD->setFocus();
        // Ctrl+A then Ctrl+C on the selectable label must copy the path even though it is drawn
        // wrapped.
        QTest::keyClick(window.fin->lNomFicFVD, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(window.fin->lNomFicFVD, Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(QGuiApplication::clipboard()->text(), choices.sNomFicFVD) << "select all, copy";
        if (QGuiApplication::clipboard()->supportsSelection()) {  // X11: selecting is copying
            EXPECT_EQ(QGuiApplication::clipboard()->text(QClipboard::Selection), choices.sNomFicFVD);
        }
        // Cleared so the next check proves bCopierFVD wrote the path.
        QGuiApplication::clipboard()->clear();
        window.fin->bCopierFVD->click();
        EXPECT_EQ(QGuiApplication::clipboard()->text(), choices.sNomFicFVD) << "the path whole, unbroken";
        window.fin->bCopierResume->click();
        EXPECT_TRUE(QGuiApplication::clipboard()->text().contains(choices.sNomFicLog));
        EXPECT_TRUE(QGuiApplication::clipboard()->text().contains(QStringLiteral("intérêts")));
        EXPECT_TRUE(QGuiApplication::clipboard()->text().contains(QString::fromStdString(resume).trimmed()))
            << "the balance check as the run wrote it";
        // An opening that fails says so with the path.
        prompts.openSucceeds = false;
        prompts.messages.clear();
        window.fin->bOuvrirCompteRendu->click();
        EXPECT_EQ(prompts.opened.value(0), choices.sNomFicLog);
        EXPECT_EQ(prompts.messages.size(), 1u);
        EXPECT_TRUE(prompts.messages.front().content.contains(choices.sNomFicLog));
        window.fin->bAfficherDossier->click();
        // bAfficherDossier opens the dossier's folder, the second entry in opened.
        EXPECT_EQ(prompts.opened.value(1), deep);
        QTimer::singleShot(0, window.fin->bFermer, &QPushButton::click);
    });
    QTimer guard;
    QObject::connect(&guard, &QTimer::timeout, &window, [&] { window.done(-1); });
    // A longer guard than ExecWithGuard's, as Look waits for the window manager several times.
    guard.start(120000);  // far above the waits for the window manager
    // Accepted only through the queued "Fermer"; a guard timeout would return -1.
    EXPECT_EQ(window.exec(), int(QDialog::Accepted));
    EXPECT_TRUE(shown);
}

}  // namespace
}  // namespace fvd
