#include "core/crypto/SlotTable.h"

#include <cstring>
#include <new>
#include <string>

#include "core/crypto/Fingerprint.h"
#include "core/crypto/KeyBlob.h"
#include "core/crypto/RsaBlock.h"
#include "platform/LittleEndian.h"

namespace sorvane {

CSlotTable::CSlotTable(IUserInterface& ui) : ui_(ui) {}

void CSlotTable::Report(const std::string& systemText) {
  ui_.Error(std::string(Tr(TextId::CryptApiErrorPrefix)) + systemText);
}

KeyFileRead CSlotTable::ReadBlob(const std::filesystem::path& keyFile, SecureBuffer& blob) {
  const KeyFileRead read = ReadKeyFileBlob(keyFile, blob);
  if (read == KeyFileRead::Damaged) Report(Tr(TextId::CryptoKeyFileDamaged));
  return read;
}

uint8_t* CSlotTable::Record(uint32_t index) {
  if (index >= static_cast<uint32_t>(count_)) return nullptr;
  return records_.data() + static_cast<size_t>(index) * kRecordSize;
}

int CSlotTable::AllocateSlots(int32_t count) {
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

int CSlotTable::CipherSlotTail(uint32_t index, const uint8_t* sessionKey) {
  uint8_t* record = Record(index & kIndexMask);
  if (record == nullptr) return 0;
  uint32_t key[CStreamCipher::kWordCount];
  for (int i = 0; i < CStreamCipher::kWordCount; ++i) key[i] = LoadU32(sessionKey + 4 * i);
  cipher_.SetWordCount(CStreamCipher::kWordCount);
  cipher_.SetKey(key);
  SecureWipe(key, sizeof key);
  uint8_t tail[kTailSize];
  cipher_.CryptBuffer(record + kTailOffset, static_cast<int32_t>(kTailSize), tail);
  std::memcpy(record + kTailOffset, tail, kTailSize);
  SecureWipe(tail, sizeof tail);
  cipher_.Clear(false);
  return 1;
}

int CSlotTable::WrapSlot(uint32_t index, std::vector<uint8_t> publicBlob) {
  uint8_t* record = Record(index & kIndexMask);
  if (record == nullptr) return 0;
  const uint64_t keyFingerprint = Fingerprint(publicBlob.data(), publicBlob.size());
  std::string error;
  EvpPkeyPtr key = KeyFromBlob(publicBlob.data(), publicBlob.size(), error);
  publicBlob.clear();
  publicBlob.shrink_to_fit();
  if (!key) {
    Report(error);
    return 0;
  }
  const uint64_t plainFingerprint = Fingerprint(record + kPlainOffset, kPlainSize);
  std::vector<uint8_t> wrapped;
  if (!RsaEncryptBlock(key.get(), record + kPlainOffset, kPlainSize, wrapped, error)) {
    Report(error);
    return 0;
  }
  if (wrapped.size() != kWrappedSize) {
    // Only a 1024-bit key gives a block that fits the record.
    Report(Tr(TextId::CryptoBadDataLength));
    return 0;
  }
  std::memcpy(record + kPlainOffset, wrapped.data(), kWrappedSize);
  StoreFingerprint(record + kKeyFingerprintOffset, keyFingerprint);
  StoreFingerprint(record + kPlainFingerprintOffset, plainFingerprint);
  return 1;
}

int CSlotTable::WrapSlotFromKeyFile(uint32_t index, const std::filesystem::path& publicKeyFile) {
  SecureBuffer blob;
  if (ReadBlob(publicKeyFile, blob) != KeyFileRead::Ok) return 0;
  return WrapSlot(index, std::vector<uint8_t>(blob.data(), blob.data() + blob.size()));
}

int CSlotTable::UnwrapSlot(uint32_t index, const std::filesystem::path& privateKeyFile) {
  uint8_t* record = Record(index & kIndexMask);
  if (record == nullptr) return 0;
  SecureBuffer blob;
  if (ReadBlob(privateKeyFile, blob) != KeyFileRead::Ok) return 0;
  std::string error;
  EvpPkeyPtr key = KeyFromBlob(blob.data(), blob.size(), error);
  blob.Wipe();
  if (!key) {
    Report(error);
    return 0;
  }
  SecureBuffer plain;
  if (!RsaDecryptBlock(key.get(), record + kPlainOffset, kWrappedSize, plain, error)) {
    Report(error);
    return 0;
  }
  if (plain.size() != kPlainSize) {
    Report(Tr(TextId::CryptoBadDataLength));
    return 0;
  }
  std::memcpy(record + kPlainOffset, plain.data(), kPlainSize);
  std::memset(record + kPlainOffset + kPlainSize, 0, kWrappedSize - kPlainSize);
  return 1;
}

int CSlotTable::FindOwnSlot(const std::filesystem::path& publicKeyFile,
                            const std::filesystem::path& privateKeyFile) {
  SecureBuffer publicBlob;
  const KeyFileRead publicBlobRead = ReadBlob(publicKeyFile, publicBlob);
  if (publicBlobRead != KeyFileRead::Ok) return publicBlobRead == KeyFileRead::CannotOpen ? kKeyFileUnreadable : kNotFound;
  const uint64_t ownFingerprint = Fingerprint(publicBlob.data(), publicBlob.size());

  SecureBuffer privateBlob;
  const KeyFileRead privateBlobRead = ReadBlob(privateKeyFile, privateBlob);
  if (privateBlobRead != KeyFileRead::Ok) return privateBlobRead == KeyFileRead::CannotOpen ? kKeyFileUnreadable : kNotFound;
  std::string error;
  EvpPkeyPtr key = KeyFromBlob(privateBlob.data(), privateBlob.size(), error);
  privateBlob.Wipe();
  if (!key) {
    Report(error);
    return kNotFound;
  }

  for (int32_t i = 0; i < count_; ++i) {
    const uint8_t* record = Record(static_cast<uint32_t>(i));
    if (LoadFingerprint(record + kKeyFingerprintOffset) != ownFingerprint) continue;
    SecureBuffer plain;
    if (!RsaDecryptBlock(key.get(), record + kPlainOffset, kWrappedSize, plain, error)) {
      Report(error);
      return kNotFound;
    }
    if (plain.size() == kPlainSize &&
        Fingerprint(plain.data(), kPlainSize) == LoadFingerprint(record + kPlainFingerprintOffset)) {
      return i;
    }
  }
  return kNotFound;
}

}  // namespace sorvane
