/*
 * Runs a five-page wizard (introduction, Money file, Fintrove file, options, summary) held in a
 * stacked widget and moved by Précédent and Suivant. MajBoutons recomputes the button states after
 * every page change or field edit. Suivant checks page 1 (password length, then the Money file
 * through the converter) and page 2 (the dossier path) before it advances. On the last page Migre
 * hides the wizard, gathers the fields into a ChoixAssistant and runs the migration window
 * modally. A failed export or a refused destination reshows the wizard on the page to correct, and
 * the bSecondeChance flag stops showEvent from resetting it to the first page.
 */
#include "app/TfMain.h"

#include "app/LitRegistre.h"
#include "app/MainForm.h"
#include "app/MessageBoxes.h"
#include "app/Pictures.h"
#include "app/ScreenPlacement.h"
#include "app/TfApropos.h"
#include "app/TfMigrationWindow.h"
#include "app/Trim.h"
#include "app/UserPrompts.h"
#include "app/WizardPageParts.h"
#include "app/TypographieFrancaise.h"
#include "migration/lancement/ExporteConvertisseur.h"
#include "migration/lancement/MotDePasseMoney.h"
#include "migration/lancement/VerifieDestination.h"
#include "migration/lancement/VerifieFichierMoney.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace fvd {

namespace {

// Indexed by page position. The order must match the pages array built in the constructor and the
// page numbers 0 to 4 that MajBoutons and bSuivClick test.
const char* const kPageNames[TfMain::kPageCount] = {"Introduction", "FichierMoney",
                                                     "FichierFintrove", "Options", "Resume"};

// At least one character is kept, so "/" stays "/". For example, "C:/Docs//" loses both slashes
// and becomes "C:/Docs".
QString WithoutTrailingSeparator(QString path) {
    while (path.size() > 1 && (path.endsWith(u'/') || path.endsWith(u'\\'))) path.chop(1);
    return path;
}

// The extension with its dot, taken after the last path delimiter; empty when none.
QString FileExtension(const QString& path) {
    const qsizetype dot = path.lastIndexOf(u'.');
    // A dot before the last delimiter belongs to a folder. For example, "C:/a.b/file" has its dot
    // at 5 and its cut at 6, so the result is empty. "C:/dir/x.fvd" gives ".fvd", and a trailing
    // dot as in "x." gives ".".
    const qsizetype cut = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    return dot > cut ? path.mid(dot) : QString();
}

}  // namespace

// Replaces the last suffix with "_log.txt". For example, "C:/d/comptes.fvd" has suffix "fvd",
// gives base "C:/d/comptes" and returns "C:/d/comptes_log.txt". With no suffix, the whole name is
// the base. With a trailing dot, as in "comptes.", the suffix is empty but the dot is dropped by
// the left() branch, giving "comptes_log.txt".
QString NomFicLog(const QString& nomFicFVD) {
    const QFileInfo info(nomFicFVD);
    const QString suffix = info.suffix();
    const QString base = suffix.isEmpty() && !info.fileName().endsWith(u'.')
                             ? nomFicFVD
                             : nomFicFVD.left(nomFicFVD.size() - suffix.size() - 1);
    return base + QStringLiteral("_log.txt");
}

