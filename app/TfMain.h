// The migration wizard, the program's main form: five pages collect the Money file and its
// password, the dossier path, the owner's name and the import options, each page checked
// before it is left (the Money file opened with its password, the destination probed as the
// run will); the last page recaps the choices and hands them to the migration window, which
// ends on a closing state telling the outcome. A failed export brings the wizard back on
// page 1, a destination refused at the run's start on page 2, everything kept; otherwise the
// wizard closes, which ends the program. The program's data module goes to each run's context.
#pragma once

#include "migration/contexte/EchecExport.h"

#include <QDialog>
#include <QString>

class QCheckBox;
class QFileDialog;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

namespace fvd {

class TdmBase;

// What the wizard gives the migration window.
struct ChoixAssistant {
    QString sNomFicMNY, sNomFicFVD, sNomFicLog, sMdpMoney, sNom, sPrenom;
    bool bImportTitres = true;
    bool bImportOperTitres = true;
};

// What it reads back once the window has closed.
struct ResultatMigration {
    bool bTrtOK = false;
    bool bAnnulation = false;
    int iNbRejets = 0;
    int iNbWarnings = 0;
    EchecExport eEchecExport = EchecExport::Aucun;  // the export failed: back to page 1
    // The run wrote its report; false when it refused to start (the dossier was in use).
    bool bRapportEcrit = true;
    // The run refused its destination before starting: back to page 2 with this message.
    bool bRefusAuDepart = false;
    QString sRefusInstruction{}, sRefusContenu{};
};

// "C:/D/Budget.fvd" gives "C:/D/Budget_log.txt": the report lies beside the dossier.
QString NomFicLog(const QString& nomFicFVD);

class TfMain : public QDialog {
    Q_OBJECT
public:
    static constexpr int kPageCount = 5;

    explicit TfMain(TdmBase& dmBase, QWidget* parent = nullptr);
    ~TfMain() override;

    void FormShow();
    void MajBoutons();
    void bPrecClick();
    void bSuivClick();
    void bParcourirMNYClick();
    void bParcourirClick();
    void cbVoirMdpMoneyClick();
    void cbImportTitresClick();
    void bAnnulerClick();
    void bAproposClick();

    QStackedWidget* nbMain = nullptr;
    QLineEdit* eNomFicMNY = nullptr;
    QPushButton* bParcourirMNY = nullptr;
    QLineEdit* eMdpMoney = nullptr;
    QCheckBox* cbVoirMdpMoney = nullptr;
    QLineEdit* eNomFicFVD = nullptr;
    QPushButton* bParcourir = nullptr;
    QLineEdit* eNom = nullptr;
    QLineEdit* ePrenom = nullptr;
    QCheckBox* cbImportTitres = nullptr;
    QCheckBox* cbImportOperTitres = nullptr;
    QLabel* lImportOper[5] = {};
    QLabel* lRecap = nullptr;  // page 4: the choices the run will use
    QPushButton* bPrec = nullptr;
    QPushButton* bSuiv = nullptr;
    QPushButton* bAnnuler = nullptr;
    QPushButton* bApropos = nullptr;

signals:
    // Emitted when the wizard closes; the program ends on it.
    void Ferme();

protected:
    // Shows the migration window modally for these choices and returns its outcome.
    virtual ResultatMigration ExecuteMigration(const ChoixAssistant& choices);
    // Opens the Money file with the password through the converter; Convertisseur when it
    // could not tell.
    virtual EchecExport VerifieMoney(const QString& nomFicMNY, const QString& mdpMoney);
    // The program's data module, for the run.
    TdmBase& DmBase() const { return FDmBase; }

    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;  // Escape

private:
    QWidget* CreeIntroduction();
    QWidget* CreeFichierMoney();
    QWidget* CreeFichierFintrove();
    QWidget* CreeOptions();
    QWidget* CreeResume();

    bool ValideFichierMNY();
    bool ValideFichierFVD();
    void MajRecap();
    // Tells what is wrong and selects the field to correct; the page stays.
    void Refuse(QLineEdit* field, const QString& instruction, const QString& content);
    static void Selectionne(QLineEdit* field);
    void ProposeNomFicFVD();
    void Migre();
    // Back on a page after a failed run, its cause told, the field to correct selected.
    void SecondeChance(int page, QLineEdit* field, const QString& instruction, const QString& content);
    QString Titre() const { return windowTitle(); }

    TdmBase& FDmBase;
    bool bSecondeChance = false;
    QString sMnyRetour;  // the Money file of the failed export: its dossier path is kept
};

}  // namespace fvd
