// Program entry of the wizard: the application, then the wizard as the main form; the program
// ends when the wizard closes.
#include "app/Application.h"
#include "app/TfMain.h"
#include "data/TdmBase.h"

int main(int argc, char** argv) {
    fvd::Application app(argc, argv);
    // The wizard is hidden while the migration window runs; only its closing ends the program.
    QApplication::setQuitOnLastWindowClosed(false);

    // The data module comes first and lives as long as the program; the wizard hands it to
    // each run.
    fvd::TdmBase dataModule;

    fvd::TfMain wizard(dataModule);
    QObject::connect(&wizard, &fvd::TfMain::Ferme, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    wizard.show();
    return app.exec();
}
