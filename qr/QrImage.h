#pragma once
// The picture of a QR symbol: a 1-bit image with one pixel per module and a white border of
// four modules on every side, and its forms for the outside world: a Windows bitmap file
// (".bmp") and a packed device-independent bitmap for the clipboard, both scaled by 2.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "core/common/UserInterface.h"
#include "qr/QrCode.h"

namespace sorvane {

constexpr int kQrImageBorder = 4;  // modules of white around the symbol
constexpr int kQrBitmapScale = 2;  // pixels per module side in saved and copied bitmaps

// Bitmap layout: 14-byte file header, 40-byte information header, two-entry colour table.
constexpr size_t kBmpFileHeaderSize = 14;
constexpr size_t kBmpInfoHeaderSize = 40;
constexpr size_t kBmpColourTableSize = 2 * 4;
constexpr size_t kBmpPixelOffset = kBmpFileHeaderSize + kBmpInfoHeaderSize + kBmpColourTableSize;
constexpr size_t kDibHeaderSize = kBmpInfoHeaderSize + kBmpColourTableSize;
static_assert(kBmpPixelOffset == 62 && kDibHeaderSize == 48);
constexpr int32_t kBmpPixelsPerMetre = 3780;  // 96 dots per inch

class CQrImage {
 public:
  explicit CQrImage(const CQrCode& code);

  // Pixels per side: modules + 8.
  int Side() const { return side_; }
  // Pixel at column x, row y (origin top left); true for black. Module (i, j) of the symbol
  // is the pixel (i + 4, j + 4).
  bool IsBlack(int x, int y) const {
    return black_[static_cast<size_t>(y) * static_cast<size_t>(side_) + static_cast<size_t>(x)] !=
           0;
  }

  // Bytes of the pixel rows of the image scaled by `scale`: bottom row first, 1 bit per pixel
  // (0 = black, 1 = white, leftmost pixel in the high bit), each row padded with zero bits to a
  // multiple of 4 bytes.
  std::vector<uint8_t> PixelRows(int scale) const;
  // Size of those rows: ((D + 31) / 32) x 4 x D for the scaled side D.
  size_t PixelRowsSize(int scale) const;

  // The complete bitmap file of the image scaled by 2 (62 + S bytes).
  std::vector<uint8_t> BitmapFile() const;
  // The packed device-independent bitmap of the image scaled by 2 (48 + S bytes): information
  // header, colour table, rows.
  std::vector<uint8_t> PackedDib() const;

  // Saves BitmapFile() to path, replacing any file there. When the file cannot be created the
  // user is told QrFileOpenError and nothing is left behind; returns false.
  bool SaveBitmapFile(const std::filesystem::path& path, IUserInterface& ui) const;

 private:
  void AppendInfoHeader(std::vector<uint8_t>& out, int scale) const;

  int side_;
  std::vector<uint8_t> black_;
};

}  // namespace sorvane
