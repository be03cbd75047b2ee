#pragma once
// CKeyChainList: the recipient list window of the selected key pair. A tree of the list folders
// (the key list folder and the folders made below it) beside the entries of the folder chosen,
// with their name, e-mail address, key file, update time, expiry and last use. Its buttons
// register a key file (also dropped on the window), change, move (cut, then paste in another
// folder) and delete entries, create a folder, encrypt files for entries of the list, and
// authenticate a public key. Every operation is the recipient list editor's; a refusal shows
// its message and changes nothing.

#include <QDialog>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gui/dialogs/EncryptOptDlg.h"
#include "gui/jobs/QtUserInterface.h"

class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace sorvane {
class CRecipientListEditor;
}
namespace sorvane::usecases {
class CKeyStoreSession;
}

namespace sorvane::gui {

// An encryption ordered from the list: files for entries of a list folder's member table.
struct ListEncryption {
  std::vector<std::filesystem::path> files;
  std::filesystem::path listFolder;
  std::vector<int> members;  // indexes into the member table of listFolder
  EncryptChoices choices;    // limit, history and deletion; recipients are in members
};

class CKeyChainList : public QDialog {
  Q_OBJECT

 public:
  // Starts the encryption as a job; done runs once it is over.
  using EncryptStarter = std::function<void(const ListEncryption&, std::function<void()> done)>;

  explicit CKeyChainList(std::filesystem::path appFolder, QWidget* parent = nullptr);
  ~CKeyChainList() override;

  // Opens the selected key pair's key list folder; false after the problem was shown (no key
  // pair, a damaged one), when the window is not to be shown.
  bool Open();

  // Without a starter the encryption button stays disabled.
  void SetEncryptStarter(EncryptStarter starter);
  // The barcode functions for an entry's key file, offered in the entry's pop-up menu when set.
  void SetBarcodeFunctions(std::function<void(const std::filesystem::path& keyFile)> open) {
    barcode_ = std::move(open);
  }

  // Registers key files as "Register" does with a chosen file.
  void RegisterFiles(const std::vector<std::filesystem::path>& files);
  // Shows the entries of a list folder (one of the tree).
  void ShowFolder(const std::filesystem::path& folder);
  std::filesystem::path CurrentFolder() const;

  // Sets every visible text from the catalogue in the current language.
  void Retranslate();

 protected:
  void changeEvent(QEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void FillFolders();
  void FillEntries();
  std::vector<int> SelectedIndexes() const;
  void AfterChange();

  void Register();
  void Change();
  void Move();
  void Delete();
  void DeleteFolder();
  void CreateFolder();
  void Encrypt();
  void Authenticate(const std::filesystem::path& first);
  void ShowEntryMenu(const QPoint& where);
  void ShowFolderMenu(const QPoint& where);

  std::filesystem::path appFolder_;
  CQtUserInterface ui_;
  std::unique_ptr<usecases::CKeyStoreSession> session_;
  std::unique_ptr<CRecipientListEditor> editor_;
  EncryptStarter encrypt_;
  std::function<void(const std::filesystem::path&)> barcode_;
  // Entries cut for a move, and the folder they come from.
  std::vector<std::string> cut_;
  std::filesystem::path cutFrom_;
  bool filling_ = false;  // the folder tree is being refilled: its selection is not the user's

  QTreeWidget* folders_ = nullptr;
  QLabel* heading_ = nullptr;
  QTreeWidget* entries_ = nullptr;
  QPushButton* register_ = nullptr;
  QPushButton* change_ = nullptr;
  QPushButton* move_ = nullptr;
  QPushButton* delete_ = nullptr;
  QPushButton* createFolder_ = nullptr;
  QPushButton* encryptButton_ = nullptr;
  QPushButton* authenticate_ = nullptr;
  QPushButton* close_ = nullptr;
};

}  // namespace sorvane::gui
