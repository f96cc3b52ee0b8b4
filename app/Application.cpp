/*
 * Sets French as the default locale and loads Qt's French translation. It also overrides notify so
 * that an exception leaving any event handler is caught. A silent abort is dropped; any other
 * exception plays the error sound and is shown in an error box owned by the active window.
 */
#include "app/Application.h"

#include "app/UserPrompts.h"

#include "migration/contexte/VueMigration.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <QWidget>

#include <exception>

namespace fvd {

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
    // The program speaks French whatever the desktop's language: Qt's own dialogs and
    // buttons too, and numbers and dates take the French forms.
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    auto* qtFrancais = new QTranslator(this);
    // When the translation file is not found, nothing is installed and Qt's texts keep their
    // built-in language.
    if (qtFrancais->load(QStringLiteral("qtbase_fr"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        installTranslator(qtFrancais);
}

void ShowUnhandledException(const char* what) {
    Prompts().Play(Sound::Error);
    QWidget* owner = QApplication::activeWindow();
    // With no active window, the box has no owner and an empty title.
    Prompts().ShowMessage({MessageKind::Error, owner, owner ? owner->windowTitle() : QString(), QString(),
                           QString::fromUtf8(what ? what : "")});
}

bool Application::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const AbandonSilencieux&) {
        return false;
    } catch (const std::exception& e) {
        ShowUnhandledException(e.what());
    } catch (...) {
        ShowUnhandledException("Erreur inconnue");
    }
    // The event is reported as unhandled, and the event loop goes on.
    return false;
}

}  // namespace fvd
