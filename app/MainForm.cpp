/*
 * Holds the main form in a QPointer, so MainForm() returns nullptr once that widget has been
 * destroyed.
 */
#include "app/MainForm.h"

#include <QPointer>
#include <QWidget>

namespace fvd {

namespace {
QPointer<QWidget> g_mainForm;
}

QWidget* MainForm() { return g_mainForm.data(); }

void SetMainForm(QWidget* form) { g_mainForm = form; }

}  // namespace fvd
