// The choice of the additional classification.
#include "app/TfChoixClassif.h"
#include "app/tests/TestApp.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

namespace fvd {
namespace {

// Choix gives the selected entry's index, or -1 when the "no classification" box is ticked; the
// first entry is selected at the start.
TEST(TfChoixClassifTest, FirstEntryAtFirstAndTheBoxMeansNone) {
    test::EnsureApp();
    TfChoixClassif dialog({QStringLiteral("Projets"), QStringLiteral("Véhicules")});
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Choix de la classification complémentaire"));
    EXPECT_EQ(dialog.Choix(), 0);
    dialog.cxlcbClass->setCurrentIndex(1);
    EXPECT_EQ(dialog.Choix(), 1);

    // Ticking disables the list and its label. Unticking restores the earlier index 1, so the
    // selection survives the toggle.
    dialog.cbPasClassif->click();
    EXPECT_EQ(dialog.Choix(), -1) << "ticked: none, though an entry is selected";
    EXPECT_FALSE(dialog.cxlcbClass->isEnabled());
    EXPECT_FALSE(dialog.lClassif->isEnabled());
    dialog.cbPasClassif->click();
    EXPECT_EQ(dialog.Choix(), 1);
    EXPECT_TRUE(dialog.cxlcbClass->isEnabled());
    test::SaveScreenshot(&dialog, QStringLiteral("choix-classification"));

    // reject is what Escape calls. The dialog stays open, and only OK closes it, with Accepted.
    dialog.reject();  // Escape: there is no cancel
    EXPECT_TRUE(dialog.isVisible());
    dialog.bOK->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), int(QDialog::Accepted));
}

}  // namespace
}  // namespace fvd
