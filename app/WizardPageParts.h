// The building blocks of the wizard's pages: labels that wrap rather than cut their text when
// the font is wider than planned, paragraphs made of several lines, the white header band of
// pages 1 to 4 and of the migration window, and Qt's own file dialog set up in French. Need a QApplication.
#pragma once

#include <QString>

#include <initializer_list>

class QFileDialog;
class QLabel;
class QVBoxLayout;
class QWidget;

namespace fvd {

// One wrapping label.
QLabel* Line(QWidget* parent, const char* text);

// The lines of one paragraph as a single wrapping label.
QLabel* Paragraph(QWidget* parent, std::initializer_list<const char*> lines);

// One wrapping label per line; one label for the paragraph.
void AddLines(QVBoxLayout* layout, QWidget* parent, std::initializer_list<const char*> lines);
void AddParagraph(QVBoxLayout* layout, QWidget* parent, std::initializer_list<const char*> lines);

// The white band at the top of a page or window: bold title ("lTitre") on the left, bold step
// ("lEtape", none when empty) and the logo on the right.
QWidget* HeaderBand(QWidget* parent, const char* title, const char* step);

// A page with its header band (bold title on the left, bold step on the right); returns the
// layout for its body.
QVBoxLayout* PageWithHeader(QWidget* page, const char* title, const char* step);

// Qt's own dialog, so that its texts are French whatever the desktop, starting in the
// documents folder when no file is chosen yet (current empty), on the current file otherwise
// (in its nearest existing folder when its own is not there yet).
void PrepareFileDialog(QFileDialog& dialog, const QString& current, bool save);

}  // namespace fvd
