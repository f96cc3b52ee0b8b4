// The wizard driven as a user would: pages, checks on leaving a page, default dossier path,
// the hand-off to the migration and the outcome dialogs.
#include "app/TfMain.h"

#include "app/TfApropos.h"
#include "app/TypographieFrancaise.h"
#include "app/TfErrExec.h"
#include "app/VersionFichier.h"
#include "app/tests/TestApp.h"
#include "data/TdmBase.h"
#include "migration/lancement/DossierPublication.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QFileDialog>
#include <QAbstractFileIconProvider>
#include <QMap>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>

namespace fvd {
namespace {

using test::ScriptedPrompts;

// The caption every test expects, both as the wizard's window title and as the title of each
// message box it raises.
const QString kCaption = QStringLiteral("Assistant de récupération de données Microsoft Money 2005 dans Fintrove 9.6");

// Overrides the two virtual hooks so a test chooses the migration outcome and the Money check's
// verdict without running the converter, and can read afterwards what the wizard handed over.
class WizardUnderTest : public TfMain {
public:
    explicit WizardUnderTest(TdmBase& dm) : TfMain(dm) {}
    // Returned unchanged by ExecuteMigration; a test sets its fields before pressing Terminer to
    // choose which outcome branch of the wizard runs.
    ResultatMigration outcome;
    // Stays empty until ExecuteMigration is called, so has_value() tells whether the wizard
    // reached the hand-off at all.
    std::optional<ChoixAssistant> choices;
    // What the converter's check says of the Money file; by default it cannot tell.
    EchecExport verification = EchecExport::Convertisseur;
    // Incremented on each call to VerifieMoney, once per check made on leaving the Money page.
    int verifications = 0;

protected:
    // Keeps a copy of the choices and returns the scripted outcome, so nothing is written to disk
    // by this wizard.
    ResultatMigration ExecuteMigration(const ChoixAssistant& c) override {
        choices = c;
        return outcome;
    }
    // Both arguments are ignored; only the scripted verdict matters. With the default verdict,
    // WalksTheFivePages still leaves page 1, so a check that cannot tell does not hold the page.
    EchecExport VerifieMoney(const QString&, const QString&) override {
        ++verifications;
        return verification;
    }
};

// A text as the windows show it: the space before ':', '?', '!' and inside « » does not break.
QString Typo(const char* text) { return TypographieFrancaise(QString::fromUtf8(text)); }

// Writes one byte. That is enough for the existence checks, but it is not a readable Money file,
// which the real-run test relies on. A failed open aborts only this helper, not the calling test,
// as gtest's fatal assertions do.
void WriteFile(const QString& path) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
}

// Each test gets a new scratch folder holding Budget.mny, fresh scripted prompts, and a wizard
// built on its own data module.
class WizardTest : public ::testing::Test {
protected:
    // The stored folder setting and the default folder under the home folder are removed first.
    // This makes every test start from the proposal without a setting, and lets the "not created"
    // assertions mean something.
    void SetUp() override {
        ASSERT_TRUE(scratch.isValid());
        QSettings(QStringLiteral("Quillmark"), QStringLiteral("Fintrove")).remove(QStringLiteral("FolderPath7"));
        QDir(home + QStringLiteral("/Documents/Mes Fintrove")).removeRecursively();
        // A Money file that exists, so that browsing to it and the existence checks succeed.
        mny = scratch.path() + QStringLiteral("/Budget.mny");
        WriteFile(mny);
    }
    // Stores the folder from which the default dossier path is built; sync() writes it out at
    // once, before any wizard is built or clicked.
    void SetFolderPath7(const QString& folder) {
        QSettings settings(QStringLiteral("Quillmark"), QStringLiteral("Fintrove"));
        settings.setValue(QStringLiteral("FolderPath7"), folder);
        settings.sync();
    }
    // Pages as the tests use them: 0 introduction, 1 Money file and password, 2 dossier path, 3
    // name and options, 4 recap with Terminer.
    int Page() const { return wizard.nbMain->currentIndex(); }
    // Through page 1 with a chosen Money file and a password, onto page 2.
    void ToPage2(const QString& money) {
        wizard.show();
        wizard.bSuiv->click();
        prompts.files = {money};
        wizard.bParcourirMNY->click();
        wizard.eMdpMoney->setText(QStringLiteral("pw"));
        wizard.bSuiv->click();
    }

