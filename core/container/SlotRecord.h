#pragma once
// SlotRecord: the 256-byte per-recipient record of a container. Bytes 0..15 hold two
// fingerprints, 16..143 the RSA-wrapped plain block (session key, file name, format word) and
// 144..255 the private tail, enciphered with the session key. In memory a record is either
// "plain" (plain block at 16..127 and deciphered tail) or as stored in the file; the accessors
// read and write the bytes as they are and never cipher on their own.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "core/keystore/KeyIdentityDigest.h"
#include "platform/SystemTime.h"

namespace sorvane {

class SlotRecord {
 public:
  static constexpr size_t kSize = 256;

  static constexpr size_t kKeyFingerprintOffset = 0;    // u64, over the recipient's key blob
  static constexpr size_t kPlainFingerprintOffset = 8;  // u64, over the 112-byte plain block
  static constexpr size_t kWrappedOffset = 16;          // 128 bytes once wrapped
  static constexpr size_t kWrappedSize = 128;

  // Plain block (112 bytes; the input of the wrap, the output of the unwrap).
  static constexpr size_t kPlainBlockOffset = 16;
  static constexpr size_t kPlainBlockSize = 112;
  static constexpr size_t kSessionKeyOffset = 16;
  static constexpr size_t kSessionKeySize = 32;
  static constexpr size_t kFileNameOffset = 48;
  static constexpr size_t kFileNameSize = 76;
  static constexpr size_t kFormatWordOffset = 124;
  // After an unwrap these 16 bytes (the rest of the RSA block) are zero.
  static constexpr size_t kUnwrapPadOffset = 128;
  static constexpr size_t kUnwrapPadSize = 16;

  // Private tail (112 bytes, enciphered as one unit with the session key).
  static constexpr size_t kTailOffset = 144;
  static constexpr size_t kTailSize = 112;
  static constexpr size_t kRecipientDigestOffset = 144;
  static constexpr size_t kCreatorTokenOffset = 176;
  static constexpr size_t kCreationTimeOffset = 180;
  static constexpr size_t kLimitSecondsOffset = 196;
  static constexpr size_t kSenderDigestOffset = 200;
  static constexpr size_t kLimitBaseTimeOffset = 232;
  static constexpr size_t kCounterOffset = 248;
  static constexpr size_t kSenderKeyTagOffset = 252;

  static_assert(kSessionKeyOffset + kSessionKeySize == kFileNameOffset, "layout");
  static_assert(kFileNameOffset + kFileNameSize == kFormatWordOffset, "layout");
  static_assert(kFormatWordOffset + 4 == kPlainBlockOffset + kPlainBlockSize, "layout");
  static_assert(kPlainBlockOffset + kPlainBlockSize == kUnwrapPadOffset, "layout");
  static_assert(kUnwrapPadOffset + kUnwrapPadSize == kTailOffset, "layout");
  static_assert(kWrappedOffset + kWrappedSize == kTailOffset, "layout");
  static_assert(kRecipientDigestOffset + KeyIdentityDigest::kSize == kCreatorTokenOffset, "layout");
  static_assert(kCreatorTokenOffset + 4 == kCreationTimeOffset, "layout");
  static_assert(kCreationTimeOffset + SYSTEMTIME::kSize == kLimitSecondsOffset, "layout");
  static_assert(kLimitSecondsOffset + 4 == kSenderDigestOffset, "layout");
  static_assert(kSenderDigestOffset + KeyIdentityDigest::kSize == kLimitBaseTimeOffset, "layout");
  static_assert(kLimitBaseTimeOffset + SYSTEMTIME::kSize == kCounterOffset, "layout");
  static_assert(kCounterOffset + 4 == kSenderKeyTagOffset, "layout");
  static_assert(kSenderKeyTagOffset + 4 == kSize, "layout");
  static_assert(kTailOffset + kTailSize == kSize, "the record is 256 bytes");

  // Format words of the plain block: written 0x2002; readers accept 0x2002 and 0x2003.
  static constexpr uint32_t kFormatWordWritten = 0x2002;
  static constexpr uint32_t kFormatWordAlsoRead = 0x2003;

  SlotRecord();                               // all zero
  explicit SlotRecord(const uint8_t* bytes);  // copies kSize bytes
  ~SlotRecord();
  SlotRecord(const SlotRecord& other);
  SlotRecord& operator=(const SlotRecord& other);

  uint8_t* data() { return bytes_; }
  const uint8_t* data() const { return bytes_; }

  uint64_t KeyFingerprint() const;
  void SetKeyFingerprint(uint64_t fingerprint);
  uint64_t PlainFingerprint() const;
  void SetPlainFingerprint(uint64_t fingerprint);

  const uint8_t* SessionKey() const { return bytes_ + kSessionKeyOffset; }
  void SetSessionKey(const uint8_t* key);  // kSessionKeySize bytes
  // The plaintext file name by the storing rule (cut to 76 bytes keeping the extension).
  void SetFileName(const std::string& utf8Name);
  // The stored name as a safe single file name, or nullopt when it is unusable.
  std::optional<std::string> FileName() const;
  uint32_t FormatWord() const;
  void SetFormatWord(uint32_t word);
  bool HasKnownFormatWord() const;

  KeyIdentityDigest RecipientDigest() const;
  void SetRecipientDigest(const KeyIdentityDigest& digest);
  uint32_t CreatorToken() const;
  void SetCreatorToken(uint32_t token);
  SYSTEMTIME CreationTime() const;
  void SetCreationTime(const SYSTEMTIME& time);
  uint32_t LimitSeconds() const;
  void SetLimitSeconds(uint32_t seconds);
  KeyIdentityDigest SenderDigest() const;
  void SetSenderDigest(const KeyIdentityDigest& digest);
  SYSTEMTIME LimitBaseTime() const;
  void SetLimitBaseTime(const SYSTEMTIME& time);
  uint32_t Counter() const;
  void SetCounter(uint32_t counter);
  uint32_t SenderKeyTag() const;
  void SetSenderKeyTag(uint32_t tag);

  // Enciphers or deciphers the private tail in place: a fresh cipher keyed with the 32-byte
  // session key processes the 112 bytes in one buffer call.
  void CipherTail(const uint8_t* sessionKey);

 private:
  uint8_t bytes_[kSize];
};

}  // namespace sorvane
