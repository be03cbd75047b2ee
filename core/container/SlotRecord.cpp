/*
 * Holds one 256-byte per-recipient record as a raw byte array. Each accessor loads or stores a
 * fixed-offset field with the little-endian, fingerprint, digest or time helpers. Whether the
 * plain-block and tail fields hold plaintext depends on which wrap or CipherTail calls the caller
 * has made. When writing, set the tail fields, then call CipherTail with the session key. When
 * reading, call CipherTail with the unwrapped session key before reading the tail fields.
 */
#include "core/container/SlotRecord.h"

#include <cstring>

#include "core/common/SecureBuffer.h"
#include "core/container/ContainerText.h"
#include "core/crypto/Fingerprint.h"
#include "core/crypto/StreamCipher.h"
#include "platform/LittleEndian.h"

namespace sorvane {

// Ties the record's field to the size StoreSlotFileName writes, so a stored name cannot run into
// the format word at 124.
static_assert(SlotRecord::kFileNameSize == kStoredFileNameSize, "one file-name field size");

SlotRecord::SlotRecord() { std::memset(bytes_, 0, kSize); }
// Reads exactly kSize bytes, so the caller must supply at least 256.
SlotRecord::SlotRecord(const uint8_t* bytes) { std::memcpy(bytes_, bytes, kSize); }
// Wipes on destruction, since the bytes may hold a session key or a deciphered tail.
SlotRecord::~SlotRecord() { SecureWipe(bytes_, kSize); }
SlotRecord::SlotRecord(const SlotRecord& other) { std::memcpy(bytes_, other.bytes_, kSize); }
SlotRecord& SlotRecord::operator=(const SlotRecord& other) {
  // The self-assignment check avoids a memcpy whose source and destination coincide.
  if (this != &other) std::memcpy(bytes_, other.bytes_, kSize);
  return *this;
}

// The two fingerprints lie before the wrapped block and the tail, so they read the same in either
// state.
uint64_t SlotRecord::KeyFingerprint() const {
  return LoadFingerprint(bytes_ + kKeyFingerprintOffset);
}
void SlotRecord::SetKeyFingerprint(uint64_t f) {
  StoreFingerprint(bytes_ + kKeyFingerprintOffset, f);
}
uint64_t SlotRecord::PlainFingerprint() const {
  return LoadFingerprint(bytes_ + kPlainFingerprintOffset);
}
void SlotRecord::SetPlainFingerprint(uint64_t f) {
  StoreFingerprint(bytes_ + kPlainFingerprintOffset, f);
}

// Copies kSessionKeySize bytes into the plain block, where they mean something only before
// wrapping or after unwrapping.
void SlotRecord::SetSessionKey(const uint8_t* key) {
  std::memcpy(bytes_ + kSessionKeyOffset, key, kSessionKeySize);
}
void SlotRecord::SetFileName(const std::string& utf8Name) {
  StoreSlotFileName(bytes_ + kFileNameOffset, utf8Name);
}
std::optional<std::string> SlotRecord::FileName() const {
  return LoadSlotFileName(bytes_ + kFileNameOffset);
}
uint32_t SlotRecord::FormatWord() const { return LoadU32(bytes_ + kFormatWordOffset); }
void SlotRecord::SetFormatWord(uint32_t word) { StoreU32(bytes_ + kFormatWordOffset, word); }
// Only the two listed words pass; 0x2004, or a still-wrapped block, gives false.
bool SlotRecord::HasKnownFormatWord() const {
  const uint32_t w = FormatWord();
  return w == kFormatWordWritten || w == kFormatWordAlsoRead;
}

// These tail accessors give meaningful values only after CipherTail has deciphered the tail.
KeyIdentityDigest SlotRecord::RecipientDigest() const {
  return KeyIdentityDigest::Load(bytes_ + kRecipientDigestOffset);
}
void SlotRecord::SetRecipientDigest(const KeyIdentityDigest& d) {
  d.Store(bytes_ + kRecipientDigestOffset);
}
uint32_t SlotRecord::CreatorToken() const { return LoadU32(bytes_ + kCreatorTokenOffset); }
void SlotRecord::SetCreatorToken(uint32_t token) { StoreU32(bytes_ + kCreatorTokenOffset, token); }
SYSTEMTIME SlotRecord::CreationTime() const {
  return SYSTEMTIME::Load(bytes_ + kCreationTimeOffset);
}
void SlotRecord::SetCreationTime(const SYSTEMTIME& t) { t.Store(bytes_ + kCreationTimeOffset); }
uint32_t SlotRecord::LimitSeconds() const { return LoadU32(bytes_ + kLimitSecondsOffset); }
void SlotRecord::SetLimitSeconds(uint32_t s) { StoreU32(bytes_ + kLimitSecondsOffset, s); }
KeyIdentityDigest SlotRecord::SenderDigest() const {
  return KeyIdentityDigest::Load(bytes_ + kSenderDigestOffset);
}
void SlotRecord::SetSenderDigest(const KeyIdentityDigest& d) {
  d.Store(bytes_ + kSenderDigestOffset);
}
SYSTEMTIME SlotRecord::LimitBaseTime() const {
  return SYSTEMTIME::Load(bytes_ + kLimitBaseTimeOffset);
}
void SlotRecord::SetLimitBaseTime(const SYSTEMTIME& t) { t.Store(bytes_ + kLimitBaseTimeOffset); }
uint32_t SlotRecord::Counter() const { return LoadU32(bytes_ + kCounterOffset); }
void SlotRecord::SetCounter(uint32_t c) { StoreU32(bytes_ + kCounterOffset, c); }
uint32_t SlotRecord::SenderKeyTag() const { return LoadU32(bytes_ + kSenderKeyTagOffset); }
void SlotRecord::SetSenderKeyTag(uint32_t tag) { StoreU32(bytes_ + kSenderKeyTagOffset, tag); }

void SlotRecord::CipherTail(const uint8_t* sessionKey) {
  uint32_t words[CStreamCipher::kWordCount];
  // The key bytes are read as little-endian words, the same way SetSessionKey in SessionKey.cpp
  // reads them.
  for (int i = 0; i < CStreamCipher::kWordCount; ++i) words[i] = LoadU32(sessionKey + 4 * i);
  CStreamCipher cipher;
  cipher.SetWordCount(CStreamCipher::kWordCount);
  cipher.SetKey(words);
  SecureWipe(words, sizeof words);
  // Each call starts a freshly keyed cipher, so calling again with the same key undoes the
  // previous call.
  cipher.CryptBuffer(bytes_ + kTailOffset, static_cast<int32_t>(kTailSize), bytes_ + kTailOffset);
  // Clears the keyed cipher before it leaves scope.
  cipher.Clear(false);
}

}  // namespace sorvane
