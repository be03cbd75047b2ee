#include "gui/app/DesktopApp.h"

#include <QApplication>

#include "gui/common/UiLanguage.h"
#include "gui/common/UiText.h"
#include "gui/windows/HalvernDlg.h"
#include "platform/AppFolder.h"

namespace sorvane::gui {

CDesktopApp::CDesktopApp() = default;
CDesktopApp::~CDesktopApp() = default;

int CDesktopApp::Run(const QStringList& arguments) {
  (void)arguments;
  ApplyUiLanguage(Language::Japanese);
  const AppFolderResult folder = InitAppFolder(std::string());
  main_ = std::make_unique<CHalvernDlg>(folder.folder);
  main_->show();
  return QApplication::exec();
}

}  // namespace sorvane::gui
