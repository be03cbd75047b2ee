/*
 * Reads one recipient for the container writer, from its in-memory image or its key file. The
 * first length-prefixed block is the public blob, and for a plain public key that is all. An auth
 * key must also carry a second block right after that blob. It is decrypted with the user's own
 * private key and yields the recipient's digest, name and mail.
 */
#include "core/container/RecipientKey.h"

#include <cctype>

#include "core/common/SecureBuffer.h"
#include "core/container/ContainerText.h"
#include "core/container/OwnKeys.h"
#include "core/crypto/KeyBlob.h"
#include "core/crypto/ProviderKey.h"
#include "core/keystore/CryptoReport.h"
#include "platform/LittleEndian.h"

namespace sorvane {

namespace {

constexpr size_t kLengthSize = keyblob::kLengthFieldSize;

// The length word at offset and the bytes it announces; false when they do not fit.
bool TakeBlock(const std::vector<uint8_t>& file, size_t offset, size_t maxLength,
               size_t& blockOffset, size_t& blockLength) {
  // The first two tests keep the subtraction from wrapping: for a 10-byte file, offset 8 fails
  // because 8 > 10 - 4.
  if (file.size() < kLengthSize || offset > file.size() - kLengthSize) return false;
  const uint64_t length = LoadU32(file.data() + offset);
  if (length == 0 || length > maxLength) return false;
  // The announced length must fit in what follows the word: for a 152-byte file at offset 0,
  // length 148 fits exactly.
  if (length > file.size() - offset - kLengthSize) return false;
  blockOffset = offset + kLengthSize;
  blockLength = static_cast<size_t>(length);
  return true;
}

}  // namespace

bool IsAuthKeyName(const std::filesystem::path& file) {
  static const std::string kSuffix = "-auth.vpub";
  std::string name = file.filename().string();
  if (name.size() < kSuffix.size()) return false;
  // Keeps only the last ten characters, so the test looks at the name's ending, whatever its case.
  name.erase(0, name.size() - kSuffix.size());
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name == kSuffix;
}

bool RecipientKey::IsAuthKey() const { return IsAuthKeyName(file); }

RecipientRead ReadRecipient(const RecipientKey& recipient, const OwnKeys& own, IUserInterface& ui,
                            RecipientMaterial& out) {
  // Reset first, so every early return leaves empty material.
  out = RecipientMaterial{};
  std::vector<uint8_t> file = recipient.image;
  if (!recipient.InMemory() && !OwnKeys::ReadKeyFile(recipient.file, file))
    return RecipientRead::KeyFileMissing;

  size_t blobOffset = 0, blobLength = 0;
  const bool hasBlob = TakeBlock(file, 0, keyblob::kMaxBlobLength, blobOffset, blobLength);
  if (!recipient.IsAuthKey()) {
    if (!hasBlob) return RecipientRead::WrongKey;
    out.publicBlob.assign(file.begin() + static_cast<std::ptrdiff_t>(blobOffset),
                          file.begin() + static_cast<std::ptrdiff_t>(blobOffset + blobLength));
    return RecipientRead::Ok;
  }

  size_t recordOffset = 0, recordLength = 0;
  // The record block starts where the public blob ends and is bounded by the provider's block
  // size.
  if (!hasBlob || !TakeBlock(file, blobOffset + blobLength, CProviderKey::kMaxBlockSize,
                             recordOffset, recordLength))
    return RecipientRead::NotAuthenticated;

  SecureBuffer privateBlob = own.PrivateBlob();
  // Empty when the private-key file's length word does not fit.
  if (privateBlob.empty()) return RecipientRead::WrongKey;
  CProviderKey key;
  const CryptoResult imported = key.ImportKeyBlob(std::move(privateBlob));
  if (!imported) {
    ReportCryptApiKeyError(ui, imported);
    return RecipientRead::WrongKey;
  }
  SecureBuffer plain;
  // At least 82 plain bytes, so the fixed-offset reads below, up to the end of mail at 82, stay
  // inside plain.
  if (!key.DecryptBlock(file.data() + recordOffset, recordLength, plain) ||
      plain.size() < auth_record::kMinimumPlainSize)
    return RecipientRead::WrongKey;

  out.publicBlob.assign(file.begin() + static_cast<std::ptrdiff_t>(blobOffset),
                        file.begin() + static_cast<std::ptrdiff_t>(blobOffset + blobLength));
  out.digest = KeyIdentityDigest::Load(plain.data() + auth_record::kDigestOffset);
  out.name = LoadFixedText(plain.data() + auth_record::kNameOffset, auth_record::kNameSize);
  out.mail = LoadFixedText(plain.data() + auth_record::kMailOffset, auth_record::kMailSize);
  return RecipientRead::Ok;
}

}  // namespace sorvane
