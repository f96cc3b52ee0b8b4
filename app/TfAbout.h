// Base of the about box: product name and version, memory figures and an OK button that
// closes it. On creation the version comes from the running program file and the memory
// figures from the system; the derived box lays the labels out.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace fvd {

class TfAbout : public QDialog {
    Q_OBJECT
public:
    explicit TfAbout(QWidget* parent = nullptr);

    QLabel* lProductName = nullptr;
    QLabel* lProductVersion = nullptr;
    QLabel* lCopyright = nullptr;
    QLabel* PhysMem = nullptr;
    QLabel* FreeRes = nullptr;
    QLabel* lOSVersion = nullptr;
    QPushButton* bOK = nullptr;

protected:
    void showEvent(QShowEvent* event) override;  // centred on the screen, not on its owner

private:
    void FormCreate();
};

}  // namespace fvd
