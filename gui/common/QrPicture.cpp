/*
 * Scales a QR image into a two-colour bitmap by mapping each picture pixel back to its module with
 * x / scale and y / scale.
 */
#include "gui/common/QrPicture.h"

namespace sorvane::gui {

QImage QrPicture(const CQrImage& image, int scale) {
  const int side = image.Side() * scale;
  QImage picture(side, side, QImage::Format_Mono);
  picture.setColorCount(2);
  picture.setColor(0, qRgb(0, 0, 0));
  picture.setColor(1, qRgb(255, 255, 255));
  // Colour 1 is white, so the picture starts white and only dark modules are drawn; at scale 4,
  // module (2,0) becomes pixels x 8..11 of rows 0..3.
  picture.fill(1);
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      if (image.IsBlack(x / scale, y / scale)) picture.setPixel(x, y, 0);
    }
  }
  // 96 dots per inch, as in the saved bitmaps.
  picture.setDotsPerMeterX(kBmpPixelsPerMetre);
  picture.setDotsPerMeterY(kBmpPixelsPerMetre);
  return picture;
}

}  // namespace sorvane::gui
