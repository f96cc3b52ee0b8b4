// Modal variant of TfAnc: a dialog frame centred on the screen, and the mouse wheel changes
// the date of a focused date editor instead of scrolling (one notch away from the user is
// one day back).
#pragma once

#include "app/TfAnc.h"

#include <QDate>

namespace fvd {

// The date after one wheel message of the given delta (120 per notch).
QDate DateAfterWheel(const QDate& date, int delta);

class TfAncModale : public TfAnc {
    Q_OBJECT
public:
    explicit TfAncModale(QWidget* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    bool FormMouseWheel(QEvent* event);
};

}  // namespace fvd
