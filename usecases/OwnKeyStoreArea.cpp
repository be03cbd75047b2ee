/*
 * Collects the paths of the user's own key store from the application folder's settings. These are
 * the settings file, the key and member files, the key list folder, and the matching entries found
 * directly in the key-pair folder and the application folder. The Load result is not checked, so
 * the paths come from whatever values the store holds afterwards.
 */
#include "usecases/OwnKeyStoreArea.h"

#include <cctype>
#include <string>
#include <system_error>

#include "platform/AppFolder.h"
#include "settings/KeyPaths.h"
#include "settings/SettingsStore.h"

namespace sorvane::usecases {

namespace fs = std::filesystem;

namespace {

std::string Lower(std::string text) {
  // Each byte is passed through std::tolower as unsigned, so only single-byte letters change.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The key list folders and the key files directly in folder.
void AddKeyFolderContent(const fs::path& folder, CKeyStoreArea& area) {
  std::error_code ec;
  // Any iteration error ends the scan without a report, so a missing folder adds nothing.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path& entry = it->path();
    const std::string name = entry.filename().string();
    std::error_code kindError;
    // The "KeyList_" prefix test is case-sensitive, while the extension test below is not:
    // "A.VPUB" counts.
    if (it->is_directory(kindError) && name.rfind("KeyList_", 0) == 0) {
      area.AddFolder(entry);
    } else if (it->is_regular_file(kindError)) {
      const std::string extension = Lower(entry.extension().string());
      if (extension == ".vpub" || extension == ".vpri") area.AddFile(entry);
    }
  }
}

}  // namespace

CKeyStoreArea OwnKeyStoreArea(const fs::path& appFolder) {
  CKeyStoreArea area;
  if (appFolder.empty()) return area;
  const fs::path settingsFile = SettingsFilePath(appFolder);
  SettingsStore store;
  store.Load(settingsFile);
  // The settings file is added even when it could not be loaded.
  area.AddFile(settingsFile);
  area.AddFile(PublicKeyPath(store.Values(), appFolder));
  area.AddFile(PrivateKeyPath(store.Values(), appFolder));
  area.AddFile(MemberFilePath(store.Values(), appFolder));
  area.AddFolder(KeyListFolder(store.Values(), appFolder));
  AddKeyFolderContent(KeyPairFolder(store.Values(), appFolder), area);
  AddKeyFolderContent(appFolder, area);
  return area;
}

}  // namespace sorvane::usecases
