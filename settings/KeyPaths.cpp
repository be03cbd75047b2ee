/*
 * Turns the settings' folder and file names into full paths. KeyPairFolder resolves "KeyPairRoot"
 * against the application folder, and the key-file and key-list paths are built on it. InFolder
 * turns an empty name into an empty path.
 */
#include "settings/KeyPaths.h"

namespace sorvane {
namespace {

namespace fs = std::filesystem;

// An empty name gives an empty path rather than the folder itself, so callers can test empty() to
// mean "not set".
fs::path InFolder(const fs::path& folder, const std::string& name) {
  return name.empty() ? fs::path() : folder / name;
}

}  // namespace

fs::path KeyPairFolder(const Settings& settings, const fs::path& appFolder) {
  if (settings.keyPairRoot.empty()) return appFolder;
  const fs::path root(settings.keyPairRoot);
  return root.is_absolute() ? root : appFolder / root;
}

fs::path PublicKeyPath(const Settings& settings, const fs::path& appFolder) {
  return InFolder(KeyPairFolder(settings, appFolder), settings.publicKeyName);
}

fs::path PrivateKeyPath(const Settings& settings, const fs::path& appFolder) {
  return InFolder(KeyPairFolder(settings, appFolder), settings.privateKeyName);
}

fs::path MemberFilePath(const Settings& settings, const fs::path& appFolder) {
  return InFolder(appFolder, settings.memberFileName);
}

// Only the last dot counts, so "alice.key.vpub" gives "alice.key", and ".vpub" gives an empty base
// name.
std::string KeyBaseName(const fs::path& keyFile) {
  const std::string name = keyFile.filename().string();
  const size_t dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

std::string KeyListFolderNameForKeyFile(const fs::path& publicKeyFile) {
  return "KeyList_" + KeyBaseName(publicKeyFile);
}

fs::path KeyListFolder(const Settings& settings, const fs::path& appFolder) {
  if (settings.publicKeyName.empty()) return fs::path();
  // The public-key name passes through filename() in KeyBaseName, so a value such as
  // "sub/alice.vpub" still gives "KeyList_alice".
  return KeyPairFolder(settings, appFolder) / KeyListFolderNameForKeyFile(settings.publicKeyName);
}

}  // namespace sorvane
