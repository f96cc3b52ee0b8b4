// Real runs on the Money samples through the migration window: a failed export brings the
// wizard back to the Money page with its own message and every other field kept; a finished
// run's closing state shows the same counts as the balance check's csv, and the report's
// rejects and warnings.
#include "app/EtatFinal.h"
#include "app/TfMain.h"
#include "app/TfMigrationWindow.h"
#include "app/tests/TestApp.h"
#include "data/TdmBase.h"

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace fvd {
namespace {

using test::ScriptedPrompts;

// The fixtures folder is fixed at compile time from FVD_SHARED_DIR.
const QString kFixtures = QStringLiteral(FVD_SHARED_DIR "/fixtures");

// The real run without its fixed pauses, so that a test takes seconds.
class FastWindow : public TfMigrationWindow {
public:
    using TfMigrationWindow::TfMigrationWindow;
    // Instead of waiting, each pause only handles pending events, so the window still repaints and
    // takes clicks.
    void Pause(int) override { TraiteEvenements(); }
};

// Runs the window; "Fermer" once the closing state shows (after `look`), a guard otherwise.
int RunWindow(FastWindow& window, const std::function<void()>& look = {}) {
    // When the closing state shows, `look` runs first while it is on screen; "Fermer" is pressed
    // on a zero timer so that the click comes after this handler returns.
    QObject::connect(&window, &TfMigrationWindow::FinAffichee, &window, [&] {
        if (look) look();
        QTimer::singleShot(0, window.fin->bFermer, &QPushButton::click);
    });
    // After 120 s the guard ends the window with -1, so a stuck run fails the test instead of
    // hanging it.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &window, [&] { window.done(-1); });
    guard.start(120000);
    return window.exec();
}

class RealWizard : public TfMain {
public:
    using TfMain::TfMain;

protected:
    // Runs the migration in the fast window with the wizard's choices and data module, and hands
    // its result back to the wizard.
    ResultatMigration ExecuteMigration(const ChoixAssistant& choices) override {
        FastWindow window(this);
        window.AppliqueChoix(choices);
        window.Contexte().dmBase = &DmBase();
        RunWindow(window);
        return window.Resultat();
    }
};

// Every test here is skipped when the 2002 sample is absent.
bool FixturesPresent() { return QFile::exists(kFixtures + QStringLiteral("/money2002.mny")); }

// Each case fills every field, jumps to the last page and presses "Suivant" so the run starts and
// fails. The wizard must stay open, return to page 1 with one box naming the cause, select the
// whole text of the field at fault, keep every other field as typed and leave no dossier behind.
// The fake file is 8192 'z' bytes.
TEST(FixtureRunTest, AFailedExportGivesASecondChanceWithItsOwnMessage) {
    if (!FixturesPresent()) GTEST_SKIP() << "no Money samples in " << kFixtures.toStdString();
    test::EnsureApp();
    QTemporaryDir scratch;
    const QString copy = scratch.path() + QStringLiteral("/Copie.mny");
    const QString fake = scratch.path() + QStringLiteral("/Faux.mny");
    QFile junk(fake);
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write(QByteArray(8192, 'z'));
    junk.close();
    struct Case {
        const char* szName;
        QString mny;
        const char* szPassword;
        bool removeBeforeRun;
        const char* szInstruction;
        const char* szSelected;
    };
    const Case cases[] = {
        {"wrong password", kFixtures + QStringLiteral("/money2004-pwd.mny"), "faux", false,
         "Mot de passe Money incorrect", "eMdpMoney"},
        {"no password needed", kFixtures + QStringLiteral("/money2002.mny"), "secret", false,
         "Ce fichier Microsoft Money n'a pas de mot de passe", "eMdpMoney"},
        {"missing file", copy, "", true, "Le fichier Microsoft Money est introuvable", "eNomFicMNY"},
        {"not a Money file", fake, "", false, "Ce fichier n'est pas un fichier Microsoft Money 2005 lisible",
         "eNomFicMNY"},
    };
    const QString fvd = scratch.path() + QStringLiteral("/Dossier.fvd");
    TdmBase dm;
    for (const Case& c : cases) {
        // The copy is remade on every pass so that only the "missing file" case lacks it, and that
        // case removes it after the fields are filled.
        QFile::remove(copy);
        ASSERT_TRUE(QFile::copy(kFixtures + QStringLiteral("/money2002.mny"), copy));
        ScriptedPrompts prompts;
        RealWizard wizard(dm);
        wizard.show();
        wizard.eNomFicMNY->setText(c.mny);
        wizard.eMdpMoney->setText(QString::fromUtf8(c.szPassword));
        wizard.eNomFicFVD->setText(fvd);
        wizard.eNom->setText(QStringLiteral("Dupont"));
        wizard.ePrenom->setText(QStringLiteral("Jean"));
        wizard.cbImportOperTitres->setChecked(false);
        wizard.nbMain->setCurrentIndex(4);
        if (c.removeBeforeRun) QFile::remove(copy);
        int closed = 0;
        QObject::connect(&wizard, &TfMain::Ferme, [&] { ++closed; });
        wizard.bSuiv->click();
        EXPECT_EQ(closed, 0) << c.szName;
        EXPECT_EQ(wizard.nbMain->currentIndex(), 1) << c.szName;
        ASSERT_EQ(prompts.messages.size(), 1u) << c.szName << ": one box, naming the cause";
        EXPECT_EQ(prompts.messages[0].instruction, QString::fromUtf8(c.szInstruction)) << c.szName;
        auto* field = wizard.findChild<QLineEdit*>(QString::fromLatin1(c.szSelected));
        ASSERT_TRUE(field);
        // Keeps the selection check below from passing trivially on an empty Money file field.
        EXPECT_FALSE(field->text().isEmpty() && field->objectName() == QStringLiteral("eNomFicMNY"));
        EXPECT_EQ(field->selectedText(), field->text()) << c.szName;
        EXPECT_EQ(wizard.eNomFicMNY->text(), c.mny) << c.szName;
        EXPECT_EQ(wizard.eMdpMoney->text(), QString::fromUtf8(c.szPassword)) << c.szName;
        EXPECT_EQ(wizard.eNomFicFVD->text(), fvd) << c.szName;
        EXPECT_EQ(wizard.ePrenom->text(), QStringLiteral("Jean")) << c.szName;
        EXPECT_FALSE(wizard.cbImportOperTitres->isChecked()) << c.szName;
        EXPECT_FALSE(QFile::exists(fvd)) << c.szName;
    }
}

// From the first page "Suivant" opens the Money page. With the protected sample a wrong or empty
// password keeps the wizard on page 1 with one box and focus in the password field; the right
// password leads to page 2 with no box.
TEST(FixtureRunTest, TheMoneyPageAsksTheConverterBeforeGoingOn) {
    if (!FixturesPresent()) GTEST_SKIP() << "no Money samples in " << kFixtures.toStdString();
    test::EnsureApp();
    const QString protege = kFixtures + QStringLiteral("/money2004-pwd.mny");
    struct Case {
        const char* szPassword;
        int page;               // where "Suivant" leads
        const char* szMessage;  // the box's instruction; nullptr: none
    };
    const Case cases[] = {
        {"faux", 1, "Mot de passe Money incorrect"},
        {"", 1, "Ce fichier Microsoft Money est protégé par un mot de passe"},
        {"123@abc!", 2, nullptr},
    };
    TdmBase dm;
    for (const Case& c : cases) {
        ScriptedPrompts prompts;
        RealWizard wizard(dm);
        wizard.show();
        wizard.bSuiv->click();
        wizard.eNomFicMNY->setText(protege);
        wizard.eMdpMoney->setText(QString::fromUtf8(c.szPassword));
        wizard.bSuiv->click();
        EXPECT_EQ(wizard.nbMain->currentIndex(), c.page) << c.szPassword;
        if (!c.szMessage) {
            EXPECT_TRUE(prompts.messages.empty()) << c.szPassword;
            continue;
        }
        ASSERT_EQ(prompts.messages.size(), 1u) << c.szPassword;
        EXPECT_EQ(prompts.messages[0].instruction, QString::fromUtf8(c.szMessage));
        EXPECT_EQ(wizard.focusWidget(), wizard.eMdpMoney);
    }
}

// The rejects and warnings as the report's own lines give them, and the rows of each kind the
// balance check's csv says were carried over ("Reprises"), by the kind in lower case.
std::map<QString, QString> CountsOfTheReportAndCsv(const QString& log, const QString& csv) {
    // Rejects and warnings count as "0" when the report has no line for them.
    std::map<QString, QString> counts{{QStringLiteral("rejets"), QStringLiteral("0")},
                                      {QStringLiteral("avertissements"), QStringLiteral("0")}};
    QFile report(log);
    EXPECT_TRUE(report.open(QIODevice::ReadOnly));
    const std::pair<const char*, const char*> kinds[] = {
        {"rejets", "transaction(s) rejetées"}, {"avertissements", "avertissement(s) sur les transaction(s)"}};
    // The report is read as Latin-1 and split on CRLF. A line counts when the text after its first
    // space is exactly one of the two phrases, and the part before that space is kept as text: "3
    // transaction(s) rejetées" gives rejets = "3".
    for (const QString& line : QString::fromLatin1(report.readAll()).split(QStringLiteral("\r\n"))) {
        const qsizetype blank = line.indexOf(u' ');
        for (const auto& [kind, rest] : kinds)
            if (blank > 0 && line.mid(blank + 1) == QString::fromUtf8(rest)) counts[QString::fromUtf8(kind)] = line.left(blank);
    }
    QFile check(csv);
    EXPECT_TRUE(check.open(QIODevice::ReadOnly));
    // The csv's blocks are separated by an empty line; the third block holds the carried-over
    // rows. Its first row, the header, is skipped, and each row with at least three fields gives
    // its first field in lower case as the kind and its third as the count.
    const QStringList sections = QString::fromUtf8(check.readAll()).split(QStringLiteral("\r\n\r\n"));
    EXPECT_GE(sections.size(), 3);
    const QStringList rows = sections.value(2).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    for (qsizetype i = 1; i < rows.size(); ++i) {
        const QStringList fields = rows[i].split(u';');
        if (fields.size() > 2) counts[fields[0].toLower()] = fields[2];
    }
    return counts;
}

TEST(FixtureRunTest, TheClosingStateCountsAreTheCheckAndReportCounts) {
    if (!FixturesPresent()) GTEST_SKIP() << "no Money samples in " << kFixtures.toStdString();
    test::EnsureApp();
    // Three samples, one of them with a password; each runs straight in the window, without the
    // wizard.
    const std::pair<const char*, const char*> samples[] = {
        {"money2002", ""}, {"money2004-pwd", "123@abc!"}, {"sunset01", ""}};
    TdmBase dm;
    for (const auto& [name, password] : samples) {
        ScriptedPrompts prompts;
        QTemporaryDir scratch;
        ChoixAssistant choices;
        choices.sNomFicMNY = kFixtures + u'/' + QString::fromUtf8(name) + QStringLiteral(".mny");
        choices.sNomFicFVD = scratch.path() + u'/' + QString::fromUtf8(name) + QStringLiteral(".fvd");
        choices.sNomFicLog = NomFicLog(choices.sNomFicFVD);
        choices.sMdpMoney = QString::fromUtf8(password);
        choices.sNom = QStringLiteral("Dupont");
        FastWindow window;
        window.AppliqueChoix(choices);
        window.Contexte().dmBase = &dm;
        std::map<QString, QString> expected;
        std::map<QString, QString> shown;
        // The counts are read while the closing state shows, before "Fermer" closes the window;
        // each kind from the files is then asked of the closing panel by name.
        EXPECT_EQ(RunWindow(window, [&] {
                      expected = CountsOfTheReportAndCsv(choices.sNomFicLog,
                                                         QString::fromStdString(window.Contexte().sNomFicControle));
                      for (const auto& [kind, count] : expected) shown[kind] = window.fin->Nombre(kind);
                  }),
                  int(QDialog::Accepted))
            << name;
        EXPECT_TRUE(window.Resultat().bTrtOK) << name;
        // On a failed run the report's text and the export's failure kind are printed to explain
        // it.
        if (!window.Resultat().bTrtOK) {
            QFile log(choices.sNomFicLog);
            log.open(QIODevice::ReadOnly);
            ADD_FAILURE() << log.readAll().toStdString() << int(window.Resultat().eEchecExport);
        }
        // Sixteen keys: the fourteen kinds from the csv plus rejects and warnings, so a kind
        // missing from the csv, or one that lower-cases into another, changes this count.
        EXPECT_EQ(expected.size(), 16u) << name << ": the fourteen kinds of the check, rejects and warnings";
        for (const auto& [kind, count] : expected)
            EXPECT_EQ(shown[kind], count) << name << ": " << kind.toStdString();
    }
}

}  // namespace
}  // namespace fvd
