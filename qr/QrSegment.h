#pragma once
// Splitting content bytes into QR data segments (numeric, alphanumeric, 8-bit byte and Kanji
// mode) and laying segments out as bits.
//
// Content is a byte string in code page 932 (Shift-JIS). It is read character by character:
// a lead byte 0x81-0x9F or 0xE0-0xFC starts a double-byte character, every other byte is a
// character of its own. Kanji mode takes the double-byte characters from 0x8140 to 0x9FFC and
// from 0xE040 to 0xEBBF whose second byte is at least 0x40 and at most 0xFC; all other
// double-byte characters go in byte mode, two bytes each.
//
// The split is the one with the fewest bits for the count-field widths of a version, found by
// dynamic programming over the characters and the four modes.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "qr/BitBuffer.h"
#include "qr/QrTables.h"

namespace sorvane {

struct QrSegment {
  QrMode mode = QrMode::Byte;
  std::string bytes;     // the content bytes the segment carries
  size_t charCount = 0;  // characters as counted in the count field
};

bool QrIsAlphanumeric(unsigned char c);
// Whether the two bytes form a character that Kanji mode can carry.
bool QrIsKanjiPair(unsigned char lead, unsigned char trail);

// The cheapest split of content for the count-field widths of version (segments within the
// limits of their count fields).
std::vector<QrSegment> QrSplitSegments(const std::string& content, int version);

// One segment of the given mode holding all of content (content must suit the mode);
// for tests and for callers that want a fixed mode.
QrSegment QrMakeSegment(QrMode mode, const std::string& content);

// Bits the segments take in the given version (mode indicators, count fields and data);
// SIZE_MAX when a segment holds more characters than its count field can express.
size_t QrSegmentsBitLength(const std::vector<QrSegment>& segments, int version);

// Appends mode indicator, count field and data of a segment.
void QrAppendSegment(CBitBuffer& out, const QrSegment& segment, int version);

}  // namespace sorvane
