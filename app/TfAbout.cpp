/*
 * Creates the labels and the OK button without a layout, then fills the version and memory labels
 * once in FormCreate. A derived dialog places the widgets and sets the remaining texts.
 */
#include "app/TfAbout.h"

#include "app/ScreenPlacement.h"
#include "app/SystemMemory.h"
#include "app/VersionFichier.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QShowEvent>
#include <QSysInfo>

namespace fvd {

TfAbout::TfAbout(QWidget* parent) : QDialog(parent) {
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    lProductName = new QLabel(this);
    lProductVersion = new QLabel(this);
    lCopyright = new QLabel(this);
    PhysMem = new QLabel(this);
    FreeRes = new QLabel(this);
    // The system name is filled in but kept hidden.
    lOSVersion = new QLabel(QSysInfo::prettyProductName(), this);
    lOSVersion->hide();
    bOK = new QPushButton(QStringLiteral("OK"), this);
    bOK->setObjectName(QStringLiteral("bOK"));
    connect(bOK, &QPushButton::clicked, this, &QDialog::accept);
    FormCreate();
}

void TfAbout::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Only a show the program asked for centres the box; a spontaneous one from the window system
    // keeps the position.
    if (!event->spontaneous()) CentreSurEcran(this);
}

void TfAbout::FormCreate() {
    const MemoryStatus memory = ReadMemoryStatus();
    // The number is grouped by the user's locale, with a no-break space before the unit.
    PhysMem->setText(QLocale().toString(qulonglong(memory.totalKb)) + QStringLiteral("\u00A0Ko"));
    // The share of memory still free, not the share in use.
    FreeRes->setText(QStringLiteral("%1\u00A0%").arg(100 - memory.loadPercent));
    const FileVersion v = VersionFichier(QCoreApplication::applicationFilePath());
    lProductVersion->setText(
        QStringLiteral("Version %1.%2.%3.%4").arg(v.major).arg(v.minor).arg(v.release).arg(v.build));
}

}  // namespace fvd
