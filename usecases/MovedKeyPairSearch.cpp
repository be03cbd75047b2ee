/*
 * Loads the settings of appFolder and does nothing unless they name both key files, FirstStart is
 * 0 and the pair is missing from its folder. In that case it asks the user, then loops over folder
 * choices. The folder that holds both files is written back as keyPairRoot through the same store
 * that loaded it.
 */
#include "usecases/MovedKeyPairSearch.h"

#include <system_error>

#include "core/common/UserInterface.h"
#include "platform/AppFolder.h"
#include "settings/KeyPaths.h"
#include "settings/SettingsStore.h"
#include "texts/Catalogue.h"

namespace sorvane::usecases {

namespace fs = std::filesystem;

namespace {
bool BothFilesIn(const fs::path& folder, const Settings& settings) {
  std::error_code ec;
  // Both files must be regular files; an error on either check counts as false.
  return fs::is_regular_file(folder / settings.publicKeyName, ec) &&
         fs::is_regular_file(folder / settings.privateKeyName, ec);
}
}  // namespace

KeyPairSearch SearchMovedKeyPair(IUserInterface& ui, const fs::path& appFolder) {
  SettingsStore store;
  const fs::path file = SettingsFilePath(appFolder);
  // Unreadable settings end the search without asking the user anything.
  if (!store.Load(file)) return KeyPairSearch::NotNeeded;
  Settings& settings = store.Values();
  if (settings.publicKeyName.empty() || settings.privateKeyName.empty() ||
      settings.firstStart != 0) {
    return KeyPairSearch::NotNeeded;
  }
  if (BothFilesIn(KeyPairFolder(settings, appFolder), settings)) return KeyPairSearch::NotNeeded;
  if (!ui.AskYesNo(Tr(TextId::AskKeyFolderMoved))) return KeyPairSearch::Declined;
  FileChoice choice;
  choice.mode = FileChoice::Mode::ChooseFolder;
  choice.title = Tr(TextId::PromptChooseKeyFolder);
  choice.suggested = "/";
  // The loop ends only on a cancel, an empty choice or a folder holding both files; a wrong folder
  // becomes the next suggestion.
  for (;;) {
    const std::optional<fs::path> folder = ui.ChooseFile(choice);
    if (!folder || folder->empty()) return KeyPairSearch::Cancelled;
    if (BothFilesIn(*folder, settings)) {
      settings.keyPairRoot = folder->string();
      // Save writes every loaded value back, with only keyPairRoot changed.
      if (!store.Save(file)) {
        ui.Error(TrFormat(TextId::CannotWriteFile, file.string().c_str()));
        return KeyPairSearch::NotSaved;
      }
      return KeyPairSearch::Found;
    }
    choice.suggested = *folder;
  }
}

}  // namespace sorvane::usecases
