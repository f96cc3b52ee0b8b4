// A label whose text the user selects with the mouse or the keyboard and copies. A long path
// is shown with zero-width spaces after its separators so that it wraps where a folder ends;
// every copy (Ctrl+C, the context menu, the X11 selection) gives the text without them, so a
// path pasted elsewhere is the path itself.
#pragma once

#include <QLabel>

namespace fvd {

class SelectableText : public QLabel {
    Q_OBJECT
public:
    explicit SelectableText(QWidget* parent = nullptr);

    // Shows a path that may wrap after any folder separator; the tooltip holds it unchanged.
    void SetPath(const QString& path);
    // The selected text as copies give it: without the wrapping points.
    QString CopiedText() const;
    // A wrapping text asks for this width (its text's own when narrower) rather than Qt's
    // guess; it still wraps, down to its longest word, when the room is smaller.
    void SetPreferredWidth(int width);
    QSize sizeHint() const override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void CopyTo(int mode) const;

    int iPreferredWidth = 0;
};

}  // namespace fvd
