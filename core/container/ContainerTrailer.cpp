/*
 * Converts the 48-byte container trailer between its byte image and its fields, builds the trailer
 * a writer appends for a new container, and answers the magic and version checks. Load and Store
 * walk the same offset constants in the same order, so a trailer that is loaded and then stored
 * gives back the same 48 bytes.
 */
#include "core/container/ContainerTrailer.h"

#include <cstring>

#include "platform/LittleEndian.h"

namespace sorvane {

ContainerTrailer ContainerTrailer::ForNewContainer(uint32_t slotCount, uint64_t bodyLength,
                                                   uint8_t flags) {
  ContainerTrailer t;
  std::memcpy(t.magic, kMagic, sizeof t.magic);
  // A new container has no history yet, so every block is a slot and historyBlockCount stays 0.
  t.blockCount = slotCount;
  // The field holds 32 bits; readers recover the full length of larger bodies from the end
  // of the file (see ContainerLayout).
  t.bodyLength = static_cast<uint32_t>(bodyLength & 0xFFFFFFFFu);
  // Both version words become 01 00 00 flags. For example, flags 0x18 give the format word
  // 0x01000018, which is below kFormatVersionLimit; any flags of 0x20 or more would read as a
  // newer version.
  const uint8_t version[4] = {0x01, 0x00, 0x00, flags};
  std::memcpy(t.creatorVersion, version, 4);
  std::memcpy(t.formatVersion, version, 4);
  t.layoutMark = kLayoutMark;
  return t;
}

ContainerTrailer ContainerTrailer::Load(const uint8_t* in) {
  ContainerTrailer t;
  std::memcpy(t.magic, in + kMagicOffset, 4);
  t.blockCount = LoadU32(in + kBlockCountOffset);
  t.reserved8 = LoadU32(in + kReserved8Offset);
  t.reserved12 = LoadU32(in + kReserved12Offset);
  t.bodyLength = LoadU32(in + kBodyLengthOffset);
  std::memcpy(t.creatorVersion, in + kCreatorVersionOffset, 4);
  std::memcpy(t.formatVersion, in + kFormatVersionOffset, 4);
  t.reserved28 = LoadU32(in + kReserved28Offset);
  t.openingRestricted = LoadU16(in + kOpeningRestrictedOffset);
  t.layoutMark = LoadU16(in + kLayoutMarkOffset);
  t.reserved36 = LoadU32(in + kReserved36Offset);
  t.historyBlockCount = LoadU32(in + kHistoryBlockCountOffset);
  t.reserved44 = LoadU32(in + kReserved44Offset);
  return t;
}

void ContainerTrailer::Store(uint8_t* out) const {
  std::memcpy(out + kMagicOffset, magic, 4);
  StoreU32(out + kBlockCountOffset, blockCount);
  StoreU32(out + kReserved8Offset, reserved8);
  StoreU32(out + kReserved12Offset, reserved12);
  StoreU32(out + kBodyLengthOffset, bodyLength);
  std::memcpy(out + kCreatorVersionOffset, creatorVersion, 4);
  std::memcpy(out + kFormatVersionOffset, formatVersion, 4);
  StoreU32(out + kReserved28Offset, reserved28);
  StoreU16(out + kOpeningRestrictedOffset, openingRestricted);
  StoreU16(out + kLayoutMarkOffset, layoutMark);
  StoreU32(out + kReserved36Offset, reserved36);
  StoreU32(out + kHistoryBlockCountOffset, historyBlockCount);
  StoreU32(out + kReserved44Offset, reserved44);
}

bool ContainerTrailer::HasMagic() const { return std::memcmp(magic, kMagic, 4) == 0; }

// Both flag bytes are kept equal, although readers take the flags from the format version word.
void ContainerTrailer::SetFormatFlags(uint8_t flags) {
  creatorVersion[3] = flags;
  formatVersion[3] = flags;
}

// The word is assembled from the bytes in order, as a big-endian number.
uint32_t ContainerTrailer::FormatVersionWord() const {
  return (static_cast<uint32_t>(formatVersion[0]) << 24) |
         (static_cast<uint32_t>(formatVersion[1]) << 16) |
         (static_cast<uint32_t>(formatVersion[2]) << 8) | formatVersion[3];
}

bool ContainerTrailer::IsNewerVersion() const {
  // Any one of these fields failing its rule is enough to refuse the file.
  return FormatVersionWord() >= kFormatVersionLimit || openingRestricted != 0 ||
         layoutMark != kLayoutMark || reserved36 != 0;
}

// Comparing the stored images means two trailers are equal only when all 48 bytes agree, reserved
// fields included.
bool ContainerTrailer::operator==(const ContainerTrailer& o) const {
  uint8_t a[kSize];
  uint8_t b[kSize];
  Store(a);
  o.Store(b);
  return std::memcmp(a, b, kSize) == 0;
}

}  // namespace sorvane
