#pragma once
// CQtUserInterface: the desktop program's answer to the core's questions and reports. On the
// user-interface thread it shows its dialogs directly; a job on a worker thread is handed to the
// user-interface thread and waits there for the answer, while the windows stay alive. Progress
// from a job goes into a shared state that the progress window reads on a timer, and the
// progress window's cancel sets the job's stop flag. Once a stop was asked for, questions come
// back dismissed without being shown.

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <atomic>
#include <functional>
#include <mutex>

#include "core/common/UserInterface.h"

namespace sorvane::gui {

class CQtUserInterface : public QObject, public IUserInterface {
  Q_OBJECT

 public:
  explicit CQtUserInterface(QObject* parent = nullptr);

  // The window that owns the dialogs (their parent; modal over it).
  void SetWindow(QWidget* window) { window_ = window; }

  void ShowMessage(const std::string& text, MessageKind kind) override;
  bool ShowMessageWithCheck(const std::string& text, const std::string& checkLabel,
                            MessageKind kind) override;
  bool AskYesNo(const std::string& text) override;
  int AskChoice(const std::string& title, const std::string& text,
                const std::vector<std::string>& buttons) override;
  std::optional<std::filesystem::path> ChooseFile(const FileChoice& request) override;
  std::optional<std::filesystem::path> ChooseFileWithCheck(const FileChoice& request,
                                                           bool& ticked) override;
  void Progress(uint64_t done, uint64_t total, const std::string& status) override;
  bool CancelRequested() override { return cancel_.load(); }

  // The job's stop flag.
  void RequestCancel() { cancel_.store(true); }
  // Clears the stop flag and the progress for a new job.
  void Reset();
  // From now on nothing is shown and every question comes back dismissed, also one already on
  // its way to the user-interface thread: for a window that goes away while its job runs.
  void Detach() { detached_.store(true); }
  // True while one of its questions or messages is on screen (user-interface thread).
  bool Asking() const { return asking_ > 0; }

  struct ProgressState {
    uint64_t done = 0;
    uint64_t total = 0;
    std::string status;
  };
  ProgressState CurrentProgress() const;

 private:
  // Runs ask on the user-interface thread and returns its result; from a worker the worker
  // waits for it.
  void OnUiThread(const std::function<void()>& ask);

  QPointer<QWidget> window_;
  std::atomic<bool> cancel_{false};
  std::atomic<bool> detached_{false};
  int asking_ = 0;  // questions on screen; touched on the user-interface thread only
  mutable std::mutex progressMutex_;
  ProgressState progress_;
};

}  // namespace sorvane::gui
