/*
 * Loads the command line's key store in three layers, each calling the one before. Load reads the
 * settings file and configures the key manager. LoadKeyPair also requires an own public key and
 * usable key pair files. OpenSelected then selects the key list folder of the pair's name. Each
 * returns an exit code, with a message for every failure except an empty application folder.
 */
#include "cli/commands/KeyStoreSession.h"

#include "texts/Catalogue.h"
#include "cli/CliContext.h"
#include "cli/Command.h"
#include "core/keystore/KeyStoreSettings.h"
#include "platform/AppFolder.h"

namespace sorvane::cli {

CKeyStoreSession::CKeyStoreSession(CCliContext& context) : context_(context), keys_(context.Ui()) {}

int CKeyStoreSession::Load() {
  appFolder_ = context_.ApplicationFolder();
  if (appFolder_.empty()) return kExitFailure;  // reported by the context
  const std::filesystem::path settingsFile = SettingsFilePath(appFolder_);
  if (!store_.Load(settingsFile)) {
    context_.Ui().Error(TrFormat(TextId::KeySetSettingsReadFailed, settingsFile.string().c_str()));
    return kExitFailure;
  }
  ConfigureKeyStore(keys_, store_.Values(), appFolder_);
  return kExitSuccess;
}

int CKeyStoreSession::LoadKeyPair() {
  const int loaded = Load();
  if (loaded != kExitSuccess) return loaded;
  // Having no own public key is only a warning, but the run still ends with a failure code.
  if (!keys_.HasOwnPublicKey()) {
    context_.Ui().Warn(Tr(TextId::NoKeySetYet));
    return kExitFailure;
  }
  // A result of 0 from CheckKeyPairFiles counts as damaged; any other value passes.
  if (keys_.CheckKeyPairFiles() == 0) {
    context_.Ui().Error(Tr(TextId::SelectedKeyPairDamaged));
    return kExitFailure;
  }
  return kExitSuccess;
}

int CKeyStoreSession::OpenSelected() {
  const int loaded = LoadKeyPair();
  if (loaded != kExitSuccess) return loaded;
  // Only the cannot-create result of SelectKeyFolder fails; every other result is accepted.
  if (keys_.SelectKeyFolder(keys_.KeyName()) == CKeyManager::kFolderCannotCreate) {
    context_.Ui().Error(TrFormat(TextId::KeySetListFolderFailed, keys_.KeyListFolder().string().c_str()));
    return kExitFailure;
  }
  return kExitSuccess;
}

}  // namespace sorvane::cli
