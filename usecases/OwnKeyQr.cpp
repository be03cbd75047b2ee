/*
 * Checks a public-key file and collects its owner's mail and name, which MakeOwnKeyQr turns into a
 * registration URL and barcode. MakeKeyTextQr encodes the key's QR text directly, and the import
 * passes a reading to ImportQrKeyText.
 */
#include "usecases/OwnKeyQr.h"

#include "core/keystore/KeyManager.h"
#include "net/KeyHexText.h"
#include "net/ServicePage.h"
#include "net/UrlEncode.h"
#include "qr/QrBarcode.h"
#include "qr/QrCode.h"

namespace sorvane::usecases {

namespace fs = std::filesystem;

QrKeyOwner ReadQrKeyOwner(IUserInterface& ui, const fs::path& publicKey,
                          const std::optional<std::string>& mail,
                          const std::optional<std::string>& name) {
  QrKeyOwner owner;
  owner.publicKey = publicKey;
  // Only a 1024-bit public-key file can stand behind the page's key text.
  std::string unused;
  // This read only checks the file's form, and the text is discarded. CannotOpen is reported on
  // its own; every other non-Ok status, like a failing ReadPublicKey, becomes KeyInvalid.
  const QrKeyFileRead keyRead = ReadQrKeyTextFromFile(publicKey, unused);
  if (keyRead == QrKeyFileRead::CannotOpen) {
    owner.status = QrKeyOwner::Status::CannotOpenKey;
    return owner;
  }
  CKeyHexText key;
  if (keyRead != QrKeyFileRead::Ok || key.ReadPublicKey(publicKey) != 1) {
    owner.status = QrKeyOwner::Status::KeyInvalid;
    return owner;
  }
  owner.modulusText = key.ModulusText();

  CKeyManager keys(ui);
  // A key manager rooted at the key's folder, with no private key file, reads the personal data
  // that supplies any missing mail or name.
  keys.SetKeyPairRoot(publicKey.parent_path());
  keys.SetOwnKeyFiles(publicKey, fs::path());
  keys.ReadPersonalData();
  // A given value wins even when it is empty: mail given as "" gives NoMail even if the folder
  // holds an address.
  owner.mail = mail ? *mail : keys.OwnerMail();
  owner.name = name ? *name : keys.OwnerName();
  owner.status = owner.mail.empty() ? QrKeyOwner::Status::NoMail : QrKeyOwner::Status::Ready;
  return owner;
}

OwnKeyBarcode MakeOwnKeyQr(const QrKeyOwner& owner, const std::string& serviceBaseUrl) {
  OwnKeyBarcode barcode;
  // Only the mail is URL-encoded here; the name is passed as it stands.
  barcode.url =
      BuildServicePageUrl(serviceBaseUrl, kServicePageRegister, owner.modulusText,
                          UrlEncode(owner.mail), owner.name, KeyFileCreationTime(owner.publicKey));
  const std::optional<CQrCode> code = MakeOwnKeyBarcode(barcode.url);
  // When no code can be made the URL is still returned, without an image.
  if (code) barcode.image.emplace(*code);
  return barcode;
}

KeyTextBarcode MakeKeyTextQr(const fs::path& publicKey) {
  KeyTextBarcode barcode;
  std::string text;
  barcode.status = ReadQrKeyTextFromFile(publicKey, text);
  if (barcode.status != QrKeyFileRead::Ok) return barcode;
  // An encoding failure leaves status Ok but no image.
  const std::optional<CQrCode> code = CQrCode::Encode(text);
  if (code) barcode.image.emplace(*code);
  return barcode;
}

QrImportOutcome ImportKeyFromQrReading(IUserInterface& ui, const std::string& reading,
                                       const std::string& name) {
  return ImportQrKeyText(reading, name, ui);
}

}  // namespace sorvane::usecases
