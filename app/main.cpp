// Program entry of the wizard: the data module first, then the wizard as the main form;
// the program ends when the wizard closes.
#include "app/TfMain.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Quillmark"));
    QApplication::setApplicationName(QStringLiteral("Mny2Fintrove"));
    // The wizard is hidden while the migration window runs; only its closing ends the program.
    QApplication::setQuitOnLastWindowClosed(false);

    // The data module is created with each run's context: the run opens the dossier and the
    // exported database itself and closes both on every way out.

    fvd::TfMain wizard;
    QObject::connect(&wizard, &fvd::TfMain::Ferme, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    wizard.show();
    return app.exec();
}
