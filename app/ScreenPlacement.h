// Where top-level windows go: centred on the screen they are on, and always moved so that the
// title bar and the top-left corner stay on the screen's available area, whatever the screen
// size and scale.
#pragma once

#include <QRect>
#include <QSize>

class QWidget;

namespace fvd {

// The window's frame on the screen: its geometry with the frame margins the window system
// tells now. A widget's own frameGeometry() keeps the margins it learnt at its last move, which
// may be from before the window manager framed it.
QRect CadreFenetre(const QWidget* window);

// Centres the window on its screen, then keeps it on that screen. Call once it is shown.
void CentreSurEcran(QWidget* window);

// Moves the window back on its screen when part of its frame lies outside it.
void GardeSurEcran(QWidget* window);

// Gives a shown window a new size, at most its screen's, and centres it for that size at
// once (a window manager tells the new frame only later).
void RedimensionneAuCentre(QWidget* window, QSize size);

// Shrinks a window whose frame is taller or wider than its screen's available area, then
// keeps it on the screen: for a frame the window manager told after the window was sized.
void TientDansEcran(QWidget* window);

}  // namespace fvd
