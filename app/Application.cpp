#include "app/Application.h"

#include "app/UserPrompts.h"

#include "migration/RunView.h"

#include <exception>

namespace fvd {

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {}

void ShowUnhandledException(const char* what) {
    Prompts().Play(Sound::Error);
    Prompts().ShowMessage({MessageKind::Error, QApplication::activeWindow(), QApplication::applicationDisplayName(),
                           QString(), QString::fromUtf8(what ? what : "")});
}

bool Application::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const SilentAbort&) {
        return false;
    } catch (const std::exception& e) {
        ShowUnhandledException(e.what());
    } catch (...) {
        ShowUnhandledException("Erreur inconnue");
    }
    return false;
}

}  // namespace fvd