    // It is declared before the widgets, so it is initialised before them, since members are built
    // in declaration order. It is also the home folder that the default "Documents/Mes Fintrove"
    // path is built under.
    QString home = test::EnsureApp();  // first: the widgets below need the application
    QTemporaryDir scratch;
    QString mny;
    ScriptedPrompts prompts;
    TdmBase dm;
    // Declared after dm because it keeps a reference to it, and members are built in declaration
    // order.
    WizardUnderTest wizard{dm};
};

TEST_F(WizardTest, WalksTheFivePagesAndHandsTheChoicesOver) {
    wizard.show();
    ASSERT_EQ(Page(), 0);
    EXPECT_EQ(wizard.windowTitle(), kCaption);
    // A fixed window size; it is checked so that the saved screenshots keep the same dimensions.
    EXPECT_EQ(wizard.size(), QSize(755, 468));
    EXPECT_FALSE(wizard.bPrec->isEnabled());
    EXPECT_TRUE(wizard.bSuiv->isEnabled());
    EXPECT_TRUE(wizard.bApropos->isVisible());
    EXPECT_EQ(wizard.bSuiv->text(), QStringLiteral("&Suivant ›"));
    // The screenshots record each page for inspection; none of the assertions depend on them.
    test::SaveScreenshot(&wizard, QStringLiteral("wizard-0-introduction"));

    wizard.bSuiv->click();
    ASSERT_EQ(Page(), 1);
    EXPECT_FALSE(wizard.bApropos->isVisible());
    EXPECT_TRUE(wizard.bPrec->isEnabled());
    EXPECT_FALSE(wizard.bSuiv->isEnabled()) << "no Money file chosen yet";

    // Nothing is scripted in files yet, so the open dialog returns no file.
    wizard.bParcourirMNY->click();  // cancelled: nothing changes
    EXPECT_TRUE(wizard.eNomFicMNY->text().isEmpty());
    prompts.files = {mny};
    wizard.bParcourirMNY->click();
    EXPECT_EQ(wizard.eNomFicMNY->text(), mny);
    EXPECT_TRUE(wizard.bSuiv->isEnabled());
    // The last recorded title and filter belong to the dialog that just opened; earlier entries
    // come from the cancelled attempt.
    EXPECT_EQ(prompts.fileDialogTitles.last(), QStringLiteral("Sélection du fichier Microsoft Money 2005 à convertir"));
    EXPECT_EQ(prompts.fileDialogFilters.last(), QStringLiteral("Fichiers Money 2005 (*.mny)"));
    test::SaveScreenshot(&wizard, QStringLiteral("wizard-1-fichier-money"));

    // No password: the question answered No keeps the page.
    prompts.answers = {kIdNo};
    wizard.bSuiv->click();
    EXPECT_EQ(Page(), 1);
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0].kind, MessageKind::Confirmation);
    EXPECT_EQ(prompts.messages[0].title, kCaption);
    EXPECT_EQ(prompts.messages[0].instruction, Typo("Aucun mot de passe saisi. Continuer ?"));
    EXPECT_EQ(prompts.messages[0].content,
              Typo("Aucun mot de passe Money n'a été saisi. Si votre fichier Money est protégé par un "
                   "mot de passe, il ne pourra pas être ouvert sans celui-ci."));

    // The same question is asked again on the second press; only the answer changes.
    prompts.answers = {kIdYes};
    wizard.bSuiv->click();
    ASSERT_EQ(Page(), 2);
    const QString folder = home + QStringLiteral("/Documents/Mes Fintrove");
    EXPECT_EQ(wizard.eNomFicFVD->text(), folder + QStringLiteral("/Budget.fvd"));
    // The default folder does not exist yet. It is only named in the field, so a wizard abandoned
    // here leaves nothing in the user's documents.
    EXPECT_FALSE(QFileInfo::exists(folder)) << "only proposed while the user may still cancel";
    EXPECT_TRUE(wizard.bSuiv->isEnabled());
    test::SaveScreenshot(&wizard, QStringLiteral("wizard-2-fichier-fintrove"));

    // Going on with the proposed path: the default folder is offered, then created.
    prompts.messages.clear();
    // This answer is for the "create the folder?" question that leaving page 2 raises, because the
    // proposed folder is missing.
    prompts.answers = {kIdYes};
    wizard.bSuiv->click();
    ASSERT_EQ(Page(), 3);
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0].instruction, Typo("Le répertoire n'existe pas. Faut-il le créer ?"));
    EXPECT_TRUE(prompts.messages[0].content.contains(Typo("« %1 »").arg(folder)));
    EXPECT_TRUE(QFileInfo(folder).isDir()) << "created once the user agreed";
    EXPECT_FALSE(wizard.bSuiv->isEnabled()) << "the last name is required";
    // The surrounding blanks are trimmed before hand-off: choices.sNom below is "Dupont".
    wizard.eNom->setText(QStringLiteral("  Dupont "));
    EXPECT_TRUE(wizard.bSuiv->isEnabled()) << "the first name is optional";
    test::SaveScreenshot(&wizard, QStringLiteral("wizard-3-options"));

    wizard.bSuiv->click();
    ASSERT_EQ(Page(), 4);
    EXPECT_EQ(wizard.bSuiv->text(), QStringLiteral("&Terminer"));
    test::SaveScreenshot(&wizard, QStringLiteral("wizard-4-resume"));

    int closed = 0;
    QObject::connect(&wizard, &TfMain::Ferme, [&] { ++closed; });
    // A successful outcome; the wizard is expected to hide and emit Ferme exactly once.
    wizard.outcome.bTrtOK = true;
    wizard.bSuiv->click();
    ASSERT_TRUE(wizard.choices.has_value());
    const ChoixAssistant& c = *wizard.choices;
    EXPECT_EQ(c.sNomFicMNY, mny);
    EXPECT_EQ(c.sNomFicFVD, folder + QStringLiteral("/Budget.fvd"));
    // The report name comes from the dossier name: Budget.fvd becomes Budget_log.txt in the same
    // folder, as NomFicLog does below.
    EXPECT_EQ(c.sNomFicLog, folder + QStringLiteral("/Budget_log.txt"));
    // No password was typed, so the empty string is handed over; the question answered Yes did not
    // fill one in.
    EXPECT_EQ(c.sMdpMoney, QString());
    EXPECT_EQ(c.sNom, QStringLiteral("Dupont"));
    EXPECT_EQ(c.sPrenom, QString());
    // Both import options are handed over as checked, their state on first display.
    EXPECT_TRUE(c.bImportTitres);
    EXPECT_TRUE(c.bImportOperTitres);
    EXPECT_FALSE(wizard.isVisible());
    EXPECT_EQ(closed, 1) << "after one migration the program ends";
}

TEST_F(WizardTest, BackGoesOnePageWithoutChecksAndNextRecomputesTheDefaultPath) {
    ToPage2(mny);
    ASSERT_EQ(Page(), 2);
    // Text typed over the proposal is lost when page 1 is left again: leaving it recomputes the
    // default from the Money name.
    wizard.eNomFicFVD->setText(QStringLiteral("typed by the user"));
    wizard.bPrec->click();
    EXPECT_EQ(Page(), 1);
    wizard.bSuiv->click();
    EXPECT_EQ(Page(), 2);
    EXPECT_TRUE(wizard.eNomFicFVD->text().endsWith(QStringLiteral("/Mes Fintrove/Budget.fvd")));
    // An empty dossier path disables Suivant at once, without waiting for the checks made on
    // leaving the page.
    wizard.eNomFicFVD->clear();
    EXPECT_FALSE(wizard.bSuiv->isEnabled());
}

TEST_F(WizardTest, PasswordOfBlanksAsksNothingAndIsPassedAsTyped) {
    wizard.show();
    wizard.bSuiv->click();
    prompts.files = {mny};
    wizard.bParcourirMNY->click();
    // Two blanks count as a typed password. No question is asked, and they are not trimmed away.
    wizard.eMdpMoney->setText(QStringLiteral("  "));
    wizard.bSuiv->click();
    EXPECT_EQ(Page(), 2);
    EXPECT_TRUE(prompts.messages.empty());
    EXPECT_EQ(wizard.eMdpMoney->echoMode(), QLineEdit::Password);
    // The check box toggles the echo mode between hidden and shown, and back again.
    wizard.cbVoirMdpMoney->click();
    EXPECT_EQ(wizard.eMdpMoney->echoMode(), QLineEdit::Normal);
    wizard.cbVoirMdpMoney->click();
    EXPECT_EQ(wizard.eMdpMoney->echoMode(), QLineEdit::Password);
}

