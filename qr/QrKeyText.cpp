/*
 * Converts between the pasted text form of a key and its 152-byte public-key file. On import,
 * ImportQrKeyText parses the text with ParseQrKeyText and checks the name. WriteQrPublicKeyFile
 * then decodes the digits with DecodeQrKeyText, lays out the bytes with BuildQrPublicKeyFile and
 * replaces the file. On export, ReadQrKeyTextFromFile checks the file's size and reads it, and
 * FormatQrKeyText checks its fixed fields and prints the modulus as hex lines. The builder and the
 * checker share the same constants, so a file built here passes the layout check.
 */
#include "qr/QrKeyText.h"

#include <cstring>
#include <fstream>
#include <system_error>

#include "platform/LittleEndian.h"
#include "platform/StagedFile.h"
#include "texts/Catalogue.h"

namespace sorvane {
namespace {

// The blob length leaves out its own 4-byte field: 148 of the 152 bytes.
constexpr uint32_t kBlobLength = static_cast<uint32_t>(kQrPublicKeyBlobSize);
constexpr uint8_t kBlobHeader[4] = {6, 2, 0, 0};  // public-key blob, version 2, reserved
constexpr uint32_t kAlgorithmKeyExchange = 0xA400;
constexpr char kMagic[4] = {'R', 'S', 'A', '1'};
constexpr uint32_t kBitLength = 1024;
constexpr uint32_t kExponent = 65537;
constexpr size_t kDigitsPerLine = 64;

// Only these six ASCII white-space bytes are trimmed; any other byte stays part of the line.
bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

std::string Trim(const std::string& s, size_t begin, size_t end) {
  while (begin < end && IsBlank(s[begin])) ++begin;
  while (end > begin && IsBlank(s[end - 1])) --end;
  return s.substr(begin, end - begin);
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool AllHex(const std::string& s) {
  for (char c : s) {
    if (HexValue(c) < 0) return false;
  }
  return true;
}

// The public-key file's fixed fields, checked: everything but the modulus.
bool HasKeyLayout(const std::vector<uint8_t>& f) {
  if (f.size() != kQrPublicKeyFileSize) return false;
  return LoadU32(&f[0]) == kBlobLength && std::memcmp(&f[4], kBlobHeader, 4) == 0 &&
         LoadU32(&f[8]) == kAlgorithmKeyExchange && std::memcmp(&f[12], kMagic, 4) == 0 &&
         LoadU32(&f[16]) == kBitLength && LoadU32(&f[20]) == kExponent;
}

}  // namespace

QrKeyTextParse ParseQrKeyText(const std::string& text) {
  QrKeyTextParse parse;
  bool collecting = false;
  size_t start = 0;
  // The test is <= rather than <, so a last line without a line feed is still read: for "ab", end
  // becomes 2, the line is "ab", and start = 3 ends the loop.
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = Trim(text, start, end);
    start = end + 1;
    // Lines are compared after trimming, so a header with a carriage return or indentation still
    // matches.
    if (line == kQrKeyTextHeader) {
      collecting = true;  // a second header changes nothing
    } else if (line == kQrKeyTextEnd) {
      break;
    } else if (collecting && !line.empty()) {
      parse.keyText += line;
    }
  }
  if (parse.keyText.empty()) {
    parse.result = QrKeyTextResult::Missing;
  } else if (parse.keyText.size() == kQrKeyTextLength && AllHex(parse.keyText)) {
    parse.result = QrKeyTextResult::Complete;
  } else {
    // Also a text with a stray character: decoding it would give a wrong key.
    parse.result = QrKeyTextResult::WrongLength;
  }
  return parse;
}

bool DecodeQrKeyText(const std::string& keyText, QrModulus& modulus) {
  if (keyText.size() != kQrKeyTextLength) return false;
  for (size_t i = 0; i < kQrModulusSize; ++i) {
    // Byte i comes from digits 2i and 2i + 1 in text order, with no reversal: "F3" gives 0xF3.
    const int high = HexValue(keyText[2 * i]);
    const int low = HexValue(keyText[2 * i + 1]);
    if (high < 0 || low < 0) return false;
    modulus[i] = static_cast<uint8_t>(high << 4 | low);
  }
  return true;
}

std::vector<uint8_t> BuildQrPublicKeyFile(const QrModulus& modulus) {
  std::vector<uint8_t> file;
  // Six 4-byte fields make 24 bytes, which ends exactly at kQrModulusOffset before the 128 modulus
  // bytes.
  file.reserve(kQrPublicKeyFileSize);
  ByteWriter w(file);
  w.U32(kBlobLength);
  w.Bytes(kBlobHeader, sizeof kBlobHeader);
  w.U32(kAlgorithmKeyExchange);
  w.Bytes(reinterpret_cast<const uint8_t*>(kMagic), sizeof kMagic);
  w.U32(kBitLength);
  w.U32(kExponent);
  w.Bytes(modulus.data(), modulus.size());
  return file;
}

bool WriteQrPublicKeyFile(const std::string& keyText, const std::filesystem::path& path) {
  QrModulus modulus{};
  // Decoding fails before any file is touched, so bad digits leave the disk unchanged.
  if (!DecodeQrKeyText(keyText, modulus)) return false;
  const std::vector<uint8_t> file = BuildQrPublicKeyFile(modulus);
  return ReplaceFileWhole(path, file.data(), file.size(), FileAccess::PrivateReadOnly);
}

QrImportOutcome ImportQrKeyText(const std::string& text, const std::string& name,
                                IUserInterface& ui) {
  QrImportOutcome outcome;
  const QrKeyTextParse parse = ParseQrKeyText(text);
  // Each parse result other than Complete returns here, so the user hears about the key text
  // before the name is checked.
  switch (parse.result) {
    case QrKeyTextResult::WrongLength:
      ui.Warn(Tr(TextId::QrKeyTextTooShort));
      outcome.status = QrImportStatus::WrongLength;
      return outcome;
    case QrKeyTextResult::Missing:
      ui.Warn(Tr(TextId::QrKeyTextMissing));
      outcome.status = QrImportStatus::Missing;
      return outcome;
    case QrKeyTextResult::Complete:
      break;
  }
  if (name.empty()) {
    ui.Warn(Tr(TextId::QrKeyFileNameEmpty));
    outcome.status = QrImportStatus::NameMissing;
    return outcome;
  }
  // The suffix is appended to the name exactly as typed: "peer" becomes "peer-authQR.vpub".
  const std::filesystem::path path(name + kQrKeyFileSuffix);
  if (!WriteQrPublicKeyFile(parse.keyText, path)) {
    ui.Error(TrFormat(TextId::QrKeyFileWriteFailed, path.string().c_str()));
    outcome.status = QrImportStatus::WriteFailed;
    return outcome;
  }
  outcome.status = QrImportStatus::Written;
  outcome.path = path;
  return outcome;
}

std::optional<std::string> FormatQrKeyText(const std::vector<uint8_t>& publicKeyFile) {
  // The layout check also proves the size is 152, so the modulus reads below stay in range.
  if (!HasKeyLayout(publicKeyFile)) return std::nullopt;
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text = std::string(kQrKeyTextHeader) + "\n";
  for (size_t i = 0; i < kQrModulusSize; ++i) {
    const uint8_t b = publicKeyFile[kQrModulusOffset + i];
    text += kDigits[b >> 4];
    text += kDigits[b & 0x0F];
    // A line feed follows every 32 bytes (64 digits): i = 31 gives 64 % 64 == 0, so 128 bytes make
    // four lines.
    if ((2 * (i + 1)) % kDigitsPerLine == 0) text += '\n';
  }
  text += kQrKeyTextEnd;
  text += '\n';
  return text;
}

QrKeyFileRead ReadQrKeyTextFromFile(const std::filesystem::path& path, std::string& text) {
  std::error_code ec;
  // A missing path, a folder or a status error all count as CannotOpen.
  if (!std::filesystem::is_regular_file(path, ec)) return QrKeyFileRead::CannotOpen;
  const uintmax_t size = std::filesystem::file_size(path, ec);
  if (ec) return QrKeyFileRead::CannotOpen;
  // A file of the wrong size is Malformed and is never opened.
  if (size != kQrPublicKeyFileSize) return QrKeyFileRead::Malformed;
  std::ifstream in(path, std::ios::binary);
  if (!in) return QrKeyFileRead::CannotOpen;
  std::vector<uint8_t> bytes(kQrPublicKeyFileSize);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // The file may have changed since its size was taken: exactly 152 bytes and no more.
  if (in.gcount() != static_cast<std::streamsize>(bytes.size()) ||
      in.peek() != std::ifstream::traits_type::eof()) {
    return QrKeyFileRead::Malformed;
  }
  // Correct size but wrong fixed fields (another exponent, bit length or header) also gives
  // Malformed.
  std::optional<std::string> formatted = FormatQrKeyText(bytes);
  if (!formatted) return QrKeyFileRead::Malformed;
  // text is assigned only on Ok; on every other outcome it is left as it was.
  text = std::move(*formatted);
  return QrKeyFileRead::Ok;
}

}  // namespace sorvane
