#include "app/UserPrompts.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QUrl>

namespace fvd {

int UserPrompts::ShowMessage(const MessageRequest& request) {
    const bool question = request.kind == MessageKind::Confirmation;
    QMessageBox box(question ? QMessageBox::Question : QMessageBox::Critical, request.title,
                    request.instruction,
                    question ? (QMessageBox::Yes | QMessageBox::No) : QMessageBox::Ok,
                    request.owner);
    box.setInformativeText(request.content);
    const int button = box.exec();
    if (!question) return kIdOk;
    return button == QMessageBox::Yes ? kIdYes : kIdNo;
}

QString UserPrompts::ExecFileDialog(QFileDialog& dialog) {
    if (dialog.exec() != QDialog::Accepted) return {};
    const QStringList files = dialog.selectedFiles();
    return files.isEmpty() ? QString() : files.first();
}

int UserPrompts::ExecDialog(QDialog& dialog) { return dialog.exec(); }

void UserPrompts::Play(Sound) { QApplication::beep(); }

void UserPrompts::OpenDocument(const QString& path) {
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

namespace {
UserPrompts& DefaultPrompts() {
    static UserPrompts prompts;
    return prompts;
}
UserPrompts* g_prompts = nullptr;
}  // namespace

UserPrompts& Prompts() { return g_prompts ? *g_prompts : DefaultPrompts(); }

void SetPrompts(UserPrompts* prompts) { g_prompts = prompts; }

}  // namespace fvd
