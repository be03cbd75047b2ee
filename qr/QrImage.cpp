/*
 * Turns a finished QR symbol into a bordered 1-bit picture and serialises it as bitmap bytes. The
 * constructor copies each dark module into black_, shifted by the border. PixelRows scales that
 * grid, flips it bottom-up and packs it into padded rows. AppendInfoHeader writes the 40-byte
 * information header and the two-entry colour table. BitmapFile puts a 14-byte file header in
 * front of these parts, PackedDib leaves it out, and SaveBitmapFile writes the file form and
 * reports a failure to the user.
 */
#include "qr/QrImage.h"

#include <stdexcept>

#include "platform/LittleEndian.h"
#include "platform/StagedFile.h"
#include "texts/Catalogue.h"

namespace sorvane {

// side_ is initialised before black_ is sized from it; a 21-module symbol gives side 21 + 8 = 29.
CQrImage::CQrImage(const CQrCode& code) : side_(code.Size() + 2 * kQrImageBorder) {
  black_.assign(static_cast<size_t>(side_) * static_cast<size_t>(side_), 0);
  for (int j = 0; j < code.Size(); ++j) {
    for (int i = 0; i < code.Size(); ++i) {
      if (code.IsDark(i, j)) {
        black_[static_cast<size_t>(j + kQrImageBorder) * static_cast<size_t>(side_) +
               static_cast<size_t>(i + kQrImageBorder)] = 1;
      }
    }
  }
}

size_t CQrImage::PixelRowsSize(int scale) const {
  // A scale below 1 is rejected here, and PixelRows sizes its buffer through this call, so it
  // rejects one too.
  if (scale < 1) throw std::invalid_argument("bad bitmap scale");
  const size_t d = static_cast<size_t>(side_) * static_cast<size_t>(scale);
  // Each row is rounded up to whole 32-bit words: side 29 at scale 2 gives d = 58, (58 + 31) / 32
  // = 2 words = 8 bytes per row, and 8 x 58 = 464 bytes in all.
  return (d + 31) / 32 * 4 * d;
}

std::vector<uint8_t> CQrImage::PixelRows(int scale) const {
  const size_t d = static_cast<size_t>(side_) * static_cast<size_t>(scale);
  const size_t stride = (d + 31) / 32 * 4;
  std::vector<uint8_t> rows(PixelRowsSize(scale), 0);
  for (size_t r = 0; r < d; ++r) {
    // Output row r shows image row d - 1 - r, divided by scale to reach the unscaled pixel: with d
    // = 58 and scale 2, r = 0 reads y = 57 / 2 = 28, the bottom row.
    const size_t y = (d - 1 - r) / static_cast<size_t>(scale);  // rows are stored bottom-up
    uint8_t* row = &rows[r * stride];
    for (size_t x = 0; x < d; ++x) {
      const bool black =
          black_[y * static_cast<size_t>(side_) + x / static_cast<size_t>(scale)] != 0;
      // Bits start at 0, which is colour index 0 (black), so only white pixels set a bit, high bit
      // first: x = 9 sets 0x40 in byte 1. Padding bits stay 0.
      if (!black) row[x / 8] = static_cast<uint8_t>(row[x / 8] | (0x80u >> (x % 8)));
    }
  }
  return rows;
}

void CQrImage::AppendInfoHeader(std::vector<uint8_t>& out, int scale) const {
  const auto d = static_cast<int32_t>(side_ * scale);
  ByteWriter w(out);
  w.U32(static_cast<uint32_t>(kBmpInfoHeaderSize));
  w.I32(d);  // width
  w.I32(d);  // height, positive: rows bottom-up
  w.U16(1);  // planes
  w.U16(1);  // bits per pixel
  w.U32(0);  // no compression
  // The image size field equals the byte count that PixelRows returns.
  w.U32(static_cast<uint32_t>(PixelRowsSize(scale)));
  w.I32(kBmpPixelsPerMetre);
  w.I32(kBmpPixelsPerMetre);
  w.U32(0);  // colours used: all
  w.U32(0);  // colours important: all
  // Colour table: index 0 black, index 1 white (blue, green, red, reserved).
  const uint8_t colours[kBmpColourTableSize] = {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0};
  w.Bytes(colours, sizeof colours);
}

std::vector<uint8_t> CQrImage::BitmapFile() const {
  const size_t s = PixelRowsSize(kQrBitmapScale);
  std::vector<uint8_t> out;
  out.reserve(kBmpPixelOffset + s);
  ByteWriter w(out);
  const uint8_t signature[2] = {'B', 'M'};
  w.Bytes(signature, 2);
  // The total file size is the 62 header bytes plus the rows.
  w.U32(static_cast<uint32_t>(kBmpPixelOffset + s));
  w.U16(0);
  w.U16(0);
  w.U32(static_cast<uint32_t>(kBmpPixelOffset));
  // The file header must come first, so that the information header and colour table fill bytes 14
  // to 61 and the rows begin at the offset written above.
  AppendInfoHeader(out, kQrBitmapScale);
  const std::vector<uint8_t> rows = PixelRows(kQrBitmapScale);
  out.insert(out.end(), rows.begin(), rows.end());
  return out;
}

std::vector<uint8_t> CQrImage::PackedDib() const {
  const size_t s = PixelRowsSize(kQrBitmapScale);
  std::vector<uint8_t> out;
  out.reserve(kDibHeaderSize + s);
  AppendInfoHeader(out, kQrBitmapScale);
  const std::vector<uint8_t> rows = PixelRows(kQrBitmapScale);
  out.insert(out.end(), rows.begin(), rows.end());
  return out;
}

bool CQrImage::SaveBitmapFile(const std::filesystem::path& path, IUserInterface& ui) const {
  const std::vector<uint8_t> file = BitmapFile();
  // On failure the error text is shown and false is returned; success shows no message.
  if (!ReplaceFileWhole(path, file.data(), file.size(), FileAccess::Shared)) {
    ui.Error(Tr(TextId::QrFileOpenError));
    return false;
  }
  return true;
}

}  // namespace sorvane
