#include "net/LocalKeyPairMaker.h"

#include <sys/stat.h>

#include "core/crypto/KeyPairMaker.h"
#include "core/keystore/CryptoReport.h"
#include "platform/PathQueries.h"
#include "texts/Catalogue.h"

namespace sorvane {
namespace {

// Key files are kept without write permission.
bool MakeReadOnly(const std::filesystem::path& file) {
  struct stat info {};
  return ::stat(file.c_str(), &info) == 0 &&
         ::chmod(file.c_str(), info.st_mode & 07777 & ~static_cast<mode_t>(0222)) == 0;
}

void RemoveQuietly(const std::filesystem::path& file) {
  std::error_code ec;
  std::filesystem::remove(file, ec);
}

}  // namespace

bool CLocalKeyPairMaker::MakeKeyPair(const std::filesystem::path& publicKeyFile,
                                     const std::filesystem::path& privateKeyFile) {
  // Existing key files are never replaced (and so never removed below).
  if (NameTaken(publicKeyFile) || NameTaken(privateKeyFile)) {
    ui_.ShowMessage(Tr(TextId::KeyFilesAlreadyExist), MessageKind::Error);
    return false;
  }
  CKeyPairMaker maker;
  CryptoResult made = maker.GenerateKeyPair();
  if (made) made = maker.ExportPublicKey(publicKeyFile);
  if (made) made = maker.ExportPrivateKey(privateKeyFile);
  ReportCryptoFailure(ui_, made);
  const bool ok = made && MakeReadOnly(publicKeyFile) && MakeReadOnly(privateKeyFile);
  if (!ok) {
    ui_.ShowMessage(Tr(TextId::KeyExportFailed), MessageKind::Error);
    // No half key pair is left behind.
    RemoveQuietly(publicKeyFile);
    RemoveQuietly(privateKeyFile);
  }
  return ok;
}

}  // namespace sorvane
