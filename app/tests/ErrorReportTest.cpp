// The application error report and the two ordinary boxes.
#include "app/AfficheErreurAppli.h"
#include "app/MainForm.h"
#include "app/MessageBoxes.h"
#include "app/TfErrExec.h"
#include "app/tests/TestApp.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QLocale>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

namespace fvd {
namespace {

// The ten lines are: blank, the caption, unit/method/line joined by slashes, the time in the
// locale's short format, blank, the message, blank, the clipboard note, blank, and the closing
// instruction with no-break spaces inside the guillemets.
TEST(ErrorReportTest, TenLinesInOrder) {
    const QDateTime when(QDate(2026, 3, 5), QTime(14, 7));
    const QStringList lines = ErreurAppliLines(QStringLiteral("DmDoss"), QStringLiteral("w_TauxChange"), 10,
                                               QStringLiteral("Taux de change non trouvé entre USD et EUR"), when);
    const QStringList expected = {
        QString(),
        QStringLiteral("Erreur de l'application"),
        QStringLiteral("DmDoss/w_TauxChange/10"),
        QLocale().toString(when, QLocale::ShortFormat),
        QString(),
        QStringLiteral("Taux de change non trouvé entre USD et EUR"),
        QString(),
        QStringLiteral("Ces informations ont été copiées dans le presse-papiers."),
        QString(),
        QStringLiteral("Appuyez sur le bouton «\u00A0Fermer l'application\u00A0» pour quitter l'application."),
    };
    EXPECT_EQ(lines, expected);
}

// The plain widget is registered as the main form so that the report can close it; the clipboard
// is cleared first so that its text afterwards can only come from the report.
TEST(ErrorReportTest, ShowsCopiesFlashesAndClosesTheMainForm) {
    test::EnsureApp();
    test::ScriptedPrompts prompts;
    QWidget mainForm;
    mainForm.show();
    SetMainForm(&mainForm);
    QApplication::clipboard()->clear();

    struct Case {
        std::string format;
        std::vector<FormatArg> args;
        QString message;
    };
    // Each case pairs a printf-style format and its arguments with the message line expected: %d
    // takes an int64_t and %s a std::string, and a string given for %d leaves the format as
    // written followed by "Arguments are invalid!".
    const Case cases[] = {
        {"Erreur handle devise \"from\" %d non trouvé", {int64_t(42)}, "Erreur handle devise \"from\" 42 non trouvé"},
        {"Erreur handle devise %d non trouvé pour le compte '%s'", {int64_t(7), std::string("Épargne")},
         "Erreur handle devise 7 non trouvé pour le compte 'Épargne'"},
        {"Doublon %d", {std::string("pas un nombre")}, "Doublon %d Arguments are invalid!"},
    };
    for (const Case& c : cases) {
        // Shown again on each pass because the previous case closed it.
        mainForm.show();
        QString shown;
        QString caption;
        bool timerRunning = false;
        // The scripted prompts hand each modal dialog to this hook; any dialog that is not the
        // report is rejected. The report is shown so that its timer can be read, then its text and
        // caption are kept and its quit button pressed, whose result becomes the dialog's answer.
        prompts.onDialog = [&](QDialog& dialog) {
            auto* form = qobject_cast<TfErrAppli*>(&dialog);
            if (!form) return int(QDialog::Rejected);
            caption = form->windowTitle();
            form->show();
            // The form must be flashing, with its timer running at 500 ms.
            timerRunning = form->bFlash && form->Timer1->isActive() && form->Timer1->interval() == 500;
            shown = form->mMsg->toPlainText();
            test::SaveScreenshot(form, QStringLiteral("erreur-application"));
            form->bQuitter->click();
            return form->result();
        };
        AfficheErreurAppli(QStringLiteral("Migr"), QStringLiteral("ImporteACCT"), 50, c.format, c.args);
        const QStringList lines = shown.split(u'\n');
        ASSERT_EQ(lines.size(), 10) << c.format;
        EXPECT_EQ(lines[2], QStringLiteral("Migr/ImporteACCT/50"));
        EXPECT_EQ(lines[5], c.message) << c.format;
        EXPECT_EQ(QApplication::clipboard()->text(), shown) << "the clipboard holds the same lines";
        EXPECT_EQ(caption, QStringLiteral("Erreur de l'application"));
        EXPECT_TRUE(timerRunning);
        EXPECT_FALSE(mainForm.isVisible()) << "the main form is closed";
    }
    // Only the first sound is checked: the error sound.
    ASSERT_FALSE(prompts.sounds.empty());
    EXPECT_EQ(prompts.sounds.front(), Sound::Error);
    // Unregistered because mainForm is a local that is destroyed when the test ends.
    SetMainForm(nullptr);
}

TEST(MessageBoxesTest, ErrorAndQuestionCarryTheirTextsAndAnswers) {
    test::EnsureApp();
    test::ScriptedPrompts prompts;
    // The confirmations take the scripted answers in order, Yes then No; the error box answers Ok.
    prompts.answers = {kIdYes, kIdNo};
    EXPECT_EQ(MsgErreur(nullptr, QStringLiteral("T"), QStringLiteral("I"), QStringLiteral("C")), kIdOk);
    EXPECT_EQ(MsgConfirmation(nullptr, QStringLiteral("T2"), QStringLiteral("I2"), QString()), kIdYes);
    EXPECT_EQ(MsgConfirmation(nullptr, QStringLiteral("T2"), QStringLiteral("I2"), QString()), kIdNo);
    ASSERT_EQ(prompts.messages.size(), 3u);
    EXPECT_EQ(prompts.messages[0].kind, MessageKind::Error);
    EXPECT_EQ(prompts.messages[0].content, QStringLiteral("C"));
    EXPECT_EQ(prompts.messages[1].kind, MessageKind::Confirmation);
    EXPECT_EQ(prompts.messages[1].title, QStringLiteral("T2"));
    // One sound per box: an exclamation for the error and a question for each confirmation.
    EXPECT_EQ(prompts.sounds, (std::vector<Sound>{Sound::Exclamation, Sound::Question, Sound::Question}));
}

TEST(MessageBoxesTest, RealBoxesReturnTheWindowsIdentifiers) {
    test::EnsureApp();
    // The default prompts show a real box; a timer presses its button.
    struct Case {
        MessageKind kind;
        QMessageBox::StandardButton button;
        int expected;
    };
    const Case cases[] = {{MessageKind::Error, QMessageBox::Ok, kIdOk},
                          {MessageKind::Confirmation, QMessageBox::Yes, kIdYes},
                          {MessageKind::Confirmation, QMessageBox::No, kIdNo}};
    for (const Case& c : cases) {
        // The zero timer fires once the box's own event loop runs, inside ShowMessage; it presses
        // the case's button if the visible box has it and rejects the box otherwise. The lambda
        // holds c by reference, which is valid because it fires before the loop moves on.
        QTimer::singleShot(0, [&] {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<QMessageBox*>(top);
                if (box && box->isVisible() && box->button(c.button)) box->button(c.button)->click();
                else if (box && box->isVisible()) box->reject();
            }
        });
        // The identifier returned must match the button pressed.
        EXPECT_EQ(Prompts().ShowMessage({c.kind, nullptr, "T", "I", "C"}), c.expected) << c.expected;
    }
}

class Throwing : public QObject {
public:
    bool event(QEvent* e) override {
        // Throws out of the event handler for any QEvent::User event; other events take the normal
        // path.
        if (e->type() == QEvent::User) throw std::runtime_error("Taux introuvable - Native error: 00010");
        return QObject::event(e);
    }
};

TEST(ApplicationTest, ExceptionLeavingAHandlerIsShownAndTheProgramGoesOn) {
    test::EnsureApp();
    test::ScriptedPrompts prompts;
    Throwing object;
    QEvent event(QEvent::User);
    // Reaching the checks shows the exception did not escape sendEvent; it must arrive as one
    // error box whose content is the exception's text.
    QCoreApplication::sendEvent(&object, &event);
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0].kind, MessageKind::Error);
    EXPECT_EQ(prompts.messages[0].content, QStringLiteral("Taux introuvable - Native error: 00010"));
}

}  // namespace
}  // namespace fvd
