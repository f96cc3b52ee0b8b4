// Every text the wizard and its dialogs show, gathered from the windows themselves and from the
// messages the checks give, read against a French dictionary (hunspell's fr_FR) and French
// typography: a non-breaking space before ':', ';', '?', '!' and '»' and after '«', "…" rather
// than dots, « » rather than straight quotes, accented capitals.
#include "app/AfficheErreurAppli.h"
#include "app/EtatFinal.h"
#include "app/TfApropos.h"
#include "app/TfChoixClassif.h"
#include "app/TfErrExec.h"
#include "app/TfMain.h"
#include "app/TfMigrationWindow.h"
#include "app/UserPrompts.h"
#include "app/TypographieFrancaise.h"
#include "app/tests/TestApp.h"
#include "data/TdmBase.h"
#include "migration/contexte/EchecExport.h"
#include "migration/contexte/RapportMigration.h"

#include <QAbstractButton>
#include <QDateTime>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace fvd {
namespace {

using test::ScriptedPrompts;

// Names the dictionary cannot know.
const QSet<QString> kAllowed = {QStringLiteral("Fintrove"), QStringLiteral("Money"), QStringLiteral("LiveID"),
                                QStringLiteral("Quillmark"), QStringLiteral("Corp"), QStringLiteral("MNY"),
                                QStringLiteral("FVD"), QStringLiteral("mny"), QStringLiteral("fvd")};

// One text as the user reads it, with the name of the window or source it came from; that name
// prefixes each typographic fault reported at the end.
struct Text {
    QString where;
    QString text;
};

// Every label and button, on every page; not those hidden for good.
void Collect(std::vector<Text>& texts, QWidget* window, const QString& where) {
    // isHidden is true only for a widget hidden on its own, so labels and buttons on wizard pages
    // not currently shown are still collected. A label's '&' is removed only when it has a buddy,
    // because only then does it mark a mnemonic.
    texts.push_back({where, window->windowTitle()});
    for (QLabel* l : window->findChildren<QLabel*>())
        if (!l->isHidden()) texts.push_back({where, l->buddy() ? QString(l->text()).remove(u'&') : l->text()});
    // Button texts always lose their '&', which marks a mnemonic and is not drawn.
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>())
        if (!b->isHidden()) texts.push_back({where, QString(b->text()).remove(u'&')});
}

// Creates or truncates the file so that later checks find an existing file. ASSERT_TRUE in a void
// helper returns from Touch only and does not stop the calling test.
void Touch(const QString& path) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}

// A wizard whose Money check answers what the test asks.
class Wizard : public TfMain {
public:
    using TfMain::TfMain;
    // The answer the Money check gives. The test sets it before each Next click to make the page
    // show each message in turn.
    EchecExport verification = EchecExport::Aucun;

protected:
    // Both overrides stand in for the real Money check and migration, so the pages can be driven
    // without a Money file or a conversion.
    EchecExport VerifieMoney(const QString&, const QString&) override { return verification; }
    ResultatMigration ExecuteMigration(const ChoixAssistant&) override { return {}; }
};

// Words of the texts hunspell does not know, paths, addresses and numbers left out.
QStringList UnknownWords(const std::vector<Text>& texts) {
    // Tokens go to hunspell one per line, in the order they were read; duplicates are removed only
    // in hunspell's output.
    QStringList words;
    static const QRegularExpression blanks(QStringLiteral("[\\s\\x{00A0}]+"));
    // Strips punctuation and asterisks at both ends only. "«Suivant»," becomes "Suivant", while an
    // inner apostrophe, as in "l'annulation", stays for hunspell to judge.
    static const QRegularExpression edges(QStringLiteral("^[\\p{P}*]+|[\\p{P}*]+$"));
    for (const Text& t : texts)
        for (const QString& line : t.text.split(u'\n')) {
            // The whole line is skipped, not just the token in parentheses.
            if (line.startsWith(u'(')) continue;  // the system's own text, after the cause
            for (QString token : line.split(blanks, Qt::SkipEmptyParts)) {
                // Paths, addresses and file names are not words.
                if (token.contains(u'/') || token.contains(u'@')) continue;
                token.remove(edges);
                if (token.isEmpty() || token.contains(u'.')) continue;
                words << token;
            }
        }
    // -l makes hunspell print only the words it rejects, one per line; -i utf-8 makes it read the
    // input as UTF-8.
    QProcess hunspell;
    hunspell.start(QStringLiteral("hunspell"), {QStringLiteral("-d"), QStringLiteral("fr_FR"), QStringLiteral("-l"),
                                               QStringLiteral("-i"), QStringLiteral("utf-8")});
    // A missing hunspell returns one entry instead of an empty list, so the test fails with this
    // hint instead of passing unchecked.
    if (!hunspell.waitForStarted()) return {QStringLiteral("(hunspell is missing: scripts/deps.sh installs it)")};
    hunspell.write(words.join(u'\n').toUtf8());
    // Closing the write channel gives hunspell end of input; without it waitForFinished would wait
    // until its timeout.
    hunspell.closeWriteChannel();
    hunspell.waitForFinished();
    QStringList unknown;
    // Names the dictionary cannot know are dropped, and each remaining word is listed once.
    for (const QString& w : QString::fromUtf8(hunspell.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts))
        if (!kAllowed.contains(w) && !unknown.contains(w)) unknown << w;
    return unknown;
}

