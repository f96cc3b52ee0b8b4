/*
 * Builds and runs the default dialogs behind every user prompt, and keeps the one pointer that
 * lets a test install its own prompts object. ShowMessage builds its box with CreeMessageBox, runs
 * it modally and maps Qt's answer to the program's identifiers. Prompts returns the installed
 * object or, when none is set, a function-local default created on first use.
 */
#include "app/UserPrompts.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QFileDialog>
#include <QLabel>
#include <QAbstractButton>
#include <QMessageBox>
#include <QUrl>

namespace fvd {

namespace {
QString TexteAffiche(const QString& text) {
    // "\r\r\n" separates paragraphs in the program's texts; a box shows one line break.
    QString shown = text;
    // For "A\r\r\nB" this gives "A\n\nB", a blank line between paragraphs; any lone \r left after
    // that is removed.
    shown.replace(QStringLiteral("\r\r\n"), QStringLiteral("\n\n")).remove(u'\r');
    return shown;
}
}  // namespace

std::unique_ptr<QMessageBox> CreeMessageBox(const MessageRequest& request) {
    const bool question = request.kind == MessageKind::Confirmation;
    auto box = std::make_unique<QMessageBox>(question ? QMessageBox::Question : QMessageBox::Critical,
                                             request.title, QString(),
                                             question ? (QMessageBox::Yes | QMessageBox::No) : QMessageBox::Ok,
                                             request.owner);
    // The instruction is the short bold line; the content the plain text under it.
    box->setTextFormat(Qt::PlainText);
    box->setText(TexteAffiche(request.instruction));
    box->setInformativeText(TexteAffiche(request.content));
    // The labels are found by Qt's internal object names; when one is absent, the box keeps its
    // default look.
    if (auto* instruction = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
        QFont bold = instruction->font();
        bold.setBold(true);
        instruction->setFont(bold);
    }
    if (auto* content = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
        content->setTextFormat(Qt::PlainText);
    // Set here rather than left to a translation that may be missing.
    if (QAbstractButton* b = box->button(QMessageBox::Yes)) b->setText(QStringLiteral("&Oui"));
    if (QAbstractButton* b = box->button(QMessageBox::No)) b->setText(QStringLiteral("&Non"));
    if (QAbstractButton* b = box->button(QMessageBox::Ok)) b->setText(QStringLiteral("OK"));
    return box;
}

int UserPrompts::ShowMessage(const MessageRequest& request) {
    const std::unique_ptr<QMessageBox> box = CreeMessageBox(request);
    const int button = box->exec();
    // An error box reports kIdOk whatever closed it; for a question, anything other than Yes
    // counts as kIdNo.
    if (request.kind != MessageKind::Confirmation) return kIdOk;
    return button == QMessageBox::Yes ? kIdYes : kIdNo;
}

QString UserPrompts::ExecFileDialog(QFileDialog& dialog) {
    // A cancelled dialog, or one accepted with no file selected, gives an empty path.
    if (dialog.exec() != QDialog::Accepted) return {};
    const QStringList files = dialog.selectedFiles();
    return files.isEmpty() ? QString() : files.first();
}

int UserPrompts::ExecDialog(QDialog& dialog) { return dialog.exec(); }

void UserPrompts::Play(Sound) { QApplication::beep(); }

bool UserPrompts::OpenDocument(const QString& path) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

namespace {
UserPrompts& DefaultPrompts() {
    static UserPrompts prompts;
    return prompts;
}
UserPrompts* g_prompts = nullptr;
}  // namespace

// SetPrompts does not take ownership, so an installed object must outlive every call made while it
// is set.
UserPrompts& Prompts() { return g_prompts ? *g_prompts : DefaultPrompts(); }

void SetPrompts(UserPrompts* prompts) { g_prompts = prompts; }

}  // namespace fvd