// FDmBase is a reference held for the wizard's lifetime and handed to each migration window in
// ExecuteMigration.
TfMain::TfMain(TdmBase& dmBase, QWidget* parent) : QDialog(parent), FDmBase(dmBase) {
    setWindowTitle(QStringLiteral("Assistant de récupération de données Microsoft Money 2005 dans Fintrove 9.6"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    // The pages are laid out for this one size; the window cannot be resized.
    setFixedSize(755, 468);
    // The texts are laid out for a small sans-serif face; a larger default would cut them.
    QFont tahoma(QStringLiteral("Tahoma"));
    tahoma.setPointSize(8);
    setFont(tahoma);
    // Registers this dialog as the main form. The destructor clears the registration only if it
    // still points here.
    SetMainForm(this);

    nbMain = new QStackedWidget(this);
    nbMain->setObjectName(QStringLiteral("nbMain"));
    // The creation order gives the page indices 0 to 4. The Cree functions also create the fields
    // and buttons that the connect calls below use, so they must run first.
    QWidget* pages[] = {CreeIntroduction(), CreeFichierMoney(), CreeFichierFintrove(),
                        CreeOptions(), CreeResume()};
    for (int i = 0; i < kPageCount; ++i) {
        pages[i]->setObjectName(QString::fromLatin1(kPageNames[i]));
        nbMain->addWidget(pages[i]);
    }

    bApropos = new QPushButton(Fr("À pr&opos…"), this);
    bPrec = new QPushButton(QStringLiteral("‹ &Précédent"), this);
    bSuiv = new QPushButton(QStringLiteral("&Suivant ›"), this);
    bAnnuler = new QPushButton(QStringLiteral("Annuler"), this);
    for (QPushButton* button : {bPrec, bSuiv, bAnnuler}) button->setMinimumWidth(90);
    // Enter and Space press the button that has the focus; from a field or a box, Enter
    // means "Suivant".
    for (QPushButton* button : findChildren<QPushButton*>()) button->setAutoDefault(true);
    bSuiv->setDefault(true);

    auto* separator = new QFrame(this);
    separator->setFrameShape(QFrame::HLine);
    separator->setFrameShadow(QFrame::Sunken);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(12, 4, 12, 10);
    buttons->addWidget(bApropos);
    buttons->addStretch();
    buttons->addWidget(bPrec);
    buttons->addWidget(bSuiv);
    buttons->addSpacing(12);
    buttons->addWidget(bAnnuler);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(nbMain, 1);
    layout->addWidget(separator);
    layout->addLayout(buttons);

    connect(bPrec, &QPushButton::clicked, this, &TfMain::bPrecClick);
    connect(bSuiv, &QPushButton::clicked, this, &TfMain::bSuivClick);
    connect(bAnnuler, &QPushButton::clicked, this, &TfMain::bAnnulerClick);
    connect(bApropos, &QPushButton::clicked, this, &TfMain::bAproposClick);
    connect(bParcourirMNY, &QPushButton::clicked, this, &TfMain::bParcourirMNYClick);
    connect(bParcourir, &QPushButton::clicked, this, &TfMain::bParcourirClick);
    connect(cbVoirMdpMoney, &QCheckBox::clicked, this, &TfMain::cbVoirMdpMoneyClick);
    connect(cbImportTitres, &QCheckBox::clicked, this, &TfMain::cbImportTitresClick);
    // Every edit to a required field re-evaluates whether Suivant is enabled on the current page.
    for (QLineEdit* edit : {eNomFicMNY, eNomFicFVD, eNom, ePrenom})
        connect(edit, &QLineEdit::textChanged, this, &TfMain::MajBoutons);
    for (QLineEdit* edit : {eNom, ePrenom})
        connect(edit, &QLineEdit::editingFinished, this,
                [edit] { edit->setText(TrimLowChars(edit->text())); });
    // Sets the initial button state for page 0 before the first show.
    MajBoutons();
}

TfMain::~TfMain() {
    // Another form may have registered itself since; only this dialog's own registration is
    // removed.
    if (MainForm() == this) SetMainForm(nullptr);
}

QWidget* TfMain::CreeIntroduction() {
    auto* page = new QWidget(this);
    auto* banner = new QLabel(page);
    banner->setPixmap(VerticalBanner(145, 410));
    // The banner column keeps a fixed width of 145, and the text column takes the rest through the
    // stretch factor given below.
    banner->setFixedWidth(145);
    banner->setAlignment(Qt::AlignTop);

    auto* body = new QVBoxLayout;
    body->setContentsMargins(16, 8, 16, 8);
    body->setSpacing(2);
    auto* logos = new QHBoxLayout;
    logos->addStretch();
    auto* logo = new QLabel(page);
    logo->setPixmap(ProductLogo(40));
    logos->addWidget(logo);
    body->addLayout(logos);

    QLabel* title = Line(page, "Assistant de migration depuis Microsoft Money 2005");
    QFont big = title->font();
    big.setBold(true);
    // The title is the page's base font, made bold and 1.4 times larger.
    big.setPointSizeF(big.pointSizeF() * 1.4);
    title->setFont(big);
    body->addWidget(title);
    body->addSpacing(12);
    AddLines(body, page, {"Bienvenue dans l'assistant de migration de vos données Microsoft Money 2005 !"});
    body->addSpacing(8);
    AddParagraph(body, page,
             {"Cet assistant va vous permettre de récupérer facilement dans la version 9.6 ou supérieure de",
              "Fintrove vos données issues de Microsoft Money 2005 ou de Microsoft Money",
              "Suite Financière 2005."});
    body->addSpacing(8);
    AddParagraph(body, page,
             {"Vous aurez besoin de votre fichier de données Microsoft Money 2005 (fichier portant l'extension",
              ".mny) puis de vous laisser guider par l'assistant. Un fichier au format Fintrove",
              "sera créé à l'issue de la migration."});
    body->addSpacing(8);
    AddParagraph(body, page,
             {"Seules les transactions bancaires et de titres ainsi que les catégories et sous-catégories, les comptes,",
              "les titres et leurs valeurs, les devises et leurs cours ainsi que les tiers seront récupérés par cet assistant."});
    body->addSpacing(8);
    QLabel* marks = Paragraph(page, {"* Microsoft, Microsoft Money 2005 et Microsoft Money Suite Financière 2005 sont des marques déposées",
                                     "de Microsoft Corporation."});
    QFont italic = marks->font();
    italic.setItalic(true);
    marks->setFont(italic);
    body->addWidget(marks);
    body->addStretch();
    AddLines(body, page, {"Cliquez sur le bouton « Suivant » pour démarrer."});

    auto* layout = new QHBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(banner);
    layout->addLayout(body, 1);
    return page;
}

QWidget* TfMain::CreeFichierMoney() {
    auto* page = new QWidget(this);
    QVBoxLayout* body = PageWithHeader(page, "Sélectionnez le fichier Microsoft Money 2005 à convertir",
                                       "Étape 1/4");
    AddLines(body, page,
             {"Choisissez le fichier à convertir en cliquant sur le bouton « Parcourir… » ou tapez son chemin.",
              "Seuls les fichiers Microsoft Money 2005 ou Microsoft Money 2005 Suite Financière sont compatibles.",
              "Les fichiers de données Microsoft Money portent l'extension .MNY."});
    body->addSpacing(10);
    eNomFicMNY = new QLineEdit(page);
    eNomFicMNY->setObjectName(QStringLiteral("eNomFicMNY"));
    QLabel* fileLabel = Line(page, "&Fichier Microsoft Money :");
    // The "&" in the text marks the mnemonic, and setBuddy makes that shortcut move the focus to
    // the file field.
    fileLabel->setTextFormat(Qt::AutoText);
    fileLabel->setBuddy(eNomFicMNY);
    body->addWidget(fileLabel);
    bParcourirMNY = new QPushButton(Fr("Pa&rcourir…"), page);
    bParcourirMNY->setObjectName(QStringLiteral("bParcourirMNY"));
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(eNomFicMNY, 1);
    fileRow->addWidget(bParcourirMNY);
    body->addLayout(fileRow);
    AddLines(body, page,
             {"Cliquez sur le bouton « Parcourir… » pour sélectionner facilement un répertoire et le fichier à convertir."});
    body->addSpacing(10);
    QLabel* passport = Paragraph(
        page, {"Si votre fichier Microsoft Money est protégé par un Passeport Microsoft ou LiveID, vous devez supprimer ce mot de passe depuis Microsoft",
               "Money (menu Fichier | Gestion des mots de passe), sinon votre fichier sera illisible par l'outil de conversion. Si votre fichier est seulement",
               "protégé par un mot de passe simple sans Passeport Microsoft ou LiveID, saisissez-le ci-dessous :"});
    QFont small = passport->font();
    // The passport warning is set at 0.85 of the page font so that its three long lines fit the
    // fixed width.
    small.setPointSizeF(small.pointSizeF() * 0.85);
    passport->setFont(small);
    body->addWidget(passport);
    body->addSpacing(6);
    eMdpMoney = new QLineEdit(page);
    eMdpMoney->setObjectName(QStringLiteral("eMdpMoney"));
    QLabel* passwordLabel = Line(page, "&Mot de passe du fichier Microsoft Money :");
    passwordLabel->setTextFormat(Qt::AutoText);
    passwordLabel->setBuddy(eMdpMoney);
    body->addWidget(passwordLabel);
    // The password is masked by default; cbVoirMdpMoneyClick switches the echo mode when the box
    // is clicked.
    eMdpMoney->setEchoMode(QLineEdit::Password);
    eMdpMoney->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));  // "*"
    cbVoirMdpMoney = new QCheckBox(QStringLiteral("&Voir le mot de passe"), page);
    cbVoirMdpMoney->setObjectName(QStringLiteral("cbVoirMdpMoney"));
    auto* passwordRow = new QHBoxLayout;
    passwordRow->addWidget(eMdpMoney);
    passwordRow->addWidget(cbVoirMdpMoney);
    passwordRow->addStretch();
    body->addLayout(passwordRow);
    body->addStretch();
    AddLines(body, page, {"Cliquez sur le bouton « Suivant » pour continuer."});
    return page;
}

