#pragma once
// CHelpPage: finds the help page shipped with the program, in the language of the catalogue.
// An installed program finds it in <prefix>/share/sorvane/help beside its bin folder; a program
// run from the build tree finds it in the source tree's help folder. When no folder holds the
// page the caller offers the on-line help instead.

#include <QString>
#include <QStringList>
#include <QUrl>

#include "texts/Catalogue.h"

namespace sorvane::gui {

class CHelpPage {
 public:
  // The folders searched, in order: <folder of the program>/../share/sorvane/help, and the
  // source tree's help folder when the program lies in the build tree.
  static QStringList DefaultFolders();
  // The page's file name for a language ("sorvane-help.ja.html").
  static QString FileName(Language language);

  explicit CHelpPage(QStringList folders = DefaultFolders());

  // The absolute path of the page for the language in the first folder that holds it; empty
  // when none does.
  QString PagePath(Language language) const;
  // The page for the catalogue's current language as a file address; empty when missing.
  QUrl CurrentPageUrl() const;

 private:
  QStringList folders_;
};

}  // namespace sorvane::gui
