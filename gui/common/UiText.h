#pragma once
// Catalogue texts and paths as Qt strings. Every text a window shows comes through here.

#include <QByteArray>
#include <QString>
#include <filesystem>
#include <string>

#include "texts/Catalogue.h"

namespace sorvane::gui {

// The current text of a catalogue slot.
QString Text(TextId id);
// A UTF-8 string (a formatted catalogue text) as a Qt string.
QString FromUtf8(const std::string& text);
// A menu text without the accelerator the catalogue writes after a tab ("暗号化(&E)\tCtrl+E"
// gives "暗号化(&E)"); the shortcut itself is set on the action.
QString MenuText(TextId id);
// A filter of the catalogue ("全てのファイル(*.*)|*.*||": description and pattern pairs) in the
// form of the Qt file dialogs ("全てのファイル(*.*) (*)"). "*.*" means every file.
QString FileDialogFilter(const std::string& catalogueFilter);

// A path for display: bytes that are not UTF-8 show as replacement characters.
QString PathText(const std::filesystem::path& path);
// A path the user typed or chose in a Qt dialog.
std::filesystem::path PathOf(const QString& text);
// A path kept byte for byte in a list item's data, and back.
QByteArray PathBytes(const std::filesystem::path& path);
std::filesystem::path PathFromBytes(const QByteArray& bytes);

}  // namespace sorvane::gui