// Typographic faults of one text, as short descriptions.
QStringList TypoFaults(const QString& text) {
    struct Rule {
        const char* pattern;
        const char* fault;
    };
    static const Rule rules[] = {
        {"[^\\x{00A0}\\x{202F}][:;?!»](?!//)(?![0-9])", "no non-breaking space before the sign"},
        {"«[^\\x{00A0}]", "no non-breaking space after «"},
        {"\\.\\.", "dots instead of …"},
        {"(^|[\\s(])'|'([\\s.,)]|$)", "straight quotes"},
        {"(^|[.!?\\n]\\s*)A\\s", "A for À"},
        {"\\bEtape\\b|\\bEcart\\b|\\bEtat\\b", "E for É"},
    };
    QStringList faults;
    for (const Rule& r : rules) {
        const QRegularExpression re(QString::fromUtf8(r.pattern));
        const QRegularExpressionMatch m = re.match(text);
        // Only the first match of each rule is reported. The excerpt starts up to 12 characters
        // before the match and is 30 long: a match at 20 shows characters 8 to 37.
        if (m.hasMatch()) faults << QStringLiteral("%1 at « %2 »").arg(QString::fromUtf8(r.fault), text.mid(std::max<qsizetype>(0, m.capturedStart() - 12), 30));
    }
    return faults;
}

