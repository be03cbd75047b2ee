/*
 * Converts a half key between its CBigNum form and the count-plus-digits file image, reads that
 * image through the secret-file reader, and maps each HalfKeyStatus to a catalogue text. Decoding
 * runs its checks in order, from the file's size down to its top digit, so only an image that
 * EncodeHalfKey could have written reaches FromBytes.
 */
#include "backup/HalfKeyFile.h"

#include "backup/SecretFile.h"
#include "platform/LittleEndian.h"
#include "texts/Catalogue.h"

namespace sorvane {

SecureBuffer EncodeHalfKey(const CBigNum& half) {
  const SecureBuffer digits = half.SignificantBytes();
  SecureBuffer image(halfkey::kDigitsOffset + digits.size());
  // The count holds bytes, not digits: a half with three significant 16-bit digits stores 6 here,
  // in an image of 14 bytes.
  StoreU64(image.data() + halfkey::kCountOffset, static_cast<uint64_t>(digits.size()));
  for (size_t i = 0; i < digits.size(); ++i) image[halfkey::kDigitsOffset + i] = digits[i];
  return image;
}

HalfKeyStatus DecodeHalfKey(const uint8_t* data, size_t size, CBigNum& half) {
  if (size < halfkey::kDigitsOffset) return HalfKeyStatus::TooShort;
  if (static_cast<uint64_t>(size) > halfkey::kMaxFileSize) return HalfKeyStatus::TooLarge;
  // 64-bit count against 64-bit remaining size: no addition that could wrap.
  const uint64_t count = LoadU64(data + halfkey::kCountOffset);
  const uint64_t available = static_cast<uint64_t>(size) - halfkey::kDigitsOffset;
  if (count > available) return HalfKeyStatus::CountBeyondFile;
  // Count and file must agree exactly: a 20-byte file leaves 12 available, so a count of 10 is
  // TrailingBytes and 14 is CountBeyondFile.
  if (count < available) return HalfKeyStatus::TrailingBytes;
  if (count == 0) return HalfKeyStatus::Empty;
  if (count % 2 != 0) return HalfKeyStatus::OddCount;
  const uint8_t* digits = data + halfkey::kDigitsOffset;
  // Count is even and at least 2 here, so both indexes lie within the digits; the top digit's two
  // bytes must not both be zero.
  if (digits[count - 2] == 0 && digits[count - 1] == 0) return HalfKeyStatus::TopDigitZero;
  half = CBigNum::FromBytes(digits, static_cast<size_t>(count));
  return HalfKeyStatus::Ok;
}

HalfKeyStatus ReadHalfKeyFile(const std::filesystem::path& file, CBigNum& half) {
  SecureBuffer bytes;
  switch (ReadSecretFile(file, halfkey::kMaxFileSize, bytes)) {
    case SecretFileStatus::Ok:
      return DecodeHalfKey(bytes.data(), bytes.size(), half);
    case SecretFileStatus::Missing:
      return HalfKeyStatus::Missing;
    case SecretFileStatus::TooLarge:
      return HalfKeyStatus::TooLarge;
    case SecretFileStatus::Unreadable:
      break;
  }
  return HalfKeyStatus::Unreadable;
}

std::string HalfKeyStatusText(HalfKeyStatus status, const std::filesystem::path& file) {
  const std::string name = file.string();
  switch (status) {
    case HalfKeyStatus::Ok:
      return std::string();
    case HalfKeyStatus::Missing:
      return TrFormat(TextId::HalfKeyFileMissing, name.c_str());
    case HalfKeyStatus::Unreadable:
      return TrFormat(TextId::HalfKeyFileUnreadable, name.c_str());
    case HalfKeyStatus::TooLarge:
    case HalfKeyStatus::TooShort:
    case HalfKeyStatus::CountBeyondFile:
    case HalfKeyStatus::TrailingBytes:
    case HalfKeyStatus::OddCount:
    case HalfKeyStatus::Empty:
    case HalfKeyStatus::TopDigitZero:
      break;
  }
  return TrFormat(TextId::HalfKeyFileDamaged, name.c_str());
}

}  // namespace sorvane
