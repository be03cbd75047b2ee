/*
 * Names the recipients of a new container from their key files and the own key pair alone. OwnerOf
 * takes a plain key's name from its file name and an auth key's from the record the own keys open.
 * IsOwnKey compares file images.
 */
#include "core/container/KeyFileAddressees.h"

#include <algorithm>

#include "core/container/RecipientKey.h"

namespace sorvane {

IAddresseeSource::Owner CKeyFileAddressees::OwnerOf(const std::filesystem::path& keyFile,
                                                    KeyKind kind) {
  if (kind == KeyKind::Plain) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(keyFile, ec)) return Owner{};
    return Owner{keyFile.stem().string(), std::string()};
  }
  RecipientMaterial material;
  if (ReadRecipient(RecipientKey::FromFile(keyFile), own_, ui_, material) != RecipientRead::Ok)
    return Owner{};
  return Owner{material.name, material.mail};
}

bool CKeyFileAddressees::IsOwnKey(const std::filesystem::path& keyFile, KeyKind) {
  const std::vector<uint8_t> ownBlob = own_.PublicBlob();
  if (ownBlob.empty()) return false;
  // Only the public-key blob at the front of the file matters, for both kinds.
  std::vector<uint8_t> image;
  if (!OwnKeys::ReadKeyFile(keyFile, image)) return false;
  // The file must start with the own public key file's four length bytes and the blob after them;
  // more bytes may follow, as in an auth key file.
  const size_t length = 4 + ownBlob.size();
  return image.size() >= length && std::equal(ownBlob.begin(), ownBlob.end(), image.begin() + 4) &&
         image[0] == own_.publicKeyFile[0] && image[1] == own_.publicKeyFile[1] &&
         image[2] == own_.publicKeyFile[2] && image[3] == own_.publicKeyFile[3];
}

}  // namespace sorvane
