#pragma once
// CKeyStoreSession: opening the key store the application folder's settings ("Values.dat")
// select, as every front end does before a key-store operation. Problems are reported through
// the user interface; the caller gets a status.

#include <filesystem>

#include "core/common/UserInterface.h"
#include "core/container/OwnKeys.h"
#include "core/keystore/KeyManager.h"
#include "settings/SettingsStore.h"

namespace sorvane::usecases {

enum class SessionStatus {
  Open,
  NoApplicationFolder,  // the front end could not prepare the folder (and said so)
  SettingsUnreadable,
  NoKeyPair,  // no key pair selected yet
  KeyPairDamaged,
  ListFolderFailed,  // the key list folder could not be created
};

class CKeyStoreSession {
 public:
  // appFolder is the resolved application folder; empty when the front end failed to prepare
  // it (and reported that).
  CKeyStoreSession(IUserInterface& ui, std::filesystem::path appFolder);

  // Reads the settings and points the key store at the key pair they select (no folder is
  // opened).
  SessionStatus Load();

  // Load(), then requires a selected key pair whose two files are well formed.
  SessionStatus LoadKeyPair();

  // LoadKeyPair(), then opens the pair's key list folder as the program does at start-up (a
  // missing or empty one is set up from the older layout).
  SessionStatus OpenSelected();

  // The two files of the selected key pair, read into own. False when one cannot be read
  // (nothing is reported: the front end says why in its own words).
  bool ReadOwnKeys(OwnKeys& own) const;

  CKeyManager& Keys() { return keys_; }
  SettingsStore& Store() { return store_; }
  const std::filesystem::path& AppFolder() const { return appFolder_; }
  std::filesystem::path SettingsFile() const;

 private:
  IUserInterface& ui_;
  std::filesystem::path appFolder_;
  SettingsStore store_;
  CKeyManager keys_;
};

// The own key files the settings of appFolder select, read without complaint: empty paths
// when appFolder is empty. For operations that take a key file from the command line instead
// when one is given.
struct SelectedKeyFiles {
  std::filesystem::path publicKey;
  std::filesystem::path privateKey;
};
SelectedKeyFiles KeyFilesFromSettings(const std::filesystem::path& appFolder);

}  // namespace sorvane::usecases
