#pragma once
// A QR Code Model 2 symbol at error correction level M: encoding of content bytes into the
// smallest version that holds them, Reed-Solomon blocks, module placement, format and version
// information, and the automatic choice among the eight mask patterns by penalty score.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "qr/QrSegment.h"

namespace sorvane {

// The four penalty terms of a finished symbol, scored as the symbol standard lays them out:
// runs of five or more same-coloured modules in a row or column (3 + run - 5 each), 2 x 2
// blocks of one colour (3 each), finder-like 1:1:3:1:1 patterns with a light area of four
// times the unit width before or after them in a row or column (40 each; the quiet zone
// counts as light), and the deviation of the dark share from one half (10 per full 5 %).
struct QrPenalty {
  int runs = 0;
  int blocks = 0;
  int finderLike = 0;
  int balance = 0;
  int Total() const { return runs + blocks + finderLike + balance; }
};

class CQrCode {
 public:
  // Encodes content (code page 932 bytes) at level M in the smallest version 1 to 40 that
  // holds it, choosing the mask with the lowest penalty (the lowest numbered on a tie).
  // nullopt when the content does not fit version 40.
  static std::optional<CQrCode> Encode(const std::string& content);
  // The same with the mask fixed (0 to 7) and/or a smallest version to consider; mask -1
  // chooses automatically.
  static std::optional<CQrCode> Encode(const std::string& content, int mask, int minVersion);
  // Encodes given segments as they are (no re-splitting).
  static std::optional<CQrCode> EncodeSegments(const std::vector<QrSegment>& segments, int mask,
                                               int minVersion);

  int Version() const { return version_; }
  int Size() const { return size_; }
  int Mask() const { return mask_; }
  // Module at column x, row y (0-based, origin top left); true for dark.
  bool IsDark(int x, int y) const { return modules_[Index(x, y)] != 0; }
  // The data and error correction codewords in the order they were placed.
  const std::vector<uint8_t>& Codewords() const { return codewords_; }
  // The penalty of this symbol as it stands.
  QrPenalty Penalty() const { return ScorePenalty(modules_, size_); }

  // Penalty of any square module matrix (row-major, non-zero = dark).
  static QrPenalty ScorePenalty(const std::vector<uint8_t>& modules, int size);
  // 15-bit format information for level M and a mask, BCH-coded and XOR-masked with 0x5412.
  static uint32_t FormatBits(int mask);
  // 18-bit version information (versions 7 to 40), BCH-coded.
  static uint32_t VersionBits(int version);
  // Data codewords (before error correction) a version holds at level M.
  static int DataCodewords(int version);
  // All codewords (data and error correction) a version holds.
  static int TotalCodewords(int version);
  // Modules of the encoding region left over after the last codeword (remainder bits).
  static int RemainderBits(int version);

 private:
  CQrCode(int version, std::vector<uint8_t> modules, std::vector<uint8_t> codewords, int mask);
  size_t Index(int x, int y) const {
    return static_cast<size_t>(y) * static_cast<size_t>(size_) + static_cast<size_t>(x);
  }

  int version_;
  int size_;
  int mask_;
  std::vector<uint8_t> modules_;
  std::vector<uint8_t> codewords_;
};

}  // namespace sorvane