QWidget* TfMain::CreeFichierFintrove() {
    auto* page = new QWidget(this);
    QVBoxLayout* body = PageWithHeader(page, "Choisissez le nom du fichier de votre dossier de comptes Fintrove",
                                       "Étape 2/4");
    AddLines(body, page,
             {"Choisissez le nom du fichier de comptes Fintrove.",
              "Les fichiers Fintrove portent l'extension .FVD."});
    body->addSpacing(8);
    AddParagraph(body, page,
             {"Dans ce fichier sera stocké l'ensemble des données nécessaires à la constitution de votre dossier de comptes,",
              "comme les comptes, les opérations bancaires, l'échéancier des paiements, les modèles, les rubriques et tous les",
              "paramètres et options que vous pourrez créer lors de l'utilisation du logiciel."});
    body->addSpacing(12);
    eNomFicFVD = new QLineEdit(page);
    eNomFicFVD->setObjectName(QStringLiteral("eNomFicFVD"));
    // The label gets its own object name so it can be found by name, unlike the other labels on
    // this page.
    QLabel* label = Line(page, "&Nom de fichier :");
    label->setTextFormat(Qt::AutoText);
    label->setObjectName(QStringLiteral("lNomFichier"));
    label->setBuddy(eNomFicFVD);
    body->addWidget(label);
    bParcourir = new QPushButton(Fr("Pa&rcourir…"), page);
    bParcourir->setObjectName(QStringLiteral("bParcourir"));
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(eNomFicFVD, 1);
    fileRow->addWidget(bParcourir);
    body->addLayout(fileRow);
    AddLines(body, page,
             {"Cliquez sur le bouton « Parcourir… » pour sélectionner facilement un répertoire et saisir un nouveau nom de fichier."});
    body->addStretch();
    AddLines(body, page, {"Cliquez sur le bouton « Suivant » pour continuer."});
    return page;
}

