/*
 * Shows a finished migration's outcome. The constructor builds the message label, an empty grid
 * for counts, a height-capped scroll area for rejects, the check summary, the path rows and the
 * buttons. Affiche then fills all of these from the run context and its summary, keeps the three
 * paths for the buttons, and chooses the default button. Each open button hands a path to
 * OuvreDocument, which reports a failed opening in an error box. Nombre reads a shown count back
 * through the object name Affiche gave it.
 */
#include "app/ClosingState.h"

#include "app/MessageBoxes.h"
#include "app/UserPrompts.h"
#include "migration/TfMigration.h"

#include <QFileInfo>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <tuple>

namespace fvd {

namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }

// Plain text format, so a label or path containing '<' or '&' is never read as markup.
QLabel* Texte(QWidget* parent, const QString& text = QString()) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

// A full path that may wrap after any folder separator; the tooltip holds it unchanged.
void MontreChemin(QLabel* label, const QString& path) {
    QString shown = path;
    // A zero-width space after each '/' gives the label a place to break without changing how the
    // path looks. For example, "/home/a/b.fvd" can wrap after "/home/".
    shown.replace(u'/', QStringLiteral("/\u200B"));
    label->setText(shown);
    label->setToolTip(path);
}

// Picks one of four outcomes in this order: success with rejects or warnings, clean success,
// cancellation, failure. The last two add a sentence when the dossier file is missing. For
// example, bTrtOK with 3 rejects and 0 warnings takes the first branch.
QString Message(const TfMigration& ctx, bool dossierPresent) {
    // bTrtOK is tested first, so a cancellation flag is not looked at once the run succeeded.
    if (ctx.bTrtOK && (ctx.iNbRejets > 0 || ctx.iNbWarnings > 0))
        return QStringLiteral("La migration du fichier Microsoft Money 2005 est terminée.\n"
                              "%1 transactions n'ont pas pu être importées et ont été rejetées. "
                              "%2 avertissements sur transactions.\n"
                              "Un travail de correction et/ou de saisie manuelle des données importées est nécessaire : "
                              "consultez le compte rendu du traitement.")
            .arg(ctx.iNbRejets)
            .arg(ctx.iNbWarnings);
    if (ctx.bTrtOK)
        return QStringLiteral("La migration du fichier Microsoft Money 2005 est terminée. "
                              "Aucune transaction n'a été rejetée.\nVotre dossier Fintrove est prêt.");
    const QString dossier = dossierPresent ? QString() : QStringLiteral(" Votre nouveau dossier n'a pas été créé.");
    if (ctx.bAnnulation) return QStringLiteral("Traitement annulé par l'utilisateur.") + dossier;
    return QStringLiteral("La migration n'a pas pu aller jusqu'au bout.") + dossier +
           QStringLiteral(" Consultez le compte rendu du traitement.");
}

}  // namespace

ClosingState::ClosingState(QWidget* parent) : QWidget(parent) {
    lMessage = Texte(this);
    lMessage->setObjectName(QStringLiteral("lMessage"));

    // Left empty here; Affiche adds one name and value pair per count.
    gComptes = new QGridLayout;
    gComptes->setHorizontalSpacing(6);
    gComptes->setVerticalSpacing(1);

    lRejets = Texte(this);
    lRejets->setObjectName(QStringLiteral("lRejets"));
    lRejets->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    saRejets = new QScrollArea(this);
    saRejets->setWidget(lRejets);
    saRejets->setWidgetResizable(true);
    saRejets->setFrameShape(QFrame::NoFrame);
    // Past 150 pixels the reject list scrolls inside its area instead of growing the window.
    saRejets->setMaximumHeight(150);

    lControle = Texte(this);
    lControle->setObjectName(QStringLiteral("lControle"));
    // A fixed-width font without wrapping keeps the summary's lines exactly as written, character
    // columns included.
    lControle->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    lControle->setWordWrap(false);
    lNomFicControle = Texte(this);

    auto* paths = new QGridLayout;
    lNomFicFVD = Texte(this);
    lNomFicLog = Texte(this);
    paths->addWidget(Texte(this, QStringLiteral("Dossier Fintrove :")), 0, 0, Qt::AlignTop);
    paths->addWidget(lNomFicFVD, 0, 1);
    paths->addWidget(Texte(this, QStringLiteral("Compte rendu :")), 1, 0, Qt::AlignTop);
    paths->addWidget(lNomFicLog, 1, 1);
    lTitreControle = Texte(this, QStringLiteral("Contrôle des soldes :"));
    paths->addWidget(lTitreControle, 2, 0, Qt::AlignTop);
    paths->addWidget(lNomFicControle, 2, 1);
    // The path column takes all extra width, so long paths wrap there rather than squeezing the
    // titles.
    paths->setColumnStretch(1, 1);

    bOuvrirCompteRendu = new QPushButton(QStringLiteral("Ouvrir le compte rendu"), this);
    bOuvrirDossier = new QPushButton(QStringLiteral("Ouvrir le dossier"), this);
    bAfficherDossier = new QPushButton(QStringLiteral("Afficher dans le dossier"), this);
    bOuvrirControle = new QPushButton(QStringLiteral("Ouvrir le contrôle"), this);
    bFermer = new QPushButton(QStringLiteral("Fermer"), this);
    bFermer->setObjectName(QStringLiteral("bFermer"));
    connect(bOuvrirCompteRendu, &QPushButton::clicked, this, [this] { Ouvre(sNomFicLog); });
    connect(bOuvrirDossier, &QPushButton::clicked, this, [this] { Ouvre(sNomFicFVD); });
    connect(bAfficherDossier, &QPushButton::clicked, this, [this] {
        // Opens the folder holding the dossier, or the report's folder when the dossier file does
        // not exist.
        Ouvre(QFileInfo(QFileInfo::exists(sNomFicFVD) ? sNomFicFVD : sNomFicLog).absolutePath());
    });
    connect(bOuvrirControle, &QPushButton::clicked, this, [this] { Ouvre(sNomFicControle); });

    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {bOuvrirCompteRendu, bOuvrirDossier, bAfficherDossier, bOuvrirControle}) {
        // With autoDefault off, focusing a button does not make it the default; Affiche chooses
        // the default itself.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    buttons->addStretch();
    bFermer->setAutoDefault(false);
    buttons->addWidget(bFermer);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 10, 16, 10);
    layout->addWidget(lMessage);
    layout->addSpacing(6);
    layout->addLayout(gComptes);
    layout->addSpacing(6);
    layout->addWidget(saRejets);
    layout->addWidget(lControle);
    layout->addLayout(paths);
    layout->addStretch();
    layout->addLayout(buttons);
}

