/*
 * Appends post-body areas to a stdio stream. Each function returns false on the first failed or
 * short write, and bytes already written stay in the stream. They share no state beyond the stream
 * position and, for the sender block, the body cipher's keystream.
 */
#include "core/container/ContainerWriter.h"

#include "platform/LittleEndian.h"

namespace sorvane {

namespace {

bool WriteAll(std::FILE* out, const uint8_t* data, size_t size) {
  // A null stream yields false before anything is written.
  return out != nullptr && std::fwrite(data, 1, size, out) == size;
}

}  // namespace

bool AppendSenderIdentityBlock(std::FILE* out, CStreamCipher& bodyCipher,
                               const SenderIdentity& sender,
                               const std::vector<uint8_t>& publicKeyFile) {
  if (publicKeyFile.size() < SenderIdentity::kKeyLengthSize) return false;
  const uint32_t blobLength = LoadU32(publicKeyFile.data());
  // The blob length is widened before the sum so it cannot wrap. A length of 100 requires a file
  // of exactly kKeyLengthSize + 100 bytes.
  if (blobLength > SenderIdentity::kMaxKeyBlobLength ||
      publicKeyFile.size() != SenderIdentity::kKeyLengthSize + static_cast<size_t>(blobLength))
    return false;
  std::array<uint8_t, SenderIdentity::kSize> block = sender.Encode();
  // Enciphering in place advances the body cipher, so this must run directly after the body with
  // the same instance.
  SenderIdentity::Cipher(bodyCipher, block.data());
  return WriteAll(out, block.data(), block.size()) &&
         WriteAll(out, publicKeyFile.data(), publicKeyFile.size());
}

bool AppendSlotTable(std::FILE* out, const std::vector<SlotRecord>& slots) {
  for (const SlotRecord& slot : slots)
    if (!WriteAll(out, slot.data(), SlotRecord::kSize)) return false;
  return true;
}

bool AppendSlotTable(std::FILE* out, const uint8_t* records, size_t count) {
  // With count 0, fwrite of zero bytes returns 0, which matches, so this returns true.
  return WriteAll(out, records, count * SlotRecord::kSize);
}

bool AppendTrailer(std::FILE* out, const ContainerTrailer& trailer) {
  uint8_t raw[ContainerTrailer::kSize];
  trailer.Store(raw);
  return WriteAll(out, raw, sizeof raw);
}

}  // namespace sorvane
