/*
 * Keeps a container's slot records in one buffer of count_ * 256 bytes, addressed through Record,
 * which does the range check for every accessor. WrapSlot RSA-encrypts a record's plain block in
 * place for a recipient key and stamps both fingerprints; OpenOwnSlot later matches the key
 * fingerprint, decrypts and checks the plain fingerprint before restoring the block;
 * CipherSlotTail passes the tail through the stream cipher keyed with the session key.
 */
#include "core/crypto/SlotTable.h"

#include <cstring>
#include <new>
#include <string>

#include "core/crypto/Fingerprint.h"
#include "core/crypto/KeyBlob.h"
#include "core/crypto/RsaBlock.h"
#include "platform/LittleEndian.h"

namespace sorvane {

namespace {

CryptoResult NoSuchSlot() { return CryptoResult::Failure(CryptoFailure::NoSuchSlot); }

}  // namespace

// The cast lets one unsigned compare reject any index at or past count_; an empty table rejects
// all.
uint8_t* CSlotTable::Record(uint32_t index) {
  if (index >= static_cast<uint32_t>(count_)) return nullptr;
  return records_.data() + static_cast<size_t>(index) * kRecordSize;
}

int CSlotTable::AllocateSlots(int32_t count) {
  // Cleared before the checks, so every failure leaves an empty table.
  records_ = SecureBuffer();  // the old records are wiped
  count_ = 0;
  if (count < 0 || count > kMaxCount) return 0;
  try {
    records_ = SecureBuffer(static_cast<size_t>(count) * kRecordSize);
  } catch (const std::bad_alloc&) {
    return 0;
  }
  count_ = count;
  return 1;
}

int CSlotTable::LoadSlots(int32_t count, const uint8_t* source, size_t sourceSize) {
  // The product is formed in 64 bits, so a count near 2^31 times 256 cannot wrap and slip past the
  // size check.
  if (count < 0 || static_cast<uint64_t>(sourceSize) < static_cast<uint64_t>(count) * kRecordSize) {
    AllocateSlots(0);
    return 0;
  }
  if (!AllocateSlots(count)) return 0;
  if (count > 0) std::memcpy(records_.data(), source, records_.size());
  return 1;
}

int CSlotTable::SetSlot(int32_t index, const uint8_t* record) {
  uint8_t* target = GetSlot(index);
  if (target == nullptr) return 0;
  std::memcpy(target, record, kRecordSize);
  return 1;
}

uint8_t* CSlotTable::GetSlot(int32_t index) {
  return index < 0 ? nullptr : Record(static_cast<uint32_t>(index));
}

const uint8_t* CSlotTable::GetSlot(int32_t index) const {
  return const_cast<CSlotTable*>(this)->GetSlot(index);
}

size_t CSlotTable::CopySlotsOut(uint8_t* destination, size_t capacity) const {
  if (capacity < records_.size()) return 0;
  if (!records_.empty()) std::memcpy(destination, records_.data(), records_.size());
  return records_.size();
}

// The index is masked to its low 24 bits first, so 0x01000005 addresses record 5.
int CSlotTable::CipherSlotTail(uint32_t index, const uint8_t* sessionKey) {
  uint8_t* record = Record(index & kIndexMask);
  if (record == nullptr) return 0;
  uint32_t key[CStreamCipher::kWordCount];
  for (int i = 0; i < CStreamCipher::kWordCount; ++i) key[i] = LoadU32(sessionKey + 4 * i);
  cipher_.SetWordCount(CStreamCipher::kWordCount);
  cipher_.SetKey(key);
  SecureWipe(key, sizeof key);
  uint8_t tail[kTailSize];
  // The tail goes through a temporary that is copied back and then wiped.
  cipher_.CryptBuffer(record + kTailOffset, static_cast<int32_t>(kTailSize), tail);
  std::memcpy(record + kTailOffset, tail, kTailSize);
  SecureWipe(tail, sizeof tail);
  cipher_.Clear(false);
  return 1;
}

CryptoResult CSlotTable::WrapSlot(uint32_t index, std::vector<uint8_t> publicBlob) {
  uint8_t* record = Record(index & kIndexMask);
  if (record == nullptr) return NoSuchSlot();
  // The key fingerprint is taken before the blob is cleared, and the plain fingerprint before
  // encryption overwrites the plain block.
  const uint64_t keyFingerprint = Fingerprint(publicBlob.data(), publicBlob.size());
  CryptoResult result;
  EvpPkeyPtr key = KeyFromBlob(publicBlob.data(), publicBlob.size(), result);
  publicBlob.clear();
  publicBlob.shrink_to_fit();
  if (!key) return result;
  const uint64_t plainFingerprint = Fingerprint(record + kPlainOffset, kPlainSize);
  std::vector<uint8_t> wrapped;
  if (!RsaEncryptBlock(key.get(), record + kPlainOffset, kPlainSize, wrapped, result)) {
    return result;
  }
  // Only a 1024-bit key gives a block that fits the record.
  if (wrapped.size() != kWrappedSize) return CryptoResult::Failure(CryptoFailure::BadDataLength);
  // Nothing is written before this point, so every earlier failure leaves the record as it was;
  // bytes 16..143 now hold the RSA block.
  std::memcpy(record + kPlainOffset, wrapped.data(), kWrappedSize);
  StoreFingerprint(record + kKeyFingerprintOffset, keyFingerprint);
  StoreFingerprint(record + kPlainFingerprintOffset, plainFingerprint);
  return CryptoResult();
}

CryptoResult CSlotTable::WrapSlotFromKeyFile(uint32_t index,
                                             const std::filesystem::path& publicKeyFile) {
  SecureBuffer blob;
  const CryptoResult read = ReadKeyFileBlobResult(publicKeyFile, blob);
  if (!read) return read;
  return WrapSlot(index, std::vector<uint8_t>(blob.data(), blob.data() + blob.size()));
}

CryptoResult CSlotTable::OpenOwnSlot(const COwnSlotKey& key, int32_t& index) {
  // Set first so every early return reports no record.
  index = kNotFound;
  if (!key.Ready()) return CryptoResult::Failure(CryptoFailure::KeyFileDamaged);
  for (int32_t i = 0; i < count_; ++i) {
    uint8_t* record = Record(static_cast<uint32_t>(i));
    // Records made for other keys are skipped without decrypting.
    if (LoadFingerprint(record + kKeyFingerprintOffset) != key.PublicFingerprint()) continue;
    SecureBuffer plain;
    CryptoResult result;
    // A decryption failure ends the search at once; later records are not tried.
    if (!RsaDecryptBlock(key.PrivateKey(), record + kPlainOffset, kWrappedSize, plain, result)) {
      return result;
    }
    // A block that decrypts but has the wrong size or fingerprint is passed over and the search
    // goes on.
    if (plain.size() == kPlainSize && Fingerprint(plain.data(), kPlainSize) ==
                                          LoadFingerprint(record + kPlainFingerprintOffset)) {
      std::memcpy(record + kPlainOffset, plain.data(), kPlainSize);
      std::memset(record + kPlainOffset + kPlainSize, 0, kWrappedSize - kPlainSize);
      index = i;
      return CryptoResult();
    }
  }
  // Reached when no record opened: success with index still kNotFound.
  return CryptoResult();
}

}  // namespace sorvane
