#include "core/keystore/KeySetCreator.h"

#include <cstring>
#include <system_error>

#include "core/keystore/FixedText.h"
#include "core/keystore/KeyAuthenticator.h"
#include "core/keystore/KeyFileLayout.h"
#include "core/keystore/KeyFileNames.h"
#include "core/keystore/KeyFiles.h"
#include "core/keystore/KeyManager.h"
#include "core/keystore/KeyPairGenerator.h"
#include "core/keystore/KeyStoreSettings.h"
#include "core/keystore/UserData.h"
#include "platform/AppFolder.h"
#include "platform/PathQueries.h"
#include "settings/SettingsStore.h"
#include "texts/Catalogue.h"

namespace sorvane {
namespace {

namespace fs = std::filesystem;

// The wizard refuses these ten characters; the generator all but the full stop.
constexpr char kWizardForbidden[] = "\\/:*?\"<>|.";

// The longest name whose self auth key name ("<name>))<name>-auth.vpub", 2 * name + 12 bytes)
// fits the 127 bytes a recipient entry keeps for a key file name.
constexpr size_t kMaxWizardNameBytes = (UserData::kMaxKeyFileNameBytes - 12) / 2;
static_assert(kMaxWizardNameBytes == 57, "longest key name of a key set");

fs::path WithoutTrailingSeparator(const fs::path& folder) {
  std::string text = folder.string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return fs::path(text);
}

void RemoveFileQuietly(const fs::path& file) {
  if (file.empty()) return;
  ClearReadOnly(file);
  std::error_code ec;
  fs::remove(file, ec);
}

// Removes a folder this run created, with what the run put into it (key files are read-only
// and get their write permission back first, as a folder walk does not need it).
void RemoveFolderQuietly(const fs::path& folder) {
  std::error_code ec;
  for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator();
       it.increment(ec)) {
    ClearReadOnly(it->path());
  }
  fs::remove_all(folder, ec);
}

}  // namespace

CKeySetCreator::CKeySetCreator(CKeyManager& keys, SettingsStore& settings, IUserInterface& ui)
    : keys_(keys), settings_(settings), ui_(ui) {}

CKeySetCreator::NameCheck CKeySetCreator::CheckKeyName(IUserInterface& ui, const std::string& name,
                                                       const fs::path& appFolder,
                                                       const fs::path& rootFolder) {
  if (name.empty() || name[0] == ' ') {
    ui.Warn(Tr(TextId::KeyNameEmpty));
    return kNameEmpty;
  }
  if (Cp932Length(name) > CKeyPairGenerator::kMaxNameBytes) {
    ui.Warn(Tr(TextId::KeyNameTooLong));
    return kNameTooLong;
  }
  for (const char c : name) {
    if (std::strchr(kWizardForbidden, c) != nullptr || static_cast<unsigned char>(c) < 0x20 ||
        c == 0x7F) {
      ui.Warn(Tr(TextId::KeyNameBadCharacter));
      return kNameBadCharacter;
    }
  }
  // The self auth key "<name>))<name>-auth.vpub" must fit the key-file field of a recipient
  // entry, or the key set could not register it.
  if (Cp932Length(SelfAuthKeyFileName(name)) > UserData::kMaxKeyFileNameBytes) {
    ui.Warn(TrFormat(TextId::KeySetNameTooLongForAuthKey, static_cast<int>(kMaxWizardNameBytes)));
    return kNameTooLong;
  }
  const std::string publicName = name + keyfile::kPublicKeyExtension;
  bool exists = !appFolder.empty() && NameTaken(appFolder / publicName);
  if (!rootFolder.empty()) {
    // A second key pair of the same name in the root would replace the first one's key list
    // folder and mix its recipients with keys made for another key.
    exists = exists || NameTaken(rootFolder / publicName) ||
             NameTaken(rootFolder / (name + keyfile::kPrivateKeyNameSuffix)) ||
             NameTaken(rootFolder / KeyListFolderName(name));
  }
  if (exists) {
    ui.Warn(Tr(TextId::KeyNameExists));
    return kNameExists;
  }
  return kNameAccepted;
}

