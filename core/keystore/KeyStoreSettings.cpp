/*
 * Carries the selected key pair between the settings, which hold a root folder (empty for the
 * application folder) plus bare file names, and the key manager, which holds full paths.
 * ConfigureKeyStore pushes the settings into a CKeyManager, and StoreKeyPairSelection writes a
 * chosen pair back into Settings. CurrentSelection and RestoreSelection take a copy of the
 * manager's state and put it back around a switch that may fail. SameFolderPath decides when the
 * root is stored as empty.
 */
#include "core/keystore/KeyStoreSettings.h"

#include <system_error>

#include "core/keystore/KeyFileNames.h"
#include "core/keystore/KeyManager.h"
#include "settings/KeyPaths.h"

namespace sorvane {

namespace fs = std::filesystem;

void ConfigureKeyStore(CKeyManager& keys, const Settings& settings, const fs::path& appFolder) {
  keys.SetApplicationFolder(appFolder);
  keys.SetKeyPairRoot(KeyPairFolder(settings, appFolder));
  keys.SetOwnKeyFiles(PublicKeyPath(settings, appFolder), PrivateKeyPath(settings, appFolder));
}

std::string MemberFileNameFor(const std::string& keyName) { return "member_" + keyName + ".dat"; }

bool SameFolderPath(const fs::path& a, const fs::path& b) {
  // An empty path never matches, so an empty root is never taken for the application folder here.
  if (a.empty() || b.empty()) return false;
  std::error_code ec;
  // equivalent needs both paths to exist; when one is missing it reports an error and false, and
  // the textual comparison below decides.
  if (fs::equivalent(a, b, ec)) return true;
  // "dir/" and "dir" name the same folder.
  auto normal = [](const fs::path& path) {
    std::error_code absoluteError;
    std::string text = fs::absolute(path, absoluteError).lexically_normal().string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
  };
  return normal(a) == normal(b);
}

void StoreKeyPairSelection(Settings& settings, const fs::path& appFolder, const fs::path& publicKey,
                           const fs::path& privateKey) {
  const fs::path root = privateKey.parent_path();
  // Example: a private key /app/Keys/xPrivate.vpri with appFolder /app stores "/app/Keys"; a
  // private key /app/xPrivate.vpri stores an empty KeyPairRoot.
  settings.keyPairRoot = SameFolderPath(root, appFolder) ? std::string() : root.string();
  settings.publicKeyName = publicKey.filename().string();
  settings.privateKeyName = privateKey.filename().string();
  // The member file name follows the public key's base name, not the private key's.
  settings.memberFileName = MemberFileNameFor(KeyBaseName(publicKey));
}

KeyStoreSelection CurrentSelection(const CKeyManager& keys) {
  KeyStoreSelection selection;
  selection.root = keys.KeyPairRoot();
  selection.publicKey = keys.PublicKeyPath();
  selection.privateKey = keys.PrivateKeyPath();
  selection.listFolder = keys.ListFolder();
  selection.ownerName = keys.OwnerName();
  selection.ownerMail = keys.OwnerMail();
  return selection;
}

void RestoreSelection(CKeyManager& keys, const KeyStoreSelection& selection) {
  keys.SetKeyPairRoot(selection.root);
  keys.SetOwnKeyFiles(selection.publicKey, selection.privateKey);
  // An empty listFolder means no folder was open, and OpenFolder is skipped then.
  if (!selection.listFolder.empty()) keys.OpenFolder(selection.listFolder);
  keys.SetOwner(selection.ownerName, selection.ownerMail);
}

}  // namespace sorvane
