/*
 * Paints the program's pictures into new pixmaps with QPainter. Both banners fill with a gradient
 * from kDeep to kLight, then write bold white text. The logo is a filled circle with a centred
 * letter on a transparent background.
 */
#include "app/Pictures.h"

#include <QLinearGradient>
#include <QPainter>

namespace fvd {

namespace {
// The two ends of every gradient here; the logo circle uses kDeep alone.
const QColor kDeep(0x1f, 0x4e, 0x79);
const QColor kLight(0x6f, 0xa8, 0xdc);
}  // namespace

QPixmap HorizontalBanner(int width, int height) {
    QPixmap pixmap(width, height);
    QPainter painter(&pixmap);
    // The gradient runs along the width, so the left edge is deep and the right edge light.
    QLinearGradient gradient(0, 0, width, 0);
    gradient.setColorAt(0, kDeep);
    gradient.setColorAt(1, kLight);
    painter.fillRect(pixmap.rect(), gradient);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setBold(true);
    font.setPointSize(14);
    painter.setFont(font);
    // The text starts 16 pixels from the left edge and is centred vertically.
    painter.drawText(pixmap.rect().adjusted(16, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
                     QStringLiteral("Fintrove"));
    return pixmap;
}

QPixmap VerticalBanner(int width, int height) {
    QPixmap pixmap(width, height);
    QPainter painter(&pixmap);
    QLinearGradient gradient(0, 0, 0, height);
    gradient.setColorAt(0, kDeep);
    gradient.setColorAt(1, kLight);
    painter.fillRect(pixmap.rect(), gradient);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setBold(true);
    font.setPointSize(16);
    painter.setFont(font);
    // The origin moves to just right of centre and 24 pixels above the bottom, then turns a
    // quarter anticlockwise, so the text reads upward. For 164 by 314 the baseline starts at (90,
    // 290).
    painter.translate(width / 2 + 8, height - 24);
    painter.rotate(-90);
    painter.drawText(0, 0, QStringLiteral("Money 2005 → Fintrove"));
    return pixmap;
}

QPixmap ProductLogo(int size) {
    QPixmap pixmap(size, size);
    // The transparent fill makes the corners outside the circle show what lies behind.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(kDeep);
    painter.setPen(Qt::NoPen);
    // The 2-pixel inset keeps the antialiased edge inside the pixmap.
    painter.drawEllipse(pixmap.rect().adjusted(2, 2, -2, -2));
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setBold(true);
    // The letter is half the logo's height: a 64-pixel logo gives a 32-pixel letter.
    font.setPixelSize(size / 2);
    painter.setFont(font);
    painter.drawText(pixmap.rect(), Qt::AlignCenter, QStringLiteral("F"));
    return pixmap;
}

}  // namespace fvd