QWidget* TfMain::CreeOptions() {
    auto* page = new QWidget(this);
    QVBoxLayout* body = PageWithHeader(page, "Indiquez les paramètres d'importation des données", "Étape 3/4");
    AddLines(body, page, {"Indiquez vos nom et prénom pour le fichier Fintrove :"});
    eNom = new QLineEdit(page);
    eNom->setObjectName(QStringLiteral("eNom"));
    ePrenom = new QLineEdit(page);
    ePrenom->setObjectName(QStringLiteral("ePrenom"));
    auto* names = new QHBoxLayout;
    // Each label is made the buddy of the field it is paired with, so "&Nom" and "P&rénom" focus
    // eNom and ePrenom.
    for (auto [text, edit] : {std::pair{"&Nom :", eNom}, std::pair{"P&rénom :", ePrenom}}) {
        QLabel* l = Line(page, text);
        l->setTextFormat(Qt::AutoText);
        l->setWordWrap(false);
        l->setBuddy(edit);
        names->addWidget(l);
        names->addWidget(edit);
        names->addSpacing(16);
    }
    names->addStretch();
    body->addLayout(names);
    body->addSpacing(10);
    AddLines(body, page, {"Choisissez les options d'importation des titres :"});
    cbImportTitres = new QCheckBox(QStringLiteral("&Importer les portefeuilles et les titres"), page);
    cbImportTitres->setObjectName(QStringLiteral("cbImportTitres"));
    // Both import boxes start checked, which matches the enabled explanation lines.
    // cbImportTitresClick keeps them consistent only when the box is clicked.
    cbImportTitres->setChecked(true);
    body->addWidget(cbImportTitres);
    auto* indented = [&] {
        auto* l = new QVBoxLayout;
        l->setContentsMargins(20, 0, 0, 6);
        l->setSpacing(1);
        return l;
    }();
    AddParagraph(indented, page,
             {"Cochez cette case pour importer les portefeuilles et les titres associés du fichier Microsoft Money dans le dossier de comptes",
              "Fintrove."});
    body->addLayout(indented);
    cbImportOperTitres = new QCheckBox(QStringLiteral("Importer les opérations sur &titres"), page);
    cbImportOperTitres->setObjectName(QStringLiteral("cbImportOperTitres"));
    cbImportOperTitres->setChecked(true);
    body->addWidget(cbImportOperTitres);
    // The five lines are kept in lImportOper so that cbImportTitresClick can grey them together
    // with the operations box.
    const char* explanations[5] = {
        "Cochez cette case pour importer les opérations réalisées sur les titres.",
        "AVERTISSEMENT : certains types d'opérations financières Microsoft Money ne sont pas pris en charge ou sont gérés",
        "différemment dans Fintrove, ce qui entraîne des différences dans les résultats obtenus. Certaines opérations",
        "peuvent être rejetées. Une liste exhaustive vous sera présentée en fin de traitement.",
        "Un travail de contrôle et d'ajustement manuel sera peut-être nécessaire après traitement."};
    auto* operLines = new QVBoxLayout;
    operLines->setContentsMargins(20, 0, 0, 0);
    operLines->setSpacing(1);
    for (int i = 0; i < 5; ++i) {
        lImportOper[i] = Line(page, explanations[i]);
        // The object names run from lImportOper1 to lImportOper5, which is one more than the array
        // index.
        lImportOper[i]->setObjectName(QStringLiteral("lImportOper%1").arg(i + 1));
        operLines->addWidget(lImportOper[i]);
    }
    body->addLayout(operLines);
    body->addStretch();
    AddLines(body, page, {"Cliquez sur le bouton « Suivant » pour continuer."});
    return page;
}

QWidget* TfMain::CreeResume() {
    auto* page = new QWidget(this);
    QVBoxLayout* body = PageWithHeader(page, "Prêt à migrer votre dossier de comptes", "Étape 4/4");
    AddLines(body, page,
             {"Le fichier Microsoft Money 2005 sélectionné va être converti en fichier compatible avec Fintrove 9.6 :"});
    body->addSpacing(4);
    lRecap = new QLabel(page);
    lRecap->setObjectName(QStringLiteral("lRecap"));
    // Plain text, so the typed paths and names are shown literally. It is selectable so the
    // summary can be copied; MajRecap fills it.
    lRecap->setTextFormat(Qt::PlainText);
    lRecap->setWordWrap(true);
    lRecap->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lRecap->setContentsMargins(12, 0, 0, 0);
    body->addWidget(lRecap);
    body->addSpacing(8);
    AddLines(body, page,
             {"Le traitement de migration peut demander plusieurs minutes en fonction du volume de transactions à récupérer.",
              "Veillez à ne pas interrompre le traitement ni arrêter votre ordinateur pendant le traitement.",
              "Notez que le fichier Microsoft Money 2005 ne sera pas modifié durant le traitement."});
    body->addStretch();
    AddLines(body, page, {"Cliquez sur le bouton « Terminer » pour démarrer la migration."});
    return page;
}

