#pragma once
// How a failed provider operation (CryptoResult) is worded for the user. The system's own error
// text is shown when it gave one, else the catalogue text of the failure's kind; a key file
// that cannot be written names the file and the system's reason. The provider classes speak
// with their own prefix: slot records CryptApiErrorPrefix, single keys
// CryptApiKeyErrorPrefix, key pair making none.
//
// Failures the caller puts in its own words (KeyFileUnreadable, NoSuchSlot, BlockTooLong) and
// success have no text here: the Report functions show nothing for them.

#include <string>

#include "core/common/UserInterface.h"
#include "core/crypto/CryptoResult.h"

namespace sorvane {

// The text without prefix; empty for success and for the failures the caller words itself.
std::string CryptoFailureText(const CryptoResult& result);
// Whether the Report functions show anything for result.
bool HasCryptoFailureText(const CryptoResult& result);

// ui.Error with the text alone (key pair making).
void ReportCryptoFailure(IUserInterface& ui, const CryptoResult& result);
// ui.Error with the slot-record prefix (CSlotTable).
void ReportCryptApiError(IUserInterface& ui, const CryptoResult& result);
// ui.Error with the single-key prefix (CProviderKey).
void ReportCryptApiKeyError(IUserInterface& ui, const CryptoResult& result);

}  // namespace sorvane
