/*
 * Adds to TfAnc a modal frame with a help button, centring on every show, and wheel handling. In
 * the same application-wide filter, a wheel turn over this window changes the focused date
 * editor's date through DateAfterWheel instead of scrolling.
 */
#include "app/TfAncModale.h"

#include "app/ScreenPlacement.h"

#include <QApplication>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QWheelEvent>

namespace fvd {

QDate DateAfterWheel(const QDate& date, int delta) {
    int step = delta / 200;
    // Each full 200 units of delta is one day, and any smaller non-zero delta counts as one day. A
    // delta of 120 gives step 1, so one day back; 480 gives two days back; -120 gives one day
    // forward.
    if (step == 0) step = delta > 0 ? 1 : (delta < 0 ? -1 : 0);
    return date.addDays(-step);
}

TfAncModale::TfAncModale(QWidget* parent) : TfAnc(parent) {
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::WindowContextHelpButtonHint);
    setModal(true);
}

void TfAncModale::showEvent(QShowEvent* event) {
    TfAnc::showEvent(event);
    // Unlike TfAbout, it centres on every show, spontaneous or not.
    CentreSurEcran(this);
}

bool TfAncModale::eventFilter(QObject* watched, QEvent* event) {
    // Wheel events are checked here first; keys and everything else go on to TfAnc.
    if (event->type() == QEvent::Wheel && InThisWindow(watched) && FormMouseWheel(event))
        return true;
    return TfAnc::eventFilter(watched, event);
}

namespace {
// The date editor whose text part has the focus, if any.
QDateTimeEdit* FocusedDateEditor() {
    QWidget* focus = QApplication::focusWidget();
    if (auto* editor = qobject_cast<QDateTimeEdit*>(focus)) return editor;
    // A focused line edit counts only as the inner edit of a date editor.
    if (qobject_cast<QLineEdit*>(focus))
        return qobject_cast<QDateTimeEdit*>(focus->parentWidget());
    return nullptr;
}
}  // namespace

bool TfAncModale::FormMouseWheel(QEvent* event) {
    QDateTimeEdit* editor = FocusedDateEditor();
    // The focused editor may belong to another window even when the wheel turned over this one.
    if (!editor || editor->window() != this) return false;
    const int delta = static_cast<QWheelEvent*>(event)->angleDelta().y();
    if (delta == 0) return false;
    QDate date = editor->date();
    // An editor showing its special "empty" text starts from today.
    const bool empty = editor->text().isEmpty() ||
                       (!editor->specialValueText().isEmpty() && date == editor->minimumDate());
    if (empty) date = QDate::currentDate();
    editor->setDate(DateAfterWheel(date, delta));
    return true;
}

}  // namespace fvd
