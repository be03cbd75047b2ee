#pragma once
// CKeyBackupDlg: the key backup window. It shows where the backup lives (the private-key file
// that is split, the program folder, the user's half and the half for the maker, each with
// whether it is there, and the mailbox the halves go to) and runs the backup operations as
// jobs: making the two halves (with the questions about an older backup and about sending),
// sending a maker's half that was kept, and a repair request with the user's half. A further
// button opens the repair window, which mails the key-fragment file.

#include <QDialog>
#include <filesystem>
#include <functional>
#include <string>

class QLabel;
class QPushButton;

namespace sorvane::gui {

class CJobRunner;

class CKeyBackupDlg : public QDialog {
  Q_OBJECT

 public:
  // showReadMe: what the repair window's "mail program does not start" button opens.
  explicit CKeyBackupDlg(std::filesystem::path appFolder, std::function<void()> showReadMe = {},
                         QWidget* parent = nullptr);
  ~CKeyBackupDlg() override;

  void Retranslate();
  // Reads the settings and looks at the files again.
  void Refresh();

  CJobRunner& Jobs() { return *jobs_; }

 protected:
  void changeEvent(QEvent* event) override;
  void reject() override;  // not while a job runs

 private:
  enum class Operation { Create, SendMakerHalf, RequestRepair };
  void Start(Operation operation);
  void OpenRepairWindow();
  void ShowFile(QLabel* label, const std::filesystem::path& file) const;

  std::filesystem::path appFolder_;
  std::function<void()> showReadMe_;
  CJobRunner* jobs_;

  // What Refresh found.
  std::filesystem::path privateKey_;
  std::filesystem::path userHalf_;
  std::filesystem::path makerHalf_;
  std::string mailbox_;

  QLabel* text_ = nullptr;
  QLabel* privateKeyLabel_ = nullptr;
  QLabel* privateKeyValue_ = nullptr;
  QLabel* folderLabel_ = nullptr;
  QLabel* folderValue_ = nullptr;
  QLabel* userHalfLabel_ = nullptr;
  QLabel* userHalfValue_ = nullptr;
  QLabel* makerHalfLabel_ = nullptr;
  QLabel* makerHalfValue_ = nullptr;
  QLabel* mailboxLabel_ = nullptr;
  QLabel* mailboxValue_ = nullptr;
  QPushButton* create_ = nullptr;
  QPushButton* send_ = nullptr;
  QPushButton* repair_ = nullptr;
  QPushButton* repairWindow_ = nullptr;
  QPushButton* close_ = nullptr;
};

}  // namespace sorvane::gui
