/*
 * Lays out TfAbout's widgets in a fixed 524 by 481 box: a banner across the top, OK just below it,
 * then the logo beside a column of product text, contacts, memory figures and a legal notice. The
 * background takes the palette's base colour and the font is 8-point Tahoma.
 */
#include "app/TfApropos.h"

#include "app/Pictures.h"
#include "app/TypographieFrancaise.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace fvd {

TfApropos::TfApropos(QWidget* parent) : TfAbout(parent) {
    setWindowTitle(QStringLiteral("À propos de"));
    // The size is fixed, so longer texts must wrap rather than grow the window.
    setFixedSize(524, 481);
    setAutoFillBackground(true);
    QPalette windowPalette = palette();
    // The window colour becomes the base colour, and autofill makes it paint behind every label.
    windowPalette.setColor(QPalette::Window, windowPalette.color(QPalette::Base));
    setPalette(windowPalette);
    QFont tahoma(QStringLiteral("Tahoma"));
    tahoma.setPointSize(8);
    setFont(tahoma);

    auto* banner = new QLabel(this);
    // The banner spans the dialog's full width, 60 pixels high.
    banner->setPixmap(HorizontalBanner(524, 60));

    auto* logo = new QLabel(this);
    logo->setPixmap(ProductLogo(64));
    logo->setAlignment(Qt::AlignTop | Qt::AlignHCenter);

    // The bold font comes from the Tahoma font set just above.
    QFont bold = font();
    bold.setBold(true);
    lProductName->setText(QStringLiteral("Convertisseur Microsoft Money 2005 vers Fintrove"));
    lProductName->setFont(bold);
    lCopyright->setText(QStringLiteral("© Quillmark Logiciels. Tous droits réservés."));

    // Labels wrap rather than cut their text when the font is wider than planned.
    auto line = [this](const QString& text) {
        auto* label = new QLabel(TypographieFrancaise(text), this);
        label->setWordWrap(true);
        return label;
    };
    lProductName->setWordWrap(true);
    auto* text = new QVBoxLayout;
    text->addWidget(lProductName);
    text->addWidget(lProductVersion);
    text->addWidget(lCopyright);
    text->addSpacing(8);
    text->addWidget(line(Fr("Site internet officiel : https://www.quillmark.fr")));
    text->addWidget(line(Fr("Assistance technique : support@quillmark.fr")));
    text->addSpacing(8);
    text->addWidget(line(QStringLiteral("Cet assistant permet de récupérer les données issues de Microsoft Money 2005 "
                                        "dans Fintrove 9.6 ou version supérieure.")));
    // An empty label, a blank line between the two paragraphs.
    text->addWidget(line(QString()));
    text->addWidget(line(QStringLiteral("Microsoft et Microsoft Money sont des marques déposées par Microsoft Corp.")));
    text->addSpacing(8);
    auto* memory = new QGridLayout;
    // Short captions kept on one line beside their figures.
    auto caption = [this](const QString& text) { return new QLabel(text, this); };
    memory->addWidget(caption(Fr("Mémoire physique totale :")), 0, 0);
    memory->addWidget(PhysMem, 0, 1);
    memory->addWidget(caption(Fr("Mémoire disponible :")), 1, 0);
    memory->addWidget(FreeRes, 1, 1);
    // Column 2 takes the spare width, so captions and figures stay packed to the left.
    memory->setColumnStretch(2, 1);
    text->addLayout(memory);
    // The stretch pushes the legal notice to the bottom of the column.
    text->addStretch();

    QFont small(QStringLiteral("Arial"));
    small.setPointSize(7);
    QLabel* legal = line(QStringLiteral(
        "Avertissement : ce logiciel est protégé par la loi relative au droit d'auteur et par "
        "les conventions internationales. Toute reproduction ou distribution partielle ou totale "
        "du logiciel, par quelque moyen que ce soit, est strictement interdite. Toute personne "
        "ne respectant pas ces dispositions se rendra coupable du délit de contrefaçon."));
    // The notice wraps like the other lines but in 7-point Arial.
    legal->setFont(small);
    text->addWidget(legal);

    auto* top = new QHBoxLayout;
    top->addStretch();
    top->addWidget(bOK);
    // As the default button, OK answers Enter.
    bOK->setDefault(true);

    auto* body = new QHBoxLayout;
    body->addWidget(logo);
    // The text column takes all spare width; the logo keeps its own.
    body->addLayout(text, 1);

    auto* layout = new QVBoxLayout(this);
    // No side margins outside, so the banner reaches both edges; the inner layout adds 12 pixels
    // on each side for the rest.
    layout->setContentsMargins(0, 0, 0, 8);
    layout->addWidget(banner);
    auto* inner = new QVBoxLayout;
    inner->setContentsMargins(12, 0, 12, 0);
    inner->addLayout(top);
    inner->addLayout(body, 1);
    layout->addLayout(inner, 1);
}

}  // namespace fvd
