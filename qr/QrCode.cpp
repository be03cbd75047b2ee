#include "qr/QrCode.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <utility>

#include "qr/BitBuffer.h"
#include "qr/QrTables.h"
#include "qr/ReedSolomon.h"

namespace sorvane {
namespace {

constexpr int kMaskCount = 8;
constexpr uint32_t kFormatGenerator = 0x537;  // x^10 + x^8 + x^5 + x^4 + x^2 + x + 1
constexpr uint32_t kFormatXorMask = 0x5412;
constexpr uint32_t kVersionGenerator = 0x1F25;  // x^12 + x^11 + x^10 + x^9 + x^8 + x^5 + x^2 + 1
constexpr uint32_t kLevelMBits = 0;             // level indicator 00 for M
constexpr int kQuietZone = 4;

constexpr int kPenaltyRun = 3;
constexpr int kPenaltyBlock = 3;
constexpr int kPenaltyFinderLike = 40;
constexpr int kPenaltyBalance = 10;

// The function patterns of a version: finder patterns with separators, timing patterns,
// alignment patterns, the dark module, version information and the reserved format areas.
struct Layout {
  int size = 0;
  std::vector<uint8_t> modules;   // 1 = dark
  std::vector<uint8_t> function;  // 1 = function pattern or reserved, not for data

  explicit Layout(int version) : size(QrSymbolSize(version)) {
    const size_t n = static_cast<size_t>(size) * static_cast<size_t>(size);
    modules.assign(n, 0);
    function.assign(n, 0);

    for (int i = 0; i < size; ++i) {
      Set(6, i, i % 2 == 0);
      Set(i, 6, i % 2 == 0);
    }
    const int centres[3][2] = {{3, 3}, {size - 4, 3}, {3, size - 4}};
    for (const auto& c : centres) {
      for (int dy = -4; dy <= 4; ++dy) {
        for (int dx = -4; dx <= 4; ++dx) {
          const int x = c[0] + dx;
          const int y = c[1] + dy;
          if (x < 0 || y < 0 || x >= size || y >= size) continue;
          const int d = std::max(std::abs(dx), std::abs(dy));
          Set(x, y, d != 2 && d != 4);
        }
      }
    }
    const std::vector<int>& align = QrAlignmentCentres(version);
    const size_t count = align.size();
    for (size_t i = 0; i < count; ++i) {
      for (size_t j = 0; j < count; ++j) {
        // The three corners taken by finder patterns carry no alignment pattern.
        if ((i == 0 && j == 0) || (i == 0 && j == count - 1) || (i == count - 1 && j == 0))
          continue;
        for (int dy = -2; dy <= 2; ++dy) {
          for (int dx = -2; dx <= 2; ++dx) {
            Set(align[j] + dx, align[i] + dy, std::max(std::abs(dx), std::abs(dy)) != 1);
          }
        }
      }
    }
    // Format information areas: reserved now, written once the mask is known.
    for (int i = 0; i <= 8; ++i) {
      if (i == 6) continue;
      Set(8, i, false);
      Set(i, 8, false);
    }
    for (int i = 0; i < 8; ++i) {
      Set(size - 1 - i, 8, false);
      Set(8, size - 1 - i, false);
    }
    Set(8, size - 8, true);  // the dark module
    if (version >= 7) {
      const uint32_t bits = CQrCode::VersionBits(version);
      for (int i = 0; i < 18; ++i) {
        const bool dark = ((bits >> i) & 1u) != 0;
        const int a = size - 11 + i % 3;
        const int b = i / 3;
        Set(a, b, dark);
        Set(b, a, dark);
      }
    }
  }

