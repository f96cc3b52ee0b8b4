/*
 * A fatal-error dialog: a white band with the critical icon and a fixed explanation, a read-only
 * bold text area for the message, and one button that accepts. On its first show it plays the
 * error sound and starts a half-second timer that keeps asking the window system to flash the main
 * form. TfErrAppli changes only the title and the font family.
 */
#include "app/TfErrExec.h"

#include "app/MainForm.h"
#include "app/ScreenPlacement.h"
#include "app/UserPrompts.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

namespace fvd {

TfErrExec::TfErrExec(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Erreur d'exécution"));
    setFixedSize(478, 304);

    auto* icon = new QLabel(this);
    // The style's critical icon, drawn at 32 pixels.
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(32, 32));
    icon->setAlignment(Qt::AlignTop);

    QFont bold = font();
    bold.setBold(true);

    auto* explanation = new QLabel(this);
    explanation->setObjectName(QStringLiteral("mExplication"));
    explanation->setFont(bold);
    explanation->setAlignment(Qt::AlignCenter);
    explanation->setWordWrap(true);  // a wider font wraps inside the fixed width
    explanation->setText(QStringLiteral(
        "Une erreur est survenue lors du déroulement de votre programme.\n"
        "Si le problème persiste ou que vos données sont détériorées, "
        "réinstallez votre application et restaurez votre sauvegarde la plus "
        "récente."));

    auto* band = new QWidget(this);
    // Autofill makes the white palette colour paint behind the icon and the explanation.
    band->setAutoFillBackground(true);
    QPalette bandPalette = band->palette();
    bandPalette.setColor(QPalette::Window, Qt::white);
    band->setPalette(bandPalette);
    auto* bandLayout = new QHBoxLayout(band);
    bandLayout->addWidget(icon);
    bandLayout->addWidget(explanation, 1);

    mMsg = new QPlainTextEdit(this);
    mMsg->setObjectName(QStringLiteral("mMsg"));
    // Read-only but still selectable, so the message can be copied.
    mMsg->setReadOnly(true);
    mMsg->setFont(bold);

    bQuitter = new QPushButton(QStringLiteral("Fermer l'application"), this);
    bQuitter->setObjectName(QStringLiteral("bQuitter"));
    bQuitter->setDefault(true);  // Escape closes a dialog too
    connect(bQuitter, &QPushButton::clicked, this, &QDialog::accept);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(bQuitter);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 8);
    layout->addWidget(band);
    auto* body = new QVBoxLayout;
    body->setContentsMargins(8, 0, 8, 0);
    body->addWidget(mMsg, 1);
    body->addLayout(buttons);
    layout->addLayout(body, 1);

    // The timer belongs to the dialog and starts only at the first show.
    Timer1 = new QTimer(this);
    Timer1->setInterval(500);
    connect(Timer1, &QTimer::timeout, this, &TfErrExec::Timer1Timer);
}

void TfErrExec::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!event->spontaneous()) CentreSurEcran(this);
    // bFlash stops later shows from replaying the sound or restarting the timer.
    if (!bFlash) {
        bFlash = true;
        Prompts().Play(Sound::Error);
        Timer1->start();
    }
}

void TfErrExec::Timer1Timer() {
    // Each tick asks for a 400 ms alert. Nothing happens while no main form is set or after it is
    // gone.
    if (QWidget* main = MainForm()) QApplication::alert(main, 400);
}

TfErrAppli::TfErrAppli(QWidget* parent) : TfErrExec(parent) {
    setWindowTitle(QStringLiteral("Erreur de l'application"));
    QFont tahoma = font();
    // Keeps the inherited point size and changes only the face.
    tahoma.setFamily(QStringLiteral("Tahoma"));
    setFont(tahoma);
}

}  // namespace fvd
