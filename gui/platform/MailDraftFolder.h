#pragma once
// After a mail was saved as an .eml draft because the user chose drafts over a mail program
// (the options' mail program choice), the draft's folder is opened in the file manager so that
// the user can take the draft to any mail program.

#include <QUrl>
#include <filesystem>
#include <functional>

namespace sorvane::gui {

// Opens the folder of draft when drafts are the user's choice; does nothing for an empty path
// or when the draft only stands in for a mail program that could not be started.
void ShowMailDraftFolder(const std::filesystem::path& draft);

// Replaces how a folder is opened (QDesktopServices by default); returns the previous way.
// For tests, which record the folder instead of starting a file manager.
using FolderOpener = std::function<void(const QUrl& folder)>;
FolderOpener SetFolderOpener(FolderOpener opener);

}  // namespace sorvane::gui
