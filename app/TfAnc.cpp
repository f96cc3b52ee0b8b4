/*
 * Each window installs itself as an application-wide event filter for its lifetime, so it sees key
 * presses before any widget does. It acts only on keys aimed at its own window, and only on
 * Ctrl+Right or Ctrl+Left in the focused line edit. There it selects the next or previous
 * underscore run found by the UnderscoreRuns helpers.
 */
#include "app/TfAnc.h"

#include "app/MainForm.h"
#include "app/UnderscoreRuns.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>

namespace fvd {

// With no parent given, the main form becomes the owner; that is nullptr while none is set.
TfAnc::TfAnc(QWidget* parent) : QDialog(parent ? parent : MainForm()) {
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSize(8);
    // A desktop theme that names its own message-box font gives its face and height.
    const QFont themed = QApplication::font("QMessageBoxLabel");
    // Only a theme font that differs from the application default replaces the Tahoma face. It
    // also replaces the height when it has a point size.
    if (themed != QApplication::font()) {
        font.setFamily(themed.family());
        if (themed.pointSizeF() > 0) font.setPointSizeF(themed.pointSizeF());
    }
    setFont(font);
    // Keys are seen before the focused control gets them.
    qApp->installEventFilter(this);
}

// The filter is removed at destruction so the application stops calling into this window.
TfAnc::~TfAnc() { qApp->removeEventFilter(this); }

bool TfAnc::InThisWindow(QObject* watched) const {
    auto* widget = qobject_cast<QWidget*>(watched);
    // window() climbs to the top-level widget, so controls of a dialog opened above this one do
    // not count.
    return widget && widget->window() == this;
}

bool TfAnc::eventFilter(QObject* watched, QEvent* event) {
    // Returning true consumes the key, so the control never receives it.
    if (event->type() == QEvent::KeyPress && InThisWindow(watched) && FormKeyDown(watched, event))
        return true;
    return QDialog::eventFilter(watched, event);
}

namespace {
QLineEdit* EditOf(QObject* watched) {
    if (auto* edit = qobject_cast<QLineEdit*>(watched)) return edit;
    // An editable combo box gives its line edit; a non-editable one gives nullptr, and the key
    // passes on.
    if (auto* combo = qobject_cast<QComboBox*>(watched)) return combo->lineEdit();
    return nullptr;
}
}  // namespace

bool TfAnc::FormKeyDown(QObject* watched, QEvent* event) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (!(key->modifiers() & Qt::ControlModifier)) return false;
    if (key->key() != Qt::Key_Right && key->key() != Qt::Key_Left) return false;
    // The event reaches the focused control once; later deliveries to its parents are ignored.
    if (watched != QApplication::focusWidget()) return false;
    QLineEdit* edit = EditOf(watched);
    if (!edit) return false;

    TextSelection current{edit->cursorPosition(), 0};
    // With no selection the search starts at the cursor with length 0. A two-character selection
    // at 3 gives {3, 2}.
    if (edit->hasSelectedText()) current = {edit->selectionStart(), int(edit->selectedText().size())};
    const auto run = key->key() == Qt::Key_Right ? NextUnderscoreRun(edit->text(), current)
                                                 : PreviousUnderscoreRun(edit->text(), current);
    // With no run in that direction, the edit's own word jump handles the key.
    if (!run) return false;
    edit->setSelection(run->start, run->length);
    return true;
}

}  // namespace fvd
