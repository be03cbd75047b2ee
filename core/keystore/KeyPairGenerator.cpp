#include "core/keystore/KeyPairGenerator.h"

#include <cstring>
#include <system_error>

#include "core/crypto/KeyPairMaker.h"
#include "core/keystore/CryptoReport.h"
#include "core/keystore/FixedText.h"
#include "core/keystore/KeyFileLayout.h"
#include "core/keystore/KeyFiles.h"
#include "platform/PathQueries.h"
#include "texts/Catalogue.h"

namespace sorvane {
namespace {

namespace fs = std::filesystem;

// Characters no key file name may carry; the full stop is left to the wizard.
constexpr char kForbidden[] = "\\/:*?\"<>|";

void RemoveQuietly(const fs::path& file) {
  std::error_code ec;
  ClearReadOnly(file);
  fs::remove(file, ec);
}

}  // namespace

CKeyPairGenerator::CKeyPairGenerator(IUserInterface& ui) : ui_(ui) {}

bool CKeyPairGenerator::HasForbiddenCharacter(const std::string& name) {
  for (const char c : name) {
    if (std::strchr(kForbidden, c) != nullptr && c != '\0') return true;
    // A control character (a line break above all) in a file name breaks every list that
    // shows it and the settings line that names it.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return true;
  }
  return false;
}

fs::path CKeyPairGenerator::PublicKeyPath() const {
  return root_ / (name_ + keyfile::kPublicKeyExtension);
}

fs::path CKeyPairGenerator::PrivateKeyPath() const {
  return root_ / (name_ + keyfile::kPrivateKeyNameSuffix);
}

CKeyPairGenerator::Result CKeyPairGenerator::Generate(const std::string& name) {
  name_ = name;
  if (Cp932Length(name) > kMaxNameBytes) return kNameTooLong;
  if (name.empty() || HasForbiddenCharacter(name)) return kForbiddenCharacter;

  const fs::path publicPath = PublicKeyPath();
  const fs::path privatePath = PrivateKeyPath();
  std::error_code ec;
  if (root_.empty() || !fs::is_directory(root_, ec)) {
    ui_.Error(Tr(TextId::KeyExportFailed));
    return kWriteFailed;
  }
  // A key pair is the one thing a user cannot get back: an existing key file is never
  // replaced by a new key.
  if (NameTaken(publicPath) || NameTaken(privatePath)) {
    ui_.Error(Tr(TextId::KeyFilesAlreadyExist));
    return kWriteFailed;
  }

  CKeyPairMaker maker;
  const CryptoResult generated = maker.GenerateKeyPair();
  if (!generated) {
    ReportCryptoFailure(ui_, generated);
    ui_.Error(Tr(TextId::KeygenProviderFailed));
    return kWriteFailed;
  }
  CryptoResult exported = maker.ExportPublicKey(publicPath);
  if (exported) exported = maker.ExportPrivateKey(privatePath);
  ReportCryptoFailure(ui_, exported);
  const bool written = exported && SetReadOnly(publicPath) && SetReadOnly(privatePath);
  if (!written) {
    RemoveQuietly(publicPath);
    RemoveQuietly(privatePath);
    ui_.Error(Tr(TextId::KeyExportFailed));
    return kWriteFailed;
  }
  return kGenerated;
}

}  // namespace sorvane
