/*
 * Reads content as single- and double-byte characters and picks a mode for each by dynamic
 * programming over costs in sixths of a bit. It then groups runs of one mode into segments that
 * fit their count fields. Each character's allowed modes come from the flags set while scanning.
 * The split, the bit-length count and the bit writer all take count-field widths from QrCountBits
 * for the same version, so a split holds only for the version it was made for. QrAppendSegment
 * writes exactly the header and data bits that QrSegmentsBitLength counts.
 */
#include "qr/QrSegment.h"

#include <array>
#include <cstdint>
#include <limits>
#include <stdexcept>

namespace sorvane {
namespace {

constexpr char kAlphanumericSet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ $%*+-./:";
static_assert(sizeof kAlphanumericSet == 46, "45 characters and the terminator");

// Returns the byte's index in kAlphanumericSet, which is also its alphanumeric value ('0' is 0,
// 'A' is 10), or -1 when the byte is outside the set.
int AlphanumericValue(unsigned char c) {
  for (int i = 0; i < 45; ++i) {
    if (static_cast<unsigned char>(kAlphanumericSet[i]) == c) return i;
  }
  return -1;
}

bool IsDoubleByteLead(unsigned char c) {
  return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

// One character of the content.
struct Unit {
  // Byte position of the character in content, used later to cut segment bytes back out.
  size_t offset;
  uint8_t length;  // 1 or 2 bytes
  bool numeric;
  bool alphanumeric;
  bool kanji;
};

// Splits content in one forward pass; every byte belongs to exactly one unit.
std::vector<Unit> Characters(const std::string& content) {
  std::vector<Unit> units;
  units.reserve(content.size());
  size_t i = 0;
  while (i < content.size()) {
    const auto c = static_cast<unsigned char>(content[i]);
    // A lead byte that is the very last byte has no trail, so it becomes a one-byte unit that only
    // byte mode accepts.
    if (IsDoubleByteLead(c) && i + 1 < content.size()) {
      const auto t = static_cast<unsigned char>(content[i + 1]);
      // A double-byte unit is never numeric or alphanumeric; when it is no Kanji pair, byte mode
      // alone can carry it.
      units.push_back({i, 2, false, false, QrIsKanjiPair(c, t)});
      i += 2;
    } else {
      const bool digit = c >= '0' && c <= '9';
      units.push_back({i, 1, digit, AlphanumericValue(c) >= 0, false});
      i += 1;
    }
  }
  return units;
}

// Byte mode accepts every unit, so each character always has at least one mode open.
bool Allows(QrMode mode, const Unit& u) {
  switch (mode) {
    case QrMode::Numeric:
      return u.numeric;
    case QrMode::Alphanumeric:
      return u.alphanumeric;
    case QrMode::Byte:
      return true;
    case QrMode::Kanji:
      return u.kanji;
  }
  return false;
}

// Cost of one character in sixths of a bit: numeric 10 bits per 3 digits, alphanumeric 11 bits
// per 2 characters, byte 8 bits per byte, Kanji 13 bits per character. Rounding a segment's
// total up to whole bits gives the exact length of its data (4 or 7 bits for a numeric tail of
// 1 or 2 digits, 6 bits for an alphanumeric tail of 1).
uint64_t CharCost(QrMode mode, const Unit& u) {
  switch (mode) {
    case QrMode::Numeric:
      return 20;
    case QrMode::Alphanumeric:
      return 33;
    case QrMode::Byte:
      return 48u * u.length;
    case QrMode::Kanji:
      return 78;
  }
  return 0;
}

// Closes a segment at a whole bit: 40 sixths (two digits) become 42, that is 7 bits.
uint64_t RoundUpToBit(uint64_t sixths) { return (sixths + 5) / 6 * 6; }

// Largest count a count field of that width holds; 8 bits give 255.
size_t MaxChars(QrMode mode, int version) { return (size_t{1} << QrCountBits(mode, version)) - 1; }

size_t DataBits(const QrSegment& s) {
  switch (s.mode) {
    case QrMode::Numeric:
      return s.charCount / 3 * 10 + (s.charCount % 3 == 0 ? 0 : s.charCount % 3 == 1 ? 4 : 7);
    case QrMode::Alphanumeric:
      return s.charCount / 2 * 11 + (s.charCount % 2) * 6;
    case QrMode::Byte:
      return s.bytes.size() * 8;
    case QrMode::Kanji:
      return s.charCount * 13;
  }
  return 0;
}

// Appends units [first, last) of content as segments of mode, each within its count field.
void EmitSegments(std::vector<QrSegment>& out, const std::string& content,
                  const std::vector<Unit>& units, size_t first, size_t last, QrMode mode,
                  int version) {
  // Greedy: each segment takes as many units as fit under limit, and the next one starts where it
  // stopped.
  const size_t limit = MaxChars(mode, version);
  while (first < last) {
    QrSegment s;
    s.mode = mode;
    size_t end = first;
    size_t count = 0;
    // Byte mode counts bytes, the other modes characters.
    while (end < last) {
      const size_t add = mode == QrMode::Byte ? units[end].length : 1;
      if (count + add > limit) break;
      count += add;
      ++end;
    }
    // Without this check, a unit that fits nowhere would leave first unchanged and the loop would
    // never end.
    if (end == first) throw std::logic_error("segment limit below one character");
    const size_t from = units[first].offset;
    // Ends at the end of the last unit, so a double-byte character is never cut in half.
    const size_t to = units[end - 1].offset + units[end - 1].length;
    s.bytes = content.substr(from, to - from);
    s.charCount = count;
    out.push_back(std::move(s));
    first = end;
  }
}

}  // namespace

bool QrIsAlphanumeric(unsigned char c) { return AlphanumericValue(c) >= 0; }

bool QrIsKanjiPair(unsigned char lead, unsigned char trail) {
  if (trail < 0x40 || trail > 0xFC) return false;
  if (lead >= 0x81 && lead <= 0x9F) return true;
  if (lead >= 0xE0 && lead <= 0xEA) return true;
  return lead == 0xEB && trail <= 0xBF;
}

std::vector<QrSegment> QrSplitSegments(const std::string& content, int version) {
  std::vector<QrSegment> segments;
  const std::vector<Unit> units = Characters(content);
  // Empty content yields no segments; this also keeps from[0] below in range.
  if (units.empty()) return segments;

  // Marks a mode that cannot end the characters so far, such as numeric after a letter.
  constexpr uint64_t kNone = std::numeric_limits<uint64_t>::max();
  std::array<uint64_t, kQrModeCount> header{};
  for (int m = 0; m < kQrModeCount; ++m) {
    // Mode indicator plus count field, in sixths: numeric at version 1 is 6 × (4 + 10) = 84, that
    // is 14 bits.
    header[m] = 6u * static_cast<uint64_t>(4 + QrCountBits(static_cast<QrMode>(m), version));
  }

  // cost[m]: fewest sixths of a bit for the characters so far with the last one in mode m
  // (its segment still open). from[i][m]: the mode of character i - 1 on that best path.
  std::array<uint64_t, kQrModeCount> cost;
  cost.fill(kNone);
  std::vector<std::array<int8_t, kQrModeCount>> from(units.size());
  for (int m = 0; m < kQrModeCount; ++m) {
    // -1 stops the walk back at the first character.
    from[0][m] = -1;
    if (Allows(static_cast<QrMode>(m), units[0]))
      cost[m] = header[m] + CharCost(static_cast<QrMode>(m), units[0]);
  }
  for (size_t i = 1; i < units.size(); ++i) {
    std::array<uint64_t, kQrModeCount> next;
    next.fill(kNone);
    for (int m = 0; m < kQrModeCount; ++m) {
      const auto mode = static_cast<QrMode>(m);
      from[i][m] = -1;
      if (!Allows(mode, units[i])) continue;
      const uint64_t charCost = CharCost(mode, units[i]);
      // Staying in mode m adds the character without rounding, so the fractions of numeric and
      // alphanumeric groups add up across the open segment.
      if (cost[m] != kNone) {
        next[m] = cost[m] + charCost;
        from[i][m] = static_cast<int8_t>(m);
      }
      for (int p = 0; p < kQrModeCount; ++p) {
        if (p == m || cost[p] == kNone) continue;
        // Switching closes the segment of mode p at a whole bit and opens a new one with its
        // header; the strict < keeps the stay-in-mode choice on ties.
        const uint64_t c = RoundUpToBit(cost[p]) + header[m] + charCost;
        if (c < next[m]) {
          next[m] = c;
          from[i][m] = static_cast<int8_t>(p);
        }
      }
    }
    cost = next;
  }

  int best = -1;
  for (int m = 0; m < kQrModeCount; ++m) {
    // The last segment closes too, so modes are compared rounded. For "12" at version 1, numeric
    // gives 84 + 20 + 20 = 124, rounded to 126 (21 bits); alphanumeric gives 78 + 66 = 144 (24
    // bits); byte gives 72 + 96 = 168 (28 bits). Numeric wins.
    if (cost[m] != kNone && (best < 0 || RoundUpToBit(cost[m]) < RoundUpToBit(cost[best])))
      best = m;
  }
  // Walk back to a mode per character, then group runs of one mode.
  std::vector<int8_t> modes(units.size());
  // best is never -1: byte mode accepts every character, so its cost stays finite.
  int m = best;
  for (size_t i = units.size(); i-- > 0;) {
    modes[i] = static_cast<int8_t>(m);
    // Follows the stored predecessor; at i = 0 this becomes -1 just as the loop ends.
    m = from[i][m];
  }
  size_t start = 0;
  // Running i up to units.size() flushes the final run.
  for (size_t i = 1; i <= units.size(); ++i) {
    if (i == units.size() || modes[i] != modes[start]) {
      // A run longer than the count field allows is cut into several segments of the same mode.
      EmitSegments(segments, content, units, start, i, static_cast<QrMode>(modes[start]), version);
      start = i;
    }
  }
  return segments;
}

QrSegment QrMakeSegment(QrMode mode, const std::string& content) {
  const std::vector<Unit> units = Characters(content);
  QrSegment s;
  s.mode = mode;
  s.bytes = content;
  for (const Unit& u : units) {
    // Every unit must suit the mode; byte mode accepts all of them.
    if (!Allows(mode, u)) throw std::invalid_argument("content does not suit the segment mode");
  }
  // Byte mode counts bytes and the others count characters: two Kanji characters are 4 bytes but a
  // count of 2.
  s.charCount = mode == QrMode::Byte ? content.size() : units.size();
  return s;
}

size_t QrSegmentsBitLength(const std::vector<QrSegment>& segments, int version) {
  size_t total = 0;
  for (const QrSegment& s : segments) {
    // SIZE_MAX marks a segment that this version's count field cannot hold, so the total exceeds
    // every finite capacity.
    if (s.charCount > MaxChars(s.mode, version)) return std::numeric_limits<size_t>::max();
    total += 4 + static_cast<size_t>(QrCountBits(s.mode, version)) + DataBits(s);
  }
  return total;
}

void QrAppendSegment(CBitBuffer& out, const QrSegment& s, int version) {
  out.Append(QrModeIndicator(s.mode), 4);
  out.Append(static_cast<uint32_t>(s.charCount), QrCountBits(s.mode, version));
  // Bytes are encoded as they stand, on the assumption that the characters suit the mode, as they
  // do in segments from QrSplitSegments and QrMakeSegment.
  const auto* b = reinterpret_cast<const unsigned char*>(s.bytes.data());
  const size_t n = s.bytes.size();
  switch (s.mode) {
    case QrMode::Numeric:
      // Each group of three digits is written as one number: "12345" gives 123 in 10 bits and then
      // 45 in 7 bits.
      for (size_t i = 0; i < n; i += 3) {
        const size_t take = n - i < 3 ? n - i : 3;
        uint32_t v = 0;
        for (size_t k = 0; k < take; ++k) v = v * 10 + static_cast<uint32_t>(b[i + k] - '0');
        out.Append(v, take == 3 ? 10 : take == 2 ? 7 : 4);
      }
      break;
    case QrMode::Alphanumeric:
      for (size_t i = 0; i < n; i += 2) {
        if (i + 1 < n) {
          // A pair becomes first × 45 + second: "AB" is 10 × 45 + 11 = 461 in 11 bits. A lone last
          // character takes 6 bits.
          out.Append(
              static_cast<uint32_t>(AlphanumericValue(b[i]) * 45 + AlphanumericValue(b[i + 1])),
              11);
        } else {
          out.Append(static_cast<uint32_t>(AlphanumericValue(b[i])), 6);
        }
      }
      break;
    case QrMode::Byte:
      for (size_t i = 0; i < n; ++i) out.Append(b[i], 8);
      break;
    case QrMode::Kanji:
      for (size_t i = 0; i + 1 < n; i += 2) {
        uint32_t code = (static_cast<uint32_t>(b[i]) << 8) | b[i + 1];
        // Shifts each lead range to start at zero, then packs the two bytes as high × 0xC0 + low:
        // 0xE040 becomes 0x1F00, then 31 × 192 = 5952.
        code -= code <= 0x9FFC ? 0x8140 : 0xC140;
        out.Append((code >> 8) * 0xC0 + (code & 0xFF), 13);
      }
      break;
  }
}

}  // namespace sorvane
