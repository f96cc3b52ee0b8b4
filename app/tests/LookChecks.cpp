// The look checks shared by the wizard's look tests; LookChecks.h says what each one proves.
#include "app/tests/LookChecks.h"

#include "app/ScreenPlacement.h"
#include "app/tests/TestApp.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QWindow>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QScreen>
#include <QSet>
#include <QWidget>

namespace fvd::test {

// The events processed first let a pending layout run before the size is judged. WaitUntil's
// result is ignored, so after 15 seconds the caller simply carries on.
void WaitShown(QWidget* window) {
    // Mapped, exposed, and framed: a window manager frames a window a moment after it is
    // mapped, later still on a loaded machine, and the offscreen screens here have frames too.
    // What is already posted (a layout to redo after a text changed) runs first in any case.
    QCoreApplication::processEvents();
    WaitUntil(
        [window] {
            const QWindow* handle = window->windowHandle();
            return handle && handle->isExposed() && !window->geometry().isEmpty() && !handle->frameMargins().isNull();
        },
        15000);
}

// The condition is tested before the clock, so one already true returns true at once without
// running events. Each pass runs events for at most 20 ms, and false comes only once more than
// `ms` have elapsed.
bool WaitUntil(const std::function<bool()>& done, int ms) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

QStringList ClippedLabels(QWidget* window) {
    QStringList clipped;
    for (QLabel* label : window->findChildren<QLabel*>()) {
        if (!label->isVisibleTo(window) || label->text().isEmpty()) continue;
        // A mnemonic's "&" is not drawn.
        const QString text = label->buddy() ? QString(label->text()).remove(u'&') : label->text();
        const QRect room = label->contentsRect();
        // The margin counts twice, once for each side. The indent counts once, and only when
        // positive, since a negative value means no indent.
        const int margin = 2 * label->margin() + (label->indent() > 0 ? label->indent() : 0);
        const int width = room.width() - margin;
        int needWidth = 0;
        int needHeight = 0;
        // Rich text relies on the label's own layout. Width is judged only when heightForWidth
        // returns a negative value, meaning no height-for-width, and then from sizeHint; otherwise
        // needWidth stays 0.
        if (label->textFormat() == Qt::RichText) {
            needHeight = label->heightForWidth(room.width());
            needWidth = needHeight < 0 ? label->sizeHint().width() : 0;
        } else if (label->wordWrap()) {
            // Laid out as the label paints it: wrapped at word boundaries within its width.
            needHeight = label->fontMetrics()
                             .boundingRect(QRect(0, 0, std::max(width, 1), 100000),
                                           int(label->alignment()) | Qt::TextWordWrap, text)
                             .height();
            // A single word wider than the label is cut even when wrapping.
            for (const QString& word : text.split(QRegularExpression(QStringLiteral("[\\s\\x{200B}]+")),
                                                         Qt::SkipEmptyParts))
                needWidth = std::max(needWidth, label->fontMetrics().horizontalAdvance(word));
        } else {
            // Plain text is measured by its widest line, and its height is one font line per line:
            // three lines at 16 px need 48.
            for (const QString& line : text.split(u'\n'))
                needWidth = std::max(needWidth, label->fontMetrics().horizontalAdvance(line));
            needHeight = label->fontMetrics().height() * int(text.count(u'\n') + 1);
        }
        // One pixel of slack on each axis: with a width of 200, a need of 201 passes and 202 is
        // reported.
        if (needWidth > width + 1 || needHeight > room.height() + 1)
            clipped << QStringLiteral("'%1' (needs %2x%3, has %4x%5)")
                           .arg(label->text().left(60))
                           .arg(needWidth)
                           .arg(needHeight)
                           .arg(width)
                           .arg(room.height());
    }
    return clipped;
}

QStringList ButtonsNotFrench(QWidget* window) {
    // Texts must match exactly after '&' is removed, so "Suivant >" with an ASCII sign, or an
    // English "Cancel", is reported.
    static const QSet<QString> french = {
        QStringLiteral("Suivant ›"), QStringLiteral("‹ Précédent"), QStringLiteral("Annuler"),
        QStringLiteral("À propos…"), QStringLiteral("Parcourir…"), QStringLiteral("Terminer"),
        QStringLiteral("OK"), QStringLiteral("Oui"), QStringLiteral("Non"), QStringLiteral("Ouvrir"),
        QStringLiteral("Enregistrer"), QStringLiteral("Fermer l'application"), QStringLiteral("Ouvrir le compte rendu"),
        QStringLiteral("Ouvrir le fichier Fintrove"), QStringLiteral("Ouvrir le répertoire"),
        QStringLiteral("Ouvrir le contrôle"), QStringLiteral("Copier"), QStringLiteral("Copier le résumé"),
        QStringLiteral("Fermer")};
    QStringList wrong;
    for (QPushButton* button : window->findChildren<QPushButton*>()) {
        if (!button->isVisibleTo(window)) continue;
        const QString text = QString(button->text()).remove(u'&');
        if (!french.contains(text)) wrong << text;
    }
    return wrong;
}

QStringList HiddenOverflow(QWidget* window) {
    QStringList hidden;
    for (QScrollArea* area : window->findChildren<QScrollArea*>()) {
        if (!area->isVisibleTo(window) || !area->widget()) continue;
        const bool taller = area->widget()->height() > area->viewport()->height();
        const bool wider = area->widget()->width() > area->viewport()->width();
        // The scroll bars' own isVisible is used, not isVisibleTo, so a bar hidden for any reason
        // counts as missing.
        if ((taller && !area->verticalScrollBar()->isVisible()) || (wider && !area->horizontalScrollBar()->isVisible()))
            hidden << QStringLiteral("%1: content %2x%3 in %4x%5")
                          .arg(area->objectName())
                          .arg(area->widget()->width())
                          .arg(area->widget()->height())
                          .arg(area->viewport()->width())
                          .arg(area->viewport()->height());
    }
    return hidden;
}

bool OnScreen(QWidget* window) {
    QScreen* screen = window->screen();
    // A window with no screen counts as off screen. Otherwise the rectangle CadreFenetre gives
    // must lie wholly inside the available area.
    return screen && screen->availableGeometry().contains(CadreFenetre(window));
}

QString Variant() {
    const QString variant = qEnvironmentVariable("FVD_GUI_VARIANT");
    return variant.isEmpty() ? QStringLiteral("default") : variant;
}

void SaveLook(QWidget* window, const QString& name) { SaveScreenshot(window, name + u'-' + Variant()); }

}  // namespace fvd::test
