#pragma once
// ContainerLayout: where the areas of a container lie, worked out from the end of the file
// and checked against the real file size before anything is read. Every reader of containers
// (decryption, history, key tags, transfer) starts here.
//
//   body (B bytes) | [sender block: 80 + 4 + L] | N slots | H history blocks | trailer (48)
//
// The trailer's body-length field holds only 32 bits. The true length is recovered from the
// end of the file: without a sender block the body ends where the slot table starts; with one,
// exactly one length in the 2^32-wide window before the slot table has the stored low 32 bits,
// and the key-file length word at its end must account for every byte up to the slot table.
// A container whose stored length does not agree with that is damaged.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "core/container/ContainerTrailer.h"
#include "core/container/SenderIdentityBlock.h"
#include "core/container/SlotRecord.h"
#include "texts/Catalogue.h"

namespace sorvane {

class CContainerFile;
class IUserInterface;

// The outcome of reading a container's trailer, in the order the checks are made.
enum class ContainerCheck {
  Ok,
  CannotOpen,      // the file cannot be opened (or is not a regular file)
  Damaged,         // too short, wrong magic, counts or lengths the file cannot hold
  NewerVersion,    // version word or reserved fields from a newer writer
  OldFormHistory,  // history of the predecessor product
  ReadFailed,      // the file could not be read (CContainerFile::ReadError tells why)
};

struct ContainerLayout {
  static constexpr uint64_t kBlockSize = 256;
  // The smallest container: one slot and the trailer.
  static constexpr uint64_t kMinimumSize = kBlockSize + ContainerTrailer::kSize;
  static_assert(kMinimumSize == 304, "one slot plus the trailer");
  // Slot tables are addressed with 24-bit indexes.
  static constexpr uint32_t kMaxBlockCount = (1u << 24) - 1;

  uint64_t fileSize = 0;
  ContainerTrailer trailer;
  uint8_t formatFlags = 0;
  uint32_t blockCount = 0;         // N + H
  uint32_t slotCount = 0;          // N
  uint32_t historyBlockCount = 0;  // H
  uint64_t areaOffset = 0;         // first slot = fileSize - 48 - 256 (N + H)
  uint64_t historyOffset = 0;      // fileSize - 48 - 256 H
  uint64_t trailerOffset = 0;      // fileSize - 48
  uint64_t bodyLength = 0;         // the true body length (64 bits)
  bool hasSenderIdentity = false;
  uint64_t senderBlockOffset = 0;    // = bodyLength when present
  uint32_t senderKeyBlobLength = 0;  // L of the copied public-key file

  bool HasHistory() const { return (formatFlags & format_flag::kHistory) != 0; }
  // 48 + 256 (N + H): the bytes from the first slot to the end of the file.
  uint64_t AreaLength() const { return fileSize - areaOffset; }
  uint64_t BlockOffset(uint32_t index) const { return areaOffset + kBlockSize * index; }
  uint64_t SenderKeyFileOffset() const {
    return senderBlockOffset + SenderIdentity::kKeyFileOffset;
  }
};

// Reads and checks the trailer of an open container and fills the layout. Checks in order:
// size below 304, magic, newer version, old-form history, area larger than the file, then the
// counts and the body length (history count above the block count, a block count beyond
// 24-bit indexes, a body length that the end of the file does not confirm).
ContainerCheck ReadContainerLayout(CContainerFile& file, ContainerLayout& layout);
ContainerCheck ReadContainerLayout(const std::filesystem::path& path, ContainerLayout& layout);

// The area part of those checks alone (no magic or version rules), for a trailer already read
// from a file of the given size: used by the arithmetic-route scan, whose containers may carry
// trailer values the full reader refuses.
ContainerCheck LocateAreas(CContainerFile& file, uint64_t size, const ContainerTrailer& trailer,
                           ContainerLayout& layout);

// The message of a refusal (not for Ok).
TextId ContainerCheckText(ContainerCheck check);

// The full reader's trailer step: reads the layout and, on a refusal, shows its message.
// Returns true only for a readable container.
bool CheckContainerForReading(const std::filesystem::path& path, IUserInterface& ui,
                              ContainerLayout& layout);

// The full reader's check of an unwrapped slot's format word: Ok, or NewerVersion.
ContainerCheck CheckSlotFormat(const SlotRecord& plainSlot);

// Reads count 256-byte blocks starting at block index first of the slot/history area.
bool ReadBlocks(CContainerFile& file, const ContainerLayout& layout, uint32_t first, uint32_t count,
                std::vector<uint8_t>& out);
// Reads the slot record at index (index < N) as stored.
std::optional<SlotRecord> ReadSlot(CContainerFile& file, const ContainerLayout& layout,
                                   uint32_t index);

// The sender's public-key file that a container with a sender block carries (u32 length and
// blob), or nullopt when it has none.
std::optional<std::vector<uint8_t>> ReadSenderKeyFile(CContainerFile& file,
                                                      const ContainerLayout& layout);
// The 80 enciphered bytes of the sender block, or nullopt when it has none.
std::optional<std::vector<uint8_t>> ReadSenderBlock(CContainerFile& file,
                                                    const ContainerLayout& layout);

// Writes the limit fields of one slot back into the file after a decryption: the counter
// (offset 248) and, on the first decryption, the limit base time (offset 232), taken from the
// record as it is to be stored (tail enciphered). The file must be open for writing and still
// have the layout it was read with.
bool WriteBackSlotLimits(CContainerFile& file, const ContainerLayout& layout, uint32_t index,
                         const SlotRecord& storedRecord, bool firstDecryption);

}  // namespace sorvane
