/*
 * Turns a private-key file into two half-key files and back. Splitting reads the key file into a
 * secret number, has the splitter make the maker's and the user's halves, encodes both and stages
 * them; CommitHalfKeyPair then puts them in place, maker first. MakeHalfKeyFiles runs both steps,
 * while a caller can run them apart to act between staging and committing. Recovery reads both
 * halves, has the splitter recover the secret, checks that the halves fit together, rebuilds the
 * file's bytes at its length and writes them through a staged file.
 */
#include "backup/KeyHalves.h"

#include <exception>
#include <utility>

#include "backup/SecretFile.h"
#include "core/crypto/KeyBlob.h"
#include "platform/LittleEndian.h"

namespace sorvane {

CBigNum KeyFileSecret(const uint8_t* bytes, size_t size) {
  // FromBytes gives an odd last byte a zero high byte: that is the pad byte.
  CBigNum secret = CBigNum::FromBytes(bytes, size);
  secret.Normalize();
  return secret;
}

KeyHalves SplitKeyFile(const uint8_t* bytes, size_t size, const CKeySplitter& splitter) {
  const CBigNum secret = KeyFileSecret(bytes, size);
  KeyHalves halves;
  // Split writes the first share to the maker's half and the second to the user's.
  splitter.Split(secret, halves.maker, halves.user);
  return halves;
}

MakeHalvesStatus StageHalfKeyFiles(const std::filesystem::path& privateKeyFile,
                                   const HalfKeyPaths& paths, const CKeySplitter& splitter,
                                   CStagedFile& makerHalf, CStagedFile& userHalf,
                                   std::string* error) {
  SecureBuffer keyFile;
  // Too large and unreadable files are both reported as unreadable; only a missing file has its
  // own status.
  switch (ReadSecretFile(privateKeyFile, kMaxKeyFileSize, keyFile)) {
    case SecretFileStatus::Ok:
      break;
    case SecretFileStatus::Missing:
      return MakeHalvesStatus::KeyFileMissing;
    case SecretFileStatus::Unreadable:
    case SecretFileStatus::TooLarge:
      return MakeHalvesStatus::KeyFileUnreadable;
  }
  // An empty file has no secret to protect; its halves would be zero.
  if (keyFile.empty()) return MakeHalvesStatus::KeyFileUnreadable;

  SecureBuffer makerImage;
  SecureBuffer userImage;
  // Splitting and encoding work on numbers that can throw; any standard exception becomes Failed
  // with its text, before anything is staged.
  try {
    const KeyHalves halves = SplitKeyFile(keyFile.data(), keyFile.size(), splitter);
    makerImage = EncodeHalfKey(halves.maker);
    userImage = EncodeHalfKey(halves.user);
  } catch (const std::exception& e) {
    if (error) *error = e.what();
    return MakeHalvesStatus::Failed;
  }
  if (!makerHalf.Stage(paths.makerHalf, makerImage.data(), makerImage.size())) {
    if (error) *error = makerHalf.Error();
    return MakeHalvesStatus::WriteFailed;
  }
  // The maker's half is already staged, so a failure here discards it and leaves nothing behind
  // from a half-done pair.
  if (!userHalf.Stage(paths.userHalf, userImage.data(), userImage.size())) {
    if (error) *error = userHalf.Error();
    makerHalf.Discard();
    return MakeHalvesStatus::WriteFailed;
  }
  return MakeHalvesStatus::Ok;
}

bool CommitHalfKeyPair(CStagedFile& makerHalf, CStagedFile& userHalf, std::string* error) {
  // Committing the maker's half first means a failure there leaves neither new file in place; the
  // user's staged half is simply discarded.
  if (!makerHalf.Commit()) {
    if (error) *error = makerHalf.Error();
    userHalf.Discard();
    return false;
  }
  if (!userHalf.Commit()) {
    if (error) *error = userHalf.Error();
    // A maker's half without its user's half belongs to no backup; take it away again so
    // that the next backup starts from a clean state.
    std::error_code ec;
    std::filesystem::remove(makerHalf.Target(), ec);
    return false;
  }
  return true;
}

MakeHalvesStatus MakeHalfKeyFiles(const std::filesystem::path& privateKeyFile,
                                  const HalfKeyPaths& paths, const CKeySplitter& splitter,
                                  std::string* error) {
  CStagedFile makerHalf(FileAccess::PrivateReadOnly, /*secret=*/true);
  CStagedFile userHalf(FileAccess::PrivateReadOnly, /*secret=*/true);
  const MakeHalvesStatus status =
      StageHalfKeyFiles(privateKeyFile, paths, splitter, makerHalf, userHalf, error);
  if (status != MakeHalvesStatus::Ok) return status;
  return CommitHalfKeyPair(makerHalf, userHalf, error) ? MakeHalvesStatus::Ok
                                                       : MakeHalvesStatus::WriteFailed;
}

bool RecoverKeyFileSecret(const CBigNum& makerHalf, const CBigNum& userHalf,
                          const CKeySplitter& splitter, CBigNum& secret) {
  CBigNum candidate;
  if (!splitter.Recover(makerHalf, userHalf, candidate)) return false;
  // Recover the multiplier too, to check it has the length every split gives it.
  const CBigNum difference =
      CBigNum::Compare(makerHalf, userHalf) >= 0 ? makerHalf - userHalf : userHalf - makerHalf;
  const CBigNum pointDifference = CBigNum::Compare(splitter.X1(), splitter.X2()) >= 0
                                      ? splitter.X1() - splitter.X2()
                                      : splitter.X2() - splitter.X1();
  CBigNum multiplier;
  CBigNum rest;
  CBigNum::Divide(difference, pointDifference, multiplier, rest);
  // Beyond the splitter's own check, the halves' difference divided by the points' difference must
  // have one bit fewer than the secret; for example, a 1000-bit secret needs a 999-bit multiplier,
  // otherwise the pair is refused.
  const int32_t bits = candidate.BitLength();
  const int32_t expected = bits > 0 ? bits - 1 : 0;
  if (multiplier.BitLength() != expected) return false;
  secret = std::move(candidate);
  return true;
}

bool KeyFileImageFromSecret(const CBigNum& secret, size_t fileLength, SecureBuffer& image) {
  const SecureBuffer bytes = secret.SignificantBytes();
  size_t length = fileLength;
  if (length == 0) {
    // The first word of a private-key file is the length of the blob that follows it.
    uint8_t word[keyblob::kLengthFieldSize] = {0, 0, 0, 0};
    for (size_t i = 0; i < sizeof word && i < bytes.size(); ++i) word[i] = bytes[i];
    const uint64_t blobLength = LoadU32(word);
    // A zero or oversized length in the first word means the halves do not give a key file.
    if (blobLength == 0 || blobLength > keyblob::kMaxBlobLength) return false;
    // The file length is the length word, the blob and the two creation fields that follow it.
    length = static_cast<size_t>(keyblob::kLengthFieldSize + blobLength +
                                 keyblob::kCreationTimeSize + keyblob::kCreationStampSize);
  }
  // The odd-length pad byte is zero, so the number may hold one byte more than the file.
  if (bytes.size() > length + (length % 2)) return false;
  SecureBuffer out(length);
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (i < length) {
      out[i] = bytes[i];
    } else if (bytes[i] != 0) {
      return false;  // a non-zero byte where only the pad can be
    }
  }
  image = std::move(out);
  return true;
}

