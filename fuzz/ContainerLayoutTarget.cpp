// Containers: the trailer and the areas located from the end of the file. A container the
// layout accepts must have every area inside the file, in the order the format lays them out.

#include <cstring>

#include "core/container/ContainerLayout.h"
#include "fuzz/FuzzTarget.h"
#include "fuzz/InputFile.h"
#include "platform/LittleEndian.h"

namespace sorvane::fuzz {
namespace {

bool Fail(std::string& violation, const char* what) {
  violation = what;
  return false;
}

bool RunContainerLayout(const uint8_t* data, size_t size, std::string& violation) {
  const InputFile file(data, size);
  ContainerLayout layout;
  if (ReadContainerLayout(file.Path(), layout) != ContainerCheck::Ok) return true;
  const uint64_t blockBytes = ContainerLayout::kBlockSize * layout.blockCount;
  if (layout.fileSize != size) return Fail(violation, "file size");
  if (layout.trailerOffset + ContainerTrailer::kSize != size)
    return Fail(violation, "trailer offset");
  // N may be 0 (a reader then finds no slot of its own); H never exceeds the block count.
  if (layout.slotCount + layout.historyBlockCount != layout.blockCount)
    return Fail(violation, "block counts");
  if (layout.areaOffset + blockBytes != layout.trailerOffset) return Fail(violation, "area offset");
  if (layout.historyOffset + ContainerLayout::kBlockSize * layout.historyBlockCount !=
      layout.trailerOffset)
    return Fail(violation, "history offset");
  if (layout.bodyLength > layout.areaOffset) return Fail(violation, "body beyond the slots");
  if (static_cast<uint32_t>(layout.bodyLength) != layout.trailer.bodyLength)
    return Fail(violation, "body length");
  if (layout.hasSenderIdentity) {
    const uint64_t senderEnd = layout.SenderKeyFileOffset() + 4 + layout.senderKeyBlobLength;
    if (layout.senderBlockOffset != layout.bodyLength || senderEnd != layout.areaOffset)
      return Fail(violation, "sender block");
  } else if (layout.bodyLength != layout.areaOffset) {
    return Fail(violation, "body does not end at the slots");
  }
  return true;
}

std::vector<uint8_t> Container(size_t body, uint32_t slots, uint8_t flags, size_t senderKeyLength) {
  std::vector<uint8_t> bytes(body, 0x5A);
  if (senderKeyLength != 0) {
    bytes.resize(bytes.size() + SenderIdentity::kSize, 0x33);
    uint8_t length[4];
    StoreU32(length, static_cast<uint32_t>(senderKeyLength));
    bytes.insert(bytes.end(), length, length + 4);
    bytes.resize(bytes.size() + senderKeyLength, 0x44);
  }
  bytes.resize(bytes.size() + ContainerLayout::kBlockSize * slots, 0xA7);
  uint8_t trailer[ContainerTrailer::kSize];
  ContainerTrailer::ForNewContainer(slots, body, flags).Store(trailer);
  bytes.insert(bytes.end(), trailer, trailer + sizeof trailer);
  return bytes;
}

std::vector<std::vector<uint8_t>> ContainerSeeds() {
  return {Container(100, 2, 0, 0), Container(64, 1, format_flag::kSenderIdentity, 148),
          Container(0, 3, 0, 0)};
}

}  // namespace

const FuzzTarget kContainerLayoutTarget = {"container_layout", RunContainerLayout, ContainerSeeds};

}  // namespace sorvane::fuzz