TEST_F(WizardTest, APasswordLongerThanMoneyAcceptsIsRefusedOnItsPage) {
    wizard.show();
    wizard.bSuiv->click();
    prompts.files = {mny};
    wizard.bParcourirMNY->click();
    // 21 characters, one over the limit the error text states.
    wizard.eMdpMoney->setText(QString(21, u'x'));
    wizard.bSuiv->click();
    EXPECT_EQ(Page(), 1);
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0].kind, MessageKind::Error);
    EXPECT_EQ(prompts.messages[0].instruction, QStringLiteral("Mot de passe trop long"));
    EXPECT_EQ(prompts.messages[0].content,
              Typo("Le mot de passe saisi est trop long : un mot de passe Microsoft Money compte au plus "
                   "20 caractères."));
    // Twenty characters are accepted even though each 'é' takes two bytes in UTF-8 (40 bytes). The
    // limit is counted in characters of the QString.
    wizard.eMdpMoney->setText(QString(20, u'é'));
    wizard.bSuiv->click();
    EXPECT_EQ(Page(), 2);
}

// Each case builds a new wizard, because the default path is derived on leaving page 1 from the
// setting and the Money name at that moment.
TEST_F(WizardTest, DefaultDossierPathFollowsTheSettingAndTheMoneyName) {
    struct Case {
        const char* szMoney;
        const char* szSetting;   // %1 = scratch folder; nullptr: no setting
        const char* szExpected;  // %1 = scratch folder, %2 = documents folder
    };
    // Case 1: the setting has blanks and a trailing slash, yet the result has a single separator.
    // Case 2: only the last extension, .MNY, is replaced, whatever its case. Case 3: with no
    // setting, the Documents folder is used.
    const Case cases[] = {
        {"Budget.mny", "  %1/Comptes/Perso/  ", "%1/Comptes/Perso/Budget.fvd"},
        {"Mes.Comptes.MNY", "%1/Comptes", "%1/Comptes/Mes.Comptes.fvd"},
        {"Comptes 2005.mny", nullptr, "%2/Mes Fintrove/Comptes 2005.fvd"},
    };
    for (const Case& c : cases) {
        // The previous case may have stored a setting; without this removal, case 3 would inherit
        // case 2's folder.
        QSettings(QStringLiteral("Quillmark"), QStringLiteral("Fintrove")).remove(QStringLiteral("FolderPath7"));
        // Replaces %1 with the scratch folder and %2 with the Documents folder under the test
        // home. For example, "%1/Comptes" becomes "<scratch>/Comptes".
        auto fill = [&](const char* text) {
            return QString::fromUtf8(text)
                .replace(QStringLiteral("%1"), scratch.path())
                .replace(QStringLiteral("%2"), home + QStringLiteral("/Documents"));
        };
        if (c.szSetting) SetFolderPath7(fill(c.szSetting));
        const QString expected = fill(c.szExpected);
        const QString money = scratch.path() + u'/' + QString::fromUtf8(c.szMoney);
        // Each Money name must exist on disk, or the wizard would not take it from the open
        // dialog.
        WriteFile(money);
        WizardUnderTest fresh(dm);
        fresh.show();
        fresh.bSuiv->click();
        prompts.files = {money};
        fresh.bParcourirMNY->click();
        fresh.eMdpMoney->setText(QStringLiteral("pw"));
        fresh.bSuiv->click();
        EXPECT_EQ(fresh.nbMain->currentIndex(), 2) << c.szMoney;
        EXPECT_EQ(fresh.eNomFicFVD->text(), expected) << c.szMoney;
        // The parent of the proposed file must not exist, even when it comes from a stored
        // setting: proposing creates nothing.
        EXPECT_FALSE(QFileInfo::exists(QFileInfo(expected).path())) << "proposed, not created: " << c.szMoney;
    }
}

TEST_F(WizardTest, ADefaultFolderIsCreatedOnlyWhenTheUserGoesOnWithIt) {
    const QString documents = home + QStringLiteral("/Documents");
    // A snapshot of Documents, hidden entries included, compared at the end so that any leftover
    // from the cancelled wizard shows up.
    const QStringList before = QDir(documents).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    // Page 2 opened, the save dialog opened on the proposed path, then the wizard cancelled.
    QString dialogFolder;
    QStringList dialogSelection;
    // The hook sees the real dialog before it returns. Here it records the starting folder and the
    // preselected name, and returns no file, so the dialog counts as cancelled.
    prompts.onFileDialog = [&](QFileDialog& dialog) {
        dialogFolder = dialog.directory().absolutePath();
        dialogSelection = dialog.selectedFiles();
    };
    ToPage2(mny);
    ASSERT_EQ(Page(), 2);
    const QString proposed = wizard.eNomFicFVD->text();
    EXPECT_EQ(proposed, documents + QStringLiteral("/Mes Fintrove/Budget.fvd"));
    wizard.bParcourir->click();
    // Mes Fintrove does not exist yet, so the dialog falls back to Documents. Canonical paths make
    // the comparison hold even if the home folder goes through a link.
    EXPECT_EQ(QDir(dialogFolder).canonicalPath(), QDir(documents).canonicalPath())
        << "the dialog starts in the nearest folder that is there";
    EXPECT_EQ(QFileInfo(dialogSelection.value(0)).fileName(), QStringLiteral("Budget.fvd"));
    EXPECT_EQ(wizard.eNomFicFVD->text(), proposed) << "the dialog cancelled";
    int closed = 0;
    QObject::connect(&wizard, &TfMain::Ferme, [&] { ++closed; });
    // Annuler closes with Ferme exactly once, with no question asked.
    wizard.bAnnuler->click();
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(QDir(documents).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), before)
        << "a cancelled wizard leaves nothing in the user's documents";

    // Declining the offer on the way keeps the page and still creates nothing.
    WizardUnderTest again(dm);
    again.show();
    again.bSuiv->click();
    prompts.files = {mny};
    again.bParcourirMNY->click();
    again.eMdpMoney->setText(QStringLiteral("pw"));
    again.bSuiv->click();
    ASSERT_EQ(again.nbMain->currentIndex(), 2);
    // Answering No to "create the folder?" keeps page 2 and returns focus to the path field.
    prompts.answers = {kIdNo};
    again.bSuiv->click();
    EXPECT_EQ(again.nbMain->currentIndex(), 2);
    EXPECT_EQ(again.focusWidget(), again.eNomFicFVD);
    EXPECT_FALSE(QFileInfo::exists(documents + QStringLiteral("/Mes Fintrove")));
}

