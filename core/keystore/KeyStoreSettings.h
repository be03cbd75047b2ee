#pragma once
// How the settings and the key store name the selected key pair. The settings hold the
// key-pair root folder ("KeyPairRoot", empty for the application folder) and the file names of
// the own public and private key in it; the key store holds full paths. These functions carry
// a selection from one to the other, and keep a copy of the key store's selection so that a
// failed switch can put it back.

#include <filesystem>
#include <string>

#include "settings/Settings.h"

namespace sorvane {

class CKeyManager;

// Points keys at the key pair the settings select: application folder, key-pair root and own
// key files. No folder is opened or created.
void ConfigureKeyStore(CKeyManager& keys, const Settings& settings,
                       const std::filesystem::path& appFolder);

// Writes the selection of the key pair publicKey / privateKey (two files of one folder) into
// settings: "KeyPairRoot" (empty when the folder is the application folder), "PublicKeyName",
// "PrivateKeyName" and "MemberFileName" ("member_" + key name + ".dat").
void StoreKeyPairSelection(Settings& settings, const std::filesystem::path& appFolder,
                           const std::filesystem::path& publicKey,
                           const std::filesystem::path& privateKey);

// "member_" + keyName + ".dat".
std::string MemberFileNameFor(const std::string& keyName);

// True when a and b name the same folder (the same file system object when both exist).
bool SameFolderPath(const std::filesystem::path& a, const std::filesystem::path& b);

// The selection of a key store, to put back after a failed switch.
struct KeyStoreSelection {
  std::filesystem::path root;
  std::filesystem::path publicKey;
  std::filesystem::path privateKey;
  std::filesystem::path listFolder;
  std::string ownerName;
  std::string ownerMail;
};
KeyStoreSelection CurrentSelection(const CKeyManager& keys);
// Selects the key pair again and reopens the folder that was open.
void RestoreSelection(CKeyManager& keys, const KeyStoreSelection& selection);

}  // namespace sorvane
