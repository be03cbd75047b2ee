#pragma once
// The save dialog of the barcode windows: bitmap files only (".bmp" added to a name without
// it), and the question whether to overwrite a file that is already there.

#include <filesystem>
#include <optional>

class QWidget;

namespace sorvane {
class IUserInterface;
}

namespace sorvane::gui {

// The file the user chose and agreed to overwrite when it exists; nullopt when the user
// cancelled or declined. suggested: the name offered first (may be empty).
std::optional<std::filesystem::path> ChooseBitmapFile(QWidget* parent, IUserInterface& ui,
                                                      const std::filesystem::path& suggested);

}  // namespace sorvane::gui