// The order of the checks shows in which error wins. An extension error comes before the create
// question, so a wrong name never creates a folder, and a regular file used as a folder is told as
// "Répertoire incorrect".
TEST_F(WizardTest, DossierPathChecksInOrder) {
    const QString dir = scratch.path();
    const QString existing = dir + QStringLiteral("/Existant.fvd");
    WriteFile(existing);
    const QString incomplete = QStringLiteral("Chemin incomplet");
    const QString extensionError = QStringLiteral("Fichier incorrect");
    const QString createQuestion = Typo("Le répertoire n'existe pas. Faut-il le créer ?");
    const QString replaceQuestion = Typo("Le fichier existe déjà. Confirmez-vous son remplacement ?");
    const QString readOnly = QStringLiteral("Impossible d'écrire dans ce répertoire");
    const QString inUse = QStringLiteral("Dossier utilisé par un autre programme");
    struct Case {
        QString path;
        std::deque<int> answers;
        QString instruction;  // empty: no dialog
        bool goesOn;
        QString kept;  // the field afterwards; empty: the path trimmed
    };
    // Cases: relative paths, wrong or doubled extensions, a missing extension that gets added, the
    // extension matched whatever its case, blanks trimmed, a missing folder declined or created on
    // two levels, a file used as a folder, a folder that takes no writes, and an existing file
    // declined or replaced.
    const Case cases[] = {
        {"Budget.fvd", {}, incomplete, false, {}},
        {"Comptes/Budget.fvd", {}, incomplete, false, {}},
        {dir + "/absent/Budget.txt", {}, extensionError, false, {}},  // nothing created for a refused name
        {dir + "/Dossier.fvd.bak", {}, extensionError, false, {}},
        {dir + "/Dossier", {}, {}, true, dir + "/Dossier.fvd"},  // the extension is added
        {dir + "/Dossier.FVD", {}, {}, true, {}},
        {dir + "/x.Fvd", {}, {}, true, {}},
        {"  " + dir + "/Dossier.fvd \t", {}, {}, true, {}},
        {dir + "/absent/Budget.fvd", {kIdNo}, createQuestion, false, {}},
        {dir + "/neuf/sous/Budget", {kIdYes}, createQuestion, true, dir + "/neuf/sous/Budget.fvd"},
        {existing + "/Budget.fvd", {}, QStringLiteral("Répertoire incorrect"), false, {}},
        {"/sys/Budget.fvd", {}, readOnly, false, {}},  // sysfs takes no new file, even from root
        {existing, {kIdNo}, replaceQuestion, false, {}},
        {existing, {kIdYes}, replaceQuestion, true, {}},
    };
    ToPage2(mny);
    // Every case uses the same wizard, so the page is reset and the recorded messages are cleared
    // before each one.
    for (const Case& c : cases) {
        const std::string name = c.path.toStdString();
        prompts.messages.clear();
        prompts.answers = c.answers;
        // A case that went on left the wizard on page 3; setting the page directly brings it back
        // without any check.
        wizard.nbMain->setCurrentIndex(2);
        wizard.eNomFicFVD->setText(c.path);
        wizard.bSuiv->click();
        EXPECT_EQ(Page(), c.goesOn ? 3 : 2) << name;
        // When kept is empty, the field must hold the path with its blanks trimmed and nothing
        // else changed.
        EXPECT_EQ(wizard.eNomFicFVD->text(), c.kept.isEmpty() ? c.path.trimmed() : c.kept) << name;
        if (!c.goesOn) {
            EXPECT_EQ(wizard.focusWidget(), wizard.eNomFicFVD) << name;
            // The whole text is selected, so typing replaces it at once.
            EXPECT_EQ(wizard.eNomFicFVD->selectedText(), wizard.eNomFicFVD->text()) << "the field to correct, selected: " << name;
        }
        if (c.instruction.isEmpty()) {
            EXPECT_TRUE(prompts.messages.empty()) << name;
            continue;
        }
        ASSERT_EQ(prompts.messages.size(), 1u) << name;
        EXPECT_EQ(prompts.messages[0].instruction, c.instruction) << name;
        EXPECT_EQ(prompts.messages[0].title, kCaption);
    }
    // The declined case left no "absent" folder, and the earlier extension-error case with the
    // same folder created none either.
    EXPECT_FALSE(QFileInfo::exists(dir + "/absent")) << "a folder is created only with the user's consent";
    EXPECT_TRUE(QFileInfo(dir + "/neuf/sous").isDir());

    // The contents name what is wrong, the bare name and the folder included.
    prompts.messages.clear();
    wizard.nbMain->setCurrentIndex(2);
    wizard.eNomFicFVD->setText(QStringLiteral("Budget.fvd"));
    wizard.bSuiv->click();
    ASSERT_EQ(prompts.messages.size(), 1u);
    // The text quotes the bare name as typed, inside French guillemets.
    EXPECT_TRUE(prompts.messages[0].content.startsWith(Typo("« Budget.fvd » n'indique pas"))) << prompts.messages[0].content.toStdString();
    prompts.messages.clear();
    prompts.answers = {kIdNo};
    wizard.eNomFicFVD->setText(dir + "/absent/Budget.fvd");
    wizard.bSuiv->click();
    ASSERT_EQ(prompts.messages.size(), 1u);
    // The question names the folder that is missing, not the file.
    EXPECT_TRUE(prompts.messages[0].content.contains(Typo("« %1/absent »").arg(dir)));
    prompts.messages.clear();
    prompts.answers = {kIdNo};
    wizard.eNomFicFVD->setText(existing);
    wizard.bSuiv->click();
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0].content,
              Typo("Le nom de fichier « %1 » existe déjà.\r\r\nConfirmez-vous son remplacement ?").arg(existing));
    EXPECT_TRUE(QFile::exists(existing)) << "a refused replacement touches nothing";

    // Another run holds the dossier: the page stays, the cause told, nothing left behind.
    prompts.messages.clear();
    {
        // Holds the dossier for the length of this block; the wizard's check must see the hold and
        // keep page 2.
        DossierPublication autreMigration((dir + "/Tenu.fvd").toStdString());
        wizard.eNomFicFVD->setText(dir + "/Tenu.fvd");
        wizard.bSuiv->click();
        EXPECT_EQ(Page(), 2);
        ASSERT_EQ(prompts.messages.size(), 1u);
        EXPECT_EQ(prompts.messages[0].instruction, inUse);
        EXPECT_TRUE(prompts.messages[0].content.contains(QStringLiteral("utilisé par un autre programme")));
    }
    // Out of the block, the hold is released, and the same path goes on. Tenu.fvd was never
    // created, so no replace question is asked.
    wizard.bSuiv->click();
    EXPECT_EQ(Page(), 3) << "free again";
    // The check must not leave behind the lock file it tests for.
    EXPECT_FALSE(QFileInfo::exists(dir + "/.Tenu.fvd.lock")) << "the check leaves no lock file";
}

