// The choice of the one additional classification that becomes the dossier's class list.
// Modal, closed only by "OK"; the answer is the index of the chosen entry, or -1 when the
// user ticked "Ne pas récupérer la classification complémentaire".
#pragma once

#include "app/TfAncModale.h"

#include <QStringList>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

namespace fvd {

class TfChoixClassif : public TfAncModale {
    Q_OBJECT
public:
    // names: the classifications in table order; the first is selected at first.
    explicit TfChoixClassif(const QStringList& names, QWidget* parent = nullptr);

    int Choix() const;  // index into names, or -1

    QLabel* lClassif = nullptr;
    QComboBox* cxlcbClass = nullptr;
    QCheckBox* cbPasClassif = nullptr;
    QPushButton* bOK = nullptr;

    void reject() override {}  // no cancel: only "OK" closes it

private:
    void cbPasClassifClick();
};

}  // namespace fvd
