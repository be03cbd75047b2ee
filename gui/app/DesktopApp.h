#pragma once
// CDesktopApp: the desktop program from start to exit: the application folder, the catalogue
// and the settings, the single instance, what the command line or the clipboard asks for, the
// main window (and the mini window), the idle re-encryption timer, and the exit processing.

#include <QObject>
#include <QStringList>
#include <QTimer>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace sorvane::gui {

class CFileManagerIntegration;
class CHalvernDlg;
class CIdleSource;
class CMountWatcher;
struct IntegrationReport;
class CHalvernDialogMini;
class CSingleInstance;
class CStartupArguments;

class CDesktopApp : public QObject {
  Q_OBJECT

 public:
  CDesktopApp();
  ~CDesktopApp() override;

  // Runs the program with its arguments (without the program name; Qt's own options already
  // taken out); returns the exit code.
  int Run(const std::vector<std::string>& arguments);

  // Start-up without the event loop: everything Run does before it would wait for the windows
  // to close. Returns -1 when the program goes on running (the windows are up), else the exit
  // code. Tests drive the windows after it.
  int Start(const std::vector<std::string>& arguments);

  CHalvernDlg* MainWindow() const { return main_.get(); }
  CHalvernDialogMini* MiniWindow() const { return mini_.get(); }

  // The idle check of the one-second timer (tests call it after moving the clock).
  void IdleTick();
  // Where the time of the last user input comes from (calendar seconds of the core's clock).
  void SetLastInputSource(std::function<std::time_t()> source) { lastInput_ = std::move(source); }

 Q_SIGNALS:
  // The program has done what it was started for and ends (short-lived starts, exit).
  void Finished(int exitCode);

 private:
  void RunSwitch(const CStartupArguments& arguments);
  void OpenDirect(const std::filesystem::path& path);
  void ShowWindows();
  void Activate(const std::vector<std::filesystem::path>& paths);
  void End(int exitCode);
  CFileManagerIntegration Integration() const;
  void ReportIntegration(const IntegrationReport& report);
  void ShowHelp();
  void MediumMounted();
  void SweepExpiredAuthKeys();

  std::filesystem::path appFolder_;
  std::unique_ptr<CSingleInstance> instance_;
  std::unique_ptr<CHalvernDlg> main_;
  std::unique_ptr<CHalvernDialogMini> mini_;
  std::unique_ptr<CIdleSource> idle_;
  std::unique_ptr<CMountWatcher> mounts_;
  QTimer idleTimer_;
  bool idleEncryptionRunning_ = false;
  bool shortLived_ = false;
  std::function<std::time_t()> lastInput_;
};

}  // namespace sorvane::gui
