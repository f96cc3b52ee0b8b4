// Shared by the offscreen tests: one QApplication for the whole test program, with the home,
// configuration and documents folders moved to a scratch folder, and a UserPrompts that
// answers from a script and records what was asked.
#pragma once

#include "app/UserPrompts.h"

#include <QString>
#include <QStringList>

#include <deque>
#include <ostream>
#include <functional>
#include <vector>

class QWidget;

// Readable QString values in test failures.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace fvd::test {

// Creates the application on first use; returns the scratch home folder.
QString EnsureApp();

// Saves a picture of the widget under the build folder's screenshots/ and returns its path.
QString SaveScreenshot(QWidget* widget, const QString& name);

class ScriptedPrompts : public UserPrompts {
public:
    ScriptedPrompts() { SetPrompts(this); }
    ~ScriptedPrompts() override { SetPrompts(nullptr); }

    // Answers given to questions in order; a question with no answer left gets No.
    std::deque<int> answers;
    // Paths given to file dialogs in order; none left means cancelled.
    std::deque<QString> files;
    // Called with each modal form instead of showing it; returns its result.
    std::function<int(QDialog&)> onDialog;
    // Called with each file dialog and each message before answering, to look at them.
    std::function<void(QFileDialog&)> onFileDialog;
    std::function<void(const MessageRequest&)> onMessage;

    std::vector<MessageRequest> messages;
    QStringList fileDialogTitles;
    QStringList fileDialogFilters;
    QStringList opened;
    std::vector<Sound> sounds;

    // Accepts every modal form, keeping the text of the application error report in `report`.
    void KeepErrorReport(QString& report);

    int ShowMessage(const MessageRequest& request) override;
    QString ExecFileDialog(QFileDialog& dialog) override;
    int ExecDialog(QDialog& dialog) override;
    void Play(Sound sound) override { sounds.push_back(sound); }
    bool OpenDocument(const QString& path) override {
        opened << path;
        return openSucceeds;
    }
    bool openSucceeds = true;
};

}  // namespace fvd::test
