/*
 * Measures a window's frame from its live window handle and uses that frame to place top-level
 * windows within their screen's available area. CentreSurEcran and TientDansEcran both finish with
 * GardeSurEcran, which clamps the position. RedimensionneAuCentre works out the final frame
 * itself, because the window manager reports the new frame only later.
 */
#include "app/ScreenPlacement.h"

#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace fvd {

QRect CadreFenetre(const QWidget* window) {
    const QWindow* handle = window->windowHandle();
    // Without a native window, falls back to the widget's stored frame geometry.
    return handle ? window->geometry().marginsAdded(handle->frameMargins()) : window->frameGeometry();
}

void GardeSurEcran(QWidget* window) {
    QScreen* screen = window->screen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    QRect frame = CadreFenetre(window);
    // Right and bottom first, so that a window larger than the screen keeps its title bar.
    if (frame.right() > area.right()) frame.moveRight(area.right());
    if (frame.bottom() > area.bottom()) frame.moveBottom(area.bottom());
    // Take an area 1920 wide and a frame 2000 wide at left 100. The right clamp gives left -80,
    // then the left clamp gives 0.
    if (frame.left() < area.left()) frame.moveLeft(area.left());
    if (frame.top() < area.top()) frame.moveTop(area.top());
    // The window moves only when clamping changed the corner, compared against a freshly read
    // frame.
    if (frame.topLeft() != CadreFenetre(window).topLeft()) window->move(frame.topLeft());
}

void CentreSurEcran(QWidget* window) {
    if (QScreen* screen = window->screen()) {
        QRect frame = CadreFenetre(window);
        frame.moveCenter(screen->availableGeometry().center());
        window->move(frame.topLeft());
    }
    // Centring a frame larger than the area leaves its corner outside; the clamp pins it back.
    GardeSurEcran(window);
}

void TientDansEcran(QWidget* window) {
    QScreen* screen = window->screen();
    if (!screen) return;
    const QSize area = screen->availableGeometry().size();
    // Only a positive overshoot is taken off the client size. A frame 50 pixels taller than the
    // area loses 50 pixels of height and keeps its width.
    const QSize excess = CadreFenetre(window).size() - area;
    if (excess.width() > 0 || excess.height() > 0)
        window->resize(window->size() - QSize(std::max(excess.width(), 0), std::max(excess.height(), 0)));
    GardeSurEcran(window);
}

void RedimensionneAuCentre(QWidget* window, QSize size) {
    QScreen* screen = window->screen();
    if (!screen) {
        window->resize(size);
        return;
    }
    const QRect area = screen->availableGeometry();
    // The difference is what the frame adds around the client area: the title bar and the borders.
    const QSize decorations = CadreFenetre(window).size() - window->geometry().size();
    // The client size is capped so that, with its decorations, it fits the area.
    size = size.boundedTo(area.size() - decorations);
    QRect frame(QPoint(), size + decorations);
    frame.moveCenter(area.center());
    // Keeps the top-left corner inside the area when the centred frame would start above or left
    // of it.
    frame.moveTopLeft(QPoint(std::max(frame.left(), area.left()), std::max(frame.top(), area.top())));
    window->resize(size);
    window->move(frame.topLeft());
}

}  // namespace fvd