void TfMain::MajRecap() {
    // Maps a flag to one of two fixed French words. The password itself never appears in the
    // summary, only "saisi" or "aucun".
    const auto oui = [](bool b, const char* yes, const char* no) { return QString::fromUtf8(b ? yes : no); };
    const QString prenom = TrimLowChars(ePrenom->text());
    const QStringList lines = {
        Fr("Fichier Microsoft Money : ") + TrimLowChars(eNomFicMNY->text()),
        Fr("Mot de passe : ") + oui(!eMdpMoney->text().isEmpty(), "saisi", "aucun"),
        Fr("Dossier Fintrove à créer : ") + TrimLowChars(eNomFicFVD->text()) +
            (QFileInfo::exists(TrimLowChars(eNomFicFVD->text())) ? QStringLiteral(" (remplace le fichier existant)")
                                                                  : QString()),
        Fr("Titulaire : ") + TrimLowChars(eNom->text()) + (prenom.isEmpty() ? QString() : u' ' + prenom),
        Fr("Portefeuilles et titres : ") + oui(cbImportTitres->isChecked(), "importés", "non importés"),
        Fr("Opérations sur titres : ") + oui(cbImportOperTitres->isChecked(), "importées", "non importées"),
    };
    lRecap->setText(lines.join(u'\n'));
}

void TfMain::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Shown again by the desktop (restored), or back from a failed export: nothing resets.
    if (event->spontaneous() || bSecondeChance) return;  // back from a failed export: the page and fields stay
    // Each ordinary show centres the wizard and restarts it on the introduction page.
    CentreSurEcran(this);
    FormShow();
}

void TfMain::FormShow() {
    nbMain->setCurrentIndex(0);
    MajBoutons();
    // Focus goes to Suivant so that Enter moves on from the introduction at once.
    bSuiv->setFocus();
}

// Recomputes the navigation state from the current page. Précédent is enabled beyond page 0, and
// the last page turns Suivant into Terminer. Suivant needs a non-empty trimmed Money path on page
// 1, dossier path on page 2 and last name on page 3. The password and first name are never
// required. For example, page 3 with a name that trims to empty leaves Suivant disabled. À propos
// is visible only on the introduction.
void TfMain::MajBoutons() {
    const int page = nbMain->currentIndex();
    bSuiv->setText(page == kPageCount - 1 ? QStringLiteral("&Terminer") : QStringLiteral("&Suivant ›"));
    bPrec->setEnabled(page > 0);
    bool next = false;
    switch (page) {
        case 0: next = true; break;
        case 1: next = !TrimLowChars(eNomFicMNY->text()).isEmpty(); break;
        case 2: next = !TrimLowChars(eNomFicFVD->text()).isEmpty(); break;
        case 3: next = !TrimLowChars(eNom->text()).isEmpty(); break;
        case 4: next = true; break;
    }
    bSuiv->setEnabled(next);
    bApropos->setVisible(page == 0);
}

void TfMain::bPrecClick() {
    // Going back never validates anything, and the fields keep what was typed.
    if (nbMain->currentIndex() > 0) nbMain->setCurrentIndex(nbMain->currentIndex() - 1);
    MajBoutons();
}

// Shows the error, then focuses the field and selects its whole text so that typing replaces it.
void TfMain::Refuse(QLineEdit* field, const QString& instruction, const QString& content) {
    MsgErreur(this, Titre(), instruction, content);
    Selectionne(field);
}

void TfMain::Selectionne(QLineEdit* field) {
    field->setFocus();
    field->selectAll();
}

bool TfMain::ValideFichierMNY() {
    // The trimmed text is written back first, so the check and later pages use the same string the
    // user sees.
    eNomFicMNY->setText(TrimLowChars(eNomFicMNY->text()));
    // Starts as the "could not tell" cause; it is overwritten by VerifieMoney inside the block.
    EchecExport cause = EchecExport::Convertisseur;
    {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // The restore runs when the block ends, even if the check throws, so the wait cursor
        // cannot remain.
        const struct Restore {
            ~Restore() { QApplication::restoreOverrideCursor(); }
        } restore;
        cause = VerifieMoney(eNomFicMNY->text(), eMdpMoney->text());
    }
    // A file found protected while no password was typed gets a request for the password rather
    // than the generic "wrong password" text.
    if (cause == EchecExport::MotDePasseIncorrect && eMdpMoney->text().isEmpty()) {
        Refuse(eMdpMoney, QStringLiteral("Ce fichier Microsoft Money est protégé par un mot de passe"),
               QStringLiteral("Saisissez le mot de passe simple du fichier, tel que vous le tapez dans Microsoft Money."));
        return false;
    }
    // Any other definite failure shows its TexteEchec texts. Password causes select the password
    // field, and all others select the file field.
    if (cause != EchecExport::Aucun && cause != EchecExport::Convertisseur) {
        const TexteEchecExport texte = TexteEchec(cause);
        const bool password = cause == EchecExport::MotDePasseIncorrect || cause == EchecExport::MotDePasseInutile;
        Refuse(password ? eMdpMoney : eNomFicMNY, QString::fromUtf8(texte.szInstruction),
               QString::fromUtf8(texte.szContenu));
        return false;
    }
    // The converter could not tell: the question of an empty password, as before any check.
    if (cause == EchecExport::Convertisseur && eMdpMoney->text().isEmpty()) {
        const int answer = MsgConfirmation(
            this, Titre(), QStringLiteral("Aucun mot de passe saisi. Continuer ?"),
            QStringLiteral("Aucun mot de passe Money n'a été saisi. Si votre fichier Money est protégé "
                           "par un mot de passe, il ne pourra pas être ouvert sans celui-ci."));
        // Any answer other than Yes, including closing the box, keeps the user on page 1.
        if (answer != kIdYes) {
            eMdpMoney->setFocus();
            return false;
        }
    }
    return true;
}

