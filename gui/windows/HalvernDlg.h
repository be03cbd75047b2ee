#pragma once
// CHalvernDlg: the main window. It owns the settings copy, the request list of paths, the
// recipient list with its ticks (the addressees of an encryption) and the job runner, and turns
// menu commands, buttons, pop-up entries and dropped files into the use cases of usecases/.
// Every text comes from the catalogue; a language switch re-texts the window at once.

#include <QMainWindow>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "settings/SettingsStore.h"

class QAction;
class QActionGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QMenu;
class QPushButton;
class QTreeWidget;

namespace sorvane::gui {

class CContainerViewCommands;
class CJobRunner;
struct ListEncryption;

// The commands of the window, by their identifiers.
enum class Command {
  AuthenticateRequest = 306,
  CreateAuthenticationData = 177,
  ShowQrCode = 32881,
  KeyChainList = 174,
  Encrypt = 151,
  Decrypt = 152,
  SelectKey = 219,
  CreateKeySet = 220,
  CreateKeySetInAppFolder = 221,
  Log = 283,
  Transfer = 282,
  Option = 158,
  KeyBackup = 338,
  Exit = 57665,
  HelpIndex = 57666,
  About = 225,
  Japanese = 284,
  English = 286,
  PopupEncrypt = 204,
  PopupDecrypt = 205,
  PopupDelete = 218,
};

class CHalvernDlg : public QMainWindow {
  Q_OBJECT

 public:
  explicit CHalvernDlg(std::filesystem::path appFolder, QWidget* parent = nullptr);
  ~CHalvernDlg() override;

  // Reads the settings file and the selected key pair's recipient list again.
  void Reload();
  void Retranslate();

  // The request list.
  void AddRequests(const std::vector<std::filesystem::path>& paths);
  std::vector<std::filesystem::path> Requests() const;

  // Runs a command as the menu would. Commands that start a job return at once; done (when
  // given) runs once the command's work, including its job, is over.
  void Run(Command command, std::function<void()> done = {});
  // Encryption with the encryption dialog (files handed over by the shell, opened directly
  // or dropped on the mini window); Cancel in the dialog ends it.
  void EncryptWithDialog(const std::vector<std::filesystem::path>& paths,
                         std::function<void()> done = {});
  // Encryption ordered from the recipient list window, for entries of one of its folders.
  void EncryptFromList(const ListEncryption& order, std::function<void()> done = {});
  // Decryption of the given containers; directMode records the opening in their history.
  void DecryptPaths(const std::vector<std::filesystem::path>& paths, bool directMode,
                    std::function<void()> done = {});
  // The key files found in the key list folder of the selected key pair that no entry names:
  // after the question, each is registered through the entry dialog (at start-up and after
  // another key pair was selected).
  void OfferUnregisteredKeys();
  // A key file opened directly: the questions of its kind, each leading to its flow.
  void OpenPublicKeyDirectly(const std::filesystem::path& path, std::function<void()> done = {});
  // The history view and the transfer of the given containers (handed over by the shell).
  void ShowHistoryOf(const std::vector<std::filesystem::path>& paths,
                     std::function<void()> done = {});
  void TransferPaths(const std::vector<std::filesystem::path>& paths,
                     std::function<void()> done = {});
  // The repair window (the "-R" switch); done runs when it has closed.
  void ShowKeyRepair(std::function<void()> done = {});
  // The barcode functions window for a key file (the key selected in a key list): its
  // barcode as an image, or a key from a barcode reading.
  void ShowQrFunctions(const std::filesystem::path& keyFile);
  // Wipes the given files and folders after the four-button confirmation.
  void WipePaths(const std::vector<std::filesystem::path>& paths, std::function<void()> done = {});

  CJobRunner& Jobs() { return *jobs_; }
  SettingsStore& Store() { return store_; }
  const std::filesystem::path& AppFolder() const { return appFolder_; }
  // Writes the settings; the window's copy is the one written.
  void SaveSettings();

  // True when the selected key pair and its recipient list could be opened.
  bool HasKeyPair() const { return hasKeyPair_; }

  // The key-pair owner shown in the title; empty without a key pair.
  const std::string& OwnerName() const { return ownerName_; }
  // Rows of the recipient list (member table indexes) that are ticked.
  std::vector<int> TickedRecipients() const;

  // Tells whether exit processing ran; the window then closes for good.
  bool Closing() const { return closing_; }

 Q_SIGNALS:
  // The settings changed (options confirmed, language switched): the owner restarts what
  // depends on them (idle source, timer, mini window).
  void SettingsChanged();
  // The window closed for good (exit processing done).
  void Closed();
  // "No use registry." was ticked (use false) or unticked (use true) in the options.
  void ContextMenuChoiceChanged(bool use);
  // The help page was asked for.
  void HelpRequested();
  void LanguageSwitched();

 protected:
  void changeEvent(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  // The account question of the key service: true when the user has an account.
  bool HasServiceAccount(QWidget* parent);
  void BuildMenus();
  void BuildCentre();
  QAction* AddCommand(QMenu* menu, Command command);
  void ReloadRecipients();
  void UpdateTitle();

  void EncryptRequests(std::function<void()> done);
  void EncryptForSelf(const std::vector<std::filesystem::path>& paths, std::function<void()> done);
  void StartEncryption(std::vector<std::string> paths, std::vector<int> members, bool selfOnly,
                       uint32_t limitSeconds, bool fromFirstDecryption, bool history,
                       bool deletePlaintexts, std::function<void()> done,
                       std::filesystem::path listFolder = {});
  void ShowKeyChainList();
  void RegisterKeyFile(const std::filesystem::path& keyFile);
  void DecryptRequests(std::function<void()> done);
  void ShowKeyBackup();
  void ShowOwnKeyBarcode();
  void ShowOptions();
  void SwitchLanguageTo(int choice);
  void ShowFileListMenu(const QPoint& where);
  std::vector<std::filesystem::path> SelectedRequests() const;
  void ChooseFilesToAdd();
  void ChooseFolderToAdd();
  void RemoveSelectedRequests();

  std::filesystem::path appFolder_;
  SettingsStore store_;
  CJobRunner* jobs_;
  CContainerViewCommands* views_;
  std::string ownerName_;
  // The service's key generation, offered in the key-set wizard.
  std::function<bool(QWidget* parent)> serverKeygen_;
  bool hasKeyPair_ = false;
  bool closing_ = false;
  bool closeAfterJob_ = false;
  bool exitEncryptionDone_ = false;
  // The barcode window's "register": the service's key status check and registration.
  std::function<void(QWidget*)> registerQrKey_;

  std::map<Command, QAction*> actions_;
  QMenu* mainMenu_ = nullptr;
  QMenu* languageMenu_ = nullptr;
  QMenu* helpMenu_ = nullptr;
  QActionGroup* languageGroup_ = nullptr;

  QGroupBox* filesBox_ = nullptr;
  QTreeWidget* requests_ = nullptr;
  QPushButton* selectFile_ = nullptr;
  QPushButton* selectFolder_ = nullptr;
  QPushButton* removeFiles_ = nullptr;
  QGroupBox* recipientsBox_ = nullptr;
  QTreeWidget* recipients_ = nullptr;
  QLabel* owner_ = nullptr;
  QGroupBox* settingsBox_ = nullptr;
  QCheckBox* deleteAfterEncrypt_ = nullptr;
  QPushButton* encrypt_ = nullptr;
  QPushButton* encryptDetails_ = nullptr;
  QPushButton* decrypt_ = nullptr;
  QPushButton* options_ = nullptr;
};

}  // namespace sorvane::gui