CKeySetCreator::NameCheck CKeySetCreator::CheckSingleDialogName(IUserInterface& ui,
                                                                const std::string& name,
                                                                const fs::path& appFolder) {
  if (name.empty()) {
    ui.Warn(Tr(TextId::KeyNameEmpty));
    return kNameEmpty;
  }
  if (Cp932Length(name) > CKeyPairGenerator::kMaxNameBytes) {
    ui.Warn(Tr(TextId::KeyNameTooLong));
    return kNameTooLong;
  }
  if (CKeyPairGenerator::HasForbiddenCharacter(name)) {
    ui.Warn(Tr(TextId::KeyNameBadCharacter));
    return kNameBadCharacter;
  }
  if (NameTaken(appFolder / (name + keyfile::kPublicKeyExtension)) ||
      NameTaken(appFolder / (name + keyfile::kPrivateKeyNameSuffix))) {
    ui.Warn(Tr(TextId::KeyFilesAlreadyExist));
    return kNameExists;
  }
  return kNameAccepted;
}

fs::path CKeySetCreator::RootFolderFor(const fs::path& folder) {
  const fs::path trimmed = WithoutTrailingSeparator(folder);
  if (StartsWithNoCase(trimmed.filename().string(), keyfile::kKeyListFolderPrefix))
    return trimmed.parent_path();
  return trimmed;
}

CKeySetCreator::ExistingKeySets CKeySetCreator::FindExistingKeySets(const fs::path& folder) {
  ExistingKeySets result;
  result.rootFolder = RootFolderFor(folder);
  FolderEntries entries;
  if (!ReadFolderEntries(result.rootFolder, entries)) return result;
  const std::string privateExtension = keyfile::kPrivateKeyExtension;
  const std::string privateWord = "Private";
  for (const std::string& fileName : entries.files) {
    if (!EndsWithNoCase(fileName, privateExtension)) continue;
    std::string keyName = fileName.substr(0, fileName.size() - privateExtension.size());
    if (EndsWithNoCase(keyName, privateWord)) keyName.resize(keyName.size() - privateWord.size());
    if (keyName.empty()) continue;
    const fs::path publicKey = result.rootFolder / (keyName + keyfile::kPublicKeyExtension);
    const fs::path listFolder = result.rootFolder / KeyListFolderName(keyName);
    if (!IsRegularFile(publicKey) || !IsFolder(listFolder) ||
        !IsRegularFile(listFolder / SelfAuthKeyFileName(keyName))) {
      continue;
    }
    result.sets.push_back(ExistingKeySet{keyName, publicKey, result.rootFolder / fileName});
  }
  return result;
}