// The checks run in order: trim, absolute path, default extension, extension check, folder
// existence or creation, destination probe, then overwrite confirmation. The probe needs the
// folder to exist, so it comes after the creation step.
bool TfMain::ValideFichierFVD() {
    eNomFicFVD->setText(TrimLowChars(eNomFicFVD->text()));
    QString path = eNomFicFVD->text();
    // A name alone, or a path relative to nothing the user can see, says nowhere.
    if (!QDir::isAbsolutePath(path)) {
        Refuse(eNomFicFVD, QStringLiteral("Chemin incomplet"),
               QStringLiteral("« %1 » n'indique pas dans quel répertoire créer le dossier de comptes. "
                              "Tapez le chemin complet du fichier ou cliquez sur le bouton « Parcourir… » "
                              "pour choisir un répertoire.").arg(path));
        return false;
    }
    // No extension: the command line's rule, the extension is added.
    if (FileExtension(path).isEmpty() && !path.endsWith(u'/') && !path.endsWith(u'\\')) {
        path += QStringLiteral(".fvd");
        eNomFicFVD->setText(path);
    }
    // The comparison ignores case through toUpper, so ".Fvd" passes while "famille.txt" is
    // refused.
    if (FileExtension(path).toUpper() != QStringLiteral(".FVD")) {
        Refuse(eNomFicFVD, QStringLiteral("Fichier incorrect"),
               QStringLiteral("L'extension d'un fichier de dossier de comptes doit obligatoirement être « .fvd »."));
        return false;
    }
    // For example, "C:/Comptes/famille.fvd" gives "C:/Comptes". When this is not a folder, it is
    // either an existing file (refused) or missing (offered for creation).
    const QString directory = WithoutTrailingSeparator(QFileInfo(path).path());
    if (!QFileInfo(directory).isDir()) {
        if (QFileInfo::exists(directory)) {
            Refuse(eNomFicFVD, QStringLiteral("Répertoire incorrect"),
                   QStringLiteral("« %1 » est un fichier, pas un répertoire. Choisissez un répertoire avec le "
                                  "bouton « Parcourir… ».").arg(directory));
            return false;
        }
        const int answer = MsgConfirmation(
            this, Titre(), QStringLiteral("Le répertoire n'existe pas. Faut-il le créer ?"),
            QStringLiteral("Le répertoire « %1 » n'existe pas. Voulez-vous le créer pour y placer le "
                           "dossier de comptes ?").arg(directory));
        if (answer != kIdYes) {
            Selectionne(eNomFicFVD);
            return false;
        }
        // mkpath also creates every missing parent folder; a failure keeps the page with an
        // explanation.
        if (!QDir().mkpath(directory)) {
            Refuse(eNomFicFVD, QStringLiteral("Impossible de créer le répertoire"),
                   QStringLiteral("Le répertoire « %1 » n'a pas pu être créé : vérifiez le chemin ou choisissez "
                                  "un autre répertoire avec le bouton « Parcourir… ».").arg(directory));
            return false;
        }
    }
    // The probe the run starts with: a folder that cannot be written, a dossier in use.
    const VerificationDestination destination = VerifieDestination(path.toStdString());
    // Any state other than Libre refuses the page. Utilise gets its own title, and every other
    // state is reported as a folder that cannot be written. The probe's own text is the detail.
    if (destination.etat != EtatDestination::Libre) {
        Refuse(eNomFicFVD,
               destination.etat == EtatDestination::Utilise
                   ? QStringLiteral("Dossier utilisé par un autre programme")
                   : QStringLiteral("Impossible d'écrire dans ce répertoire"),
               QString::fromStdString(destination.sTexte));
        return false;
    }
    const QFileInfo info(path);
    if (info.exists() && !info.isDir()) {
        const int answer = MsgConfirmation(
            this, Titre(), QStringLiteral("Le fichier existe déjà. Confirmez-vous son remplacement ?"),
            QStringLiteral("Le nom de fichier « %1 » existe déjà.\r\r\nConfirmez-vous son remplacement ?").arg(path));
        // Only an explicit No keeps the page; any other answer accepts the replacement.
        if (answer == kIdNo) {
            Selectionne(eNomFicFVD);
            return false;
        }
    }
    return true;
}