TEST_F(WizardTest, BrowsingForTheDossierUsesTheSaveDialog) {
    ToPage2(mny);
    // The save dialog returns this scripted file, and the field takes it as is.
    prompts.files = {scratch.path() + QStringLiteral("/Choisi.fvd")};
    wizard.bParcourir->click();
    EXPECT_EQ(wizard.eNomFicFVD->text(), scratch.path() + QStringLiteral("/Choisi.fvd"));
    EXPECT_EQ(prompts.fileDialogTitles.last(), QStringLiteral("Nouveau dossier de comptes"));
    EXPECT_EQ(prompts.fileDialogFilters.last(), QStringLiteral("Dossier de comptes Fintrove (*.fvd)"));
}

TEST_F(WizardTest, OnlyAMoneyFileIsTakenFromTheOpenDialog) {
    wizard.show();
    wizard.bSuiv->click();
    // A file of another type is refused with an error, and the field stays empty.
    prompts.files = {scratch.path() + QStringLiteral("/Notes.txt")};
    wizard.bParcourirMNY->click();
    EXPECT_TRUE(wizard.eNomFicMNY->text().isEmpty());
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0].instruction, QStringLiteral("Fichier incorrect"));
    prompts.files = {mny};
    wizard.bParcourirMNY->click();
    EXPECT_EQ(wizard.eNomFicMNY->text(), mny);
}

TEST_F(WizardTest, SecuritiesOptionGovernsTheTransactionsOption) {
    wizard.show();
    // The page is set directly; only the interplay between the two check boxes is under test.
    wizard.nbMain->setCurrentIndex(3);
    ASSERT_TRUE(wizard.cbImportTitres->isChecked());
    ASSERT_TRUE(wizard.cbImportOperTitres->isChecked());
    // Unchecking securities also unchecks the transactions option and disables it together with
    // its labels.
    wizard.cbImportTitres->click();
    EXPECT_FALSE(wizard.cbImportOperTitres->isChecked());
    EXPECT_FALSE(wizard.cbImportOperTitres->isEnabled());
    for (QLabel* label : wizard.lImportOper) EXPECT_FALSE(label->isEnabled());
    wizard.cbImportTitres->click();
    EXPECT_TRUE(wizard.cbImportOperTitres->isEnabled());
    // Checking securities again enables the transactions option but does not restore its previous
    // check.
    EXPECT_FALSE(wizard.cbImportOperTitres->isChecked()) << "checking again leaves it unchecked";
    for (QLabel* label : wizard.lImportOper) EXPECT_TRUE(label->isEnabled());
}

TEST_F(WizardTest, AFailedExportComesBackToTheMoneyPageWithItsCauseAndEverythingKept) {
    struct Case {
        EchecExport cause;
        const char* szInstruction;
        const char* szSelected;  // the field to correct
    };
    // Each export failure names its cause and selects the field to correct: the password for
    // password causes, and the Money path for the others.
    const Case cases[] = {
        {EchecExport::MotDePasseIncorrect, "Mot de passe Money incorrect", "eMdpMoney"},
        {EchecExport::MotDePasseInutile, "Ce fichier Microsoft Money n'a pas de mot de passe", "eMdpMoney"},
        {EchecExport::FichierAbsent, "Le fichier Microsoft Money est introuvable", "eNomFicMNY"},
        {EchecExport::PasFichierMoney, "Ce fichier n'est pas un fichier Microsoft Money 2005 lisible", "eNomFicMNY"},
        {EchecExport::Convertisseur, "La lecture du fichier Microsoft Money a échoué", "eNomFicMNY"},
    };
    const QString fvd = scratch.path() + QStringLiteral("/Budget.fvd");
    // A fresh prompts object and wizard per case, so messages and closings do not carry over
    // between causes.
    for (const Case& c : cases) {
        ScriptedPrompts local;
        WizardUnderTest w(dm);
        w.show();
        // The fields are filled directly and the recap page is shown, skipping the checks on each
        // page.
        w.eNomFicMNY->setText(mny);
        w.eMdpMoney->setText(QStringLiteral("secret"));
        w.eNomFicFVD->setText(fvd);
        w.eNom->setText(QStringLiteral("Dupont"));
        w.ePrenom->setText(QStringLiteral("Jean"));
        w.cbImportOperTitres->setChecked(false);
        w.nbMain->setCurrentIndex(4);
        // The scripted failure, read by the wizard after ExecuteMigration returns.
        w.outcome.eEchecExport = c.cause;
        int closed = 0;
        QObject::connect(&w, &TfMain::Ferme, [&] { ++closed; });
        w.bSuiv->click();
        // A failed export must neither close the program nor hide the wizard.
        EXPECT_EQ(closed, 0) << c.szInstruction;
        EXPECT_TRUE(w.isVisible()) << c.szInstruction;
        EXPECT_EQ(w.nbMain->currentIndex(), 1) << c.szInstruction;
        ASSERT_EQ(local.messages.size(), 1u) << c.szInstruction;
        EXPECT_EQ(local.messages[0].kind, MessageKind::Error);
        EXPECT_EQ(local.messages[0].title, kCaption);
        EXPECT_EQ(local.messages[0].instruction, QString::fromUtf8(c.szInstruction));
        // The field is found by object name, which must match the member name given in the case.
        auto* field = w.findChild<QLineEdit*>(QString::fromLatin1(c.szSelected));
        ASSERT_TRUE(field);
        EXPECT_EQ(field->selectedText(), field->text()) << c.szInstruction;
        EXPECT_EQ(w.eNomFicMNY->text(), mny);
        EXPECT_EQ(w.eMdpMoney->text(), QStringLiteral("secret"));
        EXPECT_EQ(w.eNomFicFVD->text(), fvd);
        EXPECT_EQ(w.eNom->text(), QStringLiteral("Dupont"));
        EXPECT_EQ(w.ePrenom->text(), QStringLiteral("Jean"));
        EXPECT_FALSE(w.cbImportOperTitres->isChecked());
        EXPECT_TRUE(w.bSuiv->isEnabled());
        // From page 1, Suivant goes straight to page 2. A password is present, so no question is
        // asked, and the default verdict does not hold the page.
        w.bSuiv->click();
        EXPECT_EQ(w.nbMain->currentIndex(), 2) << c.szInstruction;
        // The dossier path set earlier survives the return through page 1.
        EXPECT_EQ(w.eNomFicFVD->text(), fvd) << "the dossier path chosen stays for the same Money file";
    }
}

