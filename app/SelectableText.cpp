/*
 * A plain-text QLabel with copying added. SetPath puts kWrapPoint after each "/", and CopiedText
 * strips it again. Ctrl+C and the context menu copy to the clipboard. Mouse release, double click
 * and other keys copy to the X11 selection where the platform has one. sizeHint lets a wrapping
 * label ask for a chosen width instead of Qt's guess.
 */
#include "app/SelectableText.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>

#include <algorithm>

namespace fvd {

namespace {

constexpr QChar kWrapPoint = u'\u200B';  // zero-width space: a place a line may break

}  // namespace

SelectableText::SelectableText(QWidget* parent) : QLabel(parent) {
    // Plain text, so a path is never read as markup.
    setTextFormat(Qt::PlainText);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
}

void SelectableText::SetPath(const QString& path) {
    QString shown = path;
    // "a/b/c" gains a break point after each of its two slashes.
    shown.replace(u'/', QString(u'/') + kWrapPoint);
    setText(shown);
    setToolTip(path);
}

// remove() works on the returned copy; the label's text keeps its break points.
QString SelectableText::CopiedText() const { return selectedText().remove(kWrapPoint); }

void SelectableText::SetPreferredWidth(int width) {
    iPreferredWidth = width;
    // updateGeometry makes the layout ask for sizeHint again.
    updateGeometry();
}

QSize SelectableText::sizeHint() const {
    const QSize hint = QLabel::sizeHint();
    // Without a preferred width or word wrap, Qt's own hint stands.
    if (iPreferredWidth <= 0 || !wordWrap()) return hint;
    const QMargins margins = contentsMargins();
    const int natural = fontMetrics().horizontalAdvance(text()) + margins.left() + margins.right() + 2 * margin();
    // natural is the one-line width plus margins. Take hint 120, natural 500 and preferred 300:
    // the label asks for width 300 and the height that wrapping at 300 needs.
    const int width = std::max(hint.width(), std::min(natural, iPreferredWidth));
    return {width, heightForWidth(width)};
}

void SelectableText::CopyTo(int mode) const {
    QClipboard* clipboard = QGuiApplication::clipboard();
    const auto clipboardMode = QClipboard::Mode(mode);
    // Skips the selection mode on platforms that lack it.
    if (clipboardMode == QClipboard::Selection && !clipboard->supportsSelection()) return;
    if (hasSelectedText()) clipboard->setText(CopiedText(), clipboardMode);
}

void SelectableText::keyPressEvent(QKeyEvent* event) {
    // Copying here goes through CopiedText, so the text lands without the break points.
    if (event->matches(QKeySequence::Copy) && hasSelectedText()) {
        CopyTo(QClipboard::Clipboard);
        event->accept();
        return;
    }
    QLabel::keyPressEvent(event);
    // A selection made with the keyboard is the X11 selection too.
    CopyTo(QClipboard::Selection);
}

void SelectableText::mouseReleaseEvent(QMouseEvent* event) {
    QLabel::mouseReleaseEvent(event);
    CopyTo(QClipboard::Selection);
}

void SelectableText::mouseDoubleClickEvent(QMouseEvent* event) {
    QLabel::mouseDoubleClickEvent(event);
    CopyTo(QClipboard::Selection);
}

void SelectableText::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    QAction* copy = menu.addAction(QStringLiteral("&Copier"), this, [this] { CopyTo(QClipboard::Clipboard); });
    copy->setShortcut(QKeySequence::Copy);
    copy->setEnabled(hasSelectedText());
    // Selects the whole shown text, break points included; copying strips them.
    menu.addAction(QStringLiteral("Tout &sélectionner"), this, [this] { setSelection(0, int(text().size())); });
    menu.exec(event->globalPos());
    event->accept();
}

}  // namespace fvd
