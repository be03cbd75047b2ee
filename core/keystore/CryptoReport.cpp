/*
 * Turns a CryptoResult into user text and shows it through IUserInterface::Error.
 * HasCryptoFailureText decides whether there is anything to say, CryptoFailureText builds the
 * text, and the three Report functions differ only in the prefix they put before it.
 */
#include "core/keystore/CryptoReport.h"

#include "texts/Catalogue.h"

namespace sorvane {
namespace {

// Results without text show nothing, so a prefix never appears alone.
void ReportWithPrefix(IUserInterface& ui, TextId prefix, const CryptoResult& result) {
  if (HasCryptoFailureText(result)) ui.Error(std::string(Tr(prefix)) + CryptoFailureText(result));
}

}  // namespace

bool HasCryptoFailureText(const CryptoResult& result) {
  // Each enum value is listed with no default; a value matching no case falls through to true.
  switch (result.Code()) {
    case CryptoFailure::None:
    case CryptoFailure::KeyFileUnreadable:
    case CryptoFailure::NoSuchSlot:
    case CryptoFailure::BlockTooLong:
      return false;
    case CryptoFailure::KeyFileDamaged:
    case CryptoFailure::NoKey:
    case CryptoFailure::BadKeyBlob:
    case CryptoFailure::BadDataLength:
    case CryptoFailure::KeyNotExportable:
    case CryptoFailure::CannotDeriveRsaKey:
    case CryptoFailure::OperationFailed:
    case CryptoFailure::KeyFileWriteFailed:
      break;
  }
  return true;
}

std::string CryptoFailureText(const CryptoResult& result) {
  if (!HasCryptoFailureText(result)) return std::string();
  // OperationFailed, and any code that gets no text of its own below, keeps this general text.
  TextId text = TextId::CryptoOperationFailed;
  switch (result.Code()) {
    case CryptoFailure::KeyFileWriteFailed:
      // Only this failure names the file, and it returns at once, so here the system text is never
      // shown on its own.
      return TrFormat(TextId::CryptoKeyFileWriteFailed, result.File().string().c_str(),
                      result.SystemText().c_str());
    case CryptoFailure::KeyFileDamaged:
      text = TextId::CryptoKeyFileDamaged;
      break;
    case CryptoFailure::NoKey:
      text = TextId::CryptoNoKey;
      break;
    case CryptoFailure::BadKeyBlob:
      text = TextId::CryptoBadKeyBlob;
      break;
    case CryptoFailure::BadDataLength:
      text = TextId::CryptoBadDataLength;
      break;
    case CryptoFailure::KeyNotExportable:
      text = TextId::CryptoKeyNotExportable;
      break;
    case CryptoFailure::CannotDeriveRsaKey:
      text = TextId::CryptoCannotDeriveRsaKey;
      break;
    case CryptoFailure::None:
    case CryptoFailure::KeyFileUnreadable:
    case CryptoFailure::NoSuchSlot:
    case CryptoFailure::BlockTooLong:
    case CryptoFailure::OperationFailed:
      break;
  }
  // The system's own text wins over the catalogue text: a NoKey result that carries a system
  // message shows that message, not CryptoNoKey.
  if (!result.SystemText().empty()) return result.SystemText();
  return Tr(text);
}

void ReportCryptoFailure(IUserInterface& ui, const CryptoResult& result) {
  if (HasCryptoFailureText(result)) ui.Error(CryptoFailureText(result));
}

void ReportCryptApiError(IUserInterface& ui, const CryptoResult& result) {
  ReportWithPrefix(ui, TextId::CryptApiErrorPrefix, result);
}

void ReportCryptApiKeyError(IUserInterface& ui, const CryptoResult& result) {
  ReportWithPrefix(ui, TextId::CryptApiKeyErrorPrefix, result);
}

}  // namespace sorvane