TEST_F(WizardTest, AnyOtherOutcomeEndsTheProgram) {
    // Three outcomes that are neither an export failure nor a refused start. For each, the wizard
    // closes the program and shows no box of its own.
    for (const ResultatMigration& outcome :
         {ResultatMigration{true, false, 2, 1}, ResultatMigration{false, true, 0, 0}, ResultatMigration{false, false, 0, 0}}) {
        ScriptedPrompts local;
        WizardUnderTest w(dm);
        w.show();
        w.eNomFicMNY->setText(mny);
        w.eNom->setText(QStringLiteral("Dupont"));
        w.nbMain->setCurrentIndex(4);
        w.outcome = outcome;
        int closed = 0;
        QObject::connect(&w, &TfMain::Ferme, [&] { ++closed; });
        w.bSuiv->click();
        EXPECT_EQ(closed, 1);
        EXPECT_TRUE(local.messages.empty()) << "the migration window's closing state told the outcome";
    }
}

TEST_F(WizardTest, ADefaultFolderThatCannotBeCreatedIsToldOnItsPage) {
    // A regular file standing where a folder is expected, so no folder can be created under it.
    const QString blocker = scratch.path() + QStringLiteral("/fichier");
    WriteFile(blocker);
    SetFolderPath7(blocker + QStringLiteral("/Dossiers"));
    int closed = 0;
    QObject::connect(&wizard, &TfMain::Ferme, [&] { ++closed; });
    ToPage2(mny);
    // The blocked path is still proposed; the failure only shows when the user goes on with it.
    ASSERT_EQ(Page(), 2) << "proposing a path cannot fail";
    EXPECT_EQ(wizard.eNomFicFVD->text(), blocker + QStringLiteral("/Dossiers/Budget.fvd"));
    prompts.answers = {kIdYes};
    wizard.bSuiv->click();
    EXPECT_EQ(Page(), 2);
    // Two boxes: the create question answered Yes, then the error saying the folder could not be
    // made.
    ASSERT_EQ(prompts.messages.size(), 2u);
    EXPECT_EQ(prompts.messages[1].instruction, Typo("Impossible de créer le répertoire"));
    EXPECT_EQ(wizard.focusWidget(), wizard.eNomFicFVD);
    EXPECT_EQ(wizard.eNomFicFVD->selectedText(), wizard.eNomFicFVD->text());
    EXPECT_EQ(closed, 0) << "the user picks another folder";
}

TEST_F(WizardTest, AboutBoxShowsTheBuildVersion) {
    wizard.show();
    QString version;
    // Intercepts every modal dialog. Only the about box is inspected and accepted; any other
    // dialog is rejected unseen.
    prompts.onDialog = [&](QDialog& dialog) {
        auto* about = qobject_cast<TfApropos*>(&dialog);
        if (!about) return int(QDialog::Rejected);
        version = about->lProductVersion->text();
        EXPECT_EQ(about->windowTitle(), QStringLiteral("À propos de"));
        // The units follow a no-break space, as the French typography in the windows requires.
        EXPECT_TRUE(about->PhysMem->text().endsWith(QStringLiteral("\u00A0Ko")));
        EXPECT_TRUE(about->FreeRes->text().endsWith(QStringLiteral("\u00A0%")));
        about->show();
        test::SaveScreenshot(about, QStringLiteral("about"));
        return int(QDialog::Accepted);
    };
    wizard.bApropos->click();
    const FileVersion v = BuildVersion();
    // The dialog shows the four fields of the build version as "Version a.b.c.d", read from
    // BuildVersion().
    EXPECT_EQ(version, QStringLiteral("Version %1.%2.%3.%4").arg(v.major).arg(v.minor).arg(v.release).arg(v.build));
    // The build version must not be all default, so the build step must have stamped it.
    EXPECT_NE(v, FileVersion{});
}

