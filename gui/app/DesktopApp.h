#pragma once
// CDesktopApp: the desktop program from start to exit: the application folder, the catalogue
// and the settings, the main window (and the mini window), and what the command line asks for.

#include <QObject>
#include <QStringList>
#include <memory>

namespace sorvane::gui {

class CHalvernDlg;

class CDesktopApp : public QObject {
  Q_OBJECT

 public:
  CDesktopApp();
  ~CDesktopApp() override;

  // Runs the program with its arguments (the program name first); returns the exit code.
  int Run(const QStringList& arguments);

  CHalvernDlg* MainWindow() const { return main_.get(); }

 private:
  std::unique_ptr<CHalvernDlg> main_;
};

}  // namespace sorvane::gui
