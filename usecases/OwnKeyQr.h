#pragma once
// The own public key as a barcode for a phone's reader, and the way back: a reading turned
// into a public-key file. The barcode carries the service's registration page URL for the key,
// with the owner's name and mail address.

#include <filesystem>
#include <optional>
#include <string>

#include "qr/QrImage.h"
#include "qr/QrKeyText.h"

namespace sorvane {
class IUserInterface;
}

namespace sorvane::usecases {

// The key behind a barcode: checked, with the owner's name and mail address.
struct QrKeyOwner {
  enum class Status {
    Ready,
    CannotOpenKey,  // the key file cannot be opened
    KeyInvalid,     // not a 1024-bit public-key file
    NoMail,         // no mail address given, and none in the key list folder
  };
  Status status = Status::CannotOpenKey;
  std::filesystem::path publicKey;
  std::string modulusText;
  std::string name;
  std::string mail;
};

// Checks publicKey and fixes the owner: mail and name as given, else the personal data of the
// key pair's key list folder ("KeyList_" + key name beside the public-key file).
QrKeyOwner ReadQrKeyOwner(IUserInterface& ui, const std::filesystem::path& publicKey,
                          const std::optional<std::string>& mail,
                          const std::optional<std::string>& name);

struct OwnKeyBarcode {
  std::string url;                // the registration page URL the barcode carries
  std::optional<CQrImage> image;  // none: the URL is too long for a barcode
};

// The barcode of owner's key under the service's base URL.
OwnKeyBarcode MakeOwnKeyQr(const QrKeyOwner& owner, const std::string& serviceBaseUrl);

// The barcode that passes a public key on: its QR text form, as a phone's reader hands it to
// the correspondent, who rebuilds the key file from it. No image when the file cannot be read
// or is no 1024-bit public key (status says which).
struct KeyTextBarcode {
  QrKeyFileRead status = QrKeyFileRead::CannotOpen;
  std::optional<CQrImage> image;
};
KeyTextBarcode MakeKeyTextQr(const std::filesystem::path& publicKey);

// Writes the public-key file NAME-authQR.vpub (name may carry a folder) from the text a
// barcode reader produced.
QrImportOutcome ImportKeyFromQrReading(IUserInterface& ui, const std::string& reading,
                                       const std::string& name);

}  // namespace sorvane::usecases
