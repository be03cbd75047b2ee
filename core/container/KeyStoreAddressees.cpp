/*
 * Names the addressee of a recipient key file from the selected key pair's list folders, falling
 * back on what the file itself holds, and tells the user's own keys apart by public-key blob.
 * FindEntry drives OwnerOf: it fingerprints the file's blob, masks the tag to the bytes list files
 * keep, and scans the key store's folders twice.
 */
#include "core/container/KeyStoreAddressees.h"

#include <system_error>

#include "core/keystore/AuthKeyFile.h"
#include "core/keystore/KeyFileLayout.h"
#include "core/keystore/KeyFileNames.h"
#include "core/keystore/KeyFiles.h"
#include "core/keystore/KeyManager.h"
#include "core/keystore/KeyTag.h"

namespace sorvane {
namespace {

namespace fs = std::filesystem;

// The most significant byte of a key tag never reaches the list files.
constexpr uint64_t kStoredKeyTagMask = 0x00FFFFFFFFFFFFFFull;

// The folders are equal when the file system resolves both to one folder, else when their normal
// forms match, which also covers paths it cannot resolve.
bool SameFolder(const fs::path& a, const fs::path& b) {
  std::error_code ec;
  if (fs::equivalent(a, b, ec)) return true;
  return a.lexically_normal() == b.lexically_normal();
}

const char* TableFileFor(bool authKey) {
  return authKey ? keyfile::kMemberListFile : keyfile::kPublicKeyListFile;
}

}  // namespace

std::optional<UserData> CKeyStoreAddressees::FindEntry(const fs::path& keyFile) const {
  std::vector<uint8_t> blob;
  if (!ReadPublicKeyBlob(keyFile, blob) || blob.empty()) return std::nullopt;
  // The top byte is dropped here and on each entry's tag below, so both sides compare only the
  // stored seven bytes.
  const uint64_t tag = KeyTagFingerprint(blob.data(), blob.size()) & kStoredKeyTagMask;
  const std::vector<fs::path> folders = keys_.ListFoldersRecursive();
  const std::string fileName = keyFile.filename().string();
  const bool authKey = IsAuthKeyFileName(fileName);

  // The entry that names this very file in its own list folder.
  for (const fs::path& folder : folders) {
    if (!SameFolder(folder, keyFile.parent_path())) continue;
    std::vector<UserData> table;
    // The file name picks the table: the member list for an auth key name, the public-key list
    // otherwise.
    CKeyManager::LoadListFile(folder / TableFileFor(authKey), table);
    for (const UserData& entry : table) {
      if (entry.keyFileName == fileName && (entry.keyTag & kStoredKeyTagMask) == tag) return entry;
    }
  }
  // Otherwise any entry for the same key.
  for (const fs::path& folder : folders) {
    // Each folder's member table is searched before its public-key table, and the first tag match
    // wins even under another file name.
    for (const bool member : {true, false}) {
      std::vector<UserData> table;
      CKeyManager::LoadListFile(folder / TableFileFor(member), table);
      for (const UserData& entry : table) {
        if ((entry.keyTag & kStoredKeyTagMask) == tag) return entry;
      }
    }
  }
  return std::nullopt;
}

IAddresseeSource::Owner CKeyStoreAddressees::OwnerOf(const fs::path& keyFile, KeyKind kind) {
  std::error_code ec;
  if (!fs::is_regular_file(keyFile, ec)) return Owner{};
  if (const std::optional<UserData> entry = FindEntry(keyFile))
    return Owner{entry->name, entry->mail};
  // A plain key no list knows gets its base name and no address; an auth key falls back on its
  // record, opened with the own private key.
  if (kind == KeyKind::Plain) return Owner{KeyBaseName(keyFile), std::string()};
  AuthRecord record;
  if (ReadAuthRecord(keys_.UserInterface(), keyFile, keys_.PrivateKeyPath(), record) !=
      kAuthRecordRead)
    return Owner{};
  return Owner{record.name, record.mail};
}

bool CKeyStoreAddressees::IsOwnKey(const fs::path& keyFile, KeyKind) {
  // The own public key is read each time: the key store may have switched key pairs.
  std::vector<uint8_t> own;
  if (!ReadPublicKeyBlob(keys_.PublicKeyPath(), own) || own.empty()) return false;
  std::vector<uint8_t> blob;
  // A key file whose blob cannot be read never counts as the own key.
  return ReadPublicKeyBlob(keyFile, blob) && blob == own;
}

IAddresseeSource::Owner CKeyStoreAddressees::Self() {
  return Owner{keys_.OwnerName(), keys_.OwnerMail()};
}

}  // namespace sorvane
