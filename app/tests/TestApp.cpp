// The one QApplication and scripted prompts the offscreen window tests share.
#include "app/tests/TestApp.h"

#include "app/Application.h"
#include "app/TfErrExec.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QWidget>

namespace fvd::test {

QString EnsureApp() {
    // The folder is kept for the life of the program and never deleted, so the paths set below
    // stay valid. Only the first call, when no application exists, sets anything up.
    static QTemporaryDir* home = nullptr;
    if (!qApp) {
        home = new QTemporaryDir;
        // The platform is set before the Application is built, because it is read at construction.
        // A platform already chosen in the environment is kept.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        qputenv("HOME", home->path().toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", (home->path() + "/.config").toLocal8Bit());
        qunsetenv("XDG_DOCUMENTS_DIR");
        QDir(home->path()).mkpath(QStringLiteral("Documents"));
        // argc and argv are static because the application keeps references to them for its whole
        // life.
        static int argc = 1;
        static char name[] = "fvd_app_tests";
        static char* argv[] = {name, nullptr};
        new Application(argc, argv);
    }
    return home->path();
}

QString SaveScreenshot(QWidget* widget, const QString& name) {
    const QString folder = QStringLiteral(FVD_SCREENSHOT_DIR);
    QDir().mkpath(folder);
    const QString path = folder + u'/' + name + QStringLiteral(".png");
    widget->grab().save(path);
    return path;
}

int ScriptedPrompts::ShowMessage(const MessageRequest& request) {
    messages.push_back(request);
    if (onMessage) onMessage(request);
    // Error messages get OK without using up an answer. Other questions take the next answer in
    // order, or No when none are left.
    if (request.kind == MessageKind::Error) return kIdOk;
    if (answers.empty()) return kIdNo;
    const int answer = answers.front();
    answers.pop_front();
    return answer;
}

QString ScriptedPrompts::ExecFileDialog(QFileDialog& dialog) {
    fileDialogTitles << dialog.windowTitle();
    fileDialogFilters << dialog.nameFilters().join(u';');
    if (onFileDialog) onFileDialog(dialog);
    // No scripted path left returns an empty string, which stands for a cancelled dialog.
    if (files.empty()) return {};
    const QString path = files.front();
    files.pop_front();
    return path;
}

void ScriptedPrompts::KeepErrorReport(QString& report) {
    // `report` is captured by reference and must outlive every dialog shown while this handler is
    // set.
    onDialog = [&report](QDialog& dialog) {
        if (auto* form = qobject_cast<TfErrAppli*>(&dialog)) report = form->mMsg->toPlainText();
        return int(QDialog::Accepted);
    };
}

int ScriptedPrompts::ExecDialog(QDialog& dialog) {
    // With no handler, every modal form ends as Rejected.
    if (onDialog) return onDialog(dialog);
    return QDialog::Rejected;
}

}  // namespace fvd::test
