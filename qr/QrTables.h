#pragma once
// Fixed facts of QR Code Model 2 symbols at error correction level M: symbol sizes,
// Reed-Solomon block structure, alignment pattern centres, character-count field widths.
// Codeword capacities are counted from the module layout itself (see CQrCode), so only the
// tables that cannot be derived live here.

#include <cstddef>
#include <vector>

namespace sorvane {

constexpr int kQrMinVersion = 1;
constexpr int kQrMaxVersion = 40;

// Data encoding modes, in the order of their 4-bit mode indicators below.
enum class QrMode { Numeric, Alphanumeric, Byte, Kanji };
constexpr int kQrModeCount = 4;

// Modules per side: 4 x version + 17 (21 for version 1, 177 for version 40).
constexpr int QrSymbolSize(int version) { return 4 * version + 17; }
static_assert(QrSymbolSize(kQrMinVersion) == 21 && QrSymbolSize(kQrMaxVersion) == 177);

// Reed-Solomon structure of one version at level M: every block carries the same number of
// error correction codewords; the data codewords are spread so that the first blocks hold
// one codeword less than the last ones when they do not divide evenly.
struct QrBlockLayout {
  int ecCodewordsPerBlock;
  int blockCount;
};
QrBlockLayout QrBlocksLevelM(int version);

// Centre coordinates (row and column alike) of the alignment patterns; empty for version 1.
const std::vector<int>& QrAlignmentCentres(int version);

// Width of the character count indicator of a segment in the given mode and version.
int QrCountBits(QrMode mode, int version);

// The 4-bit mode indicator.
unsigned QrModeIndicator(QrMode mode);

}  // namespace sorvane
