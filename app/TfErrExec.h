// The window that reports an error the program cannot go past: a fixed explanation at the
// top, the details in mMsg and a single button that closes it. While it is open the main
// form flashes every 500 ms so that the user finds it. TfErrAppli is its application-error
// variant.
#pragma once

#include <QDialog>

class QPlainTextEdit;
class QPushButton;
class QTimer;

namespace fvd {

class TfErrExec : public QDialog {
    Q_OBJECT
public:
    explicit TfErrExec(QWidget* parent = nullptr);

    QPlainTextEdit* mMsg = nullptr;
    QPushButton* bQuitter = nullptr;
    QTimer* Timer1 = nullptr;
    bool bFlash = false;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Timer1Timer();
};

class TfErrAppli : public TfErrExec {
    Q_OBJECT
public:
    explicit TfErrAppli(QWidget* parent = nullptr);
};

}  // namespace fvd