TEST_F(WizardTest, RealMigrationOfAnUnreadableMoneyFileComesBackToTheMoneyPage) {
    // The wizard with its own migration window and the real run: the file is no Money file.
    TfMain real(dm);
    // The migration window is run for real through exec() instead of being scripted.
    prompts.onDialog = [](QDialog& dialog) { return dialog.exec(); };
    int closed = 0;
    QObject::connect(&real, &TfMain::Ferme, [&] { ++closed; });
    const QString fvd = scratch.path() + QStringLiteral("/Budget.fvd");
    real.show();
    real.eNomFicMNY->setText(mny);
    real.eNomFicFVD->setText(fvd);
    real.eNom->setText(QStringLiteral("Dupont"));
    real.nbMain->setCurrentIndex(4);
    real.bSuiv->click();
    // Only the wizard's box is recorded; the migration window itself adds none.
    ASSERT_EQ(prompts.messages.size(), 1u) << "one box, from the wizard";
    EXPECT_EQ(prompts.messages[0].kind, MessageKind::Error);
    EXPECT_EQ(prompts.messages[0].title, kCaption);
    EXPECT_EQ(prompts.messages[0].instruction,
              QStringLiteral("Ce fichier n'est pas un fichier Microsoft Money 2005 lisible"));
    EXPECT_EQ(real.nbMain->currentIndex(), 1);
    EXPECT_FALSE(QFile::exists(fvd));
    // Budget.mny holds a single byte, so the converter refuses it. The report is still written
    // next to the dossier path, while no dossier is created.
    EXPECT_TRUE(QFile::exists(scratch.path() + QStringLiteral("/Budget_log.txt"))) << "the report keeps the detail";
    EXPECT_EQ(closed, 0);
}

TEST_F(WizardTest, MoneyFileCheckedOnLeavingItsPageKeepsThePageAndSelectsTheField) {
    struct Case {
        EchecExport verification;
        const char* szPassword;
        const char* szInstruction;
        const char* szSelected;
    };
    const Case cases[] = {
        {EchecExport::FichierAbsent, "pw", "Le fichier Microsoft Money est introuvable", "eNomFicMNY"},
        {EchecExport::PasFichierMoney, "pw", "Ce fichier n'est pas un fichier Microsoft Money 2005 lisible", "eNomFicMNY"},
        {EchecExport::MotDePasseIncorrect, "pw", "Mot de passe Money incorrect", "eMdpMoney"},
        {EchecExport::MotDePasseIncorrect, "", "Ce fichier Microsoft Money est protégé par un mot de passe", "eMdpMoney"},
        {EchecExport::MotDePasseInutile, "pw", "Ce fichier Microsoft Money n'a pas de mot de passe", "eMdpMoney"},
    };
    for (const Case& c : cases) {
        ScriptedPrompts local;
        WizardUnderTest w(dm);
        w.show();
        w.bSuiv->click();
        // Typed, not browsed: the field takes a path as well as the dialog does.
        ASSERT_FALSE(w.eNomFicMNY->isReadOnly());
        // Typed key by key, so the field's own change handling must enable Suivant, as browsing
        // does.
        w.eNomFicMNY->setFocus();
        QTest::keyClicks(w.eNomFicMNY, mny);
        EXPECT_TRUE(w.bSuiv->isEnabled());
        w.eMdpMoney->setText(QString::fromUtf8(c.szPassword));
        // The verdict returned on the next check of the page.
        w.verification = c.verification;
        w.bSuiv->click();
        EXPECT_EQ(w.nbMain->currentIndex(), 1) << c.szInstruction;
        ASSERT_EQ(local.messages.size(), 1u) << c.szInstruction;
        EXPECT_EQ(local.messages[0].kind, MessageKind::Error);
        EXPECT_EQ(local.messages[0].instruction, QString::fromUtf8(c.szInstruction));
        auto* field = w.findChild<QLineEdit*>(QString::fromLatin1(c.szSelected));
        EXPECT_EQ(w.focusWidget(), field) << c.szInstruction;
        EXPECT_EQ(field->selectedText(), field->text()) << c.szInstruction;
        EXPECT_EQ(w.eNomFicMNY->text(), mny);
        EXPECT_EQ(w.eMdpMoney->text(), QString::fromUtf8(c.szPassword));
        // Corrected, the page is left without a question: the check knows the file opens.
        w.verification = EchecExport::Aucun;
        w.bSuiv->click();
        EXPECT_EQ(w.nbMain->currentIndex(), 2) << c.szInstruction;
        EXPECT_EQ(local.messages.size(), 1u) << "no password question once the file opened";
    }
}

TEST_F(WizardTest, ADestinationRefusedWhenTheRunStartsComesBackToItsPage) {
    const QString fvd = scratch.path() + QStringLiteral("/Budget.fvd");
    wizard.show();
    wizard.eNomFicMNY->setText(mny);
    wizard.eMdpMoney->setText(QStringLiteral("secret"));
    wizard.eNomFicFVD->setText(fvd);
    wizard.eNom->setText(QStringLiteral("Dupont"));
    wizard.nbMain->setCurrentIndex(4);
    // Refused at the start: no report written. The refusal's own instruction and content are shown
    // as is.
    wizard.outcome.bRapportEcrit = false;
    wizard.outcome.bRefusAuDepart = true;
    wizard.outcome.sRefusInstruction = QStringLiteral("La migration ne peut pas commencer.");
    wizard.outcome.sRefusContenu = QStringLiteral("Le dossier %1 est utilisé par un autre programme").arg(fvd);
    int closed = 0;
    QObject::connect(&wizard, &TfMain::Ferme, [&] { ++closed; });
    wizard.bSuiv->click();
    EXPECT_EQ(closed, 0);
    // A refused start returns to the dossier page, not the Money page, and keeps every field.
    EXPECT_EQ(Page(), 2);
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0].content, wizard.outcome.sRefusContenu);
    EXPECT_EQ(wizard.focusWidget(), wizard.eNomFicFVD);
    EXPECT_EQ(wizard.eNomFicFVD->selectedText(), fvd);
    EXPECT_EQ(wizard.eMdpMoney->text(), QStringLiteral("secret"));
    EXPECT_EQ(wizard.eNom->text(), QStringLiteral("Dupont"));
}

