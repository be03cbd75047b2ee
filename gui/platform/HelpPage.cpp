/*
 * Finds the bundled help page for a language by trying a list of folders in order and returning
 * the first readable file. The default list holds an install-relative folder, plus the source help
 * folder when the program runs from inside the build tree. CurrentPageUrl applies this to the
 * catalogue's current language as a local-file URL.
 */
#include "gui/platform/HelpPage.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <utility>

namespace sorvane::gui {

QStringList CHelpPage::DefaultFolders() {
  const QString programFolder = QCoreApplication::applicationDirPath();
  QStringList folders{QDir::cleanPath(programFolder + QStringLiteral("/../share/sorvane/help"))};
  const QString buildTree = QDir::cleanPath(QStringLiteral(SORVANE_BUILD_DIR));
  // Comparing with buildTree plus a slash keeps a sibling folder whose name merely starts with the
  // build folder's name from counting as inside it.
  if (programFolder == buildTree || programFolder.startsWith(buildTree + QLatin1Char('/'))) {
    folders << QStringLiteral(SORVANE_HELP_SOURCE_DIR);
  }
  return folders;
}

QString CHelpPage::FileName(Language language) {
  return language == Language::Japanese ? QStringLiteral("sorvane-help.ja.html")
                                        : QStringLiteral("sorvane-help.en.html");
}

CHelpPage::CHelpPage(QStringList folders) : folders_(std::move(folders)) {}

QString CHelpPage::PagePath(Language language) const {
  for (const QString& folder : folders_) {
    const QFileInfo page(QDir(folder), FileName(language));
    if (page.isFile() && page.isReadable()) return page.absoluteFilePath();
  }
  return {};
}

QUrl CHelpPage::CurrentPageUrl() const {
  const QString path = PagePath(TheCatalogue().CurrentLanguage());
  return path.isEmpty() ? QUrl() : QUrl::fromLocalFile(path);
}

}  // namespace sorvane::gui