  size_t Index(int x, int y) const {
    return static_cast<size_t>(y) * static_cast<size_t>(size) + static_cast<size_t>(x);
  }
  void Set(int x, int y, bool dark) {
    modules[Index(x, y)] = dark ? 1 : 0;
    function[Index(x, y)] = 1;
  }
  int DataModules() const {
    return static_cast<int>(std::count(function.begin(), function.end(), uint8_t{0}));
  }
};

// Data modules per version, counted once from the layouts.
const std::vector<int>& DataModuleCounts() {
  static const std::vector<int> counts = [] {
    std::vector<int> c(kQrMaxVersion + 1, 0);
    for (int v = kQrMinVersion; v <= kQrMaxVersion; ++v)
      c[static_cast<size_t>(v)] = Layout(v).DataModules();
    return c;
  }();
  return counts;
}

void CheckVersion(int version) {
  if (version < kQrMinVersion || version > kQrMaxVersion)
    throw std::out_of_range("QR version out of range");
}

void DrawFormat(std::vector<uint8_t>& m, int size, uint32_t bits) {
  auto at = [&](int x, int y) -> uint8_t& {
    return m[static_cast<size_t>(y) * static_cast<size_t>(size) + static_cast<size_t>(x)];
  };
  auto bit = [&](int i) { return static_cast<uint8_t>((bits >> i) & 1u); };
  // First copy around the top left finder pattern.
  for (int i = 0; i <= 5; ++i) at(8, i) = bit(i);
  at(8, 7) = bit(6);
  at(8, 8) = bit(7);
  at(7, 8) = bit(8);
  for (int i = 9; i < 15; ++i) at(14 - i, 8) = bit(i);
  // Second copy: bits 0-7 along row 8 from the right edge, bits 8-14 down column 8.
  for (int i = 0; i < 8; ++i) at(size - 1 - i, 8) = bit(i);
  for (int i = 8; i < 15; ++i) at(8, size - 15 + i) = bit(i);
  at(8, size - 8) = 1;
}

// Scores one row or column (values 0 or 1): the runs rule and the finder-like rule. runs is
// scratch space of at least n + 2 entries. Written without data-dependent branches: module
// colours are close to random, and mispredicted branches would cost more than the work.
void ScoreLine(const uint8_t* line, int n, std::vector<int>& runs, QrPenalty& p) {
  // Run lengths with the light quiet zone added at both ends, so that the list starts and
  // ends with a light run and dark runs stand at the odd indices. The quiet zone counts for
  // the finder-like rule only, never for the runs rule.
  const int open = n + kQuietZone;  // as wide as any pattern can ask for
  int* r = runs.data();
  size_t count = line[0];  // a dark first module: index 0 is the quiet zone alone
  r[0] = open;
  int length = 1;
  for (int i = 1; i < n; ++i) {
    const bool boundary = line[i] != line[i - 1];
    r[count] = length;  // final once count moves on
    count += boundary;
    length = boundary ? 1 : length + 1;
  }
  r[count] = length;
  int runPenalty = 0;
  for (size_t k = line[0]; k <= count; ++k) runPenalty += r[k] >= 5 ? kPenaltyRun + r[k] - 5 : 0;
  p.runs += runPenalty;
  if (line[0]) {
    r[0] = open;
  } else {
    r[0] += open;
  }
  if (line[n - 1]) {
    r[++count] = open;
  } else {
    r[count] += open;
  }
  ++count;
  // Dark, light, dark, light, dark in 1:1:3:1:1 with a light run of at least four units on
  // one side.
  int patterns = 0;
  for (size_t k = 1; k + 5 < count; k += 2) {
    const int u = r[k];
    patterns += (r[k + 1] == u) & (r[k + 2] == 3 * u) & (r[k + 3] == u) & (r[k + 4] == u) &
                ((r[k - 1] >= 4 * u) | (r[k + 5] >= 4 * u));
  }
  p.finderLike += kPenaltyFinderLike * patterns;
}

// The eight mask conditions, with i for the row and j for the column as they are written in
// the symbology; -1 for a mask number out of range.
constexpr int MaskCondition(int mask, int i, int j) {
  switch (mask) {
    case 0:
      return (i + j) % 2 == 0;
    case 1:
      return i % 2 == 0;
    case 2:
      return j % 3 == 0;
    case 3:
      return (i + j) % 3 == 0;
    case 4:
      return (i / 2 + j / 3) % 2 == 0;
    case 5:
      return (i * j) % 2 + (i * j) % 3 == 0;
    case 6:
      return ((i * j) % 2 + (i * j) % 3) % 2 == 0;
    case 7:
      return ((i + j) % 2 + (i * j) % 3) % 2 == 0;
    default:
      return -1;
  }
}

// Inverts every data module (not a function module) whose mask condition holds; the mask is a
// template argument so that the condition is inlined into the loop.
template <int kMask>
void ApplyMask(std::vector<uint8_t>& modules, const std::vector<uint8_t>& function, int size) {
  size_t idx = 0;
  for (int i = 0; i < size; ++i) {
    for (int j = 0; j < size; ++j, ++idx) {
      modules[idx] ^= static_cast<uint8_t>((function[idx] ^ 1) & (MaskCondition(kMask, i, j) == 1));
    }
  }
}

void ApplyMask(std::vector<uint8_t>& modules, const std::vector<uint8_t>& function, int size,
               int mask) {
  switch (mask) {
    case 0:
      ApplyMask<0>(modules, function, size);
      break;
    case 1:
      ApplyMask<1>(modules, function, size);
      break;
    case 2:
      ApplyMask<2>(modules, function, size);
      break;
    case 3:
      ApplyMask<3>(modules, function, size);
      break;
    case 4:
      ApplyMask<4>(modules, function, size);
      break;
    case 5:
      ApplyMask<5>(modules, function, size);
      break;
    case 6:
      ApplyMask<6>(modules, function, size);
      break;
    case 7:
      ApplyMask<7>(modules, function, size);
      break;
    default:
      throw std::out_of_range("mask out of range");
  }
}

}  // namespace

CQrCode::CQrCode(int version, std::vector<uint8_t> modules, std::vector<uint8_t> codewords,
                 int mask)
    : version_(version),
      size_(QrSymbolSize(version)),
      mask_(mask),
      modules_(std::move(modules)),
      codewords_(std::move(codewords)) {}

int CQrCode::TotalCodewords(int version) {
  CheckVersion(version);
  return DataModuleCounts()[static_cast<size_t>(version)] / 8;
}

int CQrCode::RemainderBits(int version) {
  CheckVersion(version);
  return DataModuleCounts()[static_cast<size_t>(version)] % 8;
}

int CQrCode::DataCodewords(int version) {
  const QrBlockLayout b = QrBlocksLevelM(version);
  return TotalCodewords(version) - b.ecCodewordsPerBlock * b.blockCount;
}

uint32_t CQrCode::FormatBits(int mask) {
  if (mask < 0 || mask >= kMaskCount) throw std::out_of_range("mask out of range");
  const uint32_t data = (kLevelMBits << 3) | static_cast<uint32_t>(mask);
  uint32_t rem = data << 10;
  for (int bit = 14; bit >= 10; --bit) {
    if ((rem >> bit) & 1u) rem ^= kFormatGenerator << (bit - 10);
  }
  return ((data << 10) | rem) ^ kFormatXorMask;
}

uint32_t CQrCode::VersionBits(int version) {
  if (version < 7 || version > kQrMaxVersion)
    throw std::out_of_range("no version information below version 7");
  const auto data = static_cast<uint32_t>(version);
  uint32_t rem = data << 12;
  for (int bit = 17; bit >= 12; --bit) {
    if ((rem >> bit) & 1u) rem ^= kVersionGenerator << (bit - 12);
  }
  return (data << 12) | rem;
}

QrPenalty CQrCode::ScorePenalty(const std::vector<uint8_t>& m, int size) {
  QrPenalty p;
  const auto n = static_cast<size_t>(size);
  if (size <= 0 || m.size() != n * n) throw std::invalid_argument("module matrix is not square");
  // Rows as given and columns transposed, both as 0/1, so every line is scanned contiguously.
  std::vector<uint8_t> rows(n * n);
  std::vector<uint8_t> columns(n * n);
  size_t dark = 0;
  for (size_t y = 0; y < n; ++y) {
    for (size_t x = 0; x < n; ++x) {
      const uint8_t d = m[y * n + x] != 0 ? 1 : 0;
      rows[y * n + x] = d;
      columns[x * n + y] = d;
      dark += d;
    }
  }
  std::vector<int> runs(n + 2);
  for (size_t k = 0; k < n; ++k) {
    ScoreLine(&rows[k * n], size, runs, p);
    ScoreLine(&columns[k * n], size, runs, p);
  }
  int sameBlocks = 0;
  for (size_t y = 0; y + 1 < n; ++y) {
    const uint8_t* a = &rows[y * n];
    const uint8_t* b = a + n;
    for (size_t x = 0; x + 1 < n; ++x)
      sameBlocks += ((a[x] ^ a[x + 1]) | (a[x] ^ b[x]) | (a[x] ^ b[x + 1])) == 0;
  }
  p.blocks = kPenaltyBlock * sameBlocks;
  const size_t total = n * n;
  const size_t twice = 2 * dark;
  const size_t deviation = twice > total ? twice - total : total - twice;
  // |dark / total - 1/2| in whole steps of 5 %: |2 dark - total| * 10 / total.
  p.balance = kPenaltyBalance * static_cast<int>(deviation * 10 / total);
  return p;
}

std::optional<CQrCode> CQrCode::Encode(const std::string& content) {
  return Encode(content, -1, kQrMinVersion);
}

std::optional<CQrCode> CQrCode::Encode(const std::string& content, int mask, int minVersion) {
  CheckVersion(minVersion);
  std::vector<QrSegment> segments;
  int band = -1;
  for (int v = minVersion; v <= kQrMaxVersion; ++v) {
    // The split only changes where the count-field widths change.
    const int vBand = v <= 9 ? 0 : (v <= 26 ? 1 : 2);
    if (vBand != band) {
      segments = QrSplitSegments(content, v);
      band = vBand;
    }
    const size_t bits = QrSegmentsBitLength(segments, v);
    if (bits <= static_cast<size_t>(DataCodewords(v)) * 8) return EncodeSegments(segments, mask, v);
  }
  return std::nullopt;
}

std::optional<CQrCode> CQrCode::EncodeSegments(const std::vector<QrSegment>& segments, int mask,
                                               int minVersion) {
  CheckVersion(minVersion);
  if (mask < -1 || mask >= kMaskCount) throw std::out_of_range("mask out of range");
  int version = minVersion;
  while (version <= kQrMaxVersion &&
         QrSegmentsBitLength(segments, version) > static_cast<size_t>(DataCodewords(version)) * 8) {
    ++version;
  }
  if (version > kQrMaxVersion) return std::nullopt;

  // Data codewords: segments, terminator, zero bits to a byte boundary, pad codewords.
  const size_t capacityBits = static_cast<size_t>(DataCodewords(version)) * 8;
  CBitBuffer bits;
  for (const QrSegment& s : segments) QrAppendSegment(bits, s, version);
  bits.Append(0, static_cast<int>(std::min<size_t>(4, capacityBits - bits.BitCount())));
  bits.Append(0, static_cast<int>((8 - bits.BitCount() % 8) % 8));
  std::vector<uint8_t> data = bits.Bytes();
  for (uint8_t pad = 0xEC; data.size() < capacityBits / 8; pad = pad == 0xEC ? 0x11 : 0xEC)
    data.push_back(pad);

  // Blocks: the first ones hold one data codeword less when the count does not divide.
  const QrBlockLayout layout = QrBlocksLevelM(version);
  const size_t blockCount = static_cast<size_t>(layout.blockCount);
  const size_t shortLength = data.size() / blockCount;
  const size_t longBlocks = data.size() % blockCount;
  const CReedSolomon rs(layout.ecCodewordsPerBlock);
  std::vector<std::pair<size_t, size_t>> spans;  // offset and length of each block's data
  std::vector<std::vector<uint8_t>> ec;
  size_t offset = 0;
  for (size_t b = 0; b < blockCount; ++b) {
    const size_t length = shortLength + (b >= blockCount - longBlocks ? 1 : 0);
    spans.emplace_back(offset, length);
    ec.push_back(rs.Remainder(data.data() + offset, length));
    offset += length;
  }
  std::vector<uint8_t> codewords;
  codewords.reserve(static_cast<size_t>(TotalCodewords(version)));
  for (size_t i = 0; i <= shortLength; ++i) {
    for (size_t b = 0; b < blockCount; ++b) {
      if (i < spans[b].second) codewords.push_back(data[spans[b].first + i]);
    }
  }
  for (size_t i = 0; i < static_cast<size_t>(layout.ecCodewordsPerBlock); ++i) {
    for (size_t b = 0; b < blockCount; ++b) codewords.push_back(ec[b][i]);
  }

  // Placement: two-module columns from the right edge, upwards and downwards in turn, the
  // vertical timing column skipped; remainder bits stay light before masking.
  Layout base(version);
  const int size = base.size;
  const size_t totalBits = codewords.size() * 8;
  size_t bitIndex = 0;
  for (int right = size - 1; right >= 1; right -= 2) {
    if (right == 6) right = 5;
    const bool upward = ((right + 1) & 2) == 0;
    for (int step = 0; step < size; ++step) {
      const int y = upward ? size - 1 - step : step;
      for (int dx = 0; dx < 2; ++dx) {
        const int x = right - dx;
        const size_t idx = base.Index(x, y);
        if (base.function[idx]) continue;
        if (bitIndex < totalBits) {
          base.modules[idx] =
              static_cast<uint8_t>((codewords[bitIndex / 8] >> (7 - bitIndex % 8)) & 1u);
          ++bitIndex;
        }
      }
    }
  }

  auto masked = [&](int m) {
    std::vector<uint8_t> out = base.modules;
    ApplyMask(out, base.function, size, m);
    DrawFormat(out, size, FormatBits(m));
    return out;
  };

  int chosen = mask;
  std::vector<uint8_t> best;
  if (chosen < 0) {
    int bestScore = 0;
    for (int m = 0; m < kMaskCount; ++m) {
      std::vector<uint8_t> trial = masked(m);
      const int score = ScorePenalty(trial, size).Total();
      if (chosen < 0 || score < bestScore) {
        chosen = m;
        bestScore = score;
        best.swap(trial);
      }
    }
  } else {
    best = masked(chosen);
  }
  return CQrCode(version, std::move(best), std::move(codewords), chosen);
}

}  // namespace sorvane
