// What a user sees of one window, checked the same way for every page and dialog: texts that
// fit their labels (font metrics against geometry), push buttons that read French, the window
// on its screen; and a picture of it, named after the language, screen and scale under test.
#pragma once

#include <functional>

#include <QString>
#include <QStringList>

class QWidget;

namespace fvd::test {

// Lets the window be mapped, exposed and framed (by the window manager under X11); waits on
// that, however loaded the machine, up to a bound far above any normal wait.
void WaitShown(QWidget* window);
// Lets events run until `done` holds or `ms` have passed; returns whether it holds. A window
// manager on a loaded machine may place a window well after it was shown.
bool WaitUntil(const std::function<bool()>& done, int ms = 10000);

// Labels whose text does not fit, as "text (needs N, has M)".
QStringList ClippedLabels(QWidget* window);

// Visible push buttons whose text is not one the program shows in French.
QStringList ButtonsNotFrench(QWidget* window);

// Scroll areas whose content is larger than their view without the scroll bar to reach it.
QStringList HiddenOverflow(QWidget* window);

// True when the window's frame lies inside its screen's available area.
bool OnScreen(QWidget* window);

// The variant under test, from FVD_GUI_VARIANT ("default" when unset).
QString Variant();

// Saves the window's picture as "<name>-<variant>.png" under the build folder.
void SaveLook(QWidget* window, const QString& name);

}  // namespace fvd::test
