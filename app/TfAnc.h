// Base of the program's secondary windows: it stays above the main form, uses the
// program's font and sees keys before its controls, so that Ctrl+Right / Ctrl+Left in an
// edit field or an editable combo box jump between runs of "_" (the key is consumed only
// when a run was found).
#pragma once

#include <QDialog>

namespace fvd {

class TfAnc : public QDialog {
    Q_OBJECT
public:
    // parent defaults to the main form.
    explicit TfAnc(QWidget* parent = nullptr);
    ~TfAnc() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // True when the widget belongs to this window (not to a window opened above it).
    bool InThisWindow(QObject* watched) const;

private:
    bool FormKeyDown(QObject* watched, QEvent* event);
};

}  // namespace fvd
