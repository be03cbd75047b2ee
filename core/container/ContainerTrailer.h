#pragma once
// ContainerTrailer: the 48-byte record at the very end of every container. It tells how many
// 256-byte blocks (slot records plus history blocks) precede it, the body length and the format
// flags, so that every other area is found from the end of the file.

#include <cstddef>
#include <cstdint>

namespace sorvane {

// Bits of the format flags byte (trailer offsets 23 and 27).
namespace format_flag {
inline constexpr uint8_t kOldFormHistory = 0x04;  // history of the predecessor product; refused
inline constexpr uint8_t kSenderIdentity = 0x08;  // a sender identity block follows the body
inline constexpr uint8_t kHistory = 0x10;         // a history block precedes the trailer
}  // namespace format_flag

struct ContainerTrailer {
  static constexpr size_t kSize = 48;
  static constexpr size_t kMagicOffset = 0;
  static constexpr size_t kBlockCountOffset = 4;
  static constexpr size_t kReserved8Offset = 8;
  static constexpr size_t kReserved12Offset = 12;
  static constexpr size_t kBodyLengthOffset = 16;
  static constexpr size_t kCreatorVersionOffset = 20;
  static constexpr size_t kFormatVersionOffset = 24;
  static constexpr size_t kReserved28Offset = 28;
  static constexpr size_t kOpeningRestrictedOffset = 32;
  static constexpr size_t kLayoutMarkOffset = 34;
  static constexpr size_t kReserved36Offset = 36;
  static constexpr size_t kHistoryBlockCountOffset = 40;
  static constexpr size_t kReserved44Offset = 44;
  static_assert(kReserved44Offset + 4 == kSize, "the trailer is 48 bytes");
  // The flags byte is the last byte of each version word; readers use the format version's.
  static constexpr size_t kFormatFlagsOffset = kFormatVersionOffset + 3;
  static_assert(kFormatFlagsOffset == 27, "flags byte read at offset 27");

  static constexpr uint8_t kMagic[4] = {'Z', 'Q', 'F', '!'};
  // The format version word, read big-endian, must stay below this: 01 00 00 and flags < 0x20.
  static constexpr uint32_t kFormatVersionLimit = 0x01000020;
  static constexpr uint16_t kLayoutMark = 1;

  uint8_t magic[4] = {0, 0, 0, 0};
  uint32_t blockCount = 0;  // slot records plus history blocks
  uint32_t reserved8 = 0;
  uint32_t reserved12 = 0;
  uint32_t bodyLength = 0;  // low 32 bits of the body length
  uint8_t creatorVersion[4] = {0, 0, 0, 0};
  uint8_t formatVersion[4] = {0, 0, 0, 0};
  uint32_t reserved28 = 0;
  // 1 tells a reader without a slot of its own that opening is not permitted (rather than
  // that no slot exists). The full reader requires 0.
  uint16_t openingRestricted = 0;
  uint16_t layoutMark = 0;  // readers require 1
  uint32_t reserved36 = 0;  // readers require 0
  uint32_t historyBlockCount = 0;
  uint32_t reserved44 = 0;

  // The trailer the writer appends for a new container of slotCount slots and no history yet.
  static ContainerTrailer ForNewContainer(uint32_t slotCount, uint64_t bodyLength, uint8_t flags);

  static ContainerTrailer Load(const uint8_t* in);  // reads kSize bytes
  void Store(uint8_t* out) const;                   // writes kSize bytes

  bool HasMagic() const;
  uint8_t FormatFlags() const { return formatVersion[3]; }
  // Sets the flags byte of both version words.
  void SetFormatFlags(uint8_t flags);
  // The format version word read as a big-endian number.
  uint32_t FormatVersionWord() const;
  // True when a reader of this version must refuse the file as made by a newer version.
  bool IsNewerVersion() const;

  bool operator==(const ContainerTrailer& o) const;
  bool operator!=(const ContainerTrailer& o) const { return !(*this == o); }
};

}  // namespace sorvane
