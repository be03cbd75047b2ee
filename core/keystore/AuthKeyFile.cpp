/*
 * Reads and builds auth key files. ReadEncryptedBlock checks the two length words against the file
 * size and extracts the encrypted record. ReadAuthRecord opens that record with the own private
 * key and maps each step's failure to a result code. AuthKeyFileImage assembles the fixed layout
 * from its two parts.
 */
#include "core/keystore/AuthKeyFile.h"

#include <fstream>
#include <system_error>

#include "core/common/SecureBuffer.h"
#include "core/crypto/KeyBlob.h"
#include "core/crypto/ProviderKey.h"
#include "core/keystore/CryptoReport.h"
#include "core/keystore/KeyFileLayout.h"
#include "platform/LittleEndian.h"

namespace sorvane {
namespace {

namespace fs = std::filesystem;

// The encrypted block of an auth key: skip the first length word's bytes, then read the
// second length word and that many bytes. Every length is checked against the file.
bool ReadEncryptedBlock(const fs::path& authKey, std::vector<uint8_t>& block) {
  std::error_code ec;
  if (!fs::is_regular_file(authKey, ec)) return false;
  const uint64_t size = fs::file_size(authKey, ec);
  if (ec) return false;
  std::ifstream in(authKey, std::ios::binary);
  if (!in) return false;
  uint8_t word[4];
  if (!in.read(reinterpret_cast<char*>(word), sizeof word)) return false;
  const uint64_t first = LoadU32(word);
  // The 8 counts both length words. In the 284-byte layout the first is 148 and 8 + 148 = 156
  // fits, the seek goes to 152, the second is 128, and 8 + 148 + 128 = 284 fits exactly; bytes
  // past that are not examined.
  if (first > keyblob::kMaxBlobLength || 8 + first > size) return false;
  in.seekg(static_cast<std::streamoff>(4 + first));
  if (!in.read(reinterpret_cast<char*>(word), sizeof word)) return false;
  const uint64_t second = LoadU32(word);
  if (second == 0 || second > CProviderKey::kMaxBlockSize || 8 + first + second > size)
    return false;
  block.resize(static_cast<size_t>(second));
  return static_cast<bool>(
      in.read(reinterpret_cast<char*>(block.data()), static_cast<std::streamsize>(second)));
}

}  // namespace

int ReadAuthRecord(IUserInterface& ui, const fs::path& authKey, const fs::path& privateKeyFile,
                   AuthRecord& out) {
  std::vector<uint8_t> block;
  // The auth key is checked before the private key is loaded, so a malformed auth key never
  // reaches the provider.
  if (!ReadEncryptedBlock(authKey, block)) return kAuthKeyUnreadable;
  CProviderKey key;
  const CryptoResult imported = key.ImportKeyFile(privateKeyFile);
  if (!imported) {
    ReportCryptApiKeyError(ui, imported);
    return kAuthPrivateKeyUnreadable;
  }
  SecureBuffer plain;
  // A block that does not open is another user's record: no report.
  if (!key.DecryptBlock(block.data(), block.size(), plain) || plain.size() < AuthRecord::kSize) {
    return kAuthRecordNotMine;
  }
  // Load reads the first kSize bytes of the decrypted block, which the length test above
  // guarantees.
  out = AuthRecord::Load(plain.data());
  return kAuthRecordRead;
}

std::vector<uint8_t> AuthKeyFileImage(const std::vector<uint8_t>& certifierBlob,
                                      const std::vector<uint8_t>& encryptedRecord) {
  if (certifierBlob.size() != keyfile::kAuthCertifierBlobLength ||
      encryptedRecord.size() != keyfile::kAuthBlockLength) {
    return {};
  }
  // Offsets come from the layout constants; the size checks above make each copy end inside the
  // image.
  std::vector<uint8_t> image(keyfile::kAuthKeyFileSize);
  StoreU32(image.data() + keyfile::kAuthCertifierLengthOffset, keyfile::kAuthCertifierBlobLength);
  std::copy(certifierBlob.begin(), certifierBlob.end(),
            image.begin() + keyfile::kAuthCertifierBlobOffset);
  StoreU32(image.data() + keyfile::kAuthBlockLengthOffset, keyfile::kAuthBlockLength);
  std::copy(encryptedRecord.begin(), encryptedRecord.end(),
            image.begin() + keyfile::kAuthBlockOffset);
  return image;
}

}  // namespace sorvane
