// Key files: a length word and the blob it announces. An accepted blob is exactly the bytes
// after the length word, and never more than the file holds.

#include <cstring>

#include "core/common/SecureBuffer.h"
#include "core/crypto/KeyBlob.h"
#include "fuzz/FuzzTarget.h"
#include "platform/LittleEndian.h"

namespace sorvane::fuzz {
namespace {

bool RunKeyFile(const uint8_t* data, size_t size, std::string& violation) {
  SecureBuffer blob;
  if (ParseKeyFileBlob(data, size, blob) != KeyFileRead::Ok) return true;
  if (size < 4 || blob.size() != LoadU32(data) || blob.size() > size - 4) {
    violation = "blob length does not match the length word and the file";
    return false;
  }
  if (blob.size() != 0 && std::memcmp(blob.data(), data + 4, blob.size()) != 0) {
    violation = "blob bytes differ from the file";
    return false;
  }
  return true;
}

std::vector<std::vector<uint8_t>> KeyFileSeeds() {
  std::vector<uint8_t> blob(keyblob::kPublicKeyBlobSize, 0x11);
  blob[keyblob::kTypeOffset] = keyblob::kPublicKeyBlobType;
  std::vector<uint8_t> privateFile(keyblob::kPrivateKeyFileSize, 0x22);
  StoreU32(privateFile.data(), static_cast<uint32_t>(keyblob::kPrivateKeyBlobSize));
  return {PublicKeyFileImage(blob), privateFile};
}

}  // namespace

const FuzzTarget kKeyFileTarget = {"key_file", RunKeyFile, KeyFileSeeds};

}  // namespace sorvane::fuzz
