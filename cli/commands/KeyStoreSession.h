#pragma once
// CKeyStoreSession: what the key-store commands of sorvane-cli share: the application folder,
// its settings ("Values.dat") and the key store of the key pair they select.

#include <filesystem>

#include "settings/SettingsStore.h"
#include "core/keystore/KeyManager.h"

namespace sorvane::cli {

class CCliContext;

class CKeyStoreSession {
 public:
  explicit CKeyStoreSession(CCliContext& context);

  // Resolves the application folder, reads its settings and points the key store at the key
  // pair they select (no folder is opened). kExitSuccess, or the exit code after a report.
  int Load();

  // Load(), then requires a selected key pair whose two files are well formed. kExitSuccess,
  // or the exit code after a report.
  int LoadKeyPair();

  // LoadKeyPair(), then opens the pair's key list folder as the program does at start-up (a
  // missing or empty one is set up from the older layout). kExitSuccess, or the exit code
  // after a report.
  int OpenSelected();

  CKeyManager& Keys() { return keys_; }
  SettingsStore& Store() { return store_; }
  const std::filesystem::path& AppFolder() const { return appFolder_; }

 private:
  CCliContext& context_;
  SettingsStore store_;
  CKeyManager keys_;
  std::filesystem::path appFolder_;
};

}  // namespace sorvane::cli