void TfMain::ProposeNomFicFVD() {
    // Only proposed: the folder is created by the page's check, with the user's consent, when
    // the page is left; a wizard cancelled here leaves nothing in the user's documents.
    const QString fileName = QFileInfo(TrimLowChars(eNomFicMNY->text())).completeBaseName() +
                             QStringLiteral(".fvd");
    // A folder stored in the registry takes precedence. When none is set, the default is "Mes
    // Fintrove" under the documents folder.
    QString folder = TrimLowChars(LitRegistre(QStringLiteral("\\Software\\Quillmark\\Fintrove"),
                                              QStringLiteral("FolderPath7"), QString()));
    if (folder.isEmpty())
        folder = WithoutTrailingSeparator(DocumentsFolder()) + QStringLiteral("/Mes Fintrove");
    // Trailing separators are stripped first, so the joined path never has a doubled separator.
    eNomFicFVD->setText(WithoutTrailingSeparator(folder) + u'/' + fileName);
}

void TfMain::bSuivClick() {
    const int page = nbMain->currentIndex();
    // Does nothing while the page is incomplete, even if this is called by another route than the
    // enabled button.
    if (!bSuiv->isEnabled()) return;
    // The length is refused before the converter is started by ValideFichierMNY.
    if (page == 1 && MotDePasseTropLong(eMdpMoney->text().toStdString())) {
        Refuse(eMdpMoney, QStringLiteral("Mot de passe trop long"), QString::fromUtf8(TexteMotDePasseTropLong()));
        return;
    }
    if (page == 1 && !ValideFichierMNY()) return;
    if (page == 2 && !ValideFichierFVD()) return;
    // On the summary page Suivant reads Terminer and starts the run instead of advancing.
    if (page >= kPageCount - 1) {
        Migre();
        return;
    }
    nbMain->setCurrentIndex(page + 1);
    // Back from a failed run, the dossier path chosen for the same Money file stays.
    const bool garde = !sMnyRetour.isEmpty() && TrimLowChars(eNomFicMNY->text()) == sMnyRetour;
    if (page + 1 == 2 && !garde) ProposeNomFicFVD();
    // The summary is rebuilt each time page 4 is entered, so it reflects any edits made after
    // going back.
    if (page + 1 == 4) MajRecap();
    MajBoutons();
    // Each page's focus goes to its most likely first action: Parcourir for the Money file, the
    // dossier path, the last name, then Terminer.
    if (nbMain->currentIndex() == 1) bParcourirMNY->setFocus();
    if (nbMain->currentIndex() == 2) eNomFicFVD->setFocus();
    if (nbMain->currentIndex() == 3) eNom->setFocus();
    if (nbMain->currentIndex() == 4) bSuiv->setFocus();
}

