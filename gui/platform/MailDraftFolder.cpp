#include "gui/platform/MailDraftFolder.h"

#include <QDesktopServices>

#include "gui/common/UiText.h"
#include "net/MailSettings.h"

namespace sorvane::gui {

namespace {

FolderOpener& Opener() {
  static FolderOpener opener = [](const QUrl& folder) { QDesktopServices::openUrl(folder); };
  return opener;
}

}  // namespace

void ShowMailDraftFolder(const std::filesystem::path& draft) {
  // A mail command in force means the draft stands in for a program that failed; the user
  // was told where it is.
  if (draft.empty() || !CurrentMailSettings().command.empty()) return;
  Opener()(QUrl::fromLocalFile(PathText(draft.parent_path())));
}

FolderOpener SetFolderOpener(FolderOpener opener) {
  FolderOpener previous = std::move(Opener());
  Opener() = std::move(opener);
  return previous;
}

}  // namespace sorvane::gui
