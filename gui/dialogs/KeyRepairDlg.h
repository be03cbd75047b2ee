#pragma once
// CKeyRepairDlg: the repair window. It asks whether to request a key repair and, on Yes, mails
// the key-fragment file of the program folder to the maker's key-recovery mailbox, then closes.
// No closes it; the third button ("if the mail program does not start") tells the user that
// the Read me is shown and shows it. The window names the fragment file and whether it is there.

#include <QDialog>
#include <filesystem>
#include <functional>

class QLabel;
class QPushButton;

namespace sorvane::gui {

class CJobRunner;

class CKeyRepairDlg : public QDialog {
  Q_OBJECT

 public:
  // showReadMe: opens the Read me (the help page); nothing more is shown without it.
  explicit CKeyRepairDlg(std::filesystem::path appFolder, std::function<void()> showReadMe = {},
                         QWidget* parent = nullptr);
  ~CKeyRepairDlg() override;

  void Retranslate();

  CJobRunner& Jobs() { return *jobs_; }

 protected:
  void changeEvent(QEvent* event) override;
  void reject() override;  // not while the mail is being handed over

 private:
  void SendRequest();
  void ShowReadMe();

  std::filesystem::path appFolder_;
  std::function<void()> showReadMe_;
  CJobRunner* jobs_;
  std::filesystem::path fragment_;

  QLabel* text_ = nullptr;
  QLabel* fragmentLabel_ = nullptr;
  QLabel* fragmentValue_ = nullptr;
  QPushButton* yes_ = nullptr;
  QPushButton* no_ = nullptr;
  QPushButton* readMe_ = nullptr;
};

}  // namespace sorvane::gui
