/*
 * Opens the key store in three widening steps, each calling the one before: Load reads the
 * settings and configures the key manager, LoadKeyPair also checks the own key pair, and
 * OpenSelected also selects the key's list folder. Each step reports its own failure through the
 * UI and returns a distinct status. ReadOwnKeys also reads the key files' contents;
 * KeyFilesFromSettings gives only their paths.
 */
#include "usecases/KeyStoreSession.h"

#include <cstring>
#include <optional>
#include <utility>

#include "core/keystore/KeyStoreSettings.h"
#include "platform/AppFolder.h"
#include "settings/KeyPaths.h"
#include "texts/Catalogue.h"

namespace sorvane::usecases {

namespace fs = std::filesystem;

CKeyStoreSession::CKeyStoreSession(IUserInterface& ui, fs::path appFolder)
    : ui_(ui), appFolder_(std::move(appFolder)), keys_(ui) {}

fs::path CKeyStoreSession::SettingsFile() const { return SettingsFilePath(appFolder_); }

SessionStatus CKeyStoreSession::Load() {
  // Checked first: without an application folder there is no settings file, and nothing is
  // reported here.
  if (appFolder_.empty()) return SessionStatus::NoApplicationFolder;
  const fs::path settingsFile = SettingsFile();
  if (!store_.Load(settingsFile)) {
    ui_.Error(TrFormat(TextId::KeySetSettingsReadFailed, settingsFile.string().c_str()));
    return SessionStatus::SettingsUnreadable;
  }
  ConfigureKeyStore(keys_, store_.Values(), appFolder_);
  return SessionStatus::Open;
}

SessionStatus CKeyStoreSession::LoadKeyPair() {
  const SessionStatus loaded = Load();
  if (loaded != SessionStatus::Open) return loaded;
  if (!keys_.HasOwnPublicKey()) {
    ui_.Warn(Tr(TextId::NoKeySetYet));
    return SessionStatus::NoKeyPair;
  }
  // A zero count from CheckKeyPairFiles is treated as a damaged pair; any other count passes.
  if (keys_.CheckKeyPairFiles() == 0) {
    ui_.Error(keys_.KeyPairProblemText());
    return SessionStatus::KeyPairDamaged;
  }
  return SessionStatus::Open;
}

SessionStatus CKeyStoreSession::OpenSelected() {
  const SessionStatus loaded = LoadKeyPair();
  if (loaded != SessionStatus::Open) return loaded;
  // Only a folder that cannot be created stops the session; other results of SelectKeyFolder pass.
  if (keys_.SelectKeyFolder(keys_.KeyName()) == CKeyManager::kFolderCannotCreate) {
    ui_.Error(TrFormat(TextId::KeySetListFolderFailed, keys_.KeyListFolder().string().c_str()));
    return SessionStatus::ListFolderFailed;
  }
  // A list that could not be read would otherwise look like a list without those recipients.
  if (const std::optional<CKeyManager::UnreadableList> list = keys_.FirstUnreadableList()) {
    // Only the first unreadable list is warned about, and the session still opens.
    ui_.Warn(TrFormat(TextId::RecipientListUnreadable, list->file.string().c_str(),
                      std::strerror(list->error)));
  }
  return SessionStatus::Open;
}

bool CKeyStoreSession::ReadOwnKeys(OwnKeys& own) const {
  // Reset first, so nothing from an earlier call survives a failed read.
  own = OwnKeys{};
  own.publicKeyPath = keys_.PublicKeyPath();
  own.privateKeyPath = keys_.PrivateKeyPath();
  return OwnKeys::ReadKeyFile(own.publicKeyPath, own.publicKeyFile) &&
         OwnKeys::ReadKeyFile(own.privateKeyPath, own.privateKeyFile);
}

SelectedKeyFiles KeyFilesFromSettings(const fs::path& appFolder) {
  SelectedKeyFiles files;
  // An empty folder gives empty paths without touching any settings file.
  if (appFolder.empty()) return files;
  SettingsStore store;
  store.Load(SettingsFilePath(appFolder));
  files.publicKey = PublicKeyPath(store.Values(), appFolder);
  files.privateKey = PrivateKeyPath(store.Values(), appFolder);
  return files;
}

}  // namespace sorvane::usecases
