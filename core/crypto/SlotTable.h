#pragma once
// CSlotTable: the 256-byte addressee slot records of one container, held in memory, and the
// operations that wrap a record for a recipient's RSA public key and find and open the reader's
// own record. The provider operations return a CryptoResult; the caller words failures.
//
// Record areas used here:
//   0..7     fingerprint of the recipient's public-key blob
//   8..15    fingerprint of the 112-byte plain block
//   16..127  plain block (the session key in its first 32 bytes)
//   16..143  the 128-byte RSA block once wrapped (least significant byte first)
//   144..255 private tail, enciphered with the session key

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/common/SecureBuffer.h"
#include "core/crypto/CryptoResult.h"
#include "core/crypto/KeyBlob.h"
#include "core/crypto/OwnSlotKey.h"
#include "core/crypto/StreamCipher.h"

namespace sorvane {

class CSlotTable {
 public:
  static constexpr size_t kRecordSize = 256;
  static constexpr size_t kKeyFingerprintOffset = 0;
  static constexpr size_t kPlainFingerprintOffset = 8;
  static constexpr size_t kPlainOffset = 16;
  static constexpr size_t kPlainSize = 112;
  static constexpr size_t kWrappedSize = 128;
  static constexpr size_t kTailOffset = 144;
  static constexpr size_t kTailSize = 112;
  static constexpr size_t kSessionKeySize = 32;
  static constexpr int32_t kMaxCount = (1 << 24) - 1;  // the count stays below 2^24
  static constexpr uint32_t kIndexMask = 0x00FFFFFF;   // index arguments use their low 24 bits
  static_assert(kPlainOffset + kPlainSize == 128, "plain block ends at 128");
  static_assert(kPlainOffset + kWrappedSize == kTailOffset, "RSA block ends where the tail starts");
  static_assert(kTailOffset + kTailSize == kRecordSize, "tail ends the record");

  // The index OpenOwnSlot gives when no record is the reader's.
  static constexpr int32_t kNotFound = -1;

  CSlotTable() = default;
  CSlotTable(const CSlotTable&) = delete;
  CSlotTable& operator=(const CSlotTable&) = delete;

  int32_t Count() const { return count_; }

  // Drops the old records and makes count zeroed records. 1, or 0 when count is negative,
  // not below 2^24, or memory is short (the table is then empty).
  int AllocateSlots(int32_t count);
  // AllocateSlots, then copies count records from source; 0 when sourceSize is shorter than
  // count records.
  int LoadSlots(int32_t count, const uint8_t* source, size_t sourceSize);
  // Copies a 256-byte record into slot index. 0 when the index is out of range.
  int SetSlot(int32_t index, const uint8_t* record);
  // Record index, or null when out of range.
  uint8_t* GetSlot(int32_t index);
  const uint8_t* GetSlot(int32_t index) const;
  // Copies all records out; returns the bytes copied, 0 when capacity is too small.
  size_t CopySlotsOut(uint8_t* destination, size_t capacity) const;
  // Passes record bytes 144..255 once through the stream cipher keyed with the 32-byte session
  // key (applying it twice restores the tail). 0 when the index is out of range.
  int CipherSlotTail(uint32_t index, const uint8_t* sessionKey);
  // Wraps the plain block of a record for the holder of a public-key blob (the blob is taken
  // over). On failure (NoSuchSlot, or the key's or the library's) the record is as it was.
  CryptoResult WrapSlot(uint32_t index, std::vector<uint8_t> publicBlob);
  // WrapSlot with the blob of a public-key file (KeyFileUnreadable, KeyFileDamaged).
  CryptoResult WrapSlotFromKeyFile(uint32_t index, const std::filesystem::path& publicKeyFile);
  // Finds the first record made for the reader's key pair whose RSA block opens to a plain
  // block with the recorded fingerprint, and opens it: bytes 16..127 become the plain block,
  // 128..143 zero. index is that record, or kNotFound when there is none (success) and on a
  // failure (the key's or the library's, for a record made for this key pair that does not
  // open); other records are never changed, nor is any record on failure.
  CryptoResult OpenOwnSlot(const COwnSlotKey& key, int32_t& index);

 private:
  uint8_t* Record(uint32_t index);  // null when out of range

  int32_t count_ = 0;
  SecureBuffer records_;  // count_ * kRecordSize bytes; unwrapped records hold session keys
  CStreamCipher cipher_;  // for the record tails
};

}  // namespace sorvane
