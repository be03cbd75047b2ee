#pragma once
// A QR image as a Qt image: 1 bit per pixel, black dark modules on white, each module
// scale x scale pixels. The windows draw it at scale 1 (one module, one pixel) and put it on
// the clipboard at the scale of the saved bitmaps.

#include <QImage>

#include "qr/QrImage.h"

namespace sorvane::gui {

QImage QrPicture(const CQrImage& image, int scale);

}  // namespace sorvane::gui
