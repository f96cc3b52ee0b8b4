// Where top-level windows go: centred on the screen they are on, and always moved so that the
// title bar and the top-left corner stay on the screen's available area, whatever the screen
// size and scale.
#pragma once

#include <QSize>

class QWidget;

namespace fvd {

// Centres the window on its screen, then keeps it on that screen. Call once it is shown.
void CentreSurEcran(QWidget* window);

// Moves the window back on its screen when part of its frame lies outside it.
void GardeSurEcran(QWidget* window);

// Gives a shown window a new size, at most its screen's, and centres it for that size at
// once (a window manager tells the new frame only later).
void RedimensionneAuCentre(QWidget* window, QSize size);

}  // namespace fvd
