// Program entry of the wizard: the application, then the wizard as the main form; the program
// ends when the wizard closes.
#include "app/Application.h"
#include "app/TfMain.h"

int main(int argc, char** argv) {
    fvd::Application app(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("Migration Microsoft Money 2005 vers Fintrove"));
    // The wizard is hidden while the migration window runs; only its closing ends the program.
    QApplication::setQuitOnLastWindowClosed(false);

    // The data module needs no program-wide instance: each run opens the dossier and the
    // exported database in its own context and closes both on every way out.

    fvd::TfMain wizard;
    QObject::connect(&wizard, &fvd::TfMain::Ferme, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    wizard.show();
    return app.exec();
}
