/*
 * Looks up fixed per-version QR data. Each table lookup first checks the version, then indexes a
 * table by version - 1 or, for count widths, by mode and version band. QrModeIndicator maps each
 * mode to its 4-bit indicator.
 */
#include "qr/QrTables.h"

#include <array>
#include <stdexcept>

namespace sorvane {
namespace {

// Level M, versions 1 to 40: error correction codewords per block and number of blocks.
constexpr std::array<QrBlockLayout, kQrMaxVersion> kBlocksM = {{
    {10, 1},  {16, 1},  {26, 1},  {18, 2},  {24, 2},  {16, 4},  {18, 4},  {22, 4},
    {22, 5},  {26, 5},  {30, 5},  {22, 8},  {22, 9},  {24, 9},  {24, 10}, {28, 10},
    {28, 11}, {26, 13}, {26, 14}, {26, 16}, {26, 17}, {28, 17}, {28, 18}, {28, 20},
    {28, 21}, {28, 23}, {28, 25}, {28, 26}, {28, 28}, {28, 29}, {28, 31}, {28, 33},
    {28, 35}, {28, 37}, {28, 38}, {28, 40}, {28, 43}, {28, 45}, {28, 47}, {28, 49},
}};

// Entry version - 1 lists the centre coordinates for that version; the first entry is empty.
const std::array<std::vector<int>, kQrMaxVersion> kAlignment = {{
    {},
    {6, 18},
    {6, 22},
    {6, 26},
    {6, 30},
    {6, 34},
    {6, 22, 38},
    {6, 24, 42},
    {6, 26, 46},
    {6, 28, 50},
    {6, 30, 54},
    {6, 32, 58},
    {6, 34, 62},
    {6, 26, 46, 66},
    {6, 26, 48, 70},
    {6, 26, 50, 74},
    {6, 30, 54, 78},
    {6, 30, 56, 82},
    {6, 30, 58, 86},
    {6, 34, 62, 90},
    {6, 28, 50, 72, 94},
    {6, 26, 50, 74, 98},
    {6, 30, 54, 78, 102},
    {6, 28, 54, 80, 106},
    {6, 32, 58, 84, 110},
    {6, 30, 58, 86, 114},
    {6, 34, 62, 90, 118},
    {6, 26, 50, 74, 98, 122},
    {6, 30, 54, 78, 102, 126},
    {6, 26, 52, 78, 104, 130},
    {6, 30, 56, 82, 108, 134},
    {6, 34, 60, 86, 112, 138},
    {6, 30, 58, 86, 114, 142},
    {6, 34, 62, 90, 118, 146},
    {6, 30, 54, 78, 102, 126, 150},
    {6, 24, 50, 76, 102, 128, 154},
    {6, 28, 54, 80, 106, 132, 158},
    {6, 32, 58, 84, 110, 136, 162},
    {6, 26, 54, 82, 110, 138, 166},
    {6, 30, 58, 86, 114, 142, 170},
}};

// Each table lookup calls this first, because the tables are then indexed by version - 1 with no
// further check.
void CheckVersion(int version) {
  if (version < kQrMinVersion || version > kQrMaxVersion) {
    throw std::out_of_range("QR version out of range");
  }
}

}  // namespace

QrBlockLayout QrBlocksLevelM(int version) {
  CheckVersion(version);
  return kBlocksM[static_cast<size_t>(version - 1)];
}

const std::vector<int>& QrAlignmentCentres(int version) {
  CheckVersion(version);
  return kAlignment[static_cast<size_t>(version - 1)];
}

int QrCountBits(QrMode mode, int version) {
  CheckVersion(version);
  // Band 0 covers versions 1 to 9, band 1 covers 10 to 26, and band 2 covers 27 to 40; numeric at
  // version 10 gets 12 bits.
  const int band = version <= 9 ? 0 : (version <= 26 ? 1 : 2);
  // Rows must follow the order of QrMode, because the row is picked by casting the mode to int.
  static constexpr int kBits[kQrModeCount][3] = {
      {10, 12, 14},  // numeric
      {9, 11, 13},   // alphanumeric
      {8, 16, 16},   // 8-bit byte
      {8, 10, 12},   // Kanji
  };
  return kBits[static_cast<int>(mode)][band];
}

// Each indicator is a distinct single bit, written as a 4-bit field by QrAppendSegment.
unsigned QrModeIndicator(QrMode mode) {
  switch (mode) {
    case QrMode::Numeric:
      return 0x1;
    case QrMode::Alphanumeric:
      return 0x2;
    case QrMode::Byte:
      return 0x4;
    case QrMode::Kanji:
      return 0x8;
  }
  return 0;
}

}  // namespace sorvane
