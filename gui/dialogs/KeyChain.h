#pragma once
// CKeyChain: the choice of the public key to authenticate. It lists the public keys of a folder
// (auth keys and hidden files left out; the own public key named as such) with whether the
// authentication history knows each, beside the history itself, newest first. "Change Folder"
// shows another folder; OK takes exactly one selected key and refuses otherwise.

#include <QDialog>
#include <filesystem>

class QLabel;
class QPushButton;
class QTreeWidget;

namespace sorvane {
class CKeyAuthenticator;
class CKeyManager;
}  // namespace sorvane

namespace sorvane::gui {

class CKeyChain : public QDialog {
  Q_OBJECT

 public:
  // keys: the key store of the selected pair (its history); folder: the folder shown first.
  CKeyChain(const CKeyAuthenticator& authenticator, const CKeyManager& keys,
            std::filesystem::path folder, QWidget* parent = nullptr);

  // The public key chosen; valid after the dialog was accepted.
  const std::filesystem::path& Chosen() const { return chosen_; }
  const std::filesystem::path& Folder() const { return folder_; }
  // Shows the public keys of another folder.
  void ShowFolder(const std::filesystem::path& folder);

  // Sets every visible text from the catalogue in the current language.
  void Retranslate();

  void accept() override;

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void FillKeys();
  void FillHistory();
  void ChangeFolder();

  const CKeyAuthenticator& authenticator_;
  const CKeyManager& keys_;
  std::filesystem::path folder_;
  std::filesystem::path chosen_;
  QLabel* intro_ = nullptr;
  QLabel* prompt_ = nullptr;
  QLabel* folderLabel_ = nullptr;
  QTreeWidget* candidates_ = nullptr;
  QLabel* historyLabel_ = nullptr;
  QTreeWidget* history_ = nullptr;
  QPushButton* changeFolder_ = nullptr;
  QPushButton* ok_ = nullptr;
  QPushButton* cancel_ = nullptr;
};

}  // namespace sorvane::gui
