/*
 * Runs a modal, application-wide Qt save dialog for bitmap files. When the chosen file already
 * exists, it asks through the given IUserInterface whether to overwrite it. A cancel in the dialog
 * or a "no" to the question both give nullopt.
 */
#include "gui/dialogs/BitmapSaveDialog.h"

#include <QFileDialog>

#include "core/common/UserInterface.h"
#include "gui/common/UiText.h"
#include "platform/PathQueries.h"

namespace sorvane::gui {

namespace fs = std::filesystem;

std::optional<fs::path> ChooseBitmapFile(QWidget* parent, IUserInterface& ui,
                                         const fs::path& suggested) {
  QFileDialog dialog(parent, Text(TextId::QrSaveTitle));
  dialog.setObjectName(QStringLiteral("bitmapSaveDialog"));
  // Qt's own dialog, so that the overwrite question is the program's own, in its language.
  dialog.setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::DontConfirmOverwrite);
  dialog.setWindowModality(Qt::ApplicationModal);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setDefaultSuffix(QStringLiteral("bmp"));
  dialog.setNameFilter(FileDialogFilter(Tr(TextId::QrBitmapFilter)));
  // An empty suggestion leaves the dialog at its own default folder, with no file name filled in.
  if (!suggested.empty()) {
    dialog.setDirectory(PathText(suggested.parent_path()));
    dialog.selectFile(PathText(suggested.filename()));
  }
  // An accepted dialog that returns no file is treated the same as a cancel.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  const fs::path chosen = PathOf(dialog.selectedFiles().front());
  // The overwrite question is asked here because the dialog's own confirmation is switched off
  // above.
  if (PathExists(chosen)) {
    const std::string name = chosen.string();
    if (!ui.AskYesNo(TrFormat(TextId::QrAskOverwriteFile, name.c_str()))) return std::nullopt;
  }
  return chosen;
}

}  // namespace sorvane::gui
