/*
 * Builds a fixed-size modal choice with no close button: four explanatory lines, a caption with
 * the combo box of names, the opt-out check box, and OK. Ticking the box greys the caption and the
 * combo box. Choix reads the box first, then the combo index.
 */
#include "app/TfChoixClassif.h"

#include "app/TypographieFrancaise.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace fvd {

TfChoixClassif::TfChoixClassif(const QStringList& names, QWidget* parent) : TfAncModale(parent) {
    setWindowTitle(QStringLiteral("Choix de la classification complémentaire"));
    // CustomizeWindowHint without a close-button hint leaves no close button; with reject() doing
    // nothing, Escape does not close the dialog either.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowContextHelpButtonHint);

    auto* layout = new QVBoxLayout(this);
    // Each string gets its own label, so the text breaks where the strings end.
    for (const char* text : {"Le fichier Microsoft Money 2005 comporte plusieurs classifications complémentaires aux",
                             "catégories et sous-catégories standard.",
                             "Fintrove ne permet l'utilisation que d'une seule classification complémentaire.",
                             "Choisissez la classification à intégrer en tant que classe dans Fintrove :"})
        layout->addWidget(new QLabel(Fr(text), this));

    lClassif = new QLabel(Fr("Classification complémentaire à récupérer :"), this);
    cxlcbClass = new QComboBox(this);
    cxlcbClass->setObjectName(QStringLiteral("cxlcbClass"));
    cxlcbClass->addItems(names);
    // An empty list leaves no current entry, so Choix gives -1 even with the box unticked.
    cxlcbClass->setCurrentIndex(names.isEmpty() ? -1 : 0);
    auto* row = new QHBoxLayout;
    row->addWidget(lClassif);
    row->addWidget(cxlcbClass, 1);
    layout->addLayout(row);

    cbPasClassif = new QCheckBox(QStringLiteral("Ne pas récupérer la classification complémentaire"), this);
    cbPasClassif->setObjectName(QStringLiteral("cbPasClassif"));
    layout->addWidget(cbPasClassif);
    // clicked fires on user action only, not when setChecked is called from code.
    connect(cbPasClassif, &QCheckBox::clicked, this, &TfChoixClassif::cbPasClassifClick);

    bOK = new QPushButton(QStringLiteral("OK"), this);
    bOK->setDefault(true);
    connect(bOK, &QPushButton::clicked, this, &QDialog::accept);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(bOK);
    layout->addLayout(buttons);
    // The size is frozen at the layout's hint once every widget is in place.
    setFixedSize(sizeHint());
}

void TfChoixClassif::cbPasClassifClick() {
    const bool enabled = !cbPasClassif->isChecked();
    lClassif->setEnabled(enabled);
    cxlcbClass->setEnabled(enabled);
}

int TfChoixClassif::Choix() const {
    if (cbPasClassif->isChecked()) return -1;
    // The index follows the order of names, since addItems keeps it.
    return cxlcbClass->currentIndex();
}

}  // namespace fvd
