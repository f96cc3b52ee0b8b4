#include "app/WizardPageParts.h"

#include "app/LitRegistre.h"
#include "app/Pictures.h"
#include "app/TypographieFrancaise.h"

#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace fvd {

// A label that wraps rather than cuts its text when the font is wider than planned.
QLabel* Line(QWidget* parent, const char* text) {
    auto* label = new QLabel(Fr(text), parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

// The lines of one paragraph as a single wrapping label.
QLabel* Paragraph(QWidget* parent, std::initializer_list<const char*> lines) {
    QString text;
    for (const char* line : lines) {
        if (!text.isEmpty() && !text.endsWith(u' ')) text += u' ';
        text += QString::fromUtf8(line);
    }
    auto* label = new QLabel(TypographieFrancaise(text), parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

// One wrapping label per line.
void AddLines(QVBoxLayout* layout, QWidget* parent, std::initializer_list<const char*> lines) {
    for (const char* text : lines) layout->addWidget(Line(parent, text));
}

void AddParagraph(QVBoxLayout* layout, QWidget* parent, std::initializer_list<const char*> lines) {
    layout->addWidget(Paragraph(parent, lines));
}

namespace {
// The "Type" column of the file list in French ("Folder" has no translation of its own).
class TypesEnFrancais : public QFileIconProvider {
public:
    QString type(const QFileInfo& info) const override {
        if (info.isDir()) return QStringLiteral("Dossier");
        const QString suffix = info.suffix();
        return suffix.isEmpty() ? QStringLiteral("Fichier") : QStringLiteral("Fichier ") + suffix.toUpper();
    }
};
}  // namespace

// Qt's own dialog, so that its texts are French whatever the desktop, starting in the
// documents folder when no file is chosen yet.
void PrepareFileDialog(QFileDialog& dialog, const QString& current, bool save) {
    static TypesEnFrancais types;
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setIconProvider(&types);
    dialog.setLabelText(QFileDialog::LookIn, Fr("Regarder dans :"));
    dialog.setLabelText(QFileDialog::FileName, Fr("Nom du fichier :"));
    dialog.setLabelText(QFileDialog::FileType, Fr("Type de fichier :"));
    dialog.setLabelText(QFileDialog::Accept, save ? QStringLiteral("&Enregistrer") : QStringLiteral("&Ouvrir"));
    dialog.setLabelText(QFileDialog::Reject, QStringLiteral("Annuler"));
    if (current.isEmpty()) {
        dialog.setDirectory(DocumentsFolder());
        return;
    }
    // A proposed folder not created yet: the dialog starts in the nearest one that is there.
    const QFileInfo info(current);
    QString folder = info.absolutePath();
    if (QFileInfo(folder).isDir()) {
        dialog.selectFile(current);
        return;
    }
    for (QString up = QFileInfo(folder).path(); up != folder; up = QFileInfo(folder).path()) {
        folder = up;
        if (QFileInfo(folder).isDir()) break;
    }
    dialog.setDirectory(QFileInfo(folder).isDir() ? folder : DocumentsFolder());
    dialog.selectFile(info.fileName());
}

QWidget* HeaderBand(QWidget* parent, const char* title, const char* step) {
    auto* band = new QWidget(parent);
    band->setObjectName(QStringLiteral("header"));
    band->setAutoFillBackground(true);
    QPalette palette = band->palette();
    palette.setColor(QPalette::Window, Qt::white);
    band->setPalette(palette);
    band->setFixedHeight(56);
    QFont bold = band->font();
    bold.setBold(true);
    auto* titleLabel = Line(band, title);
    titleLabel->setObjectName(QStringLiteral("lTitre"));
    titleLabel->setFont(bold);
    auto* layout = new QHBoxLayout(band);
    layout->addWidget(titleLabel, 1);
    if (*step) {
        auto* stepLabel = Line(band, step);
        stepLabel->setObjectName(QStringLiteral("lEtape"));
        stepLabel->setFont(bold);
        layout->addWidget(stepLabel);
    }
    auto* logo = new QLabel(band);
    logo->setPixmap(ProductLogo(40));
    layout->addWidget(logo);
    return band;
}

// A page with its header band; returns the layout for its body.
QVBoxLayout* PageWithHeader(QWidget* page, const char* title, const char* step) {
    auto* outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(HeaderBand(page, title, step));
    auto* body = new QVBoxLayout;
    body->setContentsMargins(24, 12, 24, 12);
    body->setSpacing(2);
    outer->addLayout(body, 1);
    return body;
}

}  // namespace fvd
