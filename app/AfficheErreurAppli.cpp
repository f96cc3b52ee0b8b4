/*
 * Builds and shows the application error report. The message is first filled from its format and
 * arguments. It is then laid out as ten lines with the source, routine, code and local time,
 * copied to the clipboard, and shown in a modal dialog. Once that dialog returns, the main form is
 * closed if there is one.
 */
#include "app/AfficheErreurAppli.h"

#include "app/MainForm.h"
#include "app/TfErrExec.h"
#include "app/TypographieFrancaise.h"
#include "app/UserPrompts.h"

#include <QApplication>
#include <QClipboard>
#include <QLocale>
#include <QPlainTextEdit>
#include <QWidget>

namespace fvd {

// The ten entries are in a fixed order, and the empty ones become blank lines once joined with
// '\n'. The third reads source/routine/code, e.g. "Import/Lit/42".
QStringList ErreurAppliLines(const QString& source, const QString& routine, int code,
                             const QString& message, const QDateTime& when) {
    return {
        QString(),
        QStringLiteral("Erreur de l'application"),
        QStringLiteral("%1/%2/%3").arg(source, routine).arg(code),
        QLocale().toString(when, QLocale::ShortFormat),
        QString(),
        message,
        QString(),
        QStringLiteral("Ces informations ont été copiées dans le presse-papiers."),
        QString(),
        Fr("Appuyez sur le bouton « Fermer l'application » pour quitter l'application."),
    };
}

void AfficheErreurAppli(const QString& source, const QString& routine, int code,
                        const std::string& format, const std::vector<FormatArg>& args) {
    std::string message;
    // When the arguments do not fit the format, the raw format is shown with a note, so the report
    // still appears.
    if (!FormatMessage(format, args, message)) message = format + " Arguments are invalid!";

    TfErrAppli form;
    form.mMsg->clear();
    form.mMsg->setPlainText(ErreurAppliLines(source, routine, code, QString::fromStdString(message),
                                             QDateTime::currentDateTime())
                                .join(u'\n'));
    form.mMsg->selectAll();
    // The clipboard gets exactly the text the dialog shows, as the report's eighth line tells the
    // user.
    QApplication::clipboard()->setText(form.mMsg->toPlainText());
    Prompts().ExecDialog(form);

    if (QWidget* main = MainForm()) main->close();
}

}  // namespace fvd
