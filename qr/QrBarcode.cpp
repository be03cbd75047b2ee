#include "qr/QrBarcode.h"

#include "platform/CodePage932.h"
#include "texts/Catalogue.h"

namespace sorvane {

std::string OwnKeyBarcodeContent(const std::string& pageUrl) {
  // The phone side of the service reads the Japanese sentence whatever language the program
  // shows, so the content always takes the Japanese form of the catalogue text.
  const std::string sentence = TheCatalogue().Text(TextId::QrBarcodeSentence, Language::Japanese);
  return Utf8ToCp932(sentence + pageUrl);
}

std::optional<CQrCode> MakeOwnKeyBarcode(const std::string& pageUrl) {
  return CQrCode::Encode(OwnKeyBarcodeContent(pageUrl));
}

}  // namespace sorvane
