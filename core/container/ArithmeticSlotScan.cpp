/*
 * Finds a container slot whose key fingerprint matches the fingerprint of a modulus hex text, and
 * unwraps the session key from such a slot. ScanForModulusSlot reads the trailer at the end of the
 * file and places the block area directly before it. It reads the blocks in batches and stops at
 * the first match, taking the confirmed body length from LocateAreas. UnwrapModulusSlot copies the
 * wrapped bytes out of the record and turns an ArithmeticUnwrap error into false.
 * HexTextFromLittleEndian builds the text form that a modulus is fingerprinted in.
 */
#include "core/container/ArithmeticSlotScan.h"

#include <cstring>
#include <vector>

#include "core/container/ContainerFile.h"
#include "core/container/ContainerLayout.h"
#include "core/crypto/ArithmeticUnwrap.h"
#include "core/crypto/BigNum.h"
#include "core/crypto/Fingerprint.h"
#include "platform/LittleEndian.h"

namespace sorvane {

std::string HexTextFromLittleEndian(const uint8_t* bytes, size_t size) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(2 * size);
  // The `i-- > 0` form walks i from size-1 down to 0 without unsigned wrap; size 0 yields an empty
  // string, and bytes {0x01, 0xAB} yield "ab01".
  for (size_t i = size; i-- > 0;) {
    text.push_back(kDigits[bytes[i] >> 4]);
    text.push_back(kDigits[bytes[i] & 0x0F]);
  }
  return text;
}

uint64_t ModulusTextFingerprint(const std::string& modulusHexText) {
  // The fingerprint covers the text's characters, not the number's bytes, so an uppercase text is
  // a different input from its lowercase form.
  return Fingerprint(reinterpret_cast<const uint8_t*>(modulusHexText.data()),
                     modulusHexText.size());
}

ModulusSlotScan ScanForModulusSlot(const std::filesystem::path& container,
                                   const std::string& modulusHexText) {
  ModulusSlotScan result;
  CContainerFile file;
  if (!file.Open(container, CContainerFile::Mode::Read)) return result;
  const uint64_t size = file.Size();
  if (size < ContainerTrailer::kSize) return result;
  uint8_t raw[ContainerTrailer::kSize];
  if (!file.ReadAt(size - ContainerTrailer::kSize, raw, sizeof raw)) return result;
  const ContainerTrailer trailer = ContainerTrailer::Load(raw);
  if (!trailer.HasMagic()) return result;
  result.openingRestricted = trailer.openingRestricted == 1;

  const uint64_t blocks = trailer.blockCount;
  const uint64_t areaLength = ContainerTrailer::kSize + ContainerLayout::kBlockSize * blocks;
  // Rejects a block count the file cannot hold, or one above the layout's limit, before any offset
  // is derived from it.
  if (areaLength > size || blocks > ContainerLayout::kMaxBlockCount) return result;
  const uint64_t areaOffset = size - areaLength;

  const uint64_t wanted = ModulusTextFingerprint(modulusHexText);
  // Read the area in pieces so that a large block count never means a large allocation.
  constexpr uint64_t kBlocksPerRead = 256;
  std::vector<uint8_t> chunk;
  for (uint64_t first = 0; first < blocks; first += kBlocksPerRead) {
    // n is the smaller of the blocks left and 256; for 600 blocks the reads cover 256, 256 and 88
    // blocks.
    const uint64_t n = blocks - first < kBlocksPerRead ? blocks - first : kBlocksPerRead;
    chunk.resize(static_cast<size_t>(n * ContainerLayout::kBlockSize));
    // A failed read ends the scan with found still false.
    if (!file.ReadAt(areaOffset + first * ContainerLayout::kBlockSize, chunk.data(), chunk.size()))
      return result;
    for (uint64_t i = 0; i < n; ++i) {
      const uint8_t* block = chunk.data() + i * ContainerLayout::kBlockSize;
      if (LoadFingerprint(block + SlotRecord::kKeyFingerprintOffset) != wanted) continue;
      result.found = true;
      result.openingRestricted = false;
      // The index counts over all blockCount blocks from the start of the area, history blocks
      // included.
      result.blockIndex = static_cast<uint32_t>(first + i);
      result.record = SlotRecord(block);
      ContainerLayout layout;
      // When the layout does not check out, bodyLength stays nullopt while found is still true.
      if (LocateAreas(file, size, trailer, layout) == ContainerCheck::Ok)
        result.bodyLength = layout.bodyLength;
      return result;
    }
  }
  return result;
}

bool UnwrapModulusSlot(const SlotRecord& record, const std::string& modulusHexText,
                       const std::string& exponentHexText, uint32_t (&sessionKey)[8]) {
  static_assert(kWrappedSessionKeySize == SlotRecord::kWrappedSize, "one wrapped block size");
  static_assert(kSessionKeyWords == 8, "eight key words");
  uint8_t wrapped[kWrappedSessionKeySize];
  std::memcpy(wrapped, record.data() + SlotRecord::kWrappedOffset, sizeof wrapped);
  try {
    ArithmeticUnwrap(wrapped, modulusHexText, exponentHexText, sessionKey);
    return true;
  } catch (const aError&) {
    // Zeroes whatever the unwrap may already have written, so a failure never leaves partial key
    // words.
    std::memset(sessionKey, 0, sizeof sessionKey);
    return false;
  }
}

}  // namespace sorvane
