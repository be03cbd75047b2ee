#pragma once
// CContainerViewCommands: the main window's "Log" and "Transfer" commands. Both take the
// containers named (the selection, or the paths the shell handed over), let the user choose
// among them in the container selector when asked to, open each with the user's own slot on
// the job runner's worker, and then show the history view, or the transfer selector whose
// choice goes to the mail program with the containers attached.

#include <QObject>
#include <filesystem>
#include <functional>
#include <vector>

class QWidget;

namespace sorvane::gui {

class CJobRunner;

class CContainerViewCommands : public QObject {
  Q_OBJECT

 public:
  CContainerViewCommands(QWidget* window, CJobRunner& jobs, std::filesystem::path appFolder);

  // choose: the selector is shown first (the menu); else the paths are used as given (the
  // shell's selection). done runs once everything the command opened has closed.
  void ShowHistory(const std::vector<std::filesystem::path>& paths, bool choose,
                   std::function<void()> done);
  void Transfer(const std::vector<std::filesystem::path>& paths, bool choose,
                std::function<void()> done);

 private:
  // The containers to work on; empty when the user cancelled the selector.
  std::vector<std::filesystem::path> Containers(const std::vector<std::filesystem::path>& paths,
                                                bool choose, bool history);
  void OpenHistories(std::vector<std::filesystem::path> containers, std::function<void()> done);
  void CollectAddressees(std::vector<std::filesystem::path> containers, std::function<void()> done);

  QWidget* window_;
  CJobRunner& jobs_;
  std::filesystem::path appFolder_;
};

}  // namespace sorvane::gui
