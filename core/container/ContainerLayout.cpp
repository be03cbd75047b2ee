/*
 * Derives a container's layout from the end of the file. The trailer sits last. The block area
 * lies before it, with slots first and history blocks directly before the trailer. The body length
 * is recovered from the trailer's low 32 bits and the area offset. ReadContainerLayout checks
 * magic, version and format flags before LocateAreas, and CheckContainerForReading turns a failed
 * check into a message. The remaining functions read or write one area at offsets taken from a
 * layout, so that layout must have come back Ok.
 */
#include "core/container/ContainerLayout.h"

#include <cstring>

#include "core/common/UserInterface.h"
#include "core/container/ContainerFile.h"
#include "core/container/SenderIdentityBlock.h"
#include "platform/LittleEndian.h"

namespace sorvane {

namespace {

constexpr uint64_t kLow32 = 0xFFFFFFFFull;

// The true body length, or nullopt when the end of the file does not confirm the stored one.
std::optional<uint64_t> RecoverBodyLength(CContainerFile& file, const ContainerLayout& layout,
                                          uint32_t* keyBlobLength) {
  const uint64_t bodyEnd = layout.areaOffset;  // where the body (and sender block) must end
  if (!layout.hasSenderIdentity) {
    // Without a sender block the body ends where the area starts, and only its low 32 bits are
    // stored. For example, a 0x140000000-byte body stores 0x40000000.
    if ((bodyEnd & kLow32) != layout.trailer.bodyLength) return std::nullopt;
    return bodyEnd;
  }
  // body | 80 | u32 L | L bytes | slots: T + 84 + L = bodyEnd with L < 2^32, so T lies in a
  // window of 2^32 positions and exactly one of them has the stored low 32 bits.
  constexpr uint64_t fixedPart = SenderIdentity::kSize + SenderIdentity::kKeyLengthSize;
  if (bodyEnd < fixedPart) return std::nullopt;
  const uint64_t highest = bodyEnd - fixedPart;  // T when L = 0
  // lowest..highest is the window of body positions that L < 2^32 allows, clamped at 0 for small
  // files.
  const uint64_t lowest = highest > kLow32 ? highest - kLow32 : 0;
  // Picks the one position in the window with the stored low bits. For highest 0x100000010, lowest
  // 0x11 and stored 0x20: (0x20-0x11)&mask = 0xF, so body is 0x20, while the next candidate
  // 0x100000020 lies above highest.
  const uint64_t body = lowest + ((layout.trailer.bodyLength - lowest) & kLow32);
  if (body > highest) return std::nullopt;
  uint8_t word[4];
  if (!file.ReadAt(body + SenderIdentity::kSize, word, sizeof word)) return std::nullopt;
  const uint32_t stored = LoadU32(word);
  // The length word after the fixed sender block must fill the gap to the area exactly and stay
  // within the key blob limit.
  if (stored > SenderIdentity::kMaxKeyBlobLength || stored != highest - body) return std::nullopt;
  *keyBlobLength = stored;
  return body;
}

}  // namespace

namespace {

ContainerCheck ReadLayout(CContainerFile& file, ContainerLayout& layout) {
  layout = ContainerLayout{};
  if (!file.IsOpen()) return ContainerCheck::CannotOpen;
  const uint64_t size = file.Size();
  if (size < ContainerLayout::kMinimumSize) return ContainerCheck::Damaged;

  uint8_t raw[ContainerTrailer::kSize];
  if (!file.ReadAt(size - ContainerTrailer::kSize, raw, sizeof raw)) return ContainerCheck::Damaged;
  const ContainerTrailer trailer = ContainerTrailer::Load(raw);
  if (!trailer.HasMagic()) return ContainerCheck::Damaged;
  // Checked in this order: magic, then version, then the old-form history flag; each result stops
  // further checks.
  if (trailer.IsNewerVersion()) return ContainerCheck::NewerVersion;
  if ((trailer.FormatFlags() & format_flag::kOldFormHistory) != 0)
    return ContainerCheck::OldFormHistory;

  return LocateAreas(file, size, trailer, layout);
}

}  // namespace

ContainerCheck ReadContainerLayout(CContainerFile& file, ContainerLayout& layout) {
  const ContainerCheck check = ReadLayout(file, layout);
  // A read that failed on an I/O error says nothing about the container's bytes.
  return check == ContainerCheck::Damaged && file.ReadError() != 0 ? ContainerCheck::ReadFailed
                                                                   : check;
}

ContainerCheck LocateAreas(CContainerFile& file, uint64_t size, const ContainerTrailer& trailer,
                           ContainerLayout& layout) {
  layout = ContainerLayout{};
  if (size < ContainerTrailer::kSize) return ContainerCheck::Damaged;
  const uint64_t areaLength =
      ContainerTrailer::kSize +
      ContainerLayout::kBlockSize * static_cast<uint64_t>(trailer.blockCount);
  if (areaLength > size) return ContainerCheck::Damaged;
  if (trailer.historyBlockCount > trailer.blockCount) return ContainerCheck::Damaged;
  if (trailer.blockCount > ContainerLayout::kMaxBlockCount) return ContainerCheck::Damaged;

  layout.fileSize = size;
  layout.trailer = trailer;
  layout.formatFlags = trailer.FormatFlags();
  layout.blockCount = trailer.blockCount;
  layout.historyBlockCount = trailer.historyBlockCount;
  layout.slotCount = trailer.blockCount - trailer.historyBlockCount;
  layout.trailerOffset = size - ContainerTrailer::kSize;
  layout.areaOffset = size - areaLength;
  // History blocks end at the trailer, after all slots.
  layout.historyOffset =
      layout.trailerOffset - ContainerLayout::kBlockSize * trailer.historyBlockCount;
  layout.hasSenderIdentity = (layout.formatFlags & format_flag::kSenderIdentity) != 0;

  uint32_t keyBlobLength = 0;
  const std::optional<uint64_t> body = RecoverBodyLength(file, layout, &keyBlobLength);
  if (!body) {
    // The layout is reset on failure so a caller never sees half-filled offsets.
    layout = ContainerLayout{};
    return ContainerCheck::Damaged;
  }
  layout.bodyLength = *body;
  if (layout.hasSenderIdentity) {
    layout.senderBlockOffset = *body;
    layout.senderKeyBlobLength = keyBlobLength;
  }
  return ContainerCheck::Ok;
}

ContainerCheck ReadContainerLayout(const std::filesystem::path& path, ContainerLayout& layout) {
  CContainerFile file;
  if (!file.Open(path, CContainerFile::Mode::Read)) {
    layout = ContainerLayout{};
    return ContainerCheck::CannotOpen;
  }
  return ReadContainerLayout(file, layout);
}

TextId ContainerCheckText(ContainerCheck check) {
  switch (check) {
    case ContainerCheck::NewerVersion:
      return TextId::ContainerNewerVersion;
    case ContainerCheck::OldFormHistory:
      return TextId::ContainerOldFormHistory;
    case ContainerCheck::CannotOpen:
    case ContainerCheck::ReadFailed:
      return TextId::FileExceptionOccurred;
    case ContainerCheck::Damaged:
    // Ok has no text of its own and falls through to the damaged message with Damaged.
    case ContainerCheck::Ok:
      break;
  }
  return TextId::ContainerDamaged;
}

bool CheckContainerForReading(const std::filesystem::path& path, IUserInterface& ui,
                              ContainerLayout& layout) {
  CContainerFile file;
  const ContainerCheck check = file.Open(path, CContainerFile::Mode::Read)
                                   ? ReadContainerLayout(file, layout)
                                   : (layout = ContainerLayout{}, ContainerCheck::CannotOpen);
  if (check == ContainerCheck::Ok) return true;
  if (check == ContainerCheck::ReadFailed) {
    // The system's cause of the failed read is shown along with the path.
    ui.ShowMessage(TrFormat(TextId::DecryptInputFailed, path.string().c_str(),
                            std::strerror(file.ReadError())),
                   MessageKind::Error);
  } else {
    ui.ShowMessage(Tr(ContainerCheckText(check)), MessageKind::Error);
  }
  return false;
}

ContainerCheck CheckSlotFormat(const SlotRecord& plainSlot) {
  // A format word this code does not know is reported as a newer version.
  return plainSlot.HasKnownFormatWord() ? ContainerCheck::Ok : ContainerCheck::NewerVersion;
}

bool ReadBlocks(CContainerFile& file, const ContainerLayout& layout, uint32_t first, uint32_t count,
                std::vector<uint8_t>& out) {
  out.clear();
  // The sum is taken in 64 bits so first + count cannot wrap; count 0 gives an empty out and true.
  if (static_cast<uint64_t>(first) + count > layout.blockCount) return false;
  out.resize(static_cast<size_t>(ContainerLayout::kBlockSize * count));
  if (count == 0) return true;
  if (!file.ReadAt(layout.BlockOffset(first), out.data(), out.size())) {
    out.clear();
    return false;
  }
  return true;
}

std::optional<SlotRecord> ReadSlot(CContainerFile& file, const ContainerLayout& layout,
                                   uint32_t index) {
  // Only slot indices qualify; history blocks lie beyond slotCount.
  if (index >= layout.slotCount) return std::nullopt;
  uint8_t raw[SlotRecord::kSize];
  if (!file.ReadAt(layout.BlockOffset(index), raw, sizeof raw)) return std::nullopt;
  return SlotRecord(raw);
}

std::optional<std::vector<uint8_t>> ReadSenderKeyFile(CContainerFile& file,
                                                      const ContainerLayout& layout) {
  if (!layout.hasSenderIdentity) return std::nullopt;
  std::vector<uint8_t> keyFile(SenderIdentity::kKeyLengthSize + layout.senderKeyBlobLength);
  if (!file.ReadAt(layout.SenderKeyFileOffset(), keyFile.data(), keyFile.size()))
    return std::nullopt;
  // The stored length prefix must match the one recovered in LocateAreas.
  if (LoadU32(keyFile.data()) != layout.senderKeyBlobLength) return std::nullopt;
  return keyFile;
}

std::optional<std::vector<uint8_t>> ReadSenderBlock(CContainerFile& file,
                                                    const ContainerLayout& layout) {
  if (!layout.hasSenderIdentity) return std::nullopt;
  std::vector<uint8_t> block(SenderIdentity::kSize);
  if (!file.ReadAt(layout.senderBlockOffset, block.data(), block.size())) return std::nullopt;
  return block;
}

bool WriteBackSlotLimits(CContainerFile& file, const ContainerLayout& layout, uint32_t index,
                         const SlotRecord& storedRecord, bool firstDecryption) {
  // Refuses to write when the file's size has changed since the layout was read, because every
  // offset is derived from that size.
  if (index >= layout.slotCount || file.Size() != layout.fileSize) return false;
  const uint64_t slot = layout.BlockOffset(index);
  // The limit base time is written only on a first decryption, the counter every time, and both
  // reach the disk through the Sync before true is returned.
  if (firstDecryption &&
      !file.WriteAt(slot + SlotRecord::kLimitBaseTimeOffset,
                    storedRecord.data() + SlotRecord::kLimitBaseTimeOffset, SYSTEMTIME::kSize))
    return false;
  if (!file.WriteAt(slot + SlotRecord::kCounterOffset,
                    storedRecord.data() + SlotRecord::kCounterOffset, 4))
    return false;
  return file.Sync();
}

}  // namespace sorvane
