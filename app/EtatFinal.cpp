/*
 * The migration window's final state. The constructor puts the message, count grid, rejects, check
 * lines, balance table and path rows inside one scroll area, and keeps the bottom buttons outside
 * it. Affiche fills these from the run context and its summary and chooses the default button.
 * AfficheControle splits the check summary into a first line, a balance table and the remaining
 * lines. Resume rebuilds the visible content as plain text for the clipboard, and sizeHint lets
 * the window grow to the content's height.
 */
#include "app/EtatFinal.h"

#include "app/MessageBoxes.h"
#include "app/SelectableText.h"
#include "app/TypographieFrancaise.h"
#include "app/UserPrompts.h"
#include "migration/controle/MontantControle.h"
#include "migration/contexte/TfMigration.h"

#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScrollBar>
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

// Every fixed label goes through TypographieFrancaise before display and is kept as plain text.
QLabel* Texte(QWidget* parent, const QString& text = QString()) {
    auto* label = new QLabel(TypographieFrancaise(text), parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

SelectableText* TexteSelectionnable(QWidget* parent) {
    auto* label = new SelectableText(parent);
    label->setWordWrap(true);
    return label;
}

// Same order as the outcomes above, except that a failure points to the report only when the
// report file exists.
QString Message(const TfMigration& ctx, bool dossierPresent, bool rapportPresent) {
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
           (rapportPresent ? QStringLiteral(" Consultez le compte rendu du traitement.") : QString());
}

}  // namespace

EtatFinal::EtatFinal(QWidget* parent) : QWidget(parent) {
    // Everything but the bottom buttons scrolls as one: every section is as tall as its
    // content, and a small screen or a large scale gets a scroll bar instead of cut lines.
    auto* contenu = new QWidget(this);
    contenu->setObjectName(QStringLiteral("contenu"));
    saContenu = new QScrollArea(this);
    saContenu->setObjectName(QStringLiteral("saContenu"));
    saContenu->setWidget(contenu);
    saContenu->setWidgetResizable(true);
    saContenu->setFrameShape(QFrame::NoFrame);
    // With no horizontal scrolling, the content wraps to the window's width.
    saContenu->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    lMessage = Texte(contenu);
    lMessage->setObjectName(QStringLiteral("lMessage"));

    gComptes = new QGridLayout;
    gComptes->setHorizontalSpacing(6);
    gComptes->setVerticalSpacing(1);

    lRejets = TexteSelectionnable(contenu);
    lRejets->setObjectName(QStringLiteral("lRejets"));

    lControle = TexteSelectionnable(contenu);
    lControle->setObjectName(QStringLiteral("lControle"));
    // The balances: as wide as their columns, the amounts right-aligned under their heading.
    wSoldes = new QWidget(contenu);
    wSoldes->setObjectName(QStringLiteral("wSoldes"));
    // The grid sits next to a stretch, so it keeps its natural width on the left instead of
    // spreading the columns.
    auto* soldes = new QHBoxLayout(wSoldes);
    soldes->setContentsMargins(12, 2, 0, 2);
    gSoldes = new QGridLayout;
    gSoldes->setHorizontalSpacing(12);
    gSoldes->setVerticalSpacing(1);
    soldes->addLayout(gSoldes);
    soldes->addStretch();
    lControleSuite = TexteSelectionnable(contenu);
    lControleSuite->setObjectName(QStringLiteral("lControleSuite"));
    lNomFicControle = TexteSelectionnable(contenu);

    auto* paths = new QGridLayout;
    lNomFicFVD = TexteSelectionnable(contenu);
    lNomFicLog = TexteSelectionnable(contenu);
    lTitreFVD = Texte(contenu, Fr("Dossier Fintrove :"));
    lTitreLog = Texte(contenu, Fr("Compte rendu :"));
    lTitreControle = Texte(contenu, Fr("Contrôle des soldes :"));
    bOuvrirDossier = new QPushButton(QStringLiteral("Ouvrir le fichier &Fintrove"), contenu);
    bOuvrirCompteRendu = new QPushButton(QStringLiteral("Ouvrir le compte &rendu"), contenu);
    bOuvrirControle = new QPushButton(QStringLiteral("Ouvrir le &contrôle"), contenu);
    bCopierFVD = new QPushButton(QStringLiteral("Copier"), contenu);
    bCopierLog = new QPushButton(QStringLiteral("Copier"), contenu);
    bCopierControle = new QPushButton(QStringLiteral("Copier"), contenu);
    bCopierFVD->setObjectName(QStringLiteral("bCopierFVD"));
    bCopierLog->setObjectName(QStringLiteral("bCopierLog"));
    bCopierControle->setObjectName(QStringLiteral("bCopierControle"));
    struct Row {
        QLabel* titre;
        QLabel* chemin;
        QPushButton* ouvrir;
        QPushButton* copier;
    };
    // Each row puts its title, path, open button and copy button in grid columns 0 to 3.
    const Row rows[] = {{lTitreFVD, lNomFicFVD, bOuvrirDossier, bCopierFVD},
                        {lTitreLog, lNomFicLog, bOuvrirCompteRendu, bCopierLog},
                        {lTitreControle, lNomFicControle, bOuvrirControle, bCopierControle}};
    for (int i = 0; i < 3; ++i) {
        paths->addWidget(rows[i].titre, i, 0, Qt::AlignTop);
        paths->addWidget(rows[i].chemin, i, 1, Qt::AlignTop);
        paths->addWidget(rows[i].ouvrir, i, 2, Qt::AlignTop);
        paths->addWidget(rows[i].copier, i, 3, Qt::AlignTop);
    }
    paths->setColumnStretch(1, 1);

    // These three buttons are parented to this widget, not the content, so they stay below the
    // scroll area and never scroll away.
    bAfficherDossier = new QPushButton(QStringLiteral("Ouvrir le répert&oire"), this);
    bCopierResume = new QPushButton(QStringLiteral("Copier le résu&mé"), this);
    bCopierResume->setObjectName(QStringLiteral("bCopierResume"));
    bFermer = new QPushButton(QStringLiteral("Fermer"), this);
    bFermer->setObjectName(QStringLiteral("bFermer"));
    connect(bOuvrirCompteRendu, &QPushButton::clicked, this, [this] { Ouvre(sNomFicLog); });
    connect(bOuvrirDossier, &QPushButton::clicked, this, [this] { Ouvre(sNomFicFVD); });
    connect(bAfficherDossier, &QPushButton::clicked, this, [this] {
        Ouvre(QFileInfo(QFileInfo::exists(sNomFicFVD) ? sNomFicFVD : sNomFicLog).absolutePath());
    });
    connect(bOuvrirControle, &QPushButton::clicked, this, [this] { Ouvre(sNomFicControle); });
    connect(bCopierFVD, &QPushButton::clicked, this, [this] { Copie(sNomFicFVD); });
    connect(bCopierLog, &QPushButton::clicked, this, [this] { Copie(sNomFicLog); });
    connect(bCopierControle, &QPushButton::clicked, this, [this] { Copie(sNomFicControle); });
    connect(bCopierResume, &QPushButton::clicked, this, [this] { Copie(Resume()); });

    // Enter and Space press the focused button; Enter elsewhere the default one.
    for (QPushButton* b : findChildren<QPushButton*>()) b->setAutoDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(bAfficherDossier);
    buttons->addWidget(bCopierResume);
    buttons->addStretch();
    buttons->addWidget(bFermer);

    auto* inner = new QVBoxLayout(contenu);
    inner->setContentsMargins(16, 10, 16, 6);
    inner->addWidget(lMessage);
    inner->addSpacing(6);
    inner->addLayout(gComptes);
    inner->addSpacing(6);
    inner->addWidget(lRejets);
    inner->addWidget(lControle);
    inner->addWidget(wSoldes);
    inner->addWidget(lControleSuite);
    inner->addSpacing(6);
    inner->addLayout(paths);
    inner->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Stretch 1 gives all spare height to the scroll area; the button row keeps its own height.
    layout->addWidget(saContenu, 1);
    auto* bottom = new QVBoxLayout;
    bottom->setContentsMargins(16, 4, 16, 10);
    bottom->addLayout(buttons);
    layout->addLayout(bottom);
}

// The width adds the vertical scroll bar's width, so the content is not narrowed when the bar
// appears. The height is the content, plus one button's height, plus 20 pixels. For example, 600
// pixels of content with a 30-pixel button gives 650.
QSize EtatFinal::sizeHint() const {
    // As tall as the content, so the window grows to show it all when the screen allows.
    const QSize inner = saContenu->widget()->sizeHint();
    const QSize base = QWidget::sizeHint();
    return {std::max(base.width(), inner.width() + saContenu->verticalScrollBar()->sizeHint().width()),
            inner.height() + bFermer->sizeHint().height() + 20};
}

// Joins with blank lines: the message, the counts, the rejects if shown, the check summary and the
// paths. The paths come from the stored strings, not the labels, so the " (non créé)" suffix is
// never copied.
QString EtatFinal::Resume() const {
    QStringList parts = {lMessage->text()};
    QStringList comptes;
    for (QLabel* value : findChildren<QLabel*>()) {
        if (!value->objectName().startsWith(QStringLiteral("nb "))) continue;
        // Strips the 3-character "nb " prefix, so "nb rejets" gives "rejets : " followed by the
        // value.
        comptes << value->objectName().mid(3) + Fr(" : ") + value->text();
    }
    if (!comptes.isEmpty()) parts << comptes.join(u'\n');
    // isVisibleTo(this) reads the visibility Affiche set even before the window is shown.
    if (lRejets->isVisibleTo(this)) parts << lRejets->text();
    // The raw summary keeps the indented balance lines that the table replaced on screen.
    if (!sControle.isEmpty()) parts << sControle;
    QStringList chemins;
    if (lNomFicFVD->isVisibleTo(this)) chemins << lTitreFVD->text() + u' ' + sNomFicFVD;
    if (lNomFicLog->isVisibleTo(this)) chemins << lTitreLog->text() + u' ' + sNomFicLog;
    if (lNomFicControle->isVisibleTo(this)) chemins << lTitreControle->text() + u' ' + sNomFicControle;
    parts << chemins.join(u'\n');
    return parts.join(QStringLiteral("\n\n"));
}

void EtatFinal::Copie(const QString& text) { QGuiApplication::clipboard()->setText(text); }

void EtatFinal::Affiche(const TfMigration& ctx, const BilanMigration& bilan, bool dossierPresent) {
    sNomFicFVD = Q(ctx.sNomFicFVD);
    sNomFicLog = Q(ctx.sNomFicLog);
    sNomFicControle = Q(ctx.sNomFicControle);
    // Only a report that is there is named.
    const bool rapportPresent = !sNomFicLog.isEmpty() && QFile::exists(sNomFicLog);
    lMessage->setText(TypographieFrancaise(Message(ctx, dossierPresent, rapportPresent)));

    // Every kind the run counted, then the rejects and warnings; a stage that did not run
    // shows no line.
    std::vector<std::tuple<QString, int, QString>> comptes;   // label, count, what it counts
    for (const CompteBilan& c : bilan.vComptes)
        if (c.iNombre >= 0) comptes.emplace_back(Q(c.sLibelle), c.iNombre, Q(c.sCeQuiEstCompte));
    comptes.emplace_back(QStringLiteral("rejets"), ctx.iNbRejets, QStringLiteral("transactions rejetées"));
    comptes.emplace_back(QStringLiteral("avertissements"), ctx.iNbWarnings,
                         QStringLiteral("avertissements sur transactions"));
    // Same layout as before: for example, 7 entries give 3 rows per column group.
    const int perColumn = (int(comptes.size()) + 2) / 3;
    for (int i = 0; i < int(comptes.size()); ++i) {
        // Counts are parented to the scroll content, so they scroll with it and Resume finds them.
        QWidget* contenu = saContenu->widget();
        const auto& [libelle, nombre, ceQuiEstCompte] = comptes[i];
        auto* name = Texte(contenu, libelle + QStringLiteral(" :"));
        name->setWordWrap(false);
        name->setToolTip(ceQuiEstCompte);
        auto* value = Texte(contenu, QString::number(nombre));
        value->setWordWrap(false);
        value->setToolTip(ceQuiEstCompte);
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
    if (!lignes.isEmpty()) lignes.prepend(QStringLiteral("Transactions non reprises ou à vérifier, par cause :"));
    lRejets->setText(TypographieFrancaise(lignes.join(u'\n')));
    lRejets->setVisible(!lignes.isEmpty());

    AfficheControle(ctx);
    const bool controle = !ctx.sNomFicControle.empty();
    lNomFicControle->SetPath(sNomFicControle);
    for (QWidget* w : std::initializer_list<QWidget*>{lTitreControle, lNomFicControle, bOuvrirControle, bCopierControle})
        w->setVisible(controle);

    lNomFicFVD->SetPath(dossierPresent ? sNomFicFVD : sNomFicFVD + QStringLiteral(" (non créé)"));
    lNomFicLog->SetPath(sNomFicLog);
    bOuvrirDossier->setEnabled(dossierPresent);
    // Without a dossier, its path cannot be copied either.
    bCopierFVD->setEnabled(dossierPresent);
    // Without a report file, its whole row is hidden.
    for (QWidget* w : std::initializer_list<QWidget*>{lTitreLog, lNomFicLog, bOuvrirCompteRendu, bCopierLog})
        w->setVisible(rapportPresent);
    // The button Enter presses: what the user most likely wants next.
    QPushButton* suivant = ctx.bTrtOK && ctx.iNbRejets == 0 && ctx.iNbWarnings == 0 ? bOuvrirDossier
                           : rapportPresent                                          ? bOuvrirCompteRendu
                                                                                     : bFermer;
    suivant->setDefault(true);
    suivant->setFocus();
}

// The summary is trimmed and split into non-empty lines. When balance rows exist, lines starting
// with two spaces are dropped, since the table shows them. The first remaining line goes to
// lControle and the rest to lControleSuite. For example, "Écarts :\n  A 10\nFin" with balances
// gives "Écarts :" and "Fin".
void EtatFinal::AfficheControle(const TfMigration& ctx) {
    sControle = Q(ctx.sResumeControle).trimmed();
    const std::vector<LigneSolde>& soldes = ctx.controle.vSoldesResume;
    // The summary's indented lines are its balance lines: the table shows them instead.
    QStringList lignes;
    for (const QString& l : sControle.split(u'\n', Qt::SkipEmptyParts))
        if (soldes.empty() || !l.startsWith(QStringLiteral("  "))) lignes << l;
    // value(0) yields an empty string when no line remains.
    lControle->setText(TypographieFrancaise(lignes.value(0)));
    lControle->setVisible(!lignes.isEmpty());
    lControleSuite->setText(TypographieFrancaise(lignes.mid(1).join(u'\n')));
    lControleSuite->setVisible(lignes.size() > 1);

    wSoldes->setVisible(!soldes.empty());
    if (soldes.empty()) return;
    // A cell that wraps does so only past `lettres` average letters: a usual account name or
    // remark stays on one line, and the table stays narrow enough for a small screen.
    const auto cellule = [&](int row, int column, const QString& text, bool montant, int lettres) {
        auto* cell = new SelectableText(wSoldes);
        cell->setText(TypographieFrancaise(text));
        cell->setObjectName(QStringLiteral("solde %1,%2").arg(row).arg(column));
        if (row == 0) {
            QFont bold = cell->font();
            bold.setBold(true);
            cell->setFont(bold);
        }
        if (lettres > 0) {
            cell->setWordWrap(true);
            cell->SetPreferredWidth(cell->fontMetrics().averageCharWidth() * lettres);
        }
        if (montant) cell->setAlignment(Qt::AlignRight | Qt::AlignTop);
        gSoldes->addWidget(cell, row, column, montant ? Qt::AlignRight | Qt::AlignTop : Qt::AlignTop);
    };
    // Five columns; only "Écart" and "Dont inexpliqué" hold amounts.
    const char* const entetes[] = {"Compte", "Devise", "Écart", "Dont inexpliqué", "Remarque"};
    for (int column = 0; column < 5; ++column)
        cellule(0, column, QString::fromUtf8(entetes[column]), column == 2 || column == 3, 0);
    int row = 1;
    for (const LigneSolde& l : soldes) {
        QStringList remarques;
        // A gap whose whole amount is explained is marked as explained, and its unexplained cell
        // stays empty.
        if (l.Inexplique() == 0 && l.Ecart() != 0) remarques << QStringLiteral("expliqué");
        if (l.bModifieParOption) remarques << QStringLiteral("modifié par les options d'import des titres");
        cellule(row, 0, Q(l.sCompte), false, 32);
        cellule(row, 1, Q(l.sDevise), false, 0);
        cellule(row, 2, Q(MontantControle(l.Ecart())), true, 0);
        cellule(row, 3, l.Inexplique() != 0 ? Q(MontantControle(l.Inexplique())) : QString(), true, 0);
        cellule(row, 4, remarques.join(QStringLiteral(", ")), false, 34);
        ++row;
    }
}

// Looks up the value label by its "nb " name, across the whole widget tree; an empty string when
// that kind was not shown.
QString EtatFinal::Nombre(const QString& libelle) const {
    auto* value = findChild<QLabel*>(QStringLiteral("nb ") + libelle);
    return value ? value->text() : QString();
}

// When the desktop could not open the path, an error box names it, using the owner's title.
void OuvreDocument(QWidget* owner, const QString& path) {
    if (Prompts().OpenDocument(path)) return;
    MsgErreur(owner, owner ? owner->windowTitle() : QString(), QStringLiteral("Impossible d'ouvrir le fichier"),
              QStringLiteral("Aucune application n'a pu ouvrir « %1 ». Ouvrez-le depuis le gestionnaire de fichiers.")
                  .arg(path));
}

// window() makes the top-level window own the error box.
void EtatFinal::Ouvre(const QString& path) { OuvreDocument(window(), path); }

}  // namespace fvd