RecoverResult RecoverPrivateKeyFile(const std::filesystem::path& makerHalfFile,
                                    const std::filesystem::path& userHalfFile,
                                    const CKeySplitter& splitter,
                                    const std::filesystem::path& output, size_t fileLength) {
  RecoverResult result;
  CBigNum makerHalf;
  CBigNum userHalf;
  result.halfStatus = ReadHalfKeyFile(makerHalfFile, makerHalf);
  if (result.halfStatus != HalfKeyStatus::Ok) {
    result.status = RecoverStatus::MakerHalfUnusable;
    return result;
  }
  result.halfStatus = ReadHalfKeyFile(userHalfFile, userHalf);
  if (result.halfStatus != HalfKeyStatus::Ok) {
    result.status = RecoverStatus::UserHalfUnusable;
    return result;
  }
  CBigNum secret;
  SecureBuffer image;
  // Big-number arithmetic in recovery may throw aError; that too counts as halves that do not
  // match.
  try {
    if (!RecoverKeyFileSecret(makerHalf, userHalf, splitter, secret) ||
        !KeyFileImageFromSecret(secret, fileLength, image)) {
      result.status = RecoverStatus::HalvesDoNotMatch;
      return result;
    }
  } catch (const aError&) {
    result.status = RecoverStatus::HalvesDoNotMatch;
    return result;
  }
  CStagedFile file(FileAccess::PrivateReadOnly, /*secret=*/true);
  // On success the status stays as the result was constructed; only a failed stage or commit sets
  // WriteFailed and the error text.
  if (!file.Stage(output, image.data(), image.size()) || !file.Commit()) {
    result.status = RecoverStatus::WriteFailed;
    result.error = file.Error();
  }
  return result;
}

}  // namespace sorvane
