// The program's pictures, drawn at run time so that no image file has to ship: banners in
// the product's colours and a small logo. Need a QGuiApplication.
#pragma once

#include <QPixmap>

namespace fvd {

QPixmap HorizontalBanner(int width, int height);
QPixmap VerticalBanner(int width, int height);
QPixmap ProductLogo(int size);

}  // namespace fvd
