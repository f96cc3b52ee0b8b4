// Every place where a window waits on the user (message boxes, file dialogs, modal forms,
// sounds, opening a document with the desktop) goes through one replaceable object, so an
// offscreen test can answer in place of the user. The default object shows real dialogs.
#pragma once

#include <QString>

#include <memory>

#include "migration/contexte/VueMigration.h"

class QDialog;
class QFileDialog;
class QMessageBox;
class QWidget;

namespace fvd {

// Button identifiers as the callers know them; Yes and No are the run's own.
constexpr int kIdOk = 1;
constexpr int kIdYes = idYes;
constexpr int kIdNo = idNo;

enum class MessageKind { Error, Confirmation };
enum class Sound { Default, Exclamation, Question, Error };

struct MessageRequest {
    MessageKind kind = MessageKind::Error;
    QWidget* owner = nullptr;
    QString title;
    QString instruction;  // the short bold line
    QString content;      // the longer text under it
};

class UserPrompts {
public:
    virtual ~UserPrompts() = default;
    // Shows the box modally; returns kIdOk for an error box, kIdYes or kIdNo for a question.
    virtual int ShowMessage(const MessageRequest& request);
    // Runs a configured file dialog; returns the chosen path, empty when cancelled.
    virtual QString ExecFileDialog(QFileDialog& dialog);
    // Shows a form modally and returns its result code.
    virtual int ExecDialog(QDialog& dialog);
    virtual void Play(Sound sound);
    // Opens the file or folder with the desktop's default application; false when none could.
    virtual bool OpenDocument(const QString& path);
};

// The box ShowMessage shows for a request: bold instruction, content under it, French buttons.
std::unique_ptr<QMessageBox> CreeMessageBox(const MessageRequest& request);

// The object in use; the default one unless a test installed its own.
UserPrompts& Prompts();
// Installs another object (not owned); nullptr restores the default.
void SetPrompts(UserPrompts* prompts);

}  // namespace fvd
