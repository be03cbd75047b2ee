#pragma once
// The QR text form of a public key: what a phone's barcode reader hands back after reading a
// key barcode, pasted by the user to rebuild the public-key file. The form is
//
//   (any lines, ignored)
//   ---- ZQF-P2P QRCode Public Key ----
//   key text over any number of lines (blank lines ignored)
//   --End of data--
//   (anything after the end line is not read)
//
// The key text is the 1024-bit RSA modulus as 256 hexadecimal digits, two per byte, in the
// byte order of the public-key blob (least significant byte first).

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/common/UserInterface.h"

namespace sorvane {

constexpr char kQrKeyTextHeader[] = "---- ZQF-P2P QRCode Public Key ----";
constexpr char kQrKeyTextEnd[] = "--End of data--";
// Appended to exactly the name the user typed to form the imported key file's path.
constexpr char kQrKeyFileSuffix[] = "-authQR.vpub";

constexpr size_t kQrModulusSize = 128;
constexpr size_t kQrKeyTextLength = 2 * kQrModulusSize;
using QrModulus = std::array<uint8_t, kQrModulusSize>;

// Public-key file of a 1024-bit RSA key-exchange key: blob length, blob header, "RSA1" key
// header, modulus.
constexpr size_t kQrPublicKeyBlobSize = 148;
constexpr size_t kQrPublicKeyFileSize = 4 + kQrPublicKeyBlobSize;
constexpr size_t kQrModulusOffset = 24;  // 4-byte length + 8-byte blob header + 12-byte key header
static_assert(kQrPublicKeyFileSize == 152);
static_assert(kQrModulusOffset + kQrModulusSize == kQrPublicKeyFileSize);

// Outcome of parsing, with the values the import window has always used.
enum class QrKeyTextResult : int {
  Complete = 1,     // a key text of exactly 256 hexadecimal digits
  WrongLength = 2,  // a key text of another length, or with a character that is no hex digit
  Missing = 3,      // no key text (no header, or nothing between header and end line)
};

struct QrKeyTextParse {
  QrKeyTextResult result = QrKeyTextResult::Missing;
  std::string keyText;  // the collected data lines, joined without separator
};

// Reads the text form: lines are split at line feeds and trimmed of white space at both
// ends (so CR LF texts read like LF texts); collecting starts at the first header line and
// stops at the end line or at the end of the text.
QrKeyTextParse ParseQrKeyText(const std::string& text);

// Decodes 256 hexadecimal digits (upper or lower case) into the modulus bytes in text order;
// false when the length is wrong or a character is no hex digit.
bool DecodeQrKeyText(const std::string& keyText, QrModulus& modulus);

// The 152-byte public-key file for a modulus (exponent 65537).
std::vector<uint8_t> BuildQrPublicKeyFile(const QrModulus& modulus);

// Writes the public-key file for a key text to path, replacing any file of that name, and
// makes it read-only. False (and no file) when the key text does not decode or the file cannot
// be written.
bool WriteQrPublicKeyFile(const std::string& keyText, const std::filesystem::path& path);

enum class QrImportStatus {
  Written,      // the key file was written
  WrongLength,  // told the user: QrKeyTextTooShort
  Missing,      // told the user to paste the text the phone sent
  NameMissing,  // told the user that the key-file name is empty; ask for a name again
  WriteFailed,  // told the user that the file could not be created
};

struct QrImportOutcome {
  QrImportStatus status = QrImportStatus::Missing;
  std::filesystem::path path;  // the key file, when written
};

// Rebuilds a public-key file from a pasted QR text: parses it, reports a wrong or missing key
// text, checks the name and writes name + "-authQR.vpub" (relative names land in the current
// folder). An existing file of that name is replaced without a question.
QrImportOutcome ImportQrKeyText(const std::string& text, const std::string& name,
                                IUserInterface& ui);

// The producer side: the text form of a public-key file's contents. The text is the header,
// four lines of 64 upper-case digits and the end line, each ended by a line feed. nullopt
// when the bytes are not the public-key file of a 1024-bit RSA key with exponent 65537 (the
// only keys the text form can carry).
std::optional<std::string> FormatQrKeyText(const std::vector<uint8_t>& publicKeyFile);

enum class QrKeyFileRead { Ok, CannotOpen, Malformed };
// Reads a public-key file (refused without reading when its size is not 152 bytes) and makes
// its text form.
QrKeyFileRead ReadQrKeyTextFromFile(const std::filesystem::path& path, std::string& text);

}  // namespace sorvane