TEST_F(WizardTest, RealRunOnADossierInUseComesBackToPage2AndWritesNoReport) {
    // The real migration window and run: another run holds the destination when it starts.
    TfMain real(dm);
    prompts.onDialog = [](QDialog& dialog) { return dialog.exec(); };
    int closed = 0;
    QObject::connect(&real, &TfMain::Ferme, [&] { ++closed; });
    const QString fvd = scratch.path() + QStringLiteral("/Budget.fvd");
    // Holds the destination for the whole test, so the real run is refused as soon as it starts.
    DossierPublication autreMigration(fvd.toStdString());
    real.show();
    real.eNomFicMNY->setText(mny);
    real.eNomFicFVD->setText(fvd);
    real.eNom->setText(QStringLiteral("Dupont"));
    real.nbMain->setCurrentIndex(4);
    real.bSuiv->click();
    ASSERT_EQ(prompts.messages.size(), 1u) << "one box, from the wizard";
    EXPECT_EQ(prompts.messages[0].title, kCaption);
    EXPECT_TRUE(prompts.messages[0].content.contains(QStringLiteral("utilisé par un autre programme")))
        << prompts.messages[0].content.toStdString();
    EXPECT_EQ(real.nbMain->currentIndex(), 2);
    EXPECT_EQ(real.focusWidget(), real.eNomFicFVD);
    EXPECT_EQ(real.eNomFicFVD->selectedText(), fvd);
    EXPECT_EQ(real.eNom->text(), QStringLiteral("Dupont"));
    // The refusal comes before the run writes anything, neither the report nor the dossier.
    EXPECT_FALSE(QFile::exists(scratch.path() + QStringLiteral("/Budget_log.txt"))) << "a refused run writes no report";
    EXPECT_FALSE(QFile::exists(fvd));
    EXPECT_EQ(closed, 0);
}

TEST_F(WizardTest, EnterAndSpacePressTheFocusedButtonAndEachPageHasDistinctMnemonics) {
    wizard.show();
    // Enter on a field means "Suivant"; on a focused button, that button.
    wizard.bSuiv->setFocus();
    // A key press on the focused Suivant button moves to page 1.
    QTest::keyClick(wizard.bSuiv, Qt::Key_Return);
    ASSERT_EQ(Page(), 1);
    // Both keys must open the browse dialog of the focused button; neither may act as Suivant.
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Space}) {
        prompts.fileDialogTitles.clear();
        wizard.bParcourirMNY->setFocus();
        QTest::keyClick(wizard.bParcourirMNY, key);
        EXPECT_EQ(prompts.fileDialogTitles.size(), 1) << "the dialog opens, key " << key;
        EXPECT_EQ(Page(), 1) << "and the page stays";
    }
    wizard.eNomFicMNY->setText(mny);
    wizard.eMdpMoney->setText(QStringLiteral("pw"));
    wizard.eMdpMoney->setFocus();
    // Enter in a text field acts as Suivant, and the page checks still run.
    QTest::keyClick(wizard.eMdpMoney, Qt::Key_Return);
    EXPECT_EQ(Page(), 2) << "Enter on a field presses Suivant";

    // Every page: the mnemonics of what the user can reach there, the bottom buttons included.
    for (int page = 0; page < TfMain::kPageCount; ++page) {
        wizard.nbMain->setCurrentIndex(page);
        // setCurrentIndex bypasses Suivant, so the bottom buttons are refreshed by hand before
        // their texts are read.
        wizard.MajBoutons();
        QMap<QChar, QStringList> owners;
        for (QWidget* w : wizard.findChildren<QWidget*>()) {
            // Only widgets visible in the wizard count: those on the current page and the bottom
            // buttons.
            if (!w->isVisibleTo(&wizard)) continue;
            QString text;
            if (auto* b = qobject_cast<QAbstractButton*>(w)) text = b->text();
            else if (auto* l = qobject_cast<QLabel*>(w); l && l->buddy()) text = l->text();
            const qsizetype amp = text.indexOf(u'&');
            // The character after the first '&' is taken in lower case: "&Suivant ›" gives 's', so
            // Alt+S and Alt+s are one key.
            if (amp >= 0 && amp + 1 < text.size()) owners[text[amp + 1].toLower()] << text;
        }
        for (auto it = owners.cbegin(); it != owners.cend(); ++it)
            EXPECT_EQ(it.value().size(), 1) << "page " << page << ": Alt+" << QString(it.key()).toStdString()
                                            << " for " << it.value().join(QStringLiteral(", ")).toStdString();
        // Each page offers at least two mnemonics, one of them from the bottom buttons.
        EXPECT_GE(owners.size(), 2) << "page " << page;
    }
}

TEST_F(WizardTest, TheLastPageRecapsTheChoices) {
    ToPage2(mny);
    // Going on with the proposed path asks to create the default folder; Yes creates it and moves
    // to page 3.
    prompts.answers = {kIdYes};  // the proposed folder created
    wizard.bSuiv->click();
    wizard.eNom->setText(QStringLiteral("Dupont"));
    wizard.ePrenom->setText(QStringLiteral("Jean"));
    // Unchecking securities also unchecks the transactions option, so the recap must show both as
    // not imported.
    wizard.cbImportTitres->click();
    wizard.bSuiv->click();
    ASSERT_EQ(Page(), 4);
    const QString recap = wizard.lRecap->text();
    // The recap lists the Money path, the dossier path, the last name followed by the first name,
    // and each option in French.
    for (const QString& part :
         {mny, wizard.eNomFicFVD->text(), QStringLiteral("Dupont Jean"), Typo("Mot de passe : saisi"),
          Typo("Portefeuilles et titres : non importés"), Typo("Opérations sur titres : non importées")})
        EXPECT_TRUE(recap.contains(part)) << part.toStdString() << " in " << recap.toStdString();
}

TEST_F(WizardTest, TheFileDialogsNameFoldersInFrench) {
    wizard.show();
    wizard.bSuiv->click();
    QString type;
    prompts.onFileDialog = [&](QFileDialog& dialog) {
        // The open dialog must carry an icon provider, whose folder type name is checked.
        ASSERT_TRUE(dialog.iconProvider());
        type = dialog.iconProvider()->type(QFileInfo(scratch.path()));
    };
    wizard.bParcourirMNY->click();
    EXPECT_EQ(type, QStringLiteral("Dossier"));
}

TEST(NomFicLogTest, ReplacesTheExtension) {
    // Only the last extension is replaced, whatever its case. A path with no extension gets the
    // suffix appended, and a dot in a folder name is not taken for an extension.
    const std::pair<const char*, const char*> cases[] = {
        {"/d/Budget.fvd", "/d/Budget_log.txt"},
        {"/d/Mes.Comptes.FVD", "/d/Mes.Comptes_log.txt"},
        {"/d.x/Budget", "/d.x/Budget_log.txt"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(NomFicLog(QString::fromUtf8(in)), QString::fromUtf8(out)) << in;
}

}  // namespace
}  // namespace fvd