void TfMain::bParcourirMNYClick() {
    eNomFicMNY->setText(TrimLowChars(eNomFicMNY->text()));
    QFileDialog dialog(this, QStringLiteral("Sélection du fichier Microsoft Money 2005 à convertir"));
    dialog.setObjectName(QStringLiteral("odNomFicMNY"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilter(QStringLiteral("Fichiers Money 2005 (*.mny)"));
    dialog.setDefaultSuffix(QStringLiteral("mny"));
    // The current field text is handed to the dialog; false marks the open case and true the save
    // case below.
    PrepareFileDialog(dialog, eNomFicMNY->text(), false);
    const QString chosen = Prompts().ExecFileDialog(dialog);
    // Only the Money file type is taken, even when another name was typed in the dialog.
    if (!chosen.isEmpty() && QFileInfo(chosen).suffix().compare(QStringLiteral("mny"), Qt::CaseInsensitive) != 0) {
        MsgErreur(this, Titre(), QStringLiteral("Fichier incorrect"),
                  QStringLiteral("Le fichier « %1 » n'est pas un fichier Microsoft Money 2005 : "
                                 "son extension doit être « .mny ».").arg(chosen));
    } else if (!chosen.isEmpty()) {
        eNomFicMNY->setText(chosen);
    }
    MajBoutons();
}

void TfMain::bParcourirClick() {
    eNomFicFVD->setText(TrimLowChars(eNomFicFVD->text()));
    QFileDialog dialog(this, QStringLiteral("Nouveau dossier de comptes"));
    dialog.setObjectName(QStringLiteral("sdNomFicFVD"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(QStringLiteral("Dossier de comptes Fintrove (*.fvd)"));
    dialog.setDefaultSuffix(QStringLiteral("fvd"));
    dialog.setSizeGripEnabled(true);
    // An existing file is confirmed once, by the wizard, when the page is left.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    PrepareFileDialog(dialog, eNomFicFVD->text(), true);
    const QString chosen = Prompts().ExecFileDialog(dialog);
    // A cancelled dialog leaves the typed path as it was. Any chosen file is checked only when the
    // page is left.
    if (!chosen.isEmpty()) eNomFicFVD->setText(chosen);
    MajBoutons();
}

void TfMain::cbVoirMdpMoneyClick() {
    eMdpMoney->setEchoMode(cbVoirMdpMoney->isChecked() ? QLineEdit::Normal : QLineEdit::Password);
}

void TfMain::cbImportTitresClick() {
    // Unchecking the portfolios also unchecks the operations. Rechecking enables the operations
    // box but leaves it unchecked.
    if (!cbImportTitres->isChecked()) cbImportOperTitres->setChecked(false);
    cbImportOperTitres->setEnabled(cbImportTitres->isChecked());
    // The five explanation lines follow the enabled state of the operations box.
    for (QLabel* label : lImportOper) label->setEnabled(cbImportOperTitres->isEnabled());
}

void TfMain::bAnnulerClick() { close(); }

// Escape and the title-bar close both go through close(), so every way out ends in closeEvent.
void TfMain::reject() { bAnnulerClick(); }

void TfMain::closeEvent(QCloseEvent* event) {
    // Closing is never refused, and Ferme is emitted for a cancel and for the close after a
    // successful run alike.
    event->accept();
    emit Ferme();
}

void TfMain::bAproposClick() {
    // The about box is a local dialog run modally through Prompts and destroyed on return.
    TfApropos about(this);
    Prompts().ExecDialog(about);
}

void TfMain::Migre() {
    // The wizard is hidden for the whole run and is shown again only by SecondeChance.
    hide();
    ChoixAssistant choices;
    choices.sNomFicMNY = TrimLowChars(eNomFicMNY->text());
    choices.sNomFicFVD = TrimLowChars(eNomFicFVD->text());
    choices.sNomFicLog = NomFicLog(choices.sNomFicFVD);
    // The paths and names are trimmed, but the password is passed exactly as typed.
    choices.sMdpMoney = eMdpMoney->text();
    choices.sNom = TrimLowChars(eNom->text());
    choices.sPrenom = TrimLowChars(ePrenom->text());
    choices.bImportTitres = cbImportTitres->isChecked();
    choices.bImportOperTitres = cbImportOperTitres->isChecked();

    // The migration window ends on its closing state, which tells the outcome; a run that the
    // pages can set right comes back here: a failed export to the Money file or its password,
    // a destination refused before the run started to the dossier path.
    const ResultatMigration outcome = ExecuteMigration(choices);
    // An export failure sends the user back to page 1 and selects either the password or the Money
    // file field. A destination refused at the start sends them back to page 2. Any other outcome
    // closes the wizard.
    if (outcome.eEchecExport != EchecExport::Aucun) {
        const TexteEchecExport texte = TexteEchec(outcome.eEchecExport);
        const bool password = outcome.eEchecExport == EchecExport::MotDePasseIncorrect ||
                              outcome.eEchecExport == EchecExport::MotDePasseInutile;
        SecondeChance(1, password ? eMdpMoney : eNomFicMNY, QString::fromUtf8(texte.szInstruction),
                      QString::fromUtf8(texte.szContenu));
        return;
    }
    if (outcome.bRefusAuDepart) {
        SecondeChance(2, eNomFicFVD, outcome.sRefusInstruction, outcome.sRefusContenu);
        return;
    }
    close();
}

// The page is set before show() so that the wizard reappears on it. The flag is up only during
// show(), which delivers the show event before returning, so showEvent skips the reset to page 0.
void TfMain::SecondeChance(int page, QLineEdit* field, const QString& instruction, const QString& content) {
    sMnyRetour = TrimLowChars(eNomFicMNY->text());
    nbMain->setCurrentIndex(page);
    bSecondeChance = true;
    show();
    bSecondeChance = false;
    // The buttons are refreshed for the page restored by SecondeChance, since setCurrentIndex
    // alone does not update them.
    MajBoutons();
    // The error is shown over the reshown wizard; when no instruction is given, a fixed one stands
    // in.
    Refuse(field, instruction.isEmpty() ? QStringLiteral("La migration ne peut pas commencer.") : instruction, content);
}

EchecExport TfMain::VerifieMoney(const QString& nomFicMNY, const QString& mdpMoney) {
    // The Qt strings are converted with toStdString, which encodes them in UTF-8, for the
    // converter-based check, which also receives the converter's path.
    return VerifieFichierMoney(nomFicMNY.toStdString(), mdpMoney.toStdString(), CheminConvertisseur());
}

ResultatMigration TfMain::ExecuteMigration(const ChoixAssistant& choices) {
    TfMigrationWindow window(this);
    window.AppliqueChoix(choices);
    // The data module pointer is set after the choices are applied and before the window runs. The
    // window is local, so its result is copied out before it is destroyed.
    window.Contexte().dmBase = &FDmBase;
    Prompts().ExecDialog(window);
    return window.Resultat();
}

}  // namespace fvd