void ClosingState::Affiche(const TfMigration& ctx, const BilanMigration& bilan, bool dossierPresent) {
    sNomFicFVD = Q(ctx.sNomFicFVD);
    sNomFicLog = Q(ctx.sNomFicLog);
    sNomFicControle = Q(ctx.sNomFicControle);
    lMessage->setText(Message(ctx, dossierPresent));

    // Every kind the run counted, then the rejects and warnings; a stage that did not run
    // shows no line.
    std::vector<std::tuple<QString, int, QString>> comptes;   // label, count, what it counts
    // A negative count marks a stage that did not run, and it gets no line.
    for (const CompteBilan& c : bilan.vComptes)
        if (c.iNombre >= 0) comptes.emplace_back(Q(c.sLibelle), c.iNombre, Q(c.sCeQuiEstCompte));
    comptes.emplace_back(QStringLiteral("rejets"), ctx.iNbRejets, QStringLiteral("transactions rejetées"));
    comptes.emplace_back(QStringLiteral("avertissements"), ctx.iNbWarnings,
                         QStringLiteral("avertissements sur transactions"));
    // Rows per column are rounded up so there are at most three column groups. For example, 7
    // entries give 3 rows: entries 0–2 go in grid columns 0–1, 3–5 in 3–4, and 6 in 6–7. Column+2
    // is a 24-pixel gap between groups.
    const int perColumn = (int(comptes.size()) + 2) / 3;
    for (int i = 0; i < int(comptes.size()); ++i) {
        const auto& [libelle, nombre, ceQuiEstCompte] = comptes[i];
        auto* name = Texte(this, libelle + QStringLiteral(" :"));
        name->setWordWrap(false);
        name->setToolTip(ceQuiEstCompte);
        auto* value = Texte(this, QString::number(nombre));
        value->setWordWrap(false);
        value->setToolTip(ceQuiEstCompte);
        // The "nb " prefix plus the label is what Nombre looks up.
        value->setObjectName(QStringLiteral("nb ") + libelle);
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        const int column = 3 * (i / perColumn);
        gComptes->addWidget(name, i % perColumn, column);
        gComptes->addWidget(value, i % perColumn, column + 1);
        gComptes->setColumnMinimumWidth(column + 2, 24);
    }

    const std::vector<std::string> groupes = LignesGroupes(bilan.vGroupes);
    QStringList lignes;
    for (const std::string& l : groupes) lignes << Q(l);
    // The heading is added only when there are groups; otherwise the whole area is hidden.
    if (!lignes.isEmpty()) lignes.prepend(QStringLiteral("Transactions non reprises ou à vérifier, par cause :"));
    lRejets->setText(lignes.join(u'\n'));
    saRejets->setVisible(!lignes.isEmpty());

    lControle->setText(Q(ctx.sResumeControle));
    lControle->setVisible(!ctx.sResumeControle.empty());
    // The check's title, path and open button are shown only when the run named a check file.
    const bool controle = !ctx.sNomFicControle.empty();
    MontreChemin(lNomFicControle, sNomFicControle);
    for (QWidget* w : std::initializer_list<QWidget*>{lTitreControle, lNomFicControle, bOuvrirControle})
        w->setVisible(controle);

    // A missing dossier keeps its path, marked as not created, and its open button is disabled.
    MontreChemin(lNomFicFVD, dossierPresent ? sNomFicFVD : sNomFicFVD + QStringLiteral(" (non créé)"));
    MontreChemin(lNomFicLog, sNomFicLog);
    bOuvrirDossier->setEnabled(dossierPresent);
    // The button Enter presses: what the user most likely wants next.
    QPushButton* suivant = ctx.bTrtOK && ctx.iNbRejets == 0 && ctx.iNbWarnings == 0 ? bOuvrirDossier
                                                                                     : bOuvrirCompteRendu;
    suivant->setDefault(true);
    suivant->setFocus();
}

// Returns the text of the value label named "nb " plus libelle, or an empty string when no such
// count was shown.
QString ClosingState::Nombre(const QString& libelle) const {
    auto* value = findChild<QLabel*>(QStringLiteral("nb ") + libelle);
    return value ? value->text() : QString();
}

// When the desktop could not open the path, an error box names it, reusing the owner's window
// title.
void OuvreDocument(QWidget* owner, const QString& path) {
    if (Prompts().OpenDocument(path)) return;
    MsgErreur(owner, owner ? owner->windowTitle() : QString(), QStringLiteral("Impossible d'ouvrir le fichier"),
              QStringLiteral("Aucune application n'a pu ouvrir « %1 ». Ouvrez-le depuis le gestionnaire de fichiers.")
                  .arg(path));
}

// window() makes the top-level window own any error box.
void ClosingState::Ouvre(const QString& path) { OuvreDocument(window(), path); }

}  // namespace fvd