TEST(FrenchTextsTest, EveryTextTheUserReadsIsSpelledAndSetInFrench) {
    const QString home = test::EnsureApp();
    QTemporaryDir scratch;
    std::vector<Text> texts;
    ScriptedPrompts prompts;
    // Records the title, filters and labels of each file dialog the wizard opens. No files are
    // scripted, so every dialog counts as cancelled.
    prompts.onFileDialog = [&](QFileDialog& dialog) {
        texts.push_back({QStringLiteral("file dialog"), dialog.windowTitle()});
        texts.push_back({QStringLiteral("file dialog"), dialog.nameFilters().join(u' ')});
        for (QLabel* l : dialog.findChildren<QLabel*>()) texts.push_back({QStringLiteral("file dialog"), l->text()});
    };

    TdmBase dm;
    Wizard wizard(dm);
    wizard.show();
    // Leaves the first page. The browse button then opens the Money file dialog only so that its
    // texts are read.
    wizard.bSuiv->click();
    wizard.bParcourirMNY->click();
    const QString mny = scratch.path() + QStringLiteral("/Budget.mny");
    Touch(mny);
    wizard.eNomFicMNY->setText(mny);
    // Each message the Money page can give.
    for (EchecExport cause : {EchecExport::FichierAbsent, EchecExport::PasFichierMoney, EchecExport::MotDePasseIncorrect,
                              EchecExport::MotDePasseInutile}) {
        // Each cause makes the Money page give its message and stay, recording the message in
        // prompts.messages.
        wizard.verification = cause;
        wizard.bSuiv->click();
    }
    // Drives whatever message the page gives for a 30-character password, with the last cause
    // still set.
    wizard.eMdpMoney->setText(QString(30, u'x'));
    wizard.bSuiv->click();
    wizard.eMdpMoney->setText(QStringLiteral("pw"));
    wizard.verification = EchecExport::Convertisseur;
    wizard.eMdpMoney->clear();
    // Yes answers the question asked for the Convertisseur cause with no password; the ASSERT
    // below proves the wizard then reached page 2.
    prompts.answers = {kIdYes};
    wizard.bSuiv->click();
    ASSERT_EQ(wizard.nbMain->currentIndex(), 2);
    wizard.bParcourir->click();
    // Each message the dossier page can give.
    const QString existing = scratch.path() + QStringLiteral("/Existant.fvd");
    Touch(existing);
    // A bare name, a wrong extension, a missing folder, a folder that is a file, a system folder
    // and an existing file each give their own message. No declines any question, and page 2 is
    // set again in case a click moved on.
    for (const QString& path : {QStringLiteral("Budget.fvd"), scratch.path() + QStringLiteral("/B.txt"),
                                scratch.path() + QStringLiteral("/absent/B.fvd"), existing + QStringLiteral("/B.fvd"),
                                QStringLiteral("/sys/B.fvd"), existing}) {
        prompts.answers = {kIdNo};
        wizard.nbMain->setCurrentIndex(2);
        wizard.eNomFicFVD->setText(path);
        wizard.bSuiv->click();
    }
    // A valid path and a name reach page 4, after which every page has been shown once.
    wizard.eNomFicFVD->setText(scratch.path() + QStringLiteral("/Comptes.fvd"));
    wizard.bSuiv->click();
    wizard.eNom->setText(QStringLiteral("Dupont"));
    wizard.bSuiv->click();
    ASSERT_EQ(wizard.nbMain->currentIndex(), 4);
    Collect(texts, &wizard, QStringLiteral("wizard"));
    int box = 0;
    // Both parts of each recorded message are read. A box is also built from each one for a
    // picture numbered on two digits, "verification-01", "verification-02" and so on.
    for (const MessageRequest& m : prompts.messages) {
        texts.push_back({QStringLiteral("message"), m.instruction});
        texts.push_back({QStringLiteral("message"), m.content});
        // A picture of each box the two pages' checks give.
        const std::unique_ptr<QMessageBox> shown = CreeMessageBox(m);
        shown->show();
        test::SaveScreenshot(shown.get(), QStringLiteral("verification-%1").arg(++box, 2, 10, QChar(u'0')));
    }

    // These dialogs are built directly, since the wizard run above does not open them.
    TfApropos about;
    Collect(texts, &about, QStringLiteral("about"));
    TfChoixClassif choice({QStringLiteral("Projets")});
    Collect(texts, &choice, QStringLiteral("classification"));
    TfErrAppli report;
    Collect(texts, &report, QStringLiteral("error report"));
    for (const QString& line :
         ErreurAppliLines(QStringLiteral("Migr"), QStringLiteral("Stage"), 50, QStringLiteral("x"), QDateTime()))
        texts.push_back({QStringLiteral("error report"), line});

    // The migration window running, then its closing state after a failure and a cancellation.
    for (bool cancelled : {false, true}) {
        // Clears the earlier messages so that only the confirmation asked in this run is recorded.
        prompts.messages.clear();
        // The function replaces the migration run. It marks the run started, asks the confirmation
        // (answered No, since no answers remain) and then sets cancellation from the loop, giving
        // the cancelled and interrupted endings.
        TfMigrationWindow window(nullptr, [&](TfMigration& ctx, VueMigration& view) {
            ctx.bDemarre = true;
            view.MsgConfirmation({"Migration en cours", "Confirmez-vous l'annulation du traitement ?", "x"});
            ctx.bAnnulation = cancelled;
        });
        ChoixAssistant choices;
        choices.sNomFicFVD = scratch.path() + QStringLiteral("/Comptes.fvd");
        choices.sNomFicLog = NomFicLog(choices.sNomFicFVD);
        window.AppliqueChoix(choices);
        Collect(texts, &window, QStringLiteral("migration window"));
        // Runs once the closing state is shown. The close click is queued with a zero timer so it
        // happens after this slot returns, inside exec's event loop.
        QObject::connect(&window, &TfMigrationWindow::FinAffichee, &window, [&] {
            Collect(texts, &window, QStringLiteral("closing state"));
            test::SaveScreenshot(&window, cancelled ? QStringLiteral("migration-fin-annulee")
                                                    : QStringLiteral("migration-fin-interrompue"));
            QTimer::singleShot(0, window.fin->bFermer, &QPushButton::click);
        });
        // Blocks until the queued click closes the window.
        window.exec();
    }

    QStringList faults;
    for (const Text& t : texts)
        for (const QString& f : TypoFaults(t.text)) faults << t.where + QStringLiteral(": ") + f;
    // The same fault can come from the same text read in several places, such as a message's
    // content and its box.
    faults.removeDuplicates();
    EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
    const QStringList unknown = UnknownWords(texts);
    EXPECT_TRUE(unknown.isEmpty()) << "not in the French dictionary: " << unknown.join(QStringLiteral(", ")).toStdString();
    // A lower count means some windows or messages were not collected, which would make the checks
    // above pass on too little.
    EXPECT_GT(texts.size(), 150u) << "the windows were all read";
}

// TypographieFrancaise must add U+00A0 where French needs it and leave URLs and times untouched.
// TypoFaults must catch each fault it looks for and pass correctly set text.
TEST(FrenchTextsTest, TheTypographyRuleSpacesTheSignsThatNeedIt) {
    const std::pair<const char*, const char*> cases[] = {
        {"Nom :", "Nom\u00A0:"},
        {"Continuer ? Oui !", "Continuer\u00A0? Oui\u00A0!"},
        {"« Suivant »", "«\u00A0Suivant\u00A0»"},
        {"https://www.quillmark.fr", "https://www.quillmark.fr"},  // no space, nothing added
        {"10:30", "10:30"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(TypographieFrancaise(QString::fromUtf8(in)), QString::fromUtf8(out)) << in;
    // And the check finds each fault it is there for.
    for (const char* fault : {"Nom:", "Nom :", "Continuer?", "le bouton 'Suivant'", "..convertir..", "A propos de",
                              "Etape 1/4", "«Suivant\u00A0»"})
        EXPECT_FALSE(TypoFaults(QString::fromUtf8(fault)).isEmpty()) << fault;
    for (const char* fine : {"Site\u00A0: https://www.quillmark.fr", "l'extension .mny", "À propos…", "Étape 1/4"})
        EXPECT_TRUE(TypoFaults(QString::fromUtf8(fine)).isEmpty()) << fine;
}

}  // namespace
}  // namespace fvd
