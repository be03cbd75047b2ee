#pragma once
// The barcode of the user's own public key: a short sentence followed by the address of the
// service's "d/?" page for that key, so that a phone that reads it can register the key.

#include <optional>
#include <string>

#include "qr/QrCode.h"

namespace sorvane {

// The content bytes in code page 932: the fixed Japanese sentence immediately followed by
// pageUrl (UTF-8, normally plain ASCII: the "d/?" page URL as the service client builds it).
std::string OwnKeyBarcodeContent(const std::string& pageUrl);

// The symbol for that content; nullopt when it does not fit a version-40 symbol at level M.
std::optional<CQrCode> MakeOwnKeyBarcode(const std::string& pageUrl);

}  // namespace sorvane