bool CKeySetCreator::SetUpKeyListFolder(CKeyManager& keys, IUserInterface& ui,
                                        const std::string& owner, const std::string& mail,
                                        fs::path* selfAuthKey) {
  const fs::path folder = keys.KeyListFolder();
  std::error_code ec;
  if (folder.empty() || (!fs::create_directories(folder, ec) && !IsFolder(folder))) {
    ui.Error(TrFormat(TextId::KeySetListFolderFailed, folder.string().c_str()));
    return false;
  }
  keys.OpenFolder(folder);
  keys.SetOwner(owner, mail);
  if (keys.WritePersonalData() != 1) {
    ui.Error(
        TrFormat(TextId::CannotCreateFile, (folder / keyfile::kPersonalInfoFile).string().c_str()));
    return false;
  }

  // The owner certifies his own key, so that he can encrypt files for himself. The auth key
  // is written beside the public key and then moved into the key list folder.
  CKeyAuthenticator authenticator(keys, ui);
  const fs::path made = authenticator.Authenticate(keys.PublicKeyPath(), true);
  if (made.empty()) return false;

  keys.OpenFolder(folder);
  keys.SetOwner(owner, mail);
  switch (keys.AddEntry(Tr(TextId::SelfEntryName), std::string(), made)) {
    case CKeyManager::kAddDone:
      break;
    case CKeyManager::kAddMoveFailed:
      ui.Error(TrFormat(TextId::KeyFileMoveFailed, made.string().c_str()));
      return false;
    case CKeyManager::kAddRecordUnreadable:
      ui.Error(Tr(TextId::AuthKeyNotForMe));
      return false;
    case CKeyManager::kAddRefused:
      ui.Error(TrFormat(TextId::NotUsableKeyFile, made.filename().string().c_str()));
      return false;
  }
  if (keys.SaveTables() != 0) {
    ui.Error(
        TrFormat(TextId::CannotWriteFile, (folder / keyfile::kMemberListFile).string().c_str()));
    return false;
  }
  if (selfAuthKey) *selfAuthKey = folder / made.filename();
  return true;
}

CKeySetCreator::Result CKeySetCreator::Create(const Request& request) {
  Result result;
  const fs::path appFolder = keys_.ApplicationFolder();
  fs::path root =
      request.rootFolder.empty() ? keys_.KeyPairRoot() : RootFolderFor(request.rootFolder);
  std::error_code ec;
  if (!root.empty()) root = fs::absolute(root, ec).lexically_normal();
  root = WithoutTrailingSeparator(root);

  result.nameCheck = CheckKeyName(ui_, request.name, appFolder, root);
  if (result.nameCheck != kNameAccepted) return result;

  CKeyPairGenerator generator(ui_);
  generator.SetRootFolder(root);
  result.generatorResult = generator.Generate(request.name);
  if (result.generatorResult != CKeyPairGenerator::kGenerated) {
    result.status = kGenerateFailed;
    return result;
  }
  result.publicKey = generator.PublicKeyPath();
  result.privateKey = generator.PrivateKeyPath();

  // A self auth key already beside the new key files is not this run's to remove.
  const fs::path selfAuthKeyInRoot = root / SelfAuthKeyFileName(request.name);
  const bool selfAuthKeyExisted = NameTaken(selfAuthKeyInRoot);
  const KeyStoreSelection previous = CurrentSelection(keys_);
  keys_.SetKeyPairRoot(root);
  keys_.SetOwnKeyFiles(result.publicKey, result.privateKey);
  result.keyListFolder = keys_.KeyListFolder();

  if (!SetUpKeyListFolder(keys_, ui_, request.owner, request.mail, &result.selfAuthKey)) {
    // Take back what this run made: the key files, a self auth key still beside them, and
    // the key list folder (which did not exist before: the name check saw to that).
    RemoveFileQuietly(result.publicKey);
    RemoveFileQuietly(result.privateKey);
    if (!selfAuthKeyExisted) RemoveFileQuietly(selfAuthKeyInRoot);
    RemoveFolderQuietly(result.keyListFolder);
    RestoreSelection(keys_, previous);
    result.selfAuthKey.clear();
    result.status = kKeyListFailed;
    return result;
  }

  StoreKeyPairSelection(settings_.Values(), appFolder, result.publicKey, result.privateKey);
  const fs::path settingsFile = SettingsFilePath(appFolder);
  if (appFolder.empty() || !settings_.Save(settingsFile)) {
    ui_.Error(TrFormat(TextId::KeySetSettingsWriteFailed, settingsFile.string().c_str()));
    result.status = kSettingsFailed;
    return result;
  }
  result.status = kCreated;

  if (sendOffer_ && ui_.AskYesNo(Tr(TextId::GenKeySendNow))) {
    result.sendRequested = true;
    sendOffer_(result.publicKey);
  }
  return result;
}

}  // namespace sorvane
