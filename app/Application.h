// The application object of the wizard. It loads Qt's French texts whatever the desktop's
// language, so that standard buttons and dialogs read French. It is the default handler of exceptions that leave an
// event handler: the message is shown in an error box and the program goes on; the silent
// abort that follows an application error report is shown by nobody.
#pragma once

#include <QApplication>

namespace fvd {

class Application : public QApplication {
    Q_OBJECT
public:
    Application(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

// Shows an exception's message in the standard error box.
void ShowUnhandledException(const char* what);

}  // namespace fvd
