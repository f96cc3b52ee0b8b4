// The last state of the migration window: what the run did and where its files are. It shows
// the outcome, the count of each kind of item taken over, the rejects grouped by cause with
// what to do in Fintrove, the balance check when it ran (the balances that differ as a table
// whose amounts line up, in the window's own font), the full paths of the dossier and
// the report (only when it exists), a button to open and one to copy each, and one to copy
// the whole summary; an opening that fails is told with the path. All but the bottom buttons
// scroll as one, each section as tall as its content.
#pragma once

#include "migration/contexte/BilanMigration.h"

#include <QWidget>

class QGridLayout;
class QLabel;
class QPushButton;
class QScrollArea;

namespace fvd {

struct TfMigration;
class SelectableText;

// Opens the file or folder with the desktop; when nothing could, says so with the path.
void OuvreDocument(QWidget* owner, const QString& path);

class EtatFinal : public QWidget {
    Q_OBJECT
public:
    explicit EtatFinal(QWidget* parent = nullptr);

    // Fills the state for a finished run; dossierPresent: the dossier file is there to open.
    void Affiche(const TfMigration& ctx, const BilanMigration& bilan, bool dossierPresent);

    // The value shown for a kind ("catégories"); empty when that kind is not shown.
    QString Nombre(const QString& libelle) const;
    // The whole summary as plain text, paths unbroken: what "Copier le résumé" copies.
    QString Resume() const;
    QSize sizeHint() const override;

    QLabel* lMessage = nullptr;
    SelectableText* lNomFicFVD = nullptr;
    SelectableText* lNomFicLog = nullptr;
    SelectableText* lRejets = nullptr;
    SelectableText* lControle = nullptr;       // the check's first line
    QWidget* wSoldes = nullptr;                // the balances that differ, one row each
    SelectableText* lControleSuite = nullptr;  // the check's other lines
    SelectableText* lNomFicControle = nullptr;
    QPushButton* bOuvrirCompteRendu = nullptr;
    QPushButton* bOuvrirDossier = nullptr;
    QPushButton* bAfficherDossier = nullptr;
    QPushButton* bOuvrirControle = nullptr;
    QPushButton* bFermer = nullptr;
    QPushButton* bCopierFVD = nullptr;
    QPushButton* bCopierLog = nullptr;
    QPushButton* bCopierControle = nullptr;
    QPushButton* bCopierResume = nullptr;
    QScrollArea* saContenu = nullptr;

private:
    void Ouvre(const QString& path);
    static void Copie(const QString& text);

    void AfficheControle(const TfMigration& ctx);

    QGridLayout* gComptes = nullptr;
    QGridLayout* gSoldes = nullptr;
    QLabel* lTitreFVD = nullptr;
    QLabel* lTitreLog = nullptr;
    QLabel* lTitreControle = nullptr;
    QString sNomFicFVD, sNomFicLog, sNomFicControle;
    QString sControle;  // the check's summary as the run wrote it, for "Copier le résumé"
};

}  // namespace fvd
